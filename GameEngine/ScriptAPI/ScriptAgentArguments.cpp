// The script host's readers of agent and scene arguments. Agents and scenes
// belong to the scene layer above the script host, so the readers are defined
// here, with the script functions that take such arguments.
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Scene/Agent.h"
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"

static String NameArgument(lua_State* L, int index) {
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    return String(text, len);
}

Ptr<Agent> ScriptManager::GetAgentObject(lua_State* L, int index) {
    // Numbers are names too, as the language turns them into text.
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) return Agent::FindAgent(Symbol(NameArgument(L, index)));
    return GetScriptObject<Agent>(L, index, false);
}

Ptr<Scene> ScriptManager::GetSceneObject(lua_State* L, int index) {
    // Only nil is silent: an absent scene is reported like any non-scene.
    if (lua_type(L, index) == LUA_TNIL) return nullptr;
    if (lua_type(L, index) == LUA_TSTRING) return GetResourceHandle<Scene>(L, index, kTypeExtension).GetObject();
    const Ptr<ScriptObject> obj = GetScriptObject(L, index, false);
    if (!obj) return nullptr;
    if (obj->GetObjectType() == MetaClassDescription_Typed<Agent>::GetMetaClassDescription())
        return static_cast<Agent*>(obj->GetObject())->GetScene();
    return obj->GetObjectPtr<Scene>();
}
