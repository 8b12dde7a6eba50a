// The scene functions of the script API: the requests "SceneOpen" and
// "SceneAdd" file with their entry scripts, and "SceneGetAgentNames".
#include "SceneFixture.h"

namespace {

class LuaScene : public SceneFixture {};

TEST_F(LuaScene, OpenAndAddBuildTheEntryScript) {
    const struct {
        const char* call;
        const char* scene;
        const char* entry;
    } cases[] = {
        {"SceneOpen('Kitchen')", "Kitchen.scene", "Kitchen()"},
        {"SceneOpen('Kitchen.scene')", "Kitchen.scene", "Kitchen()"},
        {"SceneOpen('Kitchen', 'Enter')", "Kitchen.scene", "Enter()"},
        {"SceneOpen('Kitchen', 'Enter', 'door')", "Kitchen.scene", "Enter(\"door\")"},
        {"SceneOpen('Kitchen', 'Enter(1)')", "Kitchen.scene", "Enter(1)"},
        {"SceneOpen('Kitchen', 'Enter(1)', 'door')", "Kitchen.scene", "Enter(1)(\"door\")"},
        {"SceneOpen('Kitchen', nil)", "Kitchen.scene", ""},
        {"SceneOpen('Kitchen', {})", "Kitchen.scene", ""},
        {"SceneOpen('Kitchen', 'Enter', 7)", "Kitchen.scene", "Enter(\"7\")"},
        // An argument can't end the quoted text and add code of its own.
        {"SceneOpen('Kitchen', 'Enter', 'x\") os.exit() --')", "Kitchen.scene", "Enter(\"x\\\") os.exit() --\")"},
        {"SceneOpen('Kitchen', 'Enter', 'a\\\\b\\n')", "Kitchen.scene", "Enter(\"a\\\\b\\n\")"},
    };
    for (const auto& c : cases) {
        Scene::OpenScene("", "");
        EXPECT_EQ(Run(c.call), "nil") << c.call;
        EXPECT_EQ(Scene::mDoOpenSceneName, c.scene) << c.call;
        EXPECT_EQ(Scene::mDoOpenSceneNameEntryPoint, c.entry) << c.call;
    }
    const struct {
        const char* call;
        const char* entry;
    } adds[] = {
        {"SceneAdd('Map')", ""},
        {"SceneAdd('Map', 'Show')", "Show()"},
        {"SceneAdd('Map', 'Show', 'north')", "Show(\"north\")"},
    };
    for (const auto& a : adds) {
        Scene::mAddedSceneInfo.clear();
        Run(a.call);
        ASSERT_EQ(Scene::mAddedSceneInfo.size(), 1u) << a.call;
        EXPECT_EQ(Scene::mAddedSceneInfo[0].mSceneName, "Map.scene") << a.call;
        EXPECT_EQ(Scene::mAddedSceneInfo[0].mEntryPoint, a.entry) << a.call;
    }
    // A name requested twice is one request.
    Run("SceneAdd('Map', 'Again')");
    EXPECT_EQ(Scene::mAddedSceneInfo.size(), 1u);
}

TEST_F(LuaScene, OpeningTellsThePreOpenFunctionTheSceneAboutToOpen) {
    Run("heard = {} function EngineOnScenePreOpen(name) heard[#heard + 1] = name end");
    Run("SceneOpen('Kitchen') SceneOpen('Hall', 'Enter')");
    EXPECT_EQ(Run("return table.concat(heard, ',')"), "Kitchen.scene,Hall.scene");
    EXPECT_EQ(Scene::mDoOpenSceneNameEntryPoint, "Enter()");
    // Without a name nothing is requested.
    Scene::OpenScene("", "");
    Run("SceneOpen() SceneOpen({}) SceneAdd()");
    EXPECT_EQ(Scene::mDoOpenSceneName, "");
    EXPECT_TRUE(Scene::mAddedSceneInfo.empty());
    EXPECT_EQ(Run("return #heard"), "2");
}

TEST_F(LuaScene, AgentNamesOfASceneByNameOrTableInTextOrder) {
    {
        Scene s;
        s.SetName("Hall");
        Handle<PropertySet> none;
        for (const char* a : {"Hall", "lamp", "Door", "Chair"}) s.AddAgent(a, none);
        ASSERT_TRUE(Save(s, "Hall.scene"));
    }
    EXPECT_EQ(Run("return table.concat(SceneGetAgentNames('Hall'), ',')"), "Chair,Door,Hall,lamp");
    EXPECT_EQ(Run("return select('#', SceneGetAgentNames('Nowhere'))"), "0");
    EXPECT_EQ(Run("return select('#', SceneGetAgentNames(nil))"), "0");
    Scene* hall = Handle<Scene>("Hall.scene").GetObject();
    ASSERT_NE(hall, nullptr);
    hall->Initialize();
    // The agent's table stands for its scene.
    ScriptManager::RetrieveScriptObject(Agent::FindAgent(Symbol("Door")),
                                        MetaClassDescription_Typed<Agent>::GetMetaClassDescription())
        ->PushTable(L, false);
    lua_setglobal(L, "door");
    EXPECT_EQ(Run("return #SceneGetAgentNames(door)"), "4");
}

}  // namespace
