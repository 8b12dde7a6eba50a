// The scene functions of the script API (collection gLuaCollectionLuaScene):
// requests to open and add scenes, carried out at the next scene update, and
// the names of a scene's agents.
#include "Scene/Scene.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

// A scene name argument: the text with the extension "scene" forced; empty when no text.
static String SceneName(lua_State* L, int index) {
    const char* text = lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
    if (!text) return String();
    String name(text);
    name.SetExtention("scene");
    return name;
}

// A scene argument: a scene name (loaded through the object cache), a scene's
// table or handle table, or an agent's table (the agent's scene).
static Scene* SceneArgument(lua_State* L, int index) {
    if (lua_isnil(L, index)) return nullptr;
    if (lua_type(L, index) == LUA_TSTRING) return Handle<Scene>(SceneName(L, index)).GetObject();
    const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, index, false);
    if (!obj) return nullptr;
    if (Scene* scene = obj->GetObjectPtr<Scene>()) return scene;
    const Agent* agent = obj->GetObjectPtr<Agent>();
    return agent ? agent->GetScene() : nullptr;
}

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

static LuaFunctionRegObject luaSceneOpenRegObject(gLuaCollectionLuaScene, luaSceneOpen, "SceneOpen");
static LuaFunctionRegObject luaSceneAddRegObject(gLuaCollectionLuaScene, luaSceneAdd, "SceneAdd");
static LuaFunctionRegObject luaSceneGetAgentNamesRegObject(gLuaCollectionLuaScene, luaSceneGetAgentNames,
                                                           "SceneGetAgentNames");
