// The frame: stages in their order with six property-change deliveries, the
// frame counter, render-delay frames, suspension and resume, periodic objects.
#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Game/GameEngine.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Foundation/Periodic.h"
#include "Script/ScriptManager.h"
#include "Render/RenderDevice.h"
#include "Shell/EAGLView.h"

using Steps = std::vector<std::string>;

static const Steps kUpdatedFrame = {
    "Metrics::NewFrame(sbImagePresented ? 0.02f : 0.0f)", "GPool::ManageMemory()",
    "PendingSystemMessages::ProcessPending()", "cache->UpdateCache()",
    "PlaybackController::UpdatePlaybackControllers(t, actual)",
    "SoundSystem::Update()", "PropertySet::UpdatePropertyChanges()",
    "InputMapper::ProcessEvents()", "PropertySet::UpdatePropertyChanges()",
    "Scene::UpdateScenes()", "Agent::SetupNewAgents()", "SaveLoadManager::Update()",
    "ScriptManager::Update(t)", "PropertySet::UpdatePropertyChanges()",
    "DialogManager::PeriodicCall()", "PropertySet::UpdatePropertyChanges()",
    "ChoreInst::UpdateChoreInstances()", "AnimationManager::UpdateAnimationManagers(-2)",
    "PropertySet::UpdatePropertyChanges()",
    "NavCam::UpdateNavCams()", "Mover::UpdateMovers(t)", "Trigger::UpdateTriggers()",
    "Periodic::CallPeriodics()", "MoviePlayer::UpdateMoviePlayers()", "WalkAnimator::UpdateWalkAnimators(t)",
    "GameEngine::DoPostUpdateScriptCall()", "PropertySet::UpdatePropertyChanges()",
    "Render()", "RenderDevice::ResetStats()", "Scene::PrepareActiveScenesToRender()",
    "RenderDevice::ClearAll()", "cache->ProcessPendingLoadingCallback()", "RenderDevice::BeginFrame()",
    "Q5EffectsManager::PrepareToRender()", "GameRender::RenderFX_NoAfterEffects(false)",
    "RenderDevice::BeginScene()", "Window()->RenderOverlay()", "RenderDevice::EndScene()",
    "RenderDevice::Present()", "Window()->RenderOverlayPostEndScene()",
    "RenderDevice::EndFrame()", "Q5EffectSkinningInterface::ResetSkinCache()",
    "Scene::RenderEndActiveScenes()", "Q5RenderInstManager::FreeRenderHeap()",
    "PerfCounter::NewFrame()",
};

// One display-link tick.
static void Tick(EAGLView* view) { view->drawView(); }

struct FrameLoop : ::testing::Test {
    EngineFixture mFixture{"frames"};
    // A fixed frame time keeps every frame an updated one, whatever the machine's load.
    void SetUp() override {
        Metrics::mFixedFrameTime = 1.0f / 60.0f;
        ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    }
    void TearDown() override { Metrics::mFixedFrameTime = 0.0f; }
    int Presented() const { return mFixture.mpView->GetDisplay()->GetPresentCount(); }
};

TEST_F(FrameLoop, StagesRunInOrderAndTheFrameCounterAdvances) {
    const int first = Metrics::mFrameNum;
    EngineFixture::Clear();
    Tick(mFixture.mpView);
    EXPECT_EQ(Metrics::mFrameNum, first + 1);
    // Splash screens belong to the first loop only.
    EXPECT_EQ(EngineFixture::Count("RenderUtility::DisplaySlashScreens()"), first == 0 ? 1 : 0);
    for (int frame = 2; frame <= 3; ++frame) {
        EngineFixture::Clear();
        Tick(mFixture.mpView);
        EXPECT_EQ(Metrics::mFrameNum, first + frame);
        EXPECT_EQ(EngineFixture::sSteps, kUpdatedFrame) << "frame " << Metrics::mFrameNum;
        EXPECT_EQ(EngineFixture::Count("PropertySet::UpdatePropertyChanges()"), 6);
    }
    EXPECT_EQ(Presented(), 3);
}

TEST_F(FrameLoop, AFrameWithoutTimeUpdatesOnlyCachesAndControllers) {
    Tick(mFixture.mpView);
    const int presented = Presented();
    EngineFixture::Clear();
    Metrics::mNextFrameTime = 0.0f;
    Tick(mFixture.mpView);
    const Steps idle = {"Metrics::NewFrame(sbImagePresented ? 0.02f : 0.0f)", "GPool::ManageMemory()",
                        "PendingSystemMessages::ProcessPending()", "cache->UpdateCache()",
                        "PlaybackController::UpdatePlaybackControllers(t, actual)", "PerfCounter::NewFrame()"};
    EXPECT_EQ(EngineFixture::sSteps, idle);
    EXPECT_EQ(Presented(), presented);
}

