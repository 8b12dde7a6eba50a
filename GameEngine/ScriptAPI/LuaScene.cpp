// The scene functions of the script API (collection gLuaCollectionLuaScene):
// requests to open, add and remove scenes, carried out at the next scene
// update; new scene files; queries of a scene's agents, cameras and
// references; and edits of the entries a scene keeps for its agents.
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Movement/WalkBoxes.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/Selectable.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaResourceName.h"

// A scene name argument: the text with the extension "scene" forced; empty when no text.
static String SceneName(lua_State* L, int index) {
    const char* text = lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
    if (!text) return String();
    String name(text);
    name.SetExtention("scene");
    return name;
}

static Scene* SceneArgument(lua_State* L, int index) { return ScriptManager::GetSceneObject(L, index); }

// Quotes a text as a script string literal, so that no argument can end the
// literal and add code to the entry script; plain texts come out unchanged.
static String QuotedText(const char* text) {
    String quoted("\"");
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        default: quoted += *c;
        }
    }
    return quoted + "\"";
}

// The call text run once the scene has opened: the entry function with "()",
// or with the entry argument as a quoted text; a second argument that already
// holds a parenthesis is used as it is. With the name alone, opening calls the
// function named like the scene and adding calls nothing.
static String EntryScript(lua_State* L, const String& sceneName, bool forOpen) {
    const int argc = lua_gettop(L);
    if (argc == 1) {
        if (!forOpen) return String();
        String call = sceneName;
        call.erase(call.rfind('.'));
        return call + "()";
    }
    if (!lua_isstring(L, 2)) return String();
    String script(lua_tostring(L, 2));
    if (argc >= 3 && lua_isstring(L, 3)) return script + "(" + QuotedText(lua_tostring(L, 3)) + ")";
    if (script.find('(') == String::npos) script += "()";
    return script;
}

static int luaSceneOpen(lua_State* L) {
    const String name = SceneName(L, 1);
    const String entry = name.empty() ? String() : EntryScript(L, name, true);
    lua_settop(L, 0);
    if (name.empty()) return 0;
    // The pre-open function hears of the scene about to open.
    Scene::mDoOpenSceneName = name;
    Scene::DoPreSceneOpenCallback();
    Scene::OpenScene(name, entry);
    return lua_gettop(L);
}

static int luaSceneAdd(lua_State* L) {
    const String name = SceneName(L, 1);
    const String entry = name.empty() ? String() : EntryScript(L, name, false);
    lua_settop(L, 0);
    if (!name.empty()) Scene::AddScene(name, entry);
    return lua_gettop(L);
}

static int luaSceneGetAgentNames(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    lua_settop(L, 0);
    if (!scene) return 0;
    std::set<String> names;
    scene->GetAgentNames(names);
    lua_createtable(L, (int)names.size(), 0);
    int key = 0;
    for (const String& n : names) {
        lua_pushlstring(L, n.data(), n.size());
        lua_rawseti(L, -2, ++key);
    }
    return lua_gettop(L);
}

static void PushAgentTable(lua_State* L, Agent* agent) {
    if (!agent) return lua_pushnil(L);
    ScriptManager::RetrieveScriptObject(agent, MetaClassDescription_Typed<Agent>::GetMetaClassDescription())
        ->PushTable(L, false);
}

static void PushSceneHandle(lua_State* L, Scene* scene) {
    if (!scene || !ScriptManager::PushHandle(L, scene->GetSceneHandle())) lua_pushnil(L);
}

static String FilePart(const String& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == String::npos ? path : String(path.substr(slash + 1));
}

// The entry of an agent named by argument index (a name or an agent's table).
static Scene::AgentInfo* EntryArgument(lua_State* L, Scene* scene, int index) {
    if (!scene) return nullptr;
    String name;
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        name = lua_tostring(L, index);
    } else if (const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, index)) {
        name = agent->GetName();
    }
    return name.empty() ? nullptr : scene->FindAgentInfo(Symbol(name));
}

