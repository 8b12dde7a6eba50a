# The effect tests share the render tests' headless GL context.
if(TARGET test_Effects)
  target_sources(test_Effects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/Render/RenderFixture.cpp)
  target_include_directories(test_Effects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/Render)
endif()
