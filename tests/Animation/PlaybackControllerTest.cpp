// Playback controllers: ending and completion, looping, time wrapping, fades,
// trees and collection.
#include <cmath>
#include <limits>

#include "AnimationFixture.h"
#include "ConsoleCapture.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

using PC = PlaybackController;

// A controller held by the test, playing from `time`, already past its start frame.
Ptr<PC> Playing(float length, float time, uint32_t flags = 0) {
    Ptr<PC> c = new PC();
    c->SetLength(length);
    c->mFlags |= flags;
    c->SetTime(time);
    c->Play();
    c->mFlags &= ~PC::eJustStarted;
    return c;
}

TEST_F(AnimationTest, NonLoopingEndsThenCompletesOnTheNextUpdateInOrder) {
    Ptr<PC> c = Playing(2.0f, 1.9f);
    CallbackLog log;
    log.Watch(c);
    PC::UpdatePlaybackControllers(0.2f, 0.2f);
    EXPECT_FLOAT_EQ(c->mTime, 2.0f);
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(c->mFlags & PC::eEndReached);
    PC::UpdatePlaybackControllers(0.2f, 0.2f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"end", "completed"}));
    EXPECT_TRUE(c->mFlags & PC::eCompleted);
    EXPECT_FALSE(c->IsActive());
}

TEST_F(AnimationTest, PauseAtEndStaysPausedAtTheEndWithOnlyTheEndCallback) {
    Ptr<PC> c = Playing(2.0f, 1.9f, PC::ePauseAtEnd);
    CallbackLog log;
    log.Watch(c);
    PC::UpdatePlaybackControllers(0.2f, 0.2f);
    PC::UpdatePlaybackControllers(0.2f, 0.2f);
    PC::UpdatePlaybackControllers(0.2f, 0.2f);
    EXPECT_FLOAT_EQ(c->mTime, 2.0f);
    EXPECT_TRUE(c->GetPaused());
    EXPECT_TRUE(c->IsActive());
    EXPECT_EQ(log.events, (std::vector<std::string>{"end"}));
}

TEST_F(AnimationTest, LoopingWrapsAndCountsLoops) {
    struct Case { float start, step, scale, time; int loops; };
    const Case cases[] = {
        {1.9f, 0.2f, 1.0f, 0.1f, 1},
        {1.0f, 5.0f, 1.0f, 2.0f, 2},     // lands exactly on the end: two whole runs
        {0.1f, 0.2f, -1.0f, 1.9f, 1},    // backwards
        {0.5f, 2.0e9f, 1.0f, -1.0f, -1}, // a huge step: loops counted, no hang
    };
    for (const Case& k : cases) {
        Ptr<PC> c = Playing(2.0f, k.start, PC::eLooping);
        c->SetTimeScale(k.scale);
        PC::UpdatePlaybackControllers(k.step, k.step);
        SCOPED_TRACE(k.step);
        if (k.loops >= 0) {
            EXPECT_NEAR(c->mTime, k.time, 1e-5f);
            EXPECT_EQ(c->mLoops, k.loops);
        } else {
            EXPECT_GE(c->mTime, 0.0f);
            EXPECT_LE(c->mTime, 2.0f);
            EXPECT_GT(c->mLoops, 100000000);
        }
        c->Stop();
    }
}

TEST_F(AnimationTest, InfiniteStepOnALoopingControllerResetsTheTime) {
    ConsoleCapture console;
    Ptr<PC> c = Playing(2.0f, 0.5f, PC::eLooping);
    PC::UpdatePlaybackControllers(std::numeric_limits<float>::infinity(), 0.0f);
    EXPECT_EQ(c->mTime, 0.0f);
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines.back(), "Bad time in PlaybackController");
}

TEST_F(AnimationTest, SetTimeWrapsAndClamps) {
    struct Case { float t; uint32_t flags; float expect; };
    const Case cases[] = {
        {-0.5f, 0, 1.5f}, {-0.5f, PC::eLooping, 1.5f}, {2.5f, 0, 2.0f}, {2.5f, PC::eLooping, 0.5f},
        {1.25f, 0, 1.25f}, {-4.5f, 0, 1.5f},
    };
    for (const Case& k : cases) {
        Ptr<PC> c = new PC();
        c->SetLength(2.0f);
        c->mFlags = k.flags;
        c->SetTime(k.t);
        EXPECT_FLOAT_EQ(c->mTime, k.expect) << k.t;
        EXPECT_FLOAT_EQ(c->mCachedTime, k.expect);
    }
}

