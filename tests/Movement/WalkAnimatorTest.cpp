// Walk animators: the forward blend from measured motion, the background
// slots and their messages, priorities, talking, hiding and chore resets.
#include "MovementFixture.h"

#include "Animation/AnimOrChore.h"
#include "Animation/Chore.h"
#include "Animation/ChoreInst.h"
#include "Movement/WalkAnimator.h"
#include "Scene/AgentModules.h"

namespace {

using PC = PlaybackController;

AnimOrChore Ref(const char* name) {
    AnimOrChore r;
    r.SetFileName(name);
    return r;
}

class WalkAnimatorTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        mScene = SceneNamed("room");
        ConstantAnimation("walk.anm", "relativeNode", Vector3(0, 0, 1), 2.0f);
        ConstantAnimation("idle.anm", "idleValue", 0.0f, 4.0f, 3);
        mSavedForward = WalkAnimator::kForwardPriority;
        mSavedEye = WalkAnimator::kEyePriority;
        mSavedFlags = WalkAnimator::kWalkAnimatorFlags;
    }
    void TearDown() override {
        WalkAnimator::kForwardPriority = mSavedForward;
        WalkAnimator::kEyePriority = mSavedEye;
        WalkAnimator::kWalkAnimatorFlags = mSavedFlags;
        PC::TerminateAll();
        MovementFixture::TearDown();
        PC::GarbageCollect();
    }
    // A walker with the module; keys set on its class before it is set up.
    WalkAnimator* Make(const std::function<void(PropertySet&)>& keys = nullptr) {
        mAgent = Walker(mScene, "hero" + std::to_string(mSets), Vector3(), {"module_walk_animator.prop"},
                        [&](PropertySet& p) {
                            p.SetKeyValue(WalkAnimator::kForwardKeyName, Ref("walk.anm"));
                            p.SetKeyValue(WalkAnimator::kFadeInTimeKeyName, 0.5f);
                            p.SetKeyValue(WalkAnimator::kFadeOutTimeKeyName, 0.5f);
                            if (keys) keys(p);
                        });
        return WalkAnimator::Get(mAgent);
    }
    // Sets a key on the agent and delivers the change to its callbacks.
    template <class T>
    void Set(const Symbol& key, const T& value) {
        mAgent->GetPropertySet()->SetKeyValue(key, value);
        PropertySet::UpdatePropertyChanges();
    }
    // Moves the agent dz along its +z, then one update of dt.
    void Step(WalkAnimator* w, float dz, float dt = 0.1f) {
        Node* n = mAgent->GetNode();
        n->SetLocalPosition(n->mLocalTransform.mTrans + Vector3(0, 0, dz));
        w->Update(dt);
    }

    Scene* mScene = nullptr;
    Agent* mAgent = nullptr;
    int mSavedForward = 0, mSavedEye = 0, mSavedFlags = 0;
};

TEST_F(WalkAnimatorTest, ForwardFadesInWhileMovingAndPlaysAtTheMeasuredSpeed) {
    WalkAnimator* w = Make();
    ASSERT_NE(w, nullptr);
    PC* c = w->GetForwardController();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mPriority, -599);
    EXPECT_FLOAT_EQ(c->mContribution, 0.0f);
    for (float expected : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}) {
        Step(w, 0.1f);   // the walk cycle's own speed: rate 1
        EXPECT_NEAR(c->mContribution, expected, 1e-5f);
    }
    EXPECT_NEAR(c->mTime, 0.6f, 1e-4f);
    Step(w, 0.2f);   // twice the cycle's speed: twice the frame time
    EXPECT_NEAR(c->mTime, 0.8f, 1e-4f);
    EXPECT_TRUE(c->GetPaused());
}

TEST_F(WalkAnimatorTest, CrawlsRiseToTheMinimumClamp) {
    struct Case { bool clamp; float expectedAdvance; };
    for (const Case& k : {Case{false, 0.01f}, Case{true, 0.08f}}) {
        SCOPED_TRACE(k.clamp);
        WalkAnimator* w = Make([&](PropertySet& p) {
            p.SetKeyValue(WalkAnimator::kUseForwardScaleMinClamp, k.clamp);
            p.SetKeyValue(WalkAnimator::kForwardScaleMinClamp, 0.8f);
        });
        PC* c = w->GetForwardController();
        const float before = c->mTime;
        Step(w, 0.01f);   // a tenth of the cycle's speed
        EXPECT_NEAR(c->mTime - before, k.expectedAdvance, 1e-4f);
    }
}

