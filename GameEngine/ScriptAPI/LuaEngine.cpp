// The engine functions of the script API (collection gLuaCollectionLuaEngine):
// agent-setup callbacks, the frame counter and the cache flush.
#include "Foundation/Metrics.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"

// The callback list calls through references on the globals table.
static int luaEngineAddOnAgentSetupCallback(lua_State* L) {
    if (lua_gettop(L) > 0) {
        const int ref = luaL_ref(L, LUA_GLOBALSINDEX);
        if (ref != LUA_REFNIL && ref != LUA_NOREF) ScriptManager::sOnAgentCreateFuncId.push_back(ref);
    }
    lua_settop(L, 0);
    return 0;
}

static int luaEngineGetFrameNumber(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, Metrics::mFrameNum);
    return 1;
}

static int luaEngineFlushCache(lua_State* L) {
    if (ObjCacheMgr::spGlobalObjCache) ObjCacheMgr::spGlobalObjCache->FlushAll();
    return lua_gettop(L);
}

static LuaFunctionRegObject sEngineFunctions[] = {
    {gLuaCollectionLuaEngine, luaEngineAddOnAgentSetupCallback, "EngineAddOnAgentSetupCallback"},
    {gLuaCollectionLuaEngine, luaEngineGetFrameNumber, "EngineGetFrameNumber"},
    {gLuaCollectionLuaEngine, luaEngineFlushCache, "EngineFlushCache"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| EngineAddOnAgentSetupCallback | function | nothing | no | Calls a script function whenever an agent is set up.
//| EngineGetFrameNumber | none | integer | no | The engine's frame counter.
//| EngineFlushCache | any | its arguments | no | Unloads every resource that can be unloaded.
