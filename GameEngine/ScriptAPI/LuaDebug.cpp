// The debugging functions of the script API (collection gLuaCollectionLuaDebug):
// hooks of a debugging build, which do nothing here.
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

static int luaTrace(lua_State* L) {
    if (const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr)
        ScriptManager::SetTrace(name, lua_toboolean(L, 2) != 0);
    lua_settop(L, 0);
    return 0;
}

static int PassThrough(lua_State* L) { return lua_gettop(L); }

// A non-object is reported by the reader.
static int luaTrackQ5Object(lua_State* L) {
    (void)ScriptManager::GetScriptObject(L, 1, false);
    lua_settop(L, 0);
    return 0;
}

static int luaDisableStats(lua_State* L) {
    (void)lua_toboolean(L, 1);
    lua_settop(L, 0);
    return 0;
}

static LuaFunctionRegObject sDebugFunctions[] = {
    {gLuaCollectionLuaDebug, luaTrace, "Trace"},
    {gLuaCollectionLuaDebug, PassThrough, "BreakIntoDebugger"},
    {gLuaCollectionLuaDebug, PassThrough, "ValidateMemory"},
    {gLuaCollectionLuaDebug, luaTrackQ5Object, "TrackQ5Object"},
    {gLuaCollectionLuaDebug, luaDisableStats, "DisableStats"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| Trace | name, flag | nothing | no | Script tracing switch (does nothing).
//| BreakIntoDebugger | any | its arguments | no | Debugger break (does nothing).
//| ValidateMemory | any | its arguments | no | Memory check (does nothing).
//| TrackQ5Object | engine object | nothing | no | Object tracking switch (does nothing).
//| DisableStats | flag | nothing | no | Statistics switch (does nothing).