TEST_F(AnimationTest, PlayedControllerMovesFromTheNextUpdate) {
    Ptr<PC> c = new PC();
    c->SetLength(2.0f);
    c->Play();
    PC::UpdatePlaybackControllers(0.5f, 0.5f);
    EXPECT_EQ(c->mTime, 0.0f);
    EXPECT_TRUE(c->IsPlaying());
    PC::UpdatePlaybackControllers(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(c->mTime, 0.5f);
}

TEST_F(AnimationTest, TimeSyncOffUsesTheRealFrameTime) {
    Ptr<PC> c = Playing(10.0f, 0.0f, PC::eNoTimeSync);
    PC::UpdatePlaybackControllers(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(c->mTime, 0.25f);
}

TEST_F(AnimationTest, ZeroLengthEndsAndCompletesWithAMessage) {
    ConsoleCapture console;
    Ptr<PC> c = Playing(0.0f, 0.0f);
    CallbackLog log;
    log.Watch(c);
    PC::UpdatePlaybackControllers(kFrame, kFrame);
    EXPECT_EQ(log.events, (std::vector<std::string>{"end", "completed"}));
    EXPECT_EQ(console.lines, (std::vector<std::string>{"Playback Controller has zero length!"}));
}

TEST_F(AnimationTest, GarbageCollectDeletesOnlyUnreferencedAndAdvancesNothing) {
    Ptr<PC> held = Playing(2.0f, 1.9f);
    new PC();
    EXPECT_EQ(PC::msPlaybackControllerList.GetNumElements(), 2);
    PC::GarbageCollect();
    EXPECT_EQ(PC::msPlaybackControllerList.GetNumElements(), 1);
    EXPECT_FLOAT_EQ(held->mTime, 1.9f);
    EXPECT_FALSE(held->mFlags & (PC::eEndReached | PC::eCompleted));
}

// A completion handler that collects (and drops the last reference of the
// next controller in the list) while the update walk is under way.
struct Collector {
    Ptr<PC> victim;
    void Completed(PC*) {
        victim = nullptr;
        PC::GarbageCollect();
    }
};
void PtrModifyRefCount(Collector*, int) {}

TEST_F(AnimationTest, CollectionFromACallbackDuringTheWalkIsSafe) {
    Collector collector;
    {
        Ptr<PC> a = Playing(1.0f, 0.0f);
        a->mFlags |= PC::eEndReached;
        a->mPlaybackCompletedCallbacks.AddCallback(&collector, &Collector::Completed);
        collector.victim = new PC();
    }
    PC::UpdatePlaybackControllers(kFrame, kFrame);
    EXPECT_TRUE(PC::msPlaybackControllerList.empty());
}

TEST_F(AnimationTest, LinearFadeInReachesExactlyOneOnFrame30AndFiresOnce) {
    Ptr<PC> c = new PC();
    c->SetLength(10.0f);
    CallbackLog log;
    log.Watch(c);
    c->FadeIn(1.0f, PC::eFadeLinear);
    EXPECT_EQ(c->mContribution, 0.0f);
    PC::UpdatePlaybackControllers(kFrame, kFrame);   // clears just-started
    for (int frame = 1; frame <= 30; ++frame) {
        PC::UpdatePlaybackControllers(kFrame, kFrame);
        if (frame < 30) {
            EXPECT_LT(c->mContribution, 1.0f) << frame;
            EXPECT_NEAR(c->mContribution, frame / 30.0f, 1e-5f);
        }
    }
    EXPECT_EQ(c->mContribution, 1.0f);
    EXPECT_FALSE(c->mFlags & (PC::eFading | PC::eFadingIn));
    PC::UpdatePlaybackControllers(kFrame, kFrame);
    EXPECT_EQ(log.events, (std::vector<std::string>{"fade"}));
}

TEST_F(AnimationTest, EasedFadeFollowsTheCurve) {
    Ptr<PC> c = Playing(10.0f, 0.0f);
    c->FadeTo(1.0f, 0.0f, 1.0f, false, PC::eFadeEased);
    for (int i = 0; i < 15; ++i) PC::UpdatePlaybackControllers(kFrame, kFrame);
    EXPECT_NEAR(c->mContribution, 0.5f, 1e-5f);   // e(0.5) = 0.5
    for (int i = 0; i < 15; ++i) PC::UpdatePlaybackControllers(kFrame, kFrame);
    EXPECT_EQ(c->mContribution, 1.0f);
    EXPECT_FALSE(c->mFlags & PC::eFading);
}

TEST_F(AnimationTest, FadesUnderAWeakParentReachTheirTargetAndComplete) {
    for (PC::FadeStyleT style : {PC::eFadeLinear, PC::eFadeEased}) {
        Ptr<PC> parent = Playing(10.0f, 0.0f);
        parent->SetContribution(0.5f);
        Ptr<PC> child = new PC();
        child->SetLength(10.0f);
        child->Play();
        child->SetParent(parent);
        CallbackLog log;
        log.Watch(child);
        child->FadeTo(1.0f, 0.0f, 1.0f, false, style);
        for (int i = 0; i < 40; ++i) child->Advance(kFrame, kFrame);
        EXPECT_EQ(child->mContribution, 1.0f) << style;
        EXPECT_FLOAT_EQ(child->mCachedContribution, 0.5f);
        EXPECT_FALSE(child->mFlags & PC::eFading);
        EXPECT_EQ(log.events, (std::vector<std::string>{"fade"}));
        parent->Stop();
        child->RemoveParent(parent);
    }
}

TEST_F(AnimationTest, FadeOutEndsTheControllerAndZeroContributionCompletesAtOnce) {
    Ptr<PC> c = Playing(10.0f, 0.0f);
    CallbackLog log;
    log.Watch(c);
    c->FadeOut(0.5f, PC::eFadeLinear);
    for (int i = 0; i < 15; ++i) PC::UpdatePlaybackControllers(kFrame, kFrame);
    EXPECT_EQ(c->mContribution, 0.0f);
    EXPECT_TRUE(c->mFlags & PC::eEndReached);
    PC::UpdatePlaybackControllers(kFrame, kFrame);
    EXPECT_EQ(log.events, (std::vector<std::string>{"fade", "end", "completed"}));

    Ptr<PC> silent = Playing(10.0f, 0.0f);
    CallbackLog log2;
    log2.Watch(silent);
    silent->SetContribution(0.0f);
    silent->FadeOut(1.0f, PC::eFadeLinear);
    EXPECT_EQ(log2.events, (std::vector<std::string>{"completed"}));
}

TEST_F(AnimationTest, CrossfadeToMinusOneTakesTheOutgoingContribution) {
    Ptr<PC> out = Playing(10.0f, 0.0f);
    out->SetContribution(0.6f);
    Ptr<PC> in = Playing(10.0f, 0.0f);
    in->SetContribution(0.0f);
    PC::Crossfade(out, in, 1.0f, -1.0f, PC::eFadeLinear);
    for (int i = 0; i < 31; ++i) PC::UpdatePlaybackControllers(kFrame, kFrame);
    EXPECT_FLOAT_EQ(in->mContribution, 0.6f);
    EXPECT_EQ(out->mContribution, 0.0f);
}

// A playing child at that own contribution under the parent.
Ptr<PC> ChildOf(const Ptr<PC>& parent, float own = 1.0f) {
    Ptr<PC> c = Playing(10.0f, 0.0f);
    c->SetContribution(own);
    c->SetParent(parent);
    return c;
}

// Under a parent at 0.5 a fade-in comes back to the child's share of it and
// a fade-out starts from there, without a jump: both drive the child's own
// contribution, which the parent scales once.
TEST_F(AnimationTest, FadesUnderAParentKeepTheParentsShare) {
    Ptr<PC> parent = Playing(10.0f, 0.0f);
    parent->SetContribution(0.5f);
    Ptr<PC> in = ChildOf(parent);
    in->FadeIn(1.0f, PC::eFadeLinear);
    for (int i = 0; i < 31; ++i) in->Advance(kFrame, kFrame);
    EXPECT_EQ(in->mContribution, 1.0f);
    EXPECT_FLOAT_EQ(in->mCachedContribution, 0.5f);
    EXPECT_FALSE(in->mFlags & PC::eFading);

    Ptr<PC> out = ChildOf(parent);
    out->FadeOut(1.0f, PC::eFadeLinear);
    EXPECT_FLOAT_EQ(out->mCachedContribution, 0.5f);
    out->Advance(kFrame, kFrame);
    EXPECT_NEAR(out->mCachedContribution, 0.5f * 29 / 30, 1e-5f);
    for (int i = 0; i < 30; ++i) out->Advance(kFrame, kFrame);
    EXPECT_EQ(out->mCachedContribution, 0.0f);
    EXPECT_TRUE(out->mFlags & PC::eEndReached);
    parent->Stop();
    in->RemoveParent(parent);
    out->RemoveParent(parent);
}

// A crossfade to -1 hands the incoming controller what the mixers saw of the
// outgoing one, whatever parents either has.
TEST_F(AnimationTest, ACrossfadeUnderParentsHandsOverTheOutgoingEffectiveContribution) {
    struct Case {
        const char* what;
        float outParent, outOwn, inParent;   // a parent of 0: none
        float wantOwn, wantEffective;
    } cases[] = {
        {"out under a parent at 0.5, in without one", 0.5f, 1.0f, 0, 0.5f, 0.5f},
        {"both under one parent at 0.5", 0.5f, 1.0f, 0.5f, 1.0f, 0.5f},
        {"out without a parent, in under one at 0.5", 0, 0.3f, 0.5f, 0.6f, 0.3f},
        {"more than in's parent lets through: in's all", 0, 0.8f, 0.5f, 1.0f, 0.5f},
        {"under parents at 0.5 and 0.25", 0.5f, 0.5f, 0.25f, 1.0f, 0.25f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Ptr<PC> outParent = Playing(10.0f, 0.0f), inParent = Playing(10.0f, 0.0f);
        outParent->SetContribution(k.outParent);
        inParent->SetContribution(k.inParent);
        if (k.outParent == k.inParent) inParent = outParent;
        Ptr<PC> out = Playing(10.0f, 0.0f), in = Playing(10.0f, 0.0f);
        out->SetContribution(k.outOwn);
        in->SetContribution(0.0f);
        if (k.outParent > 0) out->SetParent(outParent);
        if (k.inParent > 0) in->SetParent(inParent);
        PC::Crossfade(out, in, 1.0f, -1.0f, PC::eFadeLinear);
        for (int i = 0; i < 31; ++i) {
            out->Advance(kFrame, kFrame);
            in->Advance(kFrame, kFrame);
        }
        EXPECT_FLOAT_EQ(in->mContribution, k.wantOwn);
        EXPECT_FLOAT_EQ(in->mCachedContribution, k.wantEffective);
        EXPECT_EQ(out->mCachedContribution, 0.0f);
        EXPECT_FALSE(in->mFlags & PC::eFading);
        outParent->Stop();
        inParent->Stop();
        out->RemoveParent(outParent);
        in->RemoveParent(inParent);
    }
}

TEST_F(AnimationTest, ChildrenFollowTheParentAndAreDetachedAndCollectedOnCompletion) {
    PC* parent = new PC();
    parent->SetLength(1.0f);
    parent->SetContribution(0.5f);
    PC* child = new PC();
    child->SetLength(1.0f);
    child->SetContribution(0.5f);
    child->mFlags |= PC::eTimeFromParent;
    child->SetParent(parent);
    EXPECT_FLOAT_EQ(child->mCachedContribution, 0.25f);
    EXPECT_FALSE(child->IsActive());
    parent->Play();
    EXPECT_TRUE(child->IsActive());
    EXPECT_FLOAT_EQ(child->mCachedMixerContribution, 0.25f);
    parent->SetTime(0.75f);
    EXPECT_FLOAT_EQ(child->mCachedTime, 0.75f);

    // Nobody outside holds either, yet the tree keeps both alive.
    PC::GarbageCollect();
    EXPECT_EQ(PC::msPlaybackControllerList.GetNumElements(), 2);

    parent->DoPlaybackCompleted();
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_FALSE(child->IsActive());
    EXPECT_FLOAT_EQ(child->mCachedContribution, 0.5f);
    PC::GarbageCollect();
    EXPECT_TRUE(PC::msPlaybackControllerList.empty());
}

TEST_F(AnimationTest, ScriptUnlockStopsAControllerThatWouldRunForever) {
    ConsoleCapture console;
    MetaClassDescription* desc = MetaClassDescription_Typed<PC>::GetMetaClassDescription();
    Ptr<PC> looping = Playing(1.0f, 0.0f, PC::eLooping);
    Ptr<PC> drifting = Playing(1.0f, 0.0f, PC::eLooping | PC::eDrift);
    for (PC* c : {looping.get(), drifting.get()}) {
        PerformMetaOperation(c, desc, nullptr, eMetaOpScriptLock, nullptr, nullptr);
        EXPECT_TRUE(c->mFlags & PC::eScriptLocked);
        PerformMetaOperation(c, desc, nullptr, eMetaOpScriptUnlock, nullptr, nullptr);
        EXPECT_FALSE(c->mFlags & PC::eScriptLocked);
    }
    EXPECT_TRUE(looping->mFlags & PC::eCompleted);
    EXPECT_FALSE(drifting->mFlags & PC::eCompleted);
    EXPECT_EQ(console.lines, (std::vector<std::string>{"Possibly leaked playback controller"}));
    String name;
    PerformMetaOperation(looping, desc, nullptr, eMetaOpGetName, nullptr, &name);
    EXPECT_EQ(name, "Controller");
}

}  // namespace