TEST_F(FrameLoop, ThePostUpdateFunctionRunsEachFrameWhileSwitchedOn) {
    Tick(mFixture.mpView);   // the boot state (this game has no boot script)
    ConsoleCapture console;
    GameEngine::SetDoPostUpdateScriptCall(true);
    Tick(mFixture.mpView);   // undefined: nothing happens, nothing is reported
    EXPECT_TRUE(console.Channel("ScriptError").empty());
    ScriptManager::Execute(String("function EnginePostUpdate() posts = (posts or 0) + 1 end"));
    Tick(mFixture.mpView);
    Tick(mFixture.mpView);
    GameEngine::SetDoPostUpdateScriptCall(false);
    Tick(mFixture.mpView);
    EXPECT_EQ(ScriptManager::Execute(String("return posts")), std::vector<String>{"2"});
}

TEST_F(FrameLoop, ResumeWithholdsFourFrames) {
    Tick(mFixture.mpView);
    ASSERT_EQ(Presented(), 1);
    EngineFixture::Clear();
    GameEngine::SetSuspendGameLoop(true);
    GameEngine::SetSuspendGameLoop(true);
    const Steps paused = {"MoviePlayer::PauseAll(true)", "Sound::PauseAll(true)", "SoundSystem::Mute(true)"};
    EXPECT_EQ(EngineFixture::sSteps, paused);  // the second call does nothing

    const int frame = Metrics::mFrameNum;
    Tick(mFixture.mpView);
    Tick(mFixture.mpView);
    EXPECT_EQ(Metrics::mFrameNum, frame);  // suspended: no frame runs
    EXPECT_EQ(Presented(), 1);

    EngineFixture::Clear();
    GameEngine::SetSuspendGameLoop(false);
    const Steps resumed = {"MoviePlayer::PauseAll(false)", "Sound::PauseAll(false)",
                           "PlaybackController::SetTimeSetFlagOnTopParents()", "SoundSystem::Mute(false)",
                           "TimeStamp::ResetAll()"};
    EXPECT_EQ(EngineFixture::sSteps, resumed);
    EXPECT_GE(RenderDevice::mRenderDelayFrames, 4);
    for (int i = 1; i <= 4; ++i) {
        Tick(mFixture.mpView);
        EXPECT_EQ(Presented(), 1) << "withheld frame " << i;
    }
    EXPECT_EQ(Metrics::mFrameNum, frame + 4);
    Tick(mFixture.mpView);
    EXPECT_EQ(Presented(), 2);
}

TEST_F(FrameLoop, DelayRequestedWhileDrawingSuppressesThatPresent) {
    // A periodic object standing in for a scene load inside the frame.
    struct Loader : Periodic {
        void PeriodicCall() override { RenderDevice::mRenderDelayFrames = 1; }
    };
    {
        Loader loader;
        RenderDevice::mRenderDelayFrames = 0;
        Tick(mFixture.mpView);
        EXPECT_EQ(Presented(), 0);          // the delay hid this frame...
        EXPECT_EQ(RenderDevice::mRenderDelayFrames, 0);  // ...and was cleared
    }
    Tick(mFixture.mpView);
    EXPECT_EQ(Presented(), 1);
}

TEST_F(FrameLoop, NoRenderingWhenDisabledOrWithoutWindow) {
    RenderDevice::mbEnableRendering = false;
    Tick(mFixture.mpView);
    EXPECT_EQ(Presented(), 0);
    RenderDevice::mbEnableRendering = true;
    RenderDevice::mbReInitializeDevice = true;
    const int lockFrame = HandleObjectInfo::smCurrentLockFrame;
    EXPECT_TRUE(GameEngine::RenderFX());
    EXPECT_EQ(HandleObjectInfo::smCurrentLockFrame, lockFrame + 1);
    EXPECT_EQ(Presented(), 1);
    RenderDevice::mbReInitializeDevice = false;
}

TEST(Periodic, EveryObjectIsCalledOnceEvenWhenOneLeavesDuringItsCall) {
    struct Counter : Periodic {
        int mCalls = 0;
        Counter* mpVictim = nullptr;   // deleted during this object's call
        bool mbDeleteSelf = false;
        void PeriodicCall() override {
            ++mCalls;
            if (mpVictim) { delete mpVictim; mpVictim = nullptr; }
            if (mbDeleteSelf) delete this;
        }
    };
    auto* a = new Counter();
    auto* b = new Counter();
    auto* c = new Counter();
    auto* d = new Counter();
    b->mbDeleteSelf = true;    // leaves during its own call
    c->mpVictim = d;           // d leaves before its turn: never called
    Periodic::CallPeriodics();
    EXPECT_EQ(a->mCalls, 1);
    EXPECT_EQ(c->mCalls, 1);
    Periodic::CallPeriodics();
    EXPECT_EQ(a->mCalls, 2);
    EXPECT_EQ(c->mCalls, 2);
    delete a;
    delete c;
    Periodic::CallPeriodics();  // empty list
}