static int luaSceneRemove(lua_State* L) {
    const String name = SceneName(L, 1);
    lua_settop(L, 0);
    if (!name.empty()) Scene::mRemoveScenes.push_back(name);
    return 0;
}

static int luaSceneRemoveAll(lua_State* L) {
    Scene::ShutdownAll();
    return lua_gettop(L);
}

static int luaSceneCreate(lua_State* L) {
    const int n = lua_gettop(L);
    const char* text = ScriptManager::LuaToString(L, 1);
    const String path = text ? String(text) : String();
    Handle<PropertySet> props = n >= 2 ? ScriptManager::GetResourceHandle<PropertySet>(L, 2, ScriptManager::kTypeExtension)
                                       : Handle<PropertySet>("module_scene.prop");
    const bool hidden = n >= 3 && lua_toboolean(L, 3);
    lua_settop(L, 0);
    const String name = FilePart(path);
    // The new file goes inside the game's folders only.
    if (path.empty() || !LuaResourceNameIsConfined("SceneCreate", path)) {
        lua_pushboolean(L, false);
        return 1;
    }
    if (!props || !props.GetObject()) {
        ConsoleMessage(0, "ScriptError") << "Unable to find scene agent properties; failed to create " << name
                                         << ".\n";
        lua_pushboolean(L, false);
        return 1;
    }
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eMetaStream_Write)) {
        lua_pushboolean(L, false);
        return 1;
    }
    bool ok = false;
    {
        Scene scene;
        scene.SetName(name);
        Scene::AgentInfo* info = scene.AddAgent(name, props);
        if (hidden) {
            scene.SetHidden(true);
            if (info) info->mAgentSceneProps.SetKeyValue(Scene::kSceneStartVisibilityKey, false);
        }
        ok = PerformMetaSerialize(&stream, &scene);
    }
    // Unlike a plain close, a file that could not be written is reported as a failure.
    ok = stream.Close() && ok;
    if (ok) ConsoleMessage(0, "FileSystem") << "Created \"" << path << "\".\n";
    else ConsoleMessage(0, "ScriptError") << "SceneCreate: failed to write \"" << path << "\"\n";
    lua_pushboolean(L, ok);
    return 1;
}

static int luaScenePrepareToRender(lua_State* L) {
    const String name = SceneName(L, 1);
    lua_settop(L, 0);
    if (Scene* scene = name.empty() ? nullptr : Scene::FindScene(name)) scene->PrepareToRender();
    return 0;
}

static int luaSceneFind(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    lua_settop(L, 0);
    PushSceneHandle(L, scene);
    return 1;
}

static int luaSceneIsActive(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    lua_settop(L, 0);
    lua_pushboolean(L, scene && Scene::IsActiveScene(scene->GetName()));
    return 1;
}

static int luaSceneIsHidden(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    lua_settop(L, 0);
    if (scene) lua_pushboolean(L, scene->IsHidden());
    else lua_pushnil(L);
    return 1;
}

static int luaSceneHide(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    const bool hide = lua_toboolean(L, 2);
    lua_settop(L, 0);
    if (scene) scene->SetHidden(hide);
    return 0;
}

static int luaSceneGetBottomScene(lua_State* L) {
    PushSceneHandle(L, Scene::GetBottomScene());
    return lua_gettop(L);
}

static int luaSceneGetActiveSceneNames(lua_State* L) {
    const bool own = lua_toboolean(L, 1);
    lua_settop(L, 0);
    const String world = Scene::GetWorldSceneName();
    lua_newtable(L);
    int key = 0;
    for (Scene* s = Scene::msActiveSceneList.head(); s; s = Scene::msActiveSceneList.next(s)) {
        const String& name = own ? s->GetName() : world;
        lua_pushlstring(L, name.data(), name.size());
        lua_rawseti(L, -2, ++key);
    }
    return 1;
}

