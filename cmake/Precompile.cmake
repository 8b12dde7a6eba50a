# Precompiled standard headers: most of a source's parse time is the standard
# library (and GoogleTest in a test), the same for every file. One header is
# made for the engine's layers and one for the test programs, each by a target
# of its own with the flags they all share: a compiler takes a precompiled
# header only where the macros its headers test are defined alike (Clang
# refuses another, GCC passes it over).
option(QV_PRECOMPILE_HEADERS "Precompile the standard headers (and GoogleTest)" ON)

set(QV_PCH_STD
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <set> <string> <string_view> <type_traits>
  <unordered_map> <utility> <vector>)
set(QV_PCH_TEST ${QV_PCH_STD} <filesystem> <fstream> <sstream> <random> <gtest/gtest.h>)

# qv_precompile(TARGET std|test)
function(qv_precompile target kind)
  if(NOT QV_PRECOMPILE_HEADERS OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  if(kind STREQUAL "test")
    set(headers ${QV_PCH_TEST})
  else()
    set(headers ${QV_PCH_STD})
  endif()
  set(owner qv_pch_${kind})
  if(NOT TARGET ${owner})
    set(source ${CMAKE_BINARY_DIR}/${owner}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own source.\n")
    add_library(${owner} OBJECT ${source})
    target_compile_definitions(${owner} PRIVATE _REENTRANT)
    # CMake wraps them for C++ sources only.
    target_precompile_headers(${owner} PRIVATE ${headers})
    if(kind STREQUAL "test")
      target_compile_options(${owner} PRIVATE ${QV_WARNINGS} ${QV_TEST_COMPILE_OPTIONS})
      target_link_libraries(${owner} PRIVATE GTest::gtest GTest::gmock)
      qv_without_fuzzer_coverage(${owner})
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${owner} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
      endif()
    else()
      target_compile_options(${owner} PRIVATE ${QV_WARNINGS})
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  # The display's SDL flags define _REENTRANT, which the standard headers
  # test: every user and the header's own source define it alike (it changes
  # nothing in a GNU C++ build).
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  # Through a precompiled header, GCC 12 reports the string library's own
  # inlined copies in the tests' string concatenations as out of bounds or
  # overflowing (they are not: the same code without the header draws no
  # warning).
  if(kind STREQUAL "test" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
endfunction()
