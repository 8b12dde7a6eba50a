// The frame: time step, caches, the update stages in their fixed order with the
// property-change deliveries between them, rendering, and suspension, each
// stage a direct call into the subsystem that owns it.
#include "Game/GameEngine.h"

#include "Animation/AnimationManager.h"
#include "Animation/ChoreInst.h"
#include "Animation/PlaybackController.h"
#include "Audio/Sound.h"
#include "Audio/SoundSystem.h"
#include "ClassicDialog/DialogManager.h"
#include "Effects/Q5EffectSkinningInterface.h"
#include "Effects/Q5EffectsManager.h"
#include "Foundation/GPool.h"
#include "Foundation/Metrics.h"
#include "Foundation/PerfCounter.h"
#include "Foundation/Periodic.h"
#include "Foundation/TimeStamp.h"
#include "Game/GameEngineObjects.h"
#include "Game/GameWindow.h"
#include "Game/InputMapper.h"
#include "Game/PendingSystemMessages.h"
#include "GameRules/SaveLoadManager.h"
#include "Movement/Mover.h"
#include "Movement/NavCam.h"
#include "Movement/WalkAnimator.h"
#include "Platforms/iPhone/GameWindow_iPhone.h"
#include "Render/GameRender.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/RenderDevice.h"
#include "Render/RenderUtility.h"
#include "Scene/Agent.h"
#include "Scene/MoviePlayer.h"
#include "Scene/Scene.h"
#include "Scene/Trigger.h"

extern "C" int GameEngine_Loop() {
    if (!GameEngine::mbSuspendGameLoop) GameEngine::Loop();
    GameEngine::ProcessExitRequests(false);
    return 0;
}

static void UpdateStages(float t) {
    GE_STEP(SoundSystem::Update());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(InputMapper::ProcessEvents());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(Scene::UpdateScenes());
    GE_STEP(Agent::SetupNewAgents());
    GE_STEP(SaveLoadManager::Update());
    GE_STEP(ScriptManager::Update(t));
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(DialogManager::PeriodicCall());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(ChoreInst::UpdateChoreInstances());
    GE_STEP(AnimationManager::UpdateAnimationManagers(-2));
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(NavCam::UpdateNavCams());
    GE_STEP(Mover::UpdateMovers(t));
    GE_STEP(Trigger::UpdateTriggers());
    GE_STEP(Periodic::CallPeriodics());
    GE_STEP(MoviePlayer::UpdateMoviePlayers());
    GE_STEP(WalkAnimator::UpdateWalkAnimators(t));
    GE_STEP(GameEngine::DoPostUpdateScriptCall());
    GE_STEP(PropertySet::UpdatePropertyChanges());
}

bool GameEngine::Loop() {
    static bool sbImagePresented = false;
    GE_STEP(Metrics::NewFrame(sbImagePresented ? 0.02f : 0.0f));
    GE_STEP(GPool::ManageMemory());
    ++HandleObjectInfo::smCurrentFrame;
    sbImagePresented = false;
    const float t = Metrics::mFrameTime;
    const float actual = Metrics::mActualFrameTime;
    if (Metrics::mFrameNum == 3) GameEngine::GetPreferences().GetObject();
    if (Metrics::mFrameNum <= 1) GE_STEP(RenderUtility::DisplaySlashScreens());
    GE_STEP(PendingSystemMessages::ProcessPending());
    if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) GE_STEP(cache->UpdateCache());
    GE_STEP(PlaybackController::UpdatePlaybackControllers(t, actual));
    if (t > 0.0f) {
        UpdateStages(t);
        sbImagePresented = GE_STEP(Render());
    }
    GE_STEP(PerfCounter::NewFrame());
    return spGW != nullptr;
}

bool GameEngine::Render() {
    GE_STEP(RenderDevice::ResetStats());
    GE_STEP(Scene::PrepareActiveScenesToRender());
    return RenderFX();
}

// The engine's game window as a window.
static GameWindow* Window() { return GameEngine::spGW; }

bool GameEngine::RenderFX() {
    static int sNesting = 0;
    if (RenderDevice::mbReInitializeDevice) {
        ++HandleObjectInfo::smCurrentLockFrame;
        GE_STEP(RenderDevice::Present());
        return true;
    }
    if (!RenderDevice::mbEnableRendering) return false;
    if (const int delay = RenderDevice::mRenderDelayFrames; delay > 0) {
        RenderDevice::mRenderDelayFrames = delay - 1;
        return false;
    }
    if (sNesting++ != 0) {
        --sNesting;
        return false;
    }
    bool presented = false;
    if (Window()) {
        GE_STEP(RenderDevice::ClearAll());
        if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) GE_STEP(cache->ProcessPendingLoadingCallback());
        GE_STEP(RenderDevice::BeginFrame());
        GE_STEP(Q5EffectsManager::PrepareToRender());
        GE_STEP(GameRender::RenderFX_NoAfterEffects(false));
        if (GE_STEP(RenderDevice::BeginScene())) {
            GE_STEP(Window()->RenderOverlay());
            GE_STEP(RenderDevice::EndScene());
        }
        ++HandleObjectInfo::smCurrentLockFrame;
        if (RenderDevice::mRenderDelayFrames == 0) {
            GE_STEP(RenderDevice::Present());
            GE_STEP(Window()->RenderOverlayPostEndScene());
            presented = true;
        }
        GE_STEP(RenderDevice::EndFrame());
        GE_STEP(Q5EffectSkinningInterface::ResetSkinCache());
        GE_STEP(Scene::RenderEndActiveScenes());
        GE_STEP(Q5RenderInstManager::FreeRenderHeap());
    }
    RenderDevice::mRenderDelayFrames = 0;
    --sNesting;
    return presented;
}

void GameEngine::SetSuspendGameLoop(bool suspend) {
    if (suspend == mbSuspendGameLoop) return;
    mbSuspendGameLoop = suspend;
    if (suspend) {
        GE_STEP(MoviePlayer::PauseAll(true));
        GE_STEP(Sound::PauseAll(true));
        GE_STEP(SoundSystem::Mute(true));
        return;
    }
    GE_STEP(MoviePlayer::PauseAll(false));
    GE_STEP(Sound::PauseAll(false));
    GE_STEP(PlaybackController::SetTimeSetFlagOnTopParents());
    GE_STEP(SoundSystem::Mute(false));
    GE_STEP(TimeStamp::ResetAll());
    ObjCacheMgr::sBootTime = ObjCacheMgr::sLastLoadingCBTime = ObjCacheMgr::sSetLoadingCBTime = ObjCacheMgr::GetTime();
    if (RenderDevice::mRenderDelayFrames < 4) RenderDevice::mRenderDelayFrames = 4;
}