static int luaSceneGetReferencedScene(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    const int index = lua_gettop(L) >= 2 ? ScriptManager::LuaToInt(L, 2) : 0;
    lua_settop(L, 0);
    Scene* ref = nullptr;
    if (scene && index >= 0 && index < (int)scene->GetReferencedScenes().size())
        ref = scene->GetReferencedScenes()[index].GetObject();
    if (ref)
        ScriptManager::RetrieveScriptObject(ref, MetaClassDescription_Typed<Scene>::GetMetaClassDescription())
            ->PushTable(L, false);
    else lua_pushnil(L);
    return 1;
}

static int luaSceneGetCamera(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    lua_settop(L, 0);
    const Ptr<Camera> camera = scene ? scene->GetViewCamera() : Ptr<Camera>();
    PushAgentTable(L, camera ? camera->GetAgent() : nullptr);
    return 1;
}

static int luaSceneGetSceneAgent(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    lua_settop(L, 0);
    Agent* agent = scene ? scene->GetAgent() : nullptr;
    if (scene && !agent)
        ConsoleMessage(0, "ScriptError") << "Unable to get scene agent for scene named '" << scene->GetName()
                                         << "'.\n";
    PushAgentTable(L, agent);
    return 1;
}

static int luaSceneGetAgents(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    lua_settop(L, 0);
    lua_newtable(L);
    if (!scene) return 1;
    int key = 0;
    auto& list = scene->GetAgentList();
    for (Scene::AgentInfo* info = list.head(); info; info = list.next(info)) {
        if (!info->mpAgent) continue;
        PushAgentTable(L, info->mpAgent);
        lua_rawseti(L, -2, ++key);
    }
    return 1;
}

// The selectable agents of the scene, optionally those a camera sees.
static void PushSelectableAgents(lua_State* L, Scene* scene, Camera* camera) {
    lua_newtable(L);
    if (!scene) return;
    int key = 0;
    for (Selectable* s = Selectable::msSelectableList.head(); s; s = Selectable::msSelectableList.next(s)) {
        Agent* agent = s->GetAgent();
        if (!s->mbGameSelectable || !agent || agent->GetScene() != scene) continue;
        if (camera && (agent->IsHidden() ||
                       !camera->Visible(s->mBoundingBox, agent->GetWorldTransform(), Vector3::Identity)))
            continue;
        PushAgentTable(L, agent);
        lua_rawseti(L, -2, ++key);
    }
}

static int luaSceneGetSelectableAgents(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    lua_settop(L, 0);
    PushSelectableAgents(L, scene, nullptr);
    return 1;
}

static int luaSceneGetSelectableAgentsInCamera(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    const Ptr<Agent> cameraAgent = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    Camera* camera = cameraAgent && cameraAgent->GetNode()
                         ? cameraAgent->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false)
                         : nullptr;
    if (!camera) {
        lua_newtable(L);
        return 1;
    }
    PushSelectableAgents(L, scene, camera);
    return 1;
}

static int luaSceneGetAgentSceneProps(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    Scene::AgentInfo* info = EntryArgument(L, scene, 2);
    lua_settop(L, 0);
    const Handle<PropertySet> props = info ? scene->GetAgentSceneProperties(info->mAgentName) : Handle<PropertySet>();
    if (!ScriptManager::PushHandle(L, props)) lua_pushnil(L);
    return 1;
}

static int luaSceneGetAgentScenePropNames(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    Scene::AgentInfo* info = EntryArgument(L, scene, 2);
    lua_settop(L, 0);
    if (!info) {
        lua_pushnil(L);
        return 1;
    }
    std::set<Handle<PropertySet>> parents;
    info->mAgentSceneProps.GetParents(parents, false);
    for (const Handle<PropertySet>& p : parents) {
        const String& name = p.GetObjectName();
        lua_pushlstring(L, name.data(), name.size());
    }
    return lua_gettop(L);
}

