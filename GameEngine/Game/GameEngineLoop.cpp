// The frame: time step, caches, the update stages in their fixed order with the
// property-change deliveries between them, rendering, and suspension.
#include "Game/GameEngine.h"
#include "Foundation/GPool.h"
#include "Foundation/Metrics.h"
#include "Foundation/PerfCounter.h"
#include "Foundation/Periodic.h"
#include "Foundation/TimeStamp.h"
#include "Game/GameEngineObjects.h"
#include "Game/GameEngineServices.h"
#include "Game/GameWindow.h"
#include "Game/InputMapper.h"
#include "Game/PendingSystemMessages.h"

static GameEngineServices& Above = GameEngineServices::sServices;

bool   GameEngine::mbSuspendGameLoop = false;
bool   GameEngine::mbDoPostUpdateScriptCall = false;
String GameEngine::mPostUpdateScriptCall = "EnginePostUpdate";

extern "C" int GameEngine_Loop() {
    if (!GameEngine::mbSuspendGameLoop) GameEngine::Loop();
    GameEngine::ProcessExitRequests(false);
    return 0;
}

static void UpdateStages(float t) {
    GE_STEP(Above.SoundSystem.Update());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(InputMapper::ProcessEvents());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(Above.Scene.UpdateScenes());
    GE_STEP(Above.Agent.SetupNewAgents());
    GE_STEP(Above.SaveLoadManager.Update());
    GE_STEP(ScriptManager::Update(t));
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(Above.DialogManager.PeriodicCall());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(Above.ChoreInst.UpdateChoreInstances());
    GE_STEP(Above.AnimationManager.UpdateAnimationManagers(-2));
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(Above.NavCam.UpdateNavCams());
    GE_STEP(Above.Mover.UpdateMovers(t));
    GE_STEP(Above.Trigger.UpdateTriggers());
    GE_STEP(Periodic::CallPeriodics());
    GE_STEP(Above.MoviePlayer.UpdateMoviePlayers());
    GE_STEP(Above.WalkAnimator.UpdateWalkAnimators(t));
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
    if (Metrics::mFrameNum <= 1) GE_STEP(Above.RenderUtility.DisplaySlashScreens());
    GE_STEP(PendingSystemMessages::ProcessPending());
    if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) GE_STEP(cache->UpdateCache());
    GE_STEP(Above.PlaybackController.UpdatePlaybackControllers(t, actual));
    if (t > 0.0f) {
        UpdateStages(t);
        sbImagePresented = GE_STEP(Render());
    }
    GE_STEP(PerfCounter::NewFrame());
    return spGW != nullptr;
}

bool GameEngine::Render() {
    GE_STEP(Above.RenderDevice.ResetStats());
    GE_STEP(Above.Scene.PrepareActiveScenesToRender());
    return RenderFX();
}

// The engine's game window as a window.
static GameWindow* Window() { return Above.GameWindow_iPhone.AsGameWindow(GameEngine::spGW); }

bool GameEngine::RenderFX() {
    static int sNesting = 0;
    if (Above.RenderDevice.ReInitializeDevice()) {
        ++HandleObjectInfo::smCurrentLockFrame;
        GE_STEP(Above.RenderDevice.Present());
        return true;
    }
    if (!Above.RenderDevice.EnableRendering()) return false;
    if (const int delay = Above.RenderDevice.RenderDelayFrames(); delay > 0) {
        Above.RenderDevice.SetRenderDelayFrames(delay - 1);
        return false;
    }
    if (sNesting++ != 0) {
        --sNesting;
        return false;
    }
    bool presented = false;
    if (Window()) {
        GE_STEP(Above.RenderDevice.ClearAll());
        if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) GE_STEP(cache->ProcessPendingLoadingCallback());
        GE_STEP(Above.RenderDevice.BeginFrame());
        GE_STEP(Above.Q5EffectsManager.PrepareToRender());
        GE_STEP(Above.GameRender.RenderFX_NoAfterEffects(false));
        if (GE_STEP(Above.RenderDevice.BeginScene())) {
            GE_STEP(Window()->RenderOverlay());
            GE_STEP(Above.RenderDevice.EndScene());
        }
        ++HandleObjectInfo::smCurrentLockFrame;
        if (Above.RenderDevice.RenderDelayFrames() == 0) {
            GE_STEP(Above.RenderDevice.Present());
            GE_STEP(Window()->RenderOverlayPostEndScene());
            presented = true;
        }
        GE_STEP(Above.RenderDevice.EndFrame());
        GE_STEP(Above.Q5EffectSkinningInterface.ResetSkinCache());
        GE_STEP(Above.Scene.RenderEndActiveScenes());
        GE_STEP(Above.Q5RenderInstManager.FreeRenderHeap());
    }
    Above.RenderDevice.SetRenderDelayFrames(0);
    --sNesting;
    return presented;
}

void GameEngine::DoPostUpdateScriptCall() {
    if (mbDoPostUpdateScriptCall && ScriptManager::ExistFunction(mPostUpdateScriptCall))
        ScriptManager::CallFunctionNoThread(mPostUpdateScriptCall);
}

void GameEngine::SetSuspendGameLoop(bool suspend) {
    if (suspend == mbSuspendGameLoop) return;
    mbSuspendGameLoop = suspend;
    if (suspend) {
        GE_STEP(Above.MoviePlayer.PauseAll(true));
        GE_STEP(Above.Sound.PauseAll(true));
        GE_STEP(Above.SoundSystem.Mute(true));
        return;
    }
    GE_STEP(Above.MoviePlayer.PauseAll(false));
    GE_STEP(Above.Sound.PauseAll(false));
    GE_STEP(Above.PlaybackController.SetTimeSetFlagOnTopParents());
    GE_STEP(Above.SoundSystem.Mute(false));
    GE_STEP(TimeStamp::ResetAll());
    ObjCacheMgr::sBootTime = ObjCacheMgr::sLastLoadingCBTime = ObjCacheMgr::sSetLoadingCBTime = ObjCacheMgr::GetTime();
    if (Above.RenderDevice.RenderDelayFrames() < 4) Above.RenderDevice.SetRenderDelayFrames(4);
}