TEST_F(WalkAnimatorTest, WithBlendOffTheWalkSwitchesInAndOut) {
    WalkAnimator* w = Make([](PropertySet& p) { p.SetKeyValue(WalkAnimator::kBlendAnimsKeyName, false); });
    PC* c = w->GetForwardController();
    Step(w, 0.1f);
    EXPECT_FLOAT_EQ(c->mContribution, 1.0f);
    Step(w, 0.0f);
    EXPECT_FLOAT_EQ(c->mContribution, 0.0f);
}

TEST_F(WalkAnimatorTest, StandingStillFadesOutThenRewindsAndStops) {
    WalkAnimator* w = Make();
    PC* c = w->GetForwardController();
    for (int i = 0; i < 5; ++i) Step(w, 0.1f);
    for (float expected : {0.8f, 0.6f, 0.4f, 0.2f, 0.0f}) {
        Step(w, 0.0f);
        EXPECT_NEAR(c->mContribution, expected, 1e-5f);
    }
    EXPECT_GT(c->mTime, 0.0f);
    Step(w, 0.0f);   // the fade's last float remainder
    Step(w, 0.0f);
    EXPECT_FLOAT_EQ(c->mContribution, 0.0f);
    EXPECT_FLOAT_EQ(c->mTime, 0.0f);
    EXPECT_FALSE(c->IsActive());
}

TEST_F(WalkAnimatorTest, AChoreMovingTheRootResetsTheWalk) {
    WalkAnimator* w = Make();
    PC* c = w->GetForwardController();
    for (int i = 0; i < 3; ++i) Step(w, 0.1f);
    // A chore whose resource places the agent's root takes the agent over.
    ConstantAnimation("place.anm", "absoluteNode", Vector3(0, 0, 1));
    auto* chore = new Chore();
    mpCache->AddCachedObject(String("place.chore"), chore);
    chore->mName = "place.chore";
    chore->mLength = 1.0f;
    ChoreAgent* role = chore->AddAgent(mAgent->GetName());
    ChoreResource* res = chore->AddResource("");
    res->mResName = "place.anm";
    res->mhObject = Handle<Animation>(String("place.anm"));
    res->mResLength = 1.0f;
    role->mResources.Push_Back(0);
    Ptr<PC> pc = new PC();
    Ptr<ChoreInst> inst = chore->CreateInstance(0, nullptr, pc);
    ASSERT_NE(inst, nullptr);
    ASSERT_NE(inst->GetChoreAgentInst(mAgent), nullptr);
    pc->Play();
    Step(w, 0.1f);   // moving, yet the reset wins for this update
    EXPECT_FLOAT_EQ(c->mTime, 0.0f);
    EXPECT_FALSE(c->IsActive());
}

TEST_F(WalkAnimatorTest, TheWalkSpeedQueryLeavesTheControllerAsItWas) {
    WalkAnimator* w = Make([](PropertySet& p) { p.SetKeyValue(WalkAnimator::kWalkSpeedScale, 1.5f); });
    PC* c = w->GetForwardController();
    const bool active = c->IsActive();
    EXPECT_EQ(w->GetCurrentWalkVelocity(), Vector3(0, 0, 1.5f));
    EXPECT_EQ(c->IsActive(), active);
    EXPECT_FLOAT_EQ(c->mContribution, 0.0f);
}

