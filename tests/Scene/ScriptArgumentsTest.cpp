// Agents and scenes as script arguments, and an agent's table carrying its
// property set, with the script host connected to the scene layer.
#include "SceneFixture.h"

#include "Scene/Agent.h"

namespace {

class ScriptArguments : public SceneFixture {};

struct Other {
    int mValue = 0;
};

TEST_F(ScriptArguments, AgentsAndScenesAsArguments) {
    HandleObjectInfo* info = mpCache->AddCachedObject<PropertySet>("actor.prop", new PropertySet);
    static_cast<PropertySet*>(info->mpObject)->SetKeyValue<float>(Symbol("Speed"), 2.5f);
    Scene scene;
    Ptr<Agent> agent = Agent::AllocateAgent("Hero", &scene);
    agent->GetProps() = Handle<PropertySet>(info);
    ScriptManager::PushObject(L, agent.get(), MetaClassDescription_Typed<Agent>::GetMetaClassDescription());
    lua_setglobal(L, "hero");
    ScriptManager::RetrieveScriptObject(&scene, MetaClassDescription_Typed<Scene>::GetMetaClassDescription())
        ->PushTable(L, false);
    lua_setglobal(L, "scene");
    // The agent's table carries its property set's table.
    EXPECT_EQ("2.5 true", Run("return hero.mProps.Speed .. ' ' .. tostring(getmetatable(hero.mProps) ~= nil)"));

    const struct { const char* argument; Agent* agent; Scene* scene; } cases[] = {
        {"return 'Hero'", agent.get(), nullptr},
        {"return hero", agent.get(), &scene},
        {"return scene", nullptr, &scene},
        {"return nil", nullptr, nullptr},
        {"return 'Nobody'", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        luaL_dostring(L, c.argument);
        EXPECT_EQ(c.agent, ScriptManager::GetAgentObject(L, -1).get()) << c.argument;
        if (c.scene) {
            EXPECT_EQ(c.scene, ScriptManager::GetSceneObject(L, -1).get()) << c.argument;
        }
        lua_settop(L, 0);
    }
    lua_pushnil(L);
    EXPECT_EQ(nullptr, ScriptManager::GetSceneObject(L, -1).get());
    lua_settop(L, 0);

    // Attached to something else, the table no longer holds the agent's properties.
    Other other;
    ScriptObject* wrapper = ScriptManager::FindScriptObject(agent).get();
    wrapper->SetObjectPtr(&other, MetaClassDescription_Typed<Other>::GetMetaClassDescription());
    EXPECT_EQ("nil", Run("return tostring(hero.mProps)"));
    ScriptManager::DestroyScriptObject(wrapper);
    Agent::FreeAgent(agent);
}

}  // namespace
