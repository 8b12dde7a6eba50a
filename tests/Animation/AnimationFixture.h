// Shared helpers of the animation tests: a clean controller list per test, the
// controllers that feed a mixer, and a recorder of the callbacks a controller
// fires.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Animation/PlaybackController.h"

class AnimationValueInterfaceBase;

// Every test starts and ends with no controller alive.
class AnimationTest : public ::testing::Test {
protected:
    void TearDown() override {
        PlaybackController::TerminateAll();
        for (PlaybackController* c : PlaybackController::msPlaybackControllerList) c->mRefCount = 0;
        PlaybackController::GarbageCollect();
        EXPECT_TRUE(PlaybackController::msPlaybackControllerList.empty());
    }
    static constexpr float kFrame = 1.0f / 30.0f;
};

// Mixer tests: the controllers that feed a mixer are held until the test ends.
class MixerFeedTest : public AnimationTest {
protected:
    void TearDown() override {
        held.clear();
        AnimationTest::TearDown();
    }
    // A playing controller of that priority and contribution feeding value v.
    template <class M>
    PlaybackController* Feed(M& mixer, AnimationValueInterfaceBase* v, int priority, float contribution) {
        Ptr<PlaybackController> c = new PlaybackController();
        c->SetLength(1.0f);
        c->SetPriority(priority);
        c->SetContribution(contribution);
        c->Play();
        mixer.AddValue(c, v, 1.0f, nullptr, -3.4028235e38f, 3.4028235e38f);
        held.push_back(c);
        return c;
    }
    std::vector<Ptr<PlaybackController>> held;
};

// Counts no reference of its own, so it never keeps a controller alive; it
// leaves the lists it watches when it goes (before the controllers are collected).
struct CallbackLog {
    std::vector<std::string> events;
    std::vector<PlaybackController*> watched;
    ~CallbackLog() {
        for (PlaybackController* c : watched) {
            c->mPlaybackEndCallbacks.RemoveCallbacks(this);
            c->mPlaybackCompletedCallbacks.RemoveCallbacks(this);
            c->mFadeCompleteCallbacks.RemoveCallbacks(this);
        }
    }
    void End(PlaybackController*) { events.push_back("end"); }
    void Completed(PlaybackController*) { events.push_back("completed"); }
    void Activated(PlaybackController* c) { events.push_back(c->IsActive() ? "on" : "off"); }
    void FadeComplete(PlaybackController*) { events.push_back("fade"); }

    void Watch(PlaybackController* c) {
        watched.push_back(c);
        c->mPlaybackEndCallbacks.AddCallback(this, &CallbackLog::End);
        c->mPlaybackCompletedCallbacks.AddCallback(this, &CallbackLog::Completed);
        c->mFadeCompleteCallbacks.AddCallback(this, &CallbackLog::FadeComplete);
    }
};
inline void PtrModifyRefCount(CallbackLog*, int) {}