TEST_F(WalkAnimatorTest, IdleSlotMessagesEqualityAndForcedStart) {
    WalkAnimator* w = Make([](PropertySet& p) {
        p.SetKeyValue(WalkAnimator::kIdleForceStart, 2.0f);
        p.SetKeyValue(WalkAnimator::kIdleKeyName, Ref("idle.anm"));
    });
    PC* idle = w->mpIdleController;
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->mPriority, -1000);
    EXPECT_FLOAT_EQ(idle->mTime, 2.0f);
    EXPECT_FLOAT_EQ(idle->mTimeScale, 1.0f);
    EXPECT_TRUE(idle->mFlags & PC::eLooping);
    Set(WalkAnimator::kIdleKeyName, Ref("idle.anm"));
    EXPECT_EQ(w->mpIdleController.get(), idle);   // same value: nothing happens
    Set(WalkAnimator::kIdleKeyName, Ref("missing.anm"));
    EXPECT_EQ(w->mpIdleController, nullptr);
    EXPECT_TRUE(Logged("WalkAnimation - Can't find idle animation 'missing.anm'"));
    mLog.clear();
    Set(WalkAnimator::kFaceIdleKeyName, Ref("gone.anm"));
    Set(WalkAnimator::kEyeAnimKeyName, Ref("gone.anm"));
    EXPECT_TRUE(Logged("WalkAnimation - Can't find face idle animation 'gone.anm'"));
    EXPECT_TRUE(Logged("WalkAnimation - Can't find eye animation 'gone.anm'"));
}

TEST_F(WalkAnimatorTest, RandomIdleStartStaysInsideTheRange) {
    WalkAnimator* w = Make([](PropertySet& p) {
        p.SetKeyValue(WalkAnimator::kIdleForceStart, -1.0f);
        p.SetKeyValue(WalkAnimator::kIdleScaleRange, TRange<float>(0.9f, 1.1f));
        p.SetKeyValue(WalkAnimator::kIdleKeyName, Ref("idle.anm"));
    });
    PC* idle = w->mpIdleController;
    ASSERT_NE(idle, nullptr);
    EXPECT_GE(idle->mTimeScale, 0.9f);
    EXPECT_LE(idle->mTimeScale, 1.1f);
    EXPECT_GE(idle->mTime, 0.0f);
    EXPECT_LT(idle->mTime, 4.0f);
}

TEST_F(WalkAnimatorTest, PrioritiesVersionTwo) {
    WalkAnimator::UsePrioritiesVer2();
    WalkAnimator* w = Make([](PropertySet& p) { p.SetKeyValue(WalkAnimator::kEyeAnimKeyName, Ref("idle.anm")); });
    EXPECT_EQ(w->GetForwardController()->mPriority, -549);
    ASSERT_NE(w->mpEyeController, nullptr);
    EXPECT_EQ(w->mpEyeController->mPriority, -548);
}

TEST_F(WalkAnimatorTest, HidingStopsTheBackgroundAndShowingRestartsIt) {
    WalkAnimator* w = Make([](PropertySet& p) { p.SetKeyValue(WalkAnimator::kIdleKeyName, Ref("idle.anm")); });
    PC* idle = w->mpIdleController;
    ASSERT_TRUE(idle && idle->IsPlaying());
    mAgent->SetHidden(true);
    EXPECT_FALSE(idle->IsPlaying());
    mAgent->SetHidden(false);
    EXPECT_EQ(w->mpIdleController.get(), idle);
    EXPECT_TRUE(idle->IsPlaying());
}

TEST_F(WalkAnimatorTest, ShadowAndLookAtAgentsFollowTheWalker) {
    Handle<PropertySet> shadow = ClassSet("shadow_class.prop", {});
    shadow->SetKeyValue(Symbol("Shadow Offset"), Vector3(0, 0.01f, 0));
    Handle<PropertySet> look = ClassSet("look_class.prop", {});
    WalkAnimator* w = Make([&](PropertySet& p) {
        p.SetKeyValue(WalkAnimator::kShadowProps, shadow);
        p.SetKeyValue(WalkAnimator::kEyeLookAtProps, look);
        p.SetKeyValue(WalkAnimator::kEyeLookAtPosition, Vector3(0, 1.6f, 1));
    });
    Agent* s = w->GetShadowAgent();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), mAgent->GetName() + "_shadow");
    EXPECT_EQ(s->GetNode()->GetParent(), mAgent->GetNode());
    EXPECT_EQ(s->GetNode()->mLocalTransform.mTrans, Vector3(0, 0.01f, 0));
    Agent* target = Agent::FindAgent(Symbol("obj_lookAt" + mAgent->GetName()));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetNode()->GetParent(), mAgent->GetNode());
    mAgent->SetHidden(true);
    EXPECT_TRUE(s->IsHidden());
    mAgent->SetHidden(false);
    EXPECT_FALSE(s->IsHidden());
}

