// The acting functions of the script API (collection gLuaCollectionLuaActing):
// actors and agents, the style module's persistent behaviour, and the idle of
// a mood in a loaded style guide.
#include "Acting/ActorAgentMapper.h"
#include "Acting/Style.h"
#include "Acting/StyleGuide.h"
#include "Foundation/ConsoleBase.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

// Agents are named as their actors: the arguments come back unchanged.
static int luaAgentToActor(lua_State* L) { return lua_gettop(L); }

static int luaActorToAgent(lua_State* L) {
    const char* actor = ScriptManager::LuaToString(L, 1);
    const String agent = ActorAgentMapper::GameActorToAgent(actor ? actor : "");
    lua_settop(L, 0);
    lua_pushstring(L, agent.c_str());
    return 1;
}

static int luaStyleIdleUsePersistentBehavior(lua_State* L) {
    lua_settop(L, 0);
    Style::SetUsePersistentBehavior(true);
    return 0;
}

static int luaStyleGuideSetMoodGroupIdle(lua_State* L) {
    const Handle<StyleGuide> guide = ScriptManager::GetResourceHandle<StyleGuide>(L, 1, "style");
    const char* className = ScriptManager::LuaToString(L, 2);
    const char* groupName = ScriptManager::LuaToString(L, 3);
    const HandleBase resource = ScriptManager::GetResourceHandle(L, 4);
    AnimOrChore idle;
    idle.SetFileName(resource.GetObjectName());
    lua_settop(L, 0);
    ActingPaletteGroup* group = nullptr;
    if (StyleGuide* g = guide.GetObject())
        if (ActingPaletteClass* pc = g->FindPaletteClass(String(className ? className : ""))) {
            const String name = groupName ? groupName : "";
            group = name.empty() ? pc->GetDefaultActingPaletteGroup() : pc->FindActingPaletteGroup(name);
        }
    if (group && idle.GetObjectPointer()) {
        group->mIdle = idle;
        lua_pushboolean(L, 1);
        return 1;
    }
    ConsoleMessage(0) << "Warning, error in StyleGuideSetMoodIdle\n";
    lua_pushboolean(L, 0);
    return 1;
}

static LuaFunctionRegObject sActingFunctions[] = {
    {gLuaCollectionLuaActing, luaAgentToActor, "AgentToActor"},
    {gLuaCollectionLuaActing, luaActorToAgent, "ActorToAgent"},
    {gLuaCollectionLuaActing, luaStyleIdleUsePersistentBehavior, "StyleIdleUsePersistentBehavior"},
    {gLuaCollectionLuaActing, luaStyleGuideSetMoodGroupIdle, "StyleGuideSetMoodGroupIdle"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| AgentToActor | any | its arguments, unchanged | no | Hands its arguments back unchanged: an agent's name is its actor's name.
//| ActorToAgent | actor name | text | no | The agent name the game's actor-to-agent map gives an actor.
//| StyleIdleUsePersistentBehavior | none | none | no | Turns on persistent behaviour for style idles (there is no way back).
//| StyleGuideSetMoodGroupIdle | style guide, palette class name, group name, idle resource | boolean | no | Sets the idle of one group of a style guide's palette class.