static int luaSceneAddAgent(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    const char* text = ScriptManager::LuaToString(L, 2);
    const String name = text ? String(text) : String();
    Handle<PropertySet> props = ScriptManager::GetResourceHandle<PropertySet>(L, 3, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    if (scene && !name.empty() && props && props.GetObject()) scene->AddAgent(name, props);
    return 0;
}

static int luaSceneSetAgentStartPosition(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    Scene::AgentInfo* info = lua_isstring(L, 2) ? EntryArgument(L, scene, 2) : nullptr;
    const Vector3 pos((float)lua_tonumber(L, 3), (float)lua_tonumber(L, 4), (float)lua_tonumber(L, 5));
    lua_settop(L, 0);
    if (info) info->mAgentSceneProps.SetKeyValue(Scene::kSceneStartPosKey, pos);
    return 0;
}

static int luaSceneSetAgentStartQuaternion(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    Scene::AgentInfo* info = lua_isstring(L, 2) ? EntryArgument(L, scene, 2) : nullptr;
    const Quaternion q((float)lua_tonumber(L, 3), (float)lua_tonumber(L, 4), (float)lua_tonumber(L, 5),
                       (float)lua_tonumber(L, 6));
    lua_settop(L, 0);
    if (info) info->mAgentSceneProps.SetKeyValue(Scene::kSceneStartRotKey, q);
    return 0;
}

static int luaSceneCaptureAgentInfo(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 2);
    int flags = 0x0FFFFFFF;
    if (lua_gettop(L) >= 3) {
        const int what = ScriptManager::LuaToInt(L, 3);
        if (what == 1 || what == 2) flags = what;
    }
    lua_settop(L, 0);
    if (scene && agent) scene->SetAgentInitial(agent, flags);
    return 0;
}

static int luaSceneRestoreAllAgents(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    lua_settop(L, 0);
    if (scene) scene->RestoreAllAgentsToInitial(0x0FFFFFFF);
    return 0;
}

