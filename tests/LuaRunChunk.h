// Lua seen directly from tests: a chunk run (not as a script thread) with its
// result as text, or "error: " and the message, as script and scene tests
// compare it; and a global read as a flag.
#pragma once

#include <string>

#include "lauxlib.h"
#include "lua.h"

inline std::string LuaRunChunk(lua_State* L, const std::string& code) {
    const int top = lua_gettop(L);
    std::string r;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") || lua_pcall(L, 0, 1, 0)) r = "error: ";
    const char* s = lua_tostring(L, -1);
    r += s ? s : "nil";
    lua_settop(L, top);
    return r;
}

// Whether the global of that name is true to Lua (false without a state).
inline bool LuaGlobalIsTrue(lua_State* L, const char* name) {
    if (!L) return false;
    lua_getglobal(L, name);
    const bool set = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return set;
}
