// The game-logic functions of the script API (collection gLuaCollectionLuaGameLogic):
// choosing, reading and clearing the game-logic property set.
#include "GameRules/GameLogic.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

namespace {

int Done(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

int luaGameLogicSet(lua_State* L) {
    const Handle<PropertySet> set =
        ScriptManager::GetResourceHandle<PropertySet>(L, 1, ScriptManager::kTypeExtension);
    GameLogic::SetProperties(set);
    return Done(L);
}

int luaGameLogicSetAgent(lua_State* L) {
    if (Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1)) GameLogic::SetProperties(agent);
    return Done(L);
}

int luaGameLogicGet(lua_State* L) {
    const Handle<PropertySet> set = GameLogic::GetProperties();
    lua_settop(L, 0);
    if (set.IsEmpty() || ScriptManager::PushHandle(L, set) == 0) lua_pushnil(L);
    return 1;
}

int luaGameLogicClear(lua_State* L) {
    GameLogic::ClearProperties();
    return Done(L);
}

int luaGameLogicSetChangedCallback(lua_State* L) {
    const char* name = lua_tostring(L, 1);
    GameLogic::SetPropertyChangedCallback(name ? String(name) : String());
    return Done(L);
}

}  // namespace

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaGameLogic, lua##name, #name)
QV_REG(GameLogicSet);
QV_REG(GameLogicSetAgent);
QV_REG(GameLogicGet);
QV_REG(GameLogicClear);
QV_REG(GameLogicSetChangedCallback);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| GameLogicSet | property set | nothing | no | Makes a property set the game-logic set's parent.
//| GameLogicSetAgent | agent (name or agent table) | nothing | no | Makes an agent's properties the game-logic set.
//| GameLogicGet | none | the game-logic property set | no | The game-logic property set.
//| GameLogicClear | none | nothing | no | Removes every key and parent of the game-logic set.
//| GameLogicSetChangedCallback | function name | nothing | no | Game-logic change callback (does nothing).
