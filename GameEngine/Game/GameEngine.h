// The engine's static facade: start-up and shutdown in their fixed order, the
// frame loop with its stages, suspension, the home folders and preferences, and
// the plain entry points the application shell calls.
#pragma once

#include <cstdint>

#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Foundation/String.h"
#include "Foundation/Thread.h"
#include "ObjectModel/Handle.h"

class FileSys_Directory;
class GameWindow_iPhone;
class PropertySet;
class QVArchive;

extern "C" {
// Start entry: 1 on success, 0 on failure; the window size and windowed flag come from the preferences.
int  GameEngine_Start(const char* commandLine, int* width, int* height, bool* windowed);
// Frame entry: one frame unless suspended, then the exit requests.
int  GameEngine_Loop();
// A window message for the game window.
int  GameEngine_Event(unsigned long message, long a, long b, long c);
// Stop entry: every scene, then the engine's shutdown. Returns 0.
int  GameEngine_Stop();
void GameEngine_RequestQuit();
void GameEngine_SetExeFile(const char* path);
}

class GameEngine {
public:
    // ---- start-up and shutdown
    static bool Initialize(const char* commandLine);
    static void Shutdown();
    static void InitializeD3D();
    static bool IsStarted();

    // ---- home folders and preferences
    static bool OpenToolData(const String&);
    static bool OpenGameData(const String&);
    static bool OpenUserData(const String&);
    static bool OpenProjectData(const String&);
    static void EnableToolAndUserSpace(bool enable, bool = false);
    static bool CreatePreferences();
    static void SetupPreferences(bool);
    static void ImportSystemPrefs();
    static bool SavePrefs(bool);
    static bool GetUserSpaceAsArchive() { return false; }
    static Handle<PropertySet>& GetPreferences();
    static void AddSystemDirectory(FileSys_Directory* dir);
    static float GetTextSecondsPerLetter();
    static float GetTextMinSeconds();

    // ---- localized folders and sub-projects
    // Adds (enable) or removes the lower-cased name in "Open Localizations".
    static void EnabledLocalizedData(const String& name, bool enable);
    // A language: it is the game language. Another name: its folder under "Localized/" is enabled.
    static bool IsLocalizationEnabled(const String& name);
    // Keeps only the current language among the languages in "Open Localizations".
    static void ResetAllLanguageLocalizations();
    // The folders of "Localized/" by lower-cased name with their enabled state: languages, then the others.
    static void GetAvailableLocalizations(Map<String, bool>& languages, Map<String, bool>& others);
    // The receiver of "Open Localizations": enables exactly the named folders of "Localized/".
    static void SetEnabledLocalizations(const Set<String>& names);
    // Stores the 1-based index of the project folder's sub-directory of that name in the reset word.
    static void SetSubProject(const String& name);
    // The user folder's first sub-directory when it is an archive, else null.
    static QVArchive* GetUserSpaceArchive();

    // ---- the frame
    static bool Loop();
    static bool Render();
    static bool RenderFX();
    static void SetSuspendGameLoop(bool suspend);
    static bool GetSuspendGameLoop() { return mbSuspendGameLoop; }
    static void SetDoPostUpdateScriptCall(bool on) { mbDoPostUpdateScriptCall = on; }
    static void DoPostUpdateScriptCall();
    // Asks the reset handler, then the power handler (GameEngineSystem.h).
    static bool ProcessExitRequests(bool force);

    // ---- names, flags and callbacks
    static void SetGameName(const char* name);
    static void SetFriendlyGameName(const char* name);
    static void SetSaveDataGameName(const char* name);
    static void SetSaveDataComment(const char* comment);
    static const char* GetGameName() { return mGameName; }
    static const char* GetFriendlyGameName() { return mFriendlyGameName[0] ? mFriendlyGameName : mGameName; }
    static const char* GetSaveDataGameName() { return mSaveDataGameName; }
    static const char* GetSaveDataComment() { return mSaveDataComment; }
    static bool GetReset() { return sbReset; }
    static bool GetRunningFromCommandLine();
    static int  GetBuildNumber() { return 0; }
    static String GetProjectName() { return String(); }
    static bool GetChoreAgentGroupFilterIncludesNonSkeleton();
    static void SetChoreAgentGroupFilterIncludesNonSkeleton(bool include);
    static void SetShutdownLuaCallback(const String& name);
    static void CallShutdownLuaCallback();

