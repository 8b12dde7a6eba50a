// Entry points of the subsystems the engine's start-up, frame and shutdown call
// before those subsystems exist here. Bodies are empty or give the neutral answer;
// when a subsystem lands, its class leaves this file and its own header is used.
#pragma once

#include <vector>

#include "Foundation/String.h"
#include "ObjectModel/PropertySet.h"

// ---- Foundation (built)
#include "Foundation/GPool.h"
#include "Foundation/Metrics.h"
#include "Foundation/PerfCounter.h"
#include "Foundation/Thread.h"
#include "Foundation/TimeStamp.h"
#include "Foundation/iPhoneHeap.h"

// ---- Object model and the start-up type lists (built)
#include "Containers/MetaInitialize.h"

// ---- Script host (built, apart from the Lua callbacks)
#include "Script/ScriptManager.h"
class LUAFunction { public: static void ClearLuaFunctions(); };

// ---- Rendering and effects
#include "Render/Q5RenderInstManager.h"
#include "Render/RenderDevice.h"
class Q5RenderStateBlock  { public: static void Initialize(); };
class Q5SamplerStateBlock { public: static void Initialize(); };
class RenderUtility              { public: static void DisplaySlashScreens(); };
class GameRender                 { public: static void RenderFX_NoAfterEffects(bool); };
class Q5EffectsManager           { public: static void PrepareToRender(); };
class Q5EffectSkinningInterface  { public: static void ResetSkinCache(); static void ClearSkinCache(); };

// ---- Audio
class SoundSystem {
public:
    static bool Initialize();
    static void Update();
    static void Shutdown();
    static void Mute(bool);
};
class Sound { public: static void PauseAll(bool); };

// ---- Scenes, agents and their modules
#include "Scene/AgentModules.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
class Trigger      { public: static void UpdateTriggers(); };
class MoviePlayer  { public: static void UpdateMoviePlayers(); static void PauseAll(bool); };

// ---- Animation, chores, movement
#include "Animation/PlaybackController.h"
class ChoreInst        { public: static void UpdateChoreInstances(); };
class AnimationManager { public: static void UpdateAnimationManagers(int); };
class NavCam           { public: static void UpdateNavCams(); };
class Mover            { public: static void UpdateMovers(float); };
class WalkAnimator     { public: static void UpdateWalkAnimators(float); };

// ---- Preference receivers of other subsystems
class Subtitle { public: static void Enable(const bool& enable); };
class DlgPrefs { public: static void SetDebuggingMode(const bool& on); };
class Dlg      { public: static void SetGameLanguage(const String& language); };

// ---- Dialogs, localization, acting, game rules
class DlgUtils {
public:
    static void ResetDialog20Enabled();
    static bool Dialog20Enabled();
    static void Dialog20SetEnabled(const bool& enable);
};
class DlgManager       { public: static void Initialize(); static void Shutdown(); };
class DialogManager {
public:
    static void Initialize();
    static void PeriodicCall();
    static void DeleteAll();
    static void Shutdown();
};
class DialogResource   { public: static void Initialize(); };
class DialogUI         { public: static void Initialize(); static void ShutDown(); };
class LanguageResProxy { public: static void Initialize(); static void Shutdown(); };
class LanguageDatabase {
public:
    static void SetGameLangDB(const String& name);
    static bool InitializeGameLangDB();
    static void ReleaseGameLangDB();
    static void Shutdown();
};
class NoteCategory     { public: static void ClearCategories(); };
class ActingPaletteClass { public: static void DeleteAllPaletteClassStatus(); };
class Acting           { public: static void Shutdown(); };
class StyleGuide       { public: static void Shutdown(); };
class SaveLoadManager  { public: static void Initialize(); static void Update(); static void Shutdown(); };
class GameLogic        { public: static void Initialize(); static void Shutdown(); };

// ---- Game window, input, commands, system messages
class GameWindow_iPhone {
public:
    GameWindow_iPhone();
    ~GameWindow_iPhone();
    void OnCreate();
    bool ProcessMessage(unsigned long message, long a, long b, long c);
    void RenderOverlay();
    void RenderOverlayPostEndScene();
    // Divides by the logical screen: the device rectangle, turned in landscape.
    static void ScreenAbsoluteToRelative(int x, int y, float& rx, float& ry);
    // The device rectangle, all 0 until OnCreate.
    int mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
    static GameWindow_iPhone* smpGameWin;
};
class InputMapper {
public:
    static void ProcessEvents();
    static void Shutdown();
    static void QueueEvent(int code, int type, float x, float y);
};
class PlatformInputMapper         { public: static void Initialize(); };
class SystemMessageCollectionBase { public: static void InitSystem(); };
class PendingSystemMessages       { public: static void ProcessPending(); };
class GameEngineCommand {
public:
    static void Initilaize();
    static void Shutdown();
    static void Execute(const char* commandLine, const std::vector<String>& arguments);
};
class Application                 { public: static void Shutdown(); };

// ---- File system (built)
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"

// ---- Localization: the language name texts
class LanguageDB {
public:
    static void SetGameLanguage(const String& language);
    static const String msEnglish, msFrench, msItalian, msGerman, msSpanish, msJapanese, msDutch,
        msSimpleChinese, msKorean;
};
