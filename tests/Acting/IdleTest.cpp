// Idles: how Play and Stop resolve their style and time (the instance, the
// slot's preference defaults, the built-in ease 0.25 s), the priority counter,
// cross-fades, and groups that go once silent.
#include "ActingFixture.h"

#include "Acting/IdleManager.h"

namespace {

using namespace IdleConstants;
using PC = PlaybackController;

struct EndCount {
    int mCount = 0;
    void Ended(PlaybackController*) { ++mCount; }
};
inline void PtrModifyRefCount(EndCount*, int) {}

class IdleTest : public ActingFixture {
protected:
    void SetUp() override {
        ActingFixture::SetUp();
        for (const char* name : {"a.chore", "b.chore", "c.chore"}) {
            auto* chore = new Chore();
            chore->mName = name;
            chore->mLength = 1.0f;
            mpCache->AddCachedObject(String(name), chore);
        }
        IdleSlotDefaults slot1;
        slot1.mTransitionInDefault = {0.5f, eStyleLinear, eStyleLinear};
        slot1.mTransitionDefault = {0.75f, eStyleEase, eStyleEase};
        slot1.mTransitionOutDefault = {1.5f, eStyleLinear, eStyleLinear};
        slot1.mBasePriority = 40;
        Prefs()->SetKeyValue(Symbol("Idle Defaults: Idle Slot 1"), slot1);
    }
    void TearDown() override {
        IdleManager::Get().Clear();
        ActingFixture::TearDown();
    }
    static Handle<Chore> C(const char* name) { return Handle<Chore>(String(name)); }
};

TEST_F(IdleTest, PlayAndStopResolveStyleAndTime) {
    struct Case {
        const char* what;
        int slot;
        bool playing;     // an idle plays before
        int style;
        float time;
        int wantStyle;    // 2 immediate, else the fade style used
        float wantTime;
    } cases[] = {
        {"in-defaults of the slot", eSlotIdle1, false, eStyleUnspecified, -1.0f, eStyleLinear, 0.5f},
        {"transition defaults of the slot", eSlotIdle1, true, eStyleUnspecified, -1.0f, eStyleEase, 0.75f},
        {"time 0 is immediate", eSlotIdle1, true, eStyleEase, 0.0f, eStyleImmediate, 0.0f},
        {"given style and time", eSlotIdle1, false, eStyleLinear, 2.0f, eStyleLinear, 2.0f},
        {"no preference: built-in", eSlotIdle1 + 1, false, eStyleUnspecified, -1.0f, eStyleEase, 0.25f},
        {"slot 0: built-in", 0, true, eStyleUnspecified, -1.0f, eStyleEase, 0.25f},
        {"slot 12: built-in", 12, false, eStyleUnspecified, -1.0f, eStyleEase, 0.25f},
    };
    for (const Case& c : cases) {
        IdleInstance idle(c.slot);
        if (c.playing) idle.Play(C("a.chore"), eStyleImmediate, 0.0f);
        PC* before = idle.GetCurrent();
        idle.Play(C("b.chore"), c.style, c.time);
        if (c.wantStyle == eStyleImmediate) {
            ASSERT_NE(idle.GetCurrent(), nullptr) << c.what;
            EXPECT_NE(idle.GetCurrent(), before) << c.what;
            EXPECT_TRUE(idle.GetIncoming().empty()) << c.what;
            if (before) {
                EXPECT_FALSE(before->IsPlaying()) << c.what;
            }
            continue;
        }
        ASSERT_EQ(idle.GetIncoming().size(), 1u) << c.what;
        PC* in = idle.GetIncoming()[0];
        EXPECT_EQ(in->mFadeStyle, c.wantStyle == eStyleLinear ? PC::eFadeLinear : PC::eFadeEased) << c.what;
        EXPECT_FLOAT_EQ(in->mFadeTime, c.wantTime) << c.what;
        EXPECT_TRUE(in->mFlags & PC::eLooping) << c.what;
    }
    EXPECT_EQ(IdleSlotDefaults::FindDefaults(0), nullptr);
    EXPECT_EQ(IdleSlotDefaults::FindDefaults(12), nullptr);
    EXPECT_EQ(IdleInstance(eSlotBackground).GetDefaultBasePriority(), 100);

    // Stop: the slot's out-defaults, and the instance's own value first.
    IdleInstance idle(eSlotIdle1);
    idle.Play(C("a.chore"), eStyleImmediate, 0.0f);
    PC* current = idle.GetCurrent();
    idle.Stop(eStyleUnspecified, -1.0f);
    ASSERT_EQ(idle.GetOutgoing().size(), 1u);
    EXPECT_EQ(idle.GetOutgoing()[0].get(), current);
    EXPECT_FLOAT_EQ(current->mFadeTime, 1.5f);
    EXPECT_EQ(current->mFadeStyle, PC::eFadeLinear);
    IdleInstance own(eSlotIdle1);
    own.mSettings.mTransitionOutDefault.mTransitionTime = 0.0f;
    own.Play(C("a.chore"), eStyleImmediate, 0.0f);
    own.Stop(eStyleUnspecified, -1.0f);
    EXPECT_FALSE(own.IsPlaying());
}

TEST_F(IdleTest, PrioritiesCountUpFromTheBaseAndCrossFadesComplete) {
    IdleInstance idle(eSlotIdle1);   // base 40 from the preferences
    EXPECT_EQ(idle.GetNextPriority(), 40);
    idle.Play(C("a.chore"), eStyleLinear, 0.2f);
    PC* first = idle.GetIncoming()[0];
    EXPECT_EQ(first->mPriority, 40);
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_EQ(idle.GetCurrent(), first);   // the fade finished: it is current at the base
    EXPECT_EQ(first->mPriority, 40);
    EXPECT_EQ(idle.GetNextPriority(), 41);
    idle.Play(C("b.chore"), eStyleEase, 0.5f);
    PC* second = idle.GetIncoming()[0];
    EXPECT_EQ(second->mPriority, 41);   // above the current one while it fades in
    Frame();
    Frame();
    ASSERT_EQ(idle.GetIncoming().size(), 1u);
    EXPECT_GT(second->mCachedContribution, 0.0f);
    // Stopping while fading in fades the incoming and the current idles together.
    idle.Stop(eStyleLinear, 0.3f);
    EXPECT_EQ(idle.GetCurrent(), nullptr);
    EXPECT_TRUE(idle.GetIncoming().empty());
    EXPECT_EQ(idle.GetOutgoing().size(), 2u);
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_TRUE(idle.GetOutgoing().empty());
    EXPECT_FALSE(idle.IsPlaying());
    // One stopped with a fade before it was heard ends at once, as an
    // immediate stop ends it: its end is reported and it is complete.
    idle.Play(C("a.chore"), eStyleLinear, 0.2f);
    PC* unheard = idle.GetIncoming()[0];
    EndCount ends;
    unheard->mPlaybackEndCallbacks.AddCallback(&ends, &EndCount::Ended);
    idle.Stop(eStyleLinear, 0.3f);
    EXPECT_FALSE(idle.IsPlaying());
    EXPECT_EQ(ends.mCount, 1);
    EXPECT_TRUE(unheard->mFlags & PC::eCompleted);
    // An empty chore stops the slot as Stop would.
    idle.Play(C("c.chore"), eStyleImmediate, 0.0f);
    idle.Play(Handle<Chore>(), eStyleImmediate, 0.0f);
    EXPECT_FALSE(idle.IsPlaying());
}

TEST_F(IdleTest, GroupsLiveWhileTheyPlay) {
    IdleManager& m = IdleManager::Get();
    IdleGroup* g = m.CreateIdleGroup(Symbol("dlg"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(m.CreateIdleGroup(Symbol("dlg")), nullptr);
    EXPECT_EQ(m.GetIdleGroup(Symbol("dlg"), false), g);
    EXPECT_EQ(m.GetIdleGroup(Symbol("other"), false), nullptr);
    IdleInstance* bg = g->GetIdleInstance(eSlotBackground);
    EXPECT_EQ(g->GetIdleInstance(eSlotBackground), bg);
    EXPECT_EQ(g->CreateIdleInstance(eSlotBackground), nullptr);
    bg->Play(C("a.chore"), eStyleImmediate, 0.0f);
    g->GetIdleInstance(eSlotIdle1)->Play(C("b.chore"), eStyleLinear, 0.1f);
    EXPECT_EQ(g->GetNumPlayingIdleInstances(), 2);
    Frame();
    EXPECT_EQ(m.FindIdleGroup(Symbol("dlg")), g);
    g->StopAllIdles(eStyleImmediate, 0.0f);
    EXPECT_EQ(g->GetNumPlayingIdleInstances(), 0);
    Frame();
    EXPECT_EQ(m.FindIdleGroup(Symbol("dlg")), nullptr);
    EXPECT_FALSE(m.RemoveIdleGroup(Symbol("dlg")));
}

}  // namespace
