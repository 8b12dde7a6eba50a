// The after-effect module: its key, the list of all objects and what a copy,
// a second set-up and an object made without an agent do to it.
#include "ModuleFixture.h"

#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Scene/AfterEffect.h"

namespace {

class AfterEffectTest : public ModuleFixture {
protected:
    Agent* Make(const char* name, const std::function<void(PropertySet&)>& keys = nullptr) {
        Handle<PropertySet> cls = ClassSet(String(std::string(name) + ".prop"), {"module_after_effect.prop"});
        if (keys) keys(*cls.GetObject());
        return SceneNamed("fx")->CreateAgent(name, cls, Vector3(0, 0, 0), Quaternion::kIdentity, false);
    }
    static AfterEffect* EffectOf(Agent* a) {
        return a->GetNode()->GetObjData<AfterEffect>(Symbol::EmptySymbol, false);
    }
};

TEST_F(AfterEffectTest, TheSelectableKeyAndTheList) {
    Agent* lit = Make("lit", [](PropertySet& p) { p.SetKeyValue(Symbol("Selectable"), true); });
    Agent* plain = Make("plain");
    AfterEffect* a = EffectOf(lit);
    AfterEffect* b = EffectOf(plain);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->mSelectable);
    EXPECT_FALSE(b->mSelectable);   // no key: stays false
    EXPECT_EQ(a->GetAgent(), lit);
    plain->GetPropertySet()->SetKeyValue(Symbol("Selectable"), true);
    PropertySet::UpdatePropertyChanges();
    EXPECT_TRUE(b->mSelectable);
    ASSERT_EQ(AfterEffect::msSelectableList.size(), 2);
    EXPECT_EQ(AfterEffect::msSelectableList.head(), a);   // appended in order
    EXPECT_EQ(AfterEffect::msSelectableList.tail(), b);

    {
        AfterEffect copy(*a);   // the agent and the setting, in no list
        EXPECT_EQ(copy.GetAgent(), lit);
        EXPECT_TRUE(copy.mSelectable);
        EXPECT_EQ(AfterEffect::msSelectableList.size(), 2);
    }
    EXPECT_EQ(AfterEffect::msSelectableList.size(), 2);   // removing the copy changed nothing

    // Every set-up attaches another object; each leaves with the agent.
    Ptr<Agent> again(lit);
    EXPECT_NE(AfterEffect::OnSetupAgent(again, shAfterEffectProps), nullptr);
    EXPECT_EQ(AfterEffect::msSelectableList.size(), 3);
    Ptr<Agent> other = SceneNamed("fx")->CreateAgent("other", shCameraProps, Vector3(), Quaternion::kIdentity, false);
    EXPECT_EQ(AfterEffect::OnSetupAgent(other, shAfterEffectProps), nullptr);
    Delete(lit);
    EXPECT_EQ(AfterEffect::msSelectableList.size(), 1);
    Delete(plain);
    EXPECT_TRUE(AfterEffect::msSelectableList.empty());
}

TEST_F(AfterEffectTest, AnObjectMadeWithoutAnAgentIsDestroyedSafely) {
    MetaClassDescription* desc = MetaClassDescription_Typed<AfterEffect>::GetMetaClassDescription();
    ASSERT_NE(desc->mGlue.New, nullptr);
    void* obj = desc->mGlue.New();
    EXPECT_EQ(AfterEffect::msSelectableList.size(), 1);
    desc->mGlue.Delete(obj);
    EXPECT_TRUE(AfterEffect::msSelectableList.empty());
}

}   // namespace
