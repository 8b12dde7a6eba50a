# The effect tests share the render tests' headless GL context.
if(TARGET test_Effects)
  target_sources(test_Effects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/Render/RenderFixture.cpp)
  target_include_directories(test_Effects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/Render)
endif()

# Every effect binary the engine can ask for, built from the authored sources
# into one archive beside the program, where every run finds it.
file(GLOB QV_EFFECT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/GameEngine/Effects/Shaders/*.glsl)
set(QV_EFFECTS_ARCHIVE ${CMAKE_CURRENT_BINARY_DIR}/effects.qvarch)
add_custom_command(
  OUTPUT ${QV_EFFECTS_ARCHIVE}
  # The GL driver keeps a few allocations to the end; leak checks of sanitizer builds would fail on them.
  COMMAND ${CMAKE_COMMAND} -E env MESA_GLES_VERSION_OVERRIDE=2.0 ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:q5fxb_pack> ${CMAKE_CURRENT_SOURCE_DIR}/GameEngine/Effects/Shaders ${QV_EFFECTS_ARCHIVE}
  DEPENDS q5fxb_pack ${QV_EFFECT_SOURCES}
  COMMENT "Building the effect binaries"
  VERBATIM)
add_custom_target(effects_archive ALL DEPENDS ${QV_EFFECTS_ARCHIVE})
if(TARGET test_Effects)
  add_dependencies(test_Effects effects_archive)
endif()
