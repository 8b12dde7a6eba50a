// Registration of a binding file's script functions. The file names its
// collection first (#define QV_LUA_COLLECTION gLuaCollection...), then
// QV_REG(Name) registers luaName as "Name", and QV_REG_AS(Name, answer) makes
// luaName give a fixed answer (LuaFixedAnswers.h) and registers it.
#pragma once

#include "Script/LuaFunctionCollection.h"

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(QV_LUA_COLLECTION, lua##name, #name)
#define QV_REG_AS(name, answer)                              \
    static int lua##name(lua_State* L) { return answer(L); } \
    QV_REG(name)
