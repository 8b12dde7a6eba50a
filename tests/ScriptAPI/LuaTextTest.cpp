// The text functions on an agent that has lost its own property set: a setter
// makes the set again (the agent's runtime set over its scene properties) and
// writes the key, a getter finds nothing and makes nothing; the reveal
// controller comes from the controllers' pool.
#include "Scene/ModuleFixture.h"

#include "Animation/PlaybackController.h"
#include "Render/RenderObject_Text.h"

namespace {

class LuaText : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        PropertySet module;
        ASSERT_TRUE(Save(module, "module_text.prop"));
        mScene = SceneNamed("room");
    }
    void TearDown() override {
        PlaybackController::TerminateAll();
        ModuleFixture::TearDown();
        PlaybackController::GarbageCollect();
    }
    // An agent without its own property set, as if its set had been let go.
    Agent* Bare(const char* name, std::initializer_list<const char*> modules) {
        Handle<PropertySet> cls = ClassSet(String(std::string(name) + ".prop"), modules);
        cls->SetKeyValue(Symbol("Text Color"), Color(1, 0, 0, 1));
        Agent* a = mScene->CreateAgent(name, cls, Vector3::Zero, Quaternion::kIdentity, false);
        a->GetProps() = Handle<PropertySet>();
        return a;
    }
    Scene* mScene = nullptr;
};

TEST_F(LuaText, SettersMakeTheAgentsOwnSetWhenItHasNone) {
    Agent* sign = Bare("sign", {});
    EXPECT_EQ(Run("return TextGet('sign')"), "nil");
    EXPECT_EQ(sign->GetPropertySet(), nullptr);   // a getter makes nothing
    struct Case { const char* set; const char* get; const char* want; } cases[] = {
        {"TextSet('sign', 'Exit')", "TextGet('sign')", "Exit"},
        {"TextSetMinWidth('sign', 12)", "TextGetMinWidth('sign')", "12"},
        {"TextSetBackgroundColor('sign', {r = 0, g = 0, b = 1, a = 1})", "TextGetBackgroundColor('sign').b", "1"},
    };
    for (const Case& c : cases) {
        Run(c.set);
        EXPECT_EQ(Run(std::string("return ") + c.get), c.want) << c.set;
    }
    PropertySet* own = sign->GetPropertySet();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(mScene->GetAgentRuntimeProperties("sign").GetObject(), own);   // the scene's runtime set of the agent
    Color inherited;
    EXPECT_TRUE(own->GetKeyValue(Symbol("Text Color"), inherited, PropertySet::eSearchParents));   // over its class
    EXPECT_EQ(inherited.r, 1.0f);
}

TEST_F(LuaText, TheRevealControllerComesFromThePool) {
    Agent* a = Bare("label", {"module_text.prop"});
    ASSERT_NE(a->GetNode()->GetObjData<RenderObject_Text>(Symbol::EmptySymbol, false), nullptr);
    const int before = PlaybackController::smMyGPool.GetNumAllocatedBytes();
    EXPECT_EQ(Run("return tostring(TextCreatePlaybackController('label') ~= nil)"), "true");
    EXPECT_EQ(PlaybackController::smMyGPool.GetNumAllocatedBytes(),
              before + PlaybackController::smMyGPool.GetBlockSize());
}

}  // namespace
