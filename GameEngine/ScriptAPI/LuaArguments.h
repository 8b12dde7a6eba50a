// What script functions share around their arguments: a text argument read
// with its zero bytes, and the results pushed once the arguments are dropped.
#pragma once

#include "Foundation/String.h"
#include "Foundation/Vector.h"
#include "Script/ScriptManager.h"
#include "lua.h"

// The argument as text, zero bytes and all; empty when it is neither a
// string nor a number.
inline String LuaTextArgument(lua_State* L, int index) {
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    return text ? String(text, len) : String();
}

// Each drops the arguments, then pushes its result (or none).
inline int LuaReturnNothing(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

inline int LuaReturnText(lua_State* L, const String& text) {
    lua_settop(L, 0);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

inline int LuaReturnBoolean(lua_State* L, bool b) {
    lua_settop(L, 0);
    lua_pushboolean(L, b);
    return 1;
}

inline int LuaReturnVector(lua_State* L, const Vector3& v) {
    lua_settop(L, 0);
    ScriptManager::PushVector3(L, v);
    return 1;
}
