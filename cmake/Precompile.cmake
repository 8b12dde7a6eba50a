# Precompiled standard headers: most of a source's parse time is the standard
# library (and GoogleTest in a test), the same for every file. Each target
# makes its own, so no two targets need matching flags.
option(QV_PRECOMPILE_HEADERS "Precompile the standard headers (and GoogleTest) per target" ON)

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
  # CMake wraps them for C++ sources only.
  target_precompile_headers(${target} PRIVATE ${headers})
  # Through a precompiled header, GCC 12 reports the string library's own
  # inlined copies in the tests' string concatenations as out of bounds or
  # overflowing (they are not: the same code without the header draws no
  # warning).
  if(kind STREQUAL "test" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
endfunction()
