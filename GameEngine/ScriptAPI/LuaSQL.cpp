// The database functions of the script API (collection gLuaCollectionLuaSQL):
// the game works locally, so no database is ever reached.
#include "Script/LuaFunctionCollection.h"

// Its arguments, then false: never connected.
static int luaSQLConnect(lua_State* L) {
    lua_pushboolean(L, 0);
    return lua_gettop(L);
}

static int luaSQLDisconnect(lua_State* L) { return lua_gettop(L); }

static int luaSQLSetProjectName(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

static int luaSQLSetLanguage(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaSQL, lua##name, #name)
QV_REG(SQLConnect);
QV_REG(SQLDisconnect);
QV_REG(SQLSetProjectName);
QV_REG(SQLSetLanguage);
#undef QV_REG

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| SQLConnect | any | its arguments, then false | no | Database connection (none: always fails).
//| SQLDisconnect | any | its arguments | no | Database disconnection (does nothing).
//| SQLSetProjectName | name | nothing | no | Database project name (does nothing).
//| SQLSetLanguage | language | nothing | no | Database language (does nothing).
