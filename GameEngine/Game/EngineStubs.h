// Entry points of the subsystems the engine's start-up, frame and shutdown call
// before those subsystems exist here. Bodies are empty or give the neutral answer;
// when a subsystem lands, its class leaves this file and its own header is used.
#pragma once

#include <vector>

#include "Foundation/String.h"
#include "Game/GameWindowRect.h"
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

// ---- Script host (built)
#include "Script/LUAFunction.h"
#include "Script/ScriptManager.h"

// ---- Rendering and effects
#include "Render/Q5RenderInstManager.h"
#include "Render/RenderDevice.h"
class Q5RenderStateBlock  { public: static void Initialize(); };
class Q5SamplerStateBlock { public: static void Initialize(); };
#include "Render/RenderDevice.h"
class RenderUtility              { public: static void DisplaySlashScreens(); };
class GameRender                 { public: static void RenderFX_NoAfterEffects(bool); };
class Q5EffectsManager           { public: static void PrepareToRender(); };
class Q5EffectSkinningInterface  { public: static void ResetSkinCache(); static void ClearSkinCache(); };
class Q5Texture {};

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
template <class T> class Handle;
class DlgNodeChoices { public: static void OnProjectPresentationPropsChanged(Handle<PropertySet> props); };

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

// ---- Game window, input, commands, system messages (built)
#include "Game/Application.h"
#include "Game/GameEngineCommand.h"
#include "Platforms/iPhone/GameWindow_iPhone.h"
#include "Game/InputMapper.h"
#include "Game/PendingSystemMessages.h"
#include "Game/PlatformInputMapper.h"

// ---- File system (built)
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"

// ---- Localization: the language names and the game language
class LanguageDB {
public:
    static void SetGameLanguage(const String& language);
    // The preference "Game Language" (parents searched); empty when unset.
    static String GetGameLanguage();
    // One of the fifteen language names, ignoring case.
    static bool IsLanguageName(const String& name);
    static const String msEnglish, msGerman, msFrench, msItalian, msJapanese, msKorean, msPolish, msRussian,
        msCzech, msSpanish, msPortuguese, msDutch, msHungarian, msSimpleChinese, msTraditionalChinese;
};
class LocalizeInfo {
public:
    // The language number (1 to 15) of an exact language name, else 0.
    static int EnumerateLanguage(const String& name);
};
