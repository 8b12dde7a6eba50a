// The fixed answers of script functions this platform has nothing behind:
// each drops its arguments and pushes one constant (or nothing).
#pragma once

#include "ScriptAPI/LuaArguments.h"
#include "lua.h"

namespace LuaFixedAnswer {

inline constexpr lua_CFunction Nothing = LuaReturnNothing;

inline int True(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, 1);
    return 1;
}

inline int False(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    return 1;
}

inline int Nil(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

inline int Zero(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, 0);
    return 1;
}

inline int EmptyText(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, "");
    return 1;
}

}  // namespace LuaFixedAnswer
