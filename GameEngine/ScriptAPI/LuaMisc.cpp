// The miscellaneous functions of the script API (collection gLuaCollectionLuaMisc)
// built so far: the engine's quit request.
#include "Game/GameEngine.h"
#include "Script/LuaFunctionCollection.h"

// Passes its arguments through: they come back as its results.
static int luaEngineQuit(lua_State* L) {
    GameEngine::mbRequestedQuit = true;
    return lua_gettop(L);
}

static LuaFunctionRegObject luaEngineQuitRegObject(gLuaCollectionLuaMisc, luaEngineQuit, "EngineQuit");
