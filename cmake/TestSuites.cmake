# qv_add_test_suites(TARGET PREFIX [COSTLY_SOURCES...])
# After each link, the program's suites become CTest tests named PREFIX<suite>
# (cmake/gtest_suites.py), each running all its cases in one process; suites
# from the costly sources start first in a parallel run.
function(qv_add_test_suites target prefix)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.py
            $<TARGET_FILE:${target}> ${ctest_file} ${prefix} ${CMAKE_CURRENT_BINARY_DIR} ${ARGN}
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n"
    "  include(\"${ctest_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