    // ---- preference receivers
    static void SetUserGroup_Master(const float& v) { mUserMasterVolume = v; }
    static void SetUserGroup_Voice(const float& v) { mUserVoiceVolume = v; }
    static void SetUserGroup_SFX(const float& v) { mUserSFXVolume = v; }
    static void SetUserGroup_Music(const float& v) { mUserMusicVolume = v; }
    static void SetUserGroup_Ambient(const float& v) { mUserAmbientVolume = v; }
    static void SetMixGroup_Master(const float& v) { mMixMaster = v; }
    static void SetMixGroup_Voice(const float& v) { mMixVoice = v; }
    static void SetMixGroup_SFX(const float& v) { mMixSFX = v; }
    static void SetMixGroup_Music(const float& v) { mMixMusic = v; }
    static void SetMixGroup_Ambient(const float& v) { mMixAmbient = v; }
    static float mUserMasterVolume, mUserVoiceVolume, mUserSFXVolume, mUserMusicVolume, mUserAmbientVolume;
    static float mMixMaster, mMixVoice, mMixSFX, mMixMusic, mMixAmbient;
    // The scene levels: set by the scene agent's keys (the last one wins), read by the sound system.
    static inline float mSceneMaster = 1.0f, mSceneVoice = 1.0f, mSceneSFX = 1.0f, mSceneMusic = 1.0f,
                        mSceneAmbient = 1.0f;
    // The scene's reverb: an index into the sound system's presets (SoundReverbPreset::msPresets).
    static inline int32_t mSceneReverb = 0;
    static inline float mSceneReverbScale = 1.0f;

    // ---- hardware exits, the reset word, the last network error (GameEngineSystem.h)
    class HardwareExit;
    class HardwareExitReset;
    class HardwareExitPower;
    class HardwareExitChannel;
    class HardwareExitDataScreen;
    class HardwareExitManual;
    static HardwareExitReset      msExitReset;
    static HardwareExitPower      msExitPower;
    static HardwareExitChannel    msExitChannel;
    static HardwareExitDataScreen msExitDataScreen;
    static HardwareExitManual     msExitManual;
    enum ResetCode : unsigned { eResetCode_Start = 0x10, eResetCode_HardwareReset = 0x20 };
    static void SetResetCode(ResetCode code, bool clearFirst);
    static unsigned GetResetCode();
    // User bits 0 to 7; other bits are ignored (and read false).
    static void SetResetUserBit(int bit, bool value);
    static bool GetResetUserBit(int bit);
    // Bits 0 to 3: the selected sub-project (1 to 15; 0 none).
    static void SetResetSubProject(unsigned index);
    static void SetScriptRequestingReset(bool requesting);
    static bool mbScriptRequestingReset;
    static void ClearLastNetworkError();
    static int    msLastNetworkErrorCode;
    static String msLastNetworkErrorText;

    // ---- the engine's own run (GameEngineCommand.h)
    // Keeps the command line in the engine record and runs the application loop.
    static bool Run(const char* commandLine);
    static bool mbUseQtFromMaya;
    static bool mbRunningFromMaya;

    // ---- the calling thread's scratch buffers
    static void* AllocTempBuffer(int size) { return Thread::AllocTempBuffer(size); }
    static int   GetTempBufferMarker() { return Thread::GetTempBufferMarker(); }
    static void  SetTempBufferMarker(int marker) { Thread::SetTempBufferMarker(marker); }
    static bool  IsTempBufferLocked() { return Thread::IsTempBufferLocked(); }
    static void* LockTempBuffer() { return Thread::LockTempBuffer(); }
    static void  ReleaseTempBuffer() { Thread::ReleaseTempBuffer(); }
    static void* GetTempBufferPointer() { return Thread::GetTempBuffer(); }
    static bool  ExistTempBuffer() { return Thread::ExistsTempBuffer(); }
    static int   GetTempBufferSize() { return Thread::GetTempBufferSize(); }
    static void* AllocFastBuffer(int size) { return Thread::AllocFastBuffer(size); }
    static int   GetFastBufferMarker() { return Thread::GetFastBufferMarker(); }
    static void  SetFastBufferMarker(int marker) { Thread::SetFastBufferMarker(marker); }

    // Observes start-up, frame and shutdown: called with each step's call text
    // just before it runs. Null (the default) observes nothing.
    static void (*smpStepHook)(const char* step);

    static char    mGameName[512];
    static char    mFriendlyGameName[512];
    static char    mSaveDataGameName[129];
    static char    mSaveDataComment[64];
    static bool    sbReset;
    static int     sQuitRequestCounter;
    static bool    mbRequestedQuit;
    static inline bool mbGamePermitsManualSaves = false;
    static inline bool mbSystemInterruptionsEnabled = true;
    // The current project number; set by scripts.
    static inline unsigned long mProjectID = 0;
    static String  sExeName;
    static String  msShutdownLuaCB;
    static GameWindow_iPhone* spGW;
    static bool    mbSuspendGameLoop;
    static bool    mbDoPostUpdateScriptCall;
    static String  mPostUpdateScriptCall;
};
