// Runs a Lua chunk directly (not as a script thread) and gives its result as
// text, or "error: " and the message: what script and scene tests compare.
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