static int luaSceneAddReference(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    const Handle<Scene> ref = ScriptManager::GetResourceHandle<Scene>(L, 2, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    if (scene && ref && ref.GetObject()) scene->Reference(ref);
    return 0;
}

static int luaSceneSetWalkBoxes(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    const Handle<WalkBoxes> boxes = ScriptManager::GetResourceHandle<WalkBoxes>(L, 2, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    Agent* agent = scene ? scene->GetAgent() : nullptr;
    static const Symbol kWalkBoxes("Walk Boxes");
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (props && boxes && boxes.GetObject()) props->SetKeyValue(kWalkBoxes, boxes);
    return 0;
}

static int luaSceneSetRenderPriority(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    const int priority = ScriptManager::LuaToInt(L, 2);
    lua_settop(L, 0);
    Agent* agent = scene ? scene->GetAgent() : nullptr;
    static const Symbol kPriority("Scene Render Priority");
    if (PropertySet* props = agent ? agent->GetPropertySet() : nullptr) props->SetKeyValue(kPriority, priority);
    return 0;
}

static int luaSceneAddOnCameraChangeCallback(lua_State* L) {
    Scene* scene = SceneArgument(L, 1);
    const char* text = ScriptManager::LuaToString(L, 2);
    const String name = text ? String(text) : String();
    lua_settop(L, 0);
    if (scene) scene->GetCameraChangeCallbacks().push_back(name);
    return 0;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaScene, lua##name, #name)
QV_REG(SceneOpen);
QV_REG(SceneAdd);
QV_REG(SceneRemove);
QV_REG(SceneRemoveAll);
QV_REG(SceneCreate);
QV_REG(ScenePrepareToRender);
QV_REG(SceneFind);
QV_REG(SceneIsActive);
QV_REG(SceneIsHidden);
QV_REG(SceneHide);
QV_REG(SceneGetBottomScene);
QV_REG(SceneGetActiveSceneNames);
QV_REG(SceneGetReferencedScene);
QV_REG(SceneGetCamera);
QV_REG(SceneGetSceneAgent);
QV_REG(SceneGetAgents);
QV_REG(SceneGetAgentNames);
QV_REG(SceneGetSelectableAgents);
QV_REG(SceneGetSelectableAgentsInCamera);
QV_REG(SceneGetAgentSceneProps);
QV_REG(SceneGetAgentScenePropNames);
QV_REG(SceneAddAgent);
QV_REG(SceneSetAgentStartPosition);
QV_REG(SceneSetAgentStartQuaternion);
QV_REG(SceneCaptureAgentInfo);
QV_REG(SceneRestoreAllAgents);
QV_REG(SceneAddReference);
QV_REG(SceneSetWalkBoxes);
QV_REG(SceneSetRenderPriority);
QV_REG(SceneAddOnCameraChangeCallback);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| SceneCreate | file name (text), [scene agent properties (property set)], [hidden (boolean)] | boolean | no | Creates a new, empty scene.
//| SceneOpen | scene name, [entry function name], [entry argument (text)] | none | no | Opens a scene alone, running its entry script.
//| SceneAdd | scene name, [entry function name], [entry argument] | none | no | Opens a scene beside the open ones.
//| SceneRemove | scene name | none | no | Closes a scene at the next scene update.
//| SceneRemoveAll | none (passes through) | none | no | Closes every scene at once.
//| ScenePrepareToRender | scene name | none | no | Gets an open scene ready to draw.
//| SceneFind | scene | scene handle table, or nil | no | The scene of a name.
//| SceneIsActive | scene | boolean | no | Tells whether a scene is open.
//| SceneIsHidden | scene | boolean, or nil | no | Tells whether a scene is hidden.
//| SceneHide | scene, hide (boolean) | none | no | Hides or shows a scene.
//| SceneGetBottomScene | none (passes through) | scene handle table, or nil | no | The bottom scene that shows.
//| SceneGetActiveSceneNames | [own names (boolean)] | table | no | The names of the open scenes.
//| SceneGetReferencedScene | scene, [index (default 0)] | scene table, or nil | no | A scene a scene references, by index.
//| SceneGetCamera | scene | agent table, or nil | no | The agent of a scene's view camera.
//| SceneGetSceneAgent | scene | agent table, or nil | no | The scene's own agent.
//| SceneGetAgents | scene | table | no | The live agents of a scene.
//| SceneGetAgentNames | scene | table, or no result | no | The names of every agent of a scene.
//| SceneGetSelectableAgents | scene | table | no | The selectable agents.
//| SceneGetSelectableAgentsInCamera | scene, camera agent | table | no | The selectable agents that show in the camera.
//| SceneGetAgentSceneProps | scene, agent (name or agent table) | property-set handle table, or nil | no | An agent's property set in a scene.
//| SceneGetAgentScenePropNames | scene, agent (name or agent table) | one text per parent, or nil | no | The parents of an agent's scene property set.
//| SceneAddAgent | scene, agent name (text), property set | none | no | Adds an agent entry to a scene.
//| SceneSetAgentStartPosition | scene, agent name (text), x, y, z | none | no | Sets where an agent starts in a scene.
//| SceneSetAgentStartQuaternion | scene, agent name, x, y, z, w | none | no | Sets how an agent starts turned in a scene.
//| SceneCaptureAgentInfo | scene, agent, [what] | none | no | Records an agent's current state as its initial state.
//| SceneRestoreAllAgents | scene | none | no | Puts every agent of a scene back to its initial state.
//| SceneAddReference | scene, referenced scene (scene resource) | none | no | Makes a scene reference another.
//| SceneSetWalkBoxes | scene, walk boxes (resource, extension "wbox") | none | no | Sets a scene's walk boxes.
//| SceneSetRenderPriority | scene, priority (number) | none | no | Sets a scene's render priority.
//| SceneAddOnCameraChangeCallback | scene, function name (text) | none | no | Names a script function called when a scene's camera changes.
