// The one loader of every script text: a plain file or its "lenc" form,
// read whole through the engine's file system and compiled from memory.
#pragma once

#include "lua.h"

// 0 when compiled (the chunk pushed), LUA_ERRFILE when neither file exists,
// else the compiler's status; the message pushed on failure.
int qvn_luaL_loadfile(lua_State* L, const char* filename);
