# Lua 5.1.5 with the engine's changes, as the static library lua51.
# The upstream source (fetched by scripts/fetch-lua) is copied into the build
# tree and changed there by cmake/lua/ApplyChanges.cmake; nothing of it is kept in git.

set(QV_LUA_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/.deps/lua-5.1.5/src" CACHE PATH
    "Upstream Lua 5.1.5 source folder (scripts/fetch-lua puts it there)")
if(NOT EXISTS "${QV_LUA_SOURCE_DIR}/lvm.c")
  message(FATAL_ERROR "Lua 5.1.5 source not found in ${QV_LUA_SOURCE_DIR}: run scripts/setup (or scripts/fetch-lua)")
endif()

set(QV_LUA_CHANGES "${CMAKE_CURRENT_LIST_DIR}/lua/ApplyChanges.cmake")
set(QV_LUA_BUILD_DIR "${CMAKE_CURRENT_BINARY_DIR}/lua51/src")
file(GLOB qv_lua_upstream "${QV_LUA_SOURCE_DIR}/*.c" "${QV_LUA_SOURCE_DIR}/*.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QV_LUA_CHANGES} ${qv_lua_upstream})

execute_process(
  COMMAND ${CMAKE_COMMAND} -DLUA_SRC=${QV_LUA_SOURCE_DIR} -DLUA_DST=${QV_LUA_BUILD_DIR}
          -P ${QV_LUA_CHANGES}
  RESULT_VARIABLE qv_lua_result)
if(NOT qv_lua_result EQUAL 0)
  message(FATAL_ERROR "Applying the engine's changes to Lua failed")
endif()

set(qv_lua_names lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes
    lparser lstate lstring ltable ltm lundump lvm lzio
    lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
set(qv_lua_sources "${CMAKE_CURRENT_LIST_DIR}/lua/lnumtext.cpp" "${CMAKE_CURRENT_LIST_DIR}/lua/lsystem.cpp")
foreach(n ${qv_lua_names})
  list(APPEND qv_lua_sources "${QV_LUA_BUILD_DIR}/${n}.cpp")
endforeach()

# Compiled as C++ (errors unwind engine objects); POSIX services, but no
# dynamic library loading, so package.loadlib cannot load native code.
add_library(lua51 STATIC ${qv_lua_sources})
target_include_directories(lua51 PUBLIC ${QV_LUA_BUILD_DIR})
target_compile_definitions(lua51 PRIVATE LUA_USE_POSIX)
set_target_properties(lua51 PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(lua51 PUBLIC m)
# GCC leaves float-to-int overflow out of "undefined": the number conversions must be defined.
if(QV_SANITIZE)
  target_compile_options(lua51 PRIVATE -fsanitize=float-cast-overflow -fno-sanitize-recover=float-cast-overflow)
endif()