// Makes the walker's shadow from inside another agent's set-up, after a change
// of the walker's visibility key that has not been delivered yet; records the
// shadow's key right after (-1: none).
struct ShadowDuringSetUp {
    static inline WalkAnimator* walker = nullptr;
    static inline Handle<PropertySet> props;
    static inline bool visibleKey = true;
    static inline int keyAfter = -1;
    static inline AgentModuleSetupFn original = nullptr;
    static void Hook(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
        if (original) original(agent, moduleProps);
        if (!walker || !agent || agent->GetName() != "trigger") return;
        const Symbol key(Agent::kRuntimeVisibilityKey);
        walker->GetAgent()->GetPropertySet()->SetKeyValue(key, visibleKey);
        walker->SetShadow(props);
        Agent* s = walker->GetShadowAgent();
        bool v = false;
        keyAfter = s && s->GetPropertySet()->GetKeyValue(key, v, PropertySet::eSearchParents) ? (int)v : -1;
    }
};

// The shadow takes the value of the walker's runtime visibility key, not the
// walker's state of the moment, which lags behind an undelivered change.
TEST_F(WalkAnimatorTest, TheShadowTakesTheWalkersRuntimeVisibilityKey) {
    AgentModule& module = GetAgentModule(kNumAgentModules - 1);
    ShadowDuringSetUp::original = module.mpSetup;
    module.mpSetup = &ShadowDuringSetUp::Hook;
    for (bool visibleKey : {false, true}) {
        SCOPED_TRACE(visibleKey);
        ShadowDuringSetUp::props = ClassSet(String("shadow" + std::to_string(mSets++) + ".prop"), {});
        ShadowDuringSetUp::walker = Make();
        ShadowDuringSetUp::visibleKey = visibleKey;
        ShadowDuringSetUp::keyAfter = -1;
        mAgent->SetHidden(visibleKey);   // the opposite of what the key will say
        Agent* trigger = Walker(mScene, "trigger", Vector3());
        EXPECT_EQ(ShadowDuringSetUp::keyAfter, (int)visibleKey);
        Agent* s = ShadowDuringSetUp::walker->GetShadowAgent();
        ASSERT_NE(s, nullptr);
        PropertySet::UpdatePropertyChanges();
        EXPECT_EQ(mAgent->IsHidden(), !visibleKey);
        EXPECT_EQ(s->IsHidden(), !visibleKey);
        ShadowDuringSetUp::walker = nullptr;
        Delete(trigger);
    }
    module.mpSetup = ShadowDuringSetUp::original;
    ShadowDuringSetUp::props = Handle<PropertySet>();
}

TEST_F(WalkAnimatorTest, TalkingFadesTheTalkIdleInAndOut) {
    ConstantAnimation("talk.anm", "talkValue", 0.0f, 1.0f, 3);
    WalkAnimator* w = Make([](PropertySet& p) { p.SetKeyValue(WalkAnimator::kTalkAnimKeyName, Ref("talk.anm")); });
    EXPECT_EQ(w->mpTalkController, nullptr);   // not talking
    Set(WalkAnimator::kTalkingKeyName, true);
    ASSERT_NE(w->mpTalkController, nullptr);
    EXPECT_EQ(w->mpTalkController->mPriority, 10000);
    EXPECT_TRUE(w->mpTalkController->mFlags & PC::eFadingIn);
    Ptr<PC> talk = w->mpTalkController;
    for (int i = 0; i < 2; ++i) PC::UpdatePlaybackControllers(0.05f, 0.05f);   // the first clears just-started
    EXPECT_GT(talk->mCachedContribution, 0.0f);
    Set(WalkAnimator::kTalkingKeyName, false);
    EXPECT_EQ(w->mpTalkController, nullptr);
    EXPECT_TRUE(talk->mFlags & PC::eFadingOut);
}

}  // namespace
