// What the engine's start-up, frame, suspension and shutdown call in the
// subsystems above the game shell (scenes, rendering, effects, animation,
// audio, movement, localization, dialogs, acting, game rules), one record per
// subsystem class, named as the class and its operations are. ConnectServices()
// fills them in once at start-up; an operation not filled in does nothing and
// answers false or 0.
#pragma once

#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Game/GameWindowRect.h"
#include "ObjectModel/Handle.h"

class GameWindow;
class GameWindow_iPhone;
class Platform;
class PropertySet;

struct GameEngineServices {
    // ---- Rendering and effects
    struct RenderDeviceOps {
        Service<bool(unsigned long window)> Initialize;
        Service<void()> Shutdown, ReleaseCursorObjects, ResetStats, ClearAll, BeginFrame, EndScene, Present, EndFrame,
            DrawCursor;
        Service<bool()>  BeginScene;
        Service<CRect()> GetCurrentLogicalScreen;
        // RenderDevice::mbReInitializeDevice, mbEnableRendering and mRenderDelayFrames.
        Service<bool()>     ReInitializeDevice, EnableRendering;
        Service<int()>      RenderDelayFrames;
        Service<void(int)>  SetRenderDelayFrames;
    } RenderDevice;
    struct { Service<void()> Initialize; } Q5RenderStateBlock, Q5SamplerStateBlock;
    struct { Service<void()> DisplaySlashScreens; } RenderUtility;
    struct { Service<void(bool)> RenderFX_NoAfterEffects; } GameRender;
    struct { Service<void()> FreeRenderHeap; } Q5RenderInstManager;
    struct { Service<void()> PrepareToRender; } Q5EffectsManager;
    struct { Service<void()> ResetSkinCache, ClearSkinCache; } Q5EffectSkinningInterface;

    // ---- Audio
    struct {
        Service<bool()> Initialize;
        Service<void()> Update, Shutdown;
        Service<void(bool)> Mute;
    } SoundSystem;
    struct { Service<void(bool)> PauseAll; } Sound;

    // ---- Scenes, agents and their modules
    struct {
        Service<void()> ShutdownAll, UpdateScenes, PrepareActiveScenesToRender, RenderEndActiveScenes;
    } Scene;
    struct { Service<void()> SetupNewAgents; } Agent;
    struct { Service<void()> InitializeAgentModules, ShutdownAgentModules; } AgentModules;
    struct { Service<void()> Shutdown; } Camera;
    struct { Service<void()> UpdateTriggers; } Trigger;
    struct { Service<void()> UpdateMoviePlayers; Service<void(bool)> PauseAll; } MoviePlayer;

    // ---- Animation, chores, movement
    struct {
        Service<void(float frameTime, float actualFrameTime)> UpdatePlaybackControllers;
        Service<void()> TerminateAll, GarbageCollect, SetTimeSetFlagOnTopParents;
    } PlaybackController;
    struct { Service<void()> UpdateChoreInstances; } ChoreInst;
    struct { Service<void(int)> UpdateAnimationManagers; } AnimationManager;
    struct { Service<void()> UpdateNavCams; } NavCam;
    struct { Service<void(float)> UpdateMovers; } Mover;
    struct { Service<void(float)> UpdateWalkAnimators; } WalkAnimator;

    // ---- Localization and text
    struct { Service<void(const bool&)> Enable; } Subtitle;
    struct { Service<void()> Initialize, Shutdown; } LanguageResProxy;
    struct {
        Service<void(const String&)> SetGameLangDB;
        Service<bool()> InitializeGameLangDB;
        Service<void()> ReleaseGameLangDB, Shutdown;
    } LanguageDatabase;
    struct { Service<void()> ClearCategories; } NoteCategory;
    struct {
        Service<void(const String&)> SetGameLanguage;
        Service<String()> GetGameLanguage;
        Service<bool(const String&)> IsLanguageName;
        // The name of a language by its number (LocalizeInfo's, 1 to 15); empty for others.
        Service<String(int number)> LanguageName;
    } LanguageDB;
    struct { Service<int(const String&)> EnumerateLanguage; } LocalizeInfo;

    // ---- Dialogs
    struct {
        Service<void()> ResetDialog20Enabled;
        Service<bool()> Dialog20Enabled;
        Service<void(const bool&)> Dialog20SetEnabled;
    } DlgUtils;
    struct { Service<void(const bool&)> SetDebuggingMode; } DlgPrefs;
    struct { Service<void(const String&)> SetGameLanguage; } Dlg;
    struct { Service<void(Handle<PropertySet>)> OnProjectPresentationPropsChanged; } DlgNodeChoices;
    struct { Service<void()> Initialize, Shutdown; } DlgManager;
    struct { Service<void()> Initialize, PeriodicCall, DeleteAll, Shutdown; } DialogManager;
    struct { Service<void()> Initialize; } DialogResource;
    struct { Service<void()> Initialize, ShutDown; } DialogUI;

    // ---- Acting, game rules and save games
    struct { Service<void()> DeleteAllPaletteClassStatus; } ActingPaletteClass;
    struct { Service<void()> Shutdown; } Acting, StyleGuide;
    struct { Service<void()> Initialize, Update, Shutdown; } SaveLoadManager;
    struct { Service<void()> Initialize, Shutdown; } GameLogic;

    // ---- The phone's platform object and game window (Platforms/iPhone)
    struct { Service<::Platform*()> Create; } Platform_iPhone;
    struct {
        Service<::GameWindow_iPhone*()> Create;
        Service<void(::GameWindow_iPhone*)> OnCreate, Delete;
        Service<bool(::GameWindow_iPhone*, unsigned long message, long a, long b, long c)> ProcessMessage;
        Service<::GameWindow*(::GameWindow_iPhone*)> AsGameWindow;
    } GameWindow_iPhone;

    // ---- The application shell
    struct { Service<bool()> IPhone_IsTrackingTouch; } Shell;

    static GameEngineServices sServices;
};

// Fills in the service record of every layer from the layers above it. Defined
// above all subsystems (Services/ConnectServices.cpp), in every program that
// links GameEngine; GameEngine::Initialize calls it first.
void ConnectServices();
