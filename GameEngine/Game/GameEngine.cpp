// Engine start-up and shutdown in their fixed order, and the shell's entry points.
#include "Game/GameEngine.h"

#include <cstdio>
#include <cstring>

#include "Containers/MetaInitialize.h"
#include "FileSystem/QVArchive.h"
#include "Foundation/Metrics.h"
#include "Foundation/Vector.h"
#include "Game/Application.h"
#include "Game/GameEngineCommand.h"
#include "Game/GameEngineObjects.h"
#include "Game/GameEngineServices.h"
#include "Game/InputMapper.h"
#include "Game/PendingSystemMessages.h"
#include "Game/Platform.h"
#include "Game/PlatformInputMapper.h"
#include "Game/QVNMail.h"
#include "ObjectModel/MetaStream.h"
#include "Script/LUAFunction.h"
#include "Script/ScriptManager.h"

static GameEngineServices& Above = GameEngineServices::sServices;

GameEngineObjects* spGameEngineObjects = nullptr;
GameEngineServices GameEngineServices::sServices;

void (*GameEngine::smpStepHook)(const char*) = nullptr;

char    GameEngine::mGameName[512] = "";
char    GameEngine::mFriendlyGameName[512] = "";
char    GameEngine::mSaveDataGameName[129] = "";
char    GameEngine::mSaveDataComment[64] = "by Fernwick";
bool    GameEngine::sbReset = false;
int     GameEngine::sQuitRequestCounter = 0;
bool    GameEngine::mbRequestedQuit = false;
String  GameEngine::sExeName;
String  GameEngine::msShutdownLuaCB;
GameWindow_iPhone* GameEngine::spGW = nullptr;
float GameEngine::mUserMasterVolume = 1.0f, GameEngine::mUserVoiceVolume = 1.0f, GameEngine::mUserSFXVolume = 1.0f,
      GameEngine::mUserMusicVolume = 1.0f, GameEngine::mUserAmbientVolume = 1.0f;
float GameEngine::mMixMaster = 1.0f, GameEngine::mMixVoice = 1.0f, GameEngine::mMixSFX = 1.0f,
      GameEngine::mMixMusic = 1.0f, GameEngine::mMixAmbient = 1.0f;

void GameEngine_TraceStep(const char* step) {
    if (GameEngine::smpStepHook) GameEngine::smpStepHook(step);
}

// Copies into a fixed buffer, cutting what does not fit.
template <size_t N>
static void CopyName(char (&buffer)[N], const char* text) {
    std::snprintf(buffer, N, "%s", text ? text : "");
}

void GameEngine::SetGameName(const char* name) { CopyName(mGameName, name); }
void GameEngine::SetFriendlyGameName(const char* name) { CopyName(mFriendlyGameName, name); }
void GameEngine::SetSaveDataGameName(const char* name) { CopyName(mSaveDataGameName, name); }
void GameEngine::SetSaveDataComment(const char* comment) { CopyName(mSaveDataComment, comment); }

bool GameEngine::IsStarted() { return spGameEngineObjects != nullptr; }

bool GameEngine::GetRunningFromCommandLine() {
    const char* cmd = spGameEngineObjects ? spGameEngineObjects->mpCommandLine : nullptr;
    return cmd && *cmd;
}

bool GameEngine::GetChoreAgentGroupFilterIncludesNonSkeleton() {
    return !spGameEngineObjects || spGameEngineObjects->mbChoreFilterIncludesNonSkeleton;
}

void GameEngine::SetChoreAgentGroupFilterIncludesNonSkeleton(bool include) {
    if (spGameEngineObjects) spGameEngineObjects->mbChoreFilterIncludesNonSkeleton = include;
}

void GameEngine::SetShutdownLuaCallback(const String& name) { msShutdownLuaCB = name; }

void GameEngine::CallShutdownLuaCallback() {
    if (!msShutdownLuaCB.empty() && ScriptManager::ExistFunction(msShutdownLuaCB))
        ScriptManager::CallFunctionNoThread(msShutdownLuaCB);
    LUAFunction::ClearLuaFunctions();
}

void GameEngine::AddSystemDirectory(FileSys_Directory* dir) {
    if (spGameEngineObjects && dir) spGameEngineObjects->mSystemDirectories.push_back(dir);
}

void GameEngine::InitializeD3D() {
    if (spGW) return;
    spGW = Above.GameWindow_iPhone.Create();
    if (!GE_STEP(Above.RenderDevice.Initialize(0)) && Platform::smInstance) Platform::smInstance->ProcessError(1);
}

// "prefs.prop": an empty set in the cache, never unloaded and never serialised generically.
static void CreateLivePreferences() {
    auto* live = new PropertySet();
    live->mPropertyFlags |= PropertySet::eNoGenericSerialize;
    HandleObjectInfo* info = spGameEngineObjects->mObjectCache.AddCachedObject("prefs.prop", live);
    spGameEngineObjects->mPreferences = Handle<PropertySet>(info);
    info->LockAsNotUnloadable(true);
}

static void CountLaunch(PropertySet* live) {
    int launches = 0;
    live->GetKeyValue(Symbol("Usage Launch Count"), launches, PropertySet::eSearchParents);
    live->SetKeyValue(Symbol("Usage Launch Count"), launches + 1);
    live->SetKeyValue(Symbol("Usage OS"), Platform::smInstance->GetOSString());
    live->SetKeyValue(Symbol("Usage CPU"), Platform::smInstance->GetCPUString());
    live->SetKeyValue(Symbol("Usage GPU"), Platform::smInstance->GetGPUString());
}

static void CountShutdown(PropertySet* live) {
    int shutdowns = 0;
    live->GetKeyValue(Symbol("Usage Shutdown Count"), shutdowns, PropertySet::eSearchParents);
    live->SetKeyValue(Symbol("Usage Shutdown Count"), shutdowns + 1);
    const float session = float(Metrics::mTotalTime);
    live->SetKeyValue(Symbol("Usage Session Execution Time"), session);
    float total = 0.0f;
    live->GetKeyValue(Symbol("Usage Total Execution Time"), total, PropertySet::eSearchParents);
    live->SetKeyValue(Symbol("Usage Total Execution Time"), total + session);
}

bool GameEngine::Initialize(const char* commandLine) {
    GE_STEP(Thread::InitMainThread());
    GE_STEP(MetaStream::Initialize());
    GE_STEP(Metrics::Initialize());
    SetGameName("");
    SetFriendlyGameName("");
    GE_STEP(Thread::LockTempBuffer());
    GE_STEP(Thread::ReleaseTempBuffer());
    sQuitRequestCounter = 0;
    if (spGameEngineObjects) return true;

    spGameEngineObjects = new GameEngineObjects();
    spGameEngineObjects->mpFileSys = new FileSysBase();
    ConnectServices();
    spGameEngineObjects->mpCommandLine = commandLine;
    spGameEngineObjects->mbChoreFilterIncludesNonSkeleton = true;
    GE_STEP(Above.DlgUtils.ResetDialog20Enabled());
    ConsoleBase::pgCon = &spGameEngineObjects->mConsole;
    CreateLivePreferences();
    GE_STEP(Meta::Initialize());
    GE_STEP(Platform::Initialize());
    GE_STEP(Above.Q5RenderStateBlock.Initialize());
    GE_STEP(Above.Q5SamplerStateBlock.Initialize());
    GE_STEP(OpenToolData("."));
    GE_STEP(PlatformInputMapper::Initialize());
    GE_STEP(SystemMessageCollectionBase::InitSystem());
    if (!GE_STEP(OpenGameData("."))) return false;
    if (!GE_STEP(OpenUserData("."))) return false;
    GE_STEP(EnableToolAndUserSpace(true));
    GE_STEP(EnableToolAndUserSpace(false));
    if (!GE_STEP(CreatePreferences())) return false;
    if (!GE_STEP(OpenProjectData("."))) return false;
    if (PropertySet* live = GameEngine_LivePreferences()) CountLaunch(live);
    GE_STEP(SetupPreferences(false));
    GE_STEP(spGameEngineObjects->mpFileSys->Chmod("prefs.prop", 1));
    GE_STEP(Above.AgentModules.InitializeAgentModules());
    GE_STEP(Above.SaveLoadManager.Initialize());
    Metrics::mbUseTimeGetTime = true;
    GE_STEP(GameEngineCommand::Initilaize());
    GE_STEP(Above.GameLogic.Initialize());
    GE_STEP(InitializeD3D());
    if (!GE_STEP(Above.SoundSystem.Initialize())) {
        if (Platform::smInstance) Platform::smInstance->ProcessError(2);
        return false;
    }
    if (sbReset) {
        if (PropertySet* live = GameEngine_LivePreferences()) GE_STEP(live->CallAllCallbacks());
    }
    GE_STEP(Above.GameWindow_iPhone.OnCreate(spGW));
    GE_STEP(ScriptManager::SetProjectScript());
    GE_STEP(ScriptManager::SetToolScript());
    if (GE_STEP(Above.DlgUtils.Dialog20Enabled())) {
        GE_STEP(Above.DlgManager.Initialize());
        GE_STEP(Above.LanguageResProxy.Initialize());
    } else {
        GE_STEP(Above.DialogManager.Initialize());
        GE_STEP(Above.DialogResource.Initialize());
        GE_STEP(Above.DialogUI.Initialize());
    }
    GE_STEP(Above.LanguageDatabase.InitializeGameLangDB());
    sbReset = false;
    return true;
}

void GameEngine::Shutdown() {
    // Threads the stop wakes end at their next call instead of playing on.
    ScriptManager::BeginStop();
    if (PropertySet* live = GameEngine_LivePreferences(); live && !sbReset) CountShutdown(live);
    GE_STEP(CallShutdownLuaCallback());
    GE_STEP(Above.Scene.ShutdownAll());
    GE_STEP(Above.LanguageDatabase.ReleaseGameLangDB());
    GE_STEP(InputMapper::Shutdown());
    GE_STEP(Above.PlaybackController.TerminateAll());
    if (spGameEngineObjects) GE_STEP(Above.LanguageResProxy.Shutdown());
    GE_STEP(Above.RenderDevice.ReleaseCursorObjects());
    GE_STEP(GameEngineCommand::Shutdown());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    const bool dialog20 = Above.DlgUtils.Dialog20Enabled();
    if (!dialog20 && GameEngine_LivePreferences())
        GE_STEP(Above.DialogManager.DeleteAll());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(ScriptManager::Shutdown());
    GE_STEP(Above.ActingPaletteClass.DeleteAllPaletteClassStatus());
    if (spGameEngineObjects && !dialog20) {
        GE_STEP(Above.DialogUI.ShutDown());
        GE_STEP(Above.DialogManager.Shutdown());
    }
    GE_STEP(Above.Acting.Shutdown());
    GE_STEP(Above.DlgManager.Shutdown());
    GE_STEP(Above.GameLogic.Shutdown());
    GE_STEP(Above.StyleGuide.Shutdown());
    GE_STEP(Above.PlaybackController.GarbageCollect());
    GE_STEP(Above.LanguageDatabase.Shutdown());
    GE_STEP(Above.Camera.Shutdown());
    GE_STEP(Above.AgentModules.ShutdownAgentModules());
    GE_STEP(Above.SaveLoadManager.Shutdown());
    GE_STEP(Above.PlaybackController.GarbageCollect());
    GE_STEP(Above.Q5EffectSkinningInterface.ClearSkinCache());
    if (spGameEngineObjects) {
        GE_STEP(spGameEngineObjects->mObjectCache.UnlockAll());
        GE_STEP(spGameEngineObjects->mObjectCache.FlushAll());
    }
    GE_STEP(Above.RenderDevice.Shutdown());
    if (spGameEngineObjects) {
        if (PropertySet* live = GameEngine_LivePreferences()) {
            live->SetKeyValue(Symbol("Timed Text Seconds Per Letter"), 0.075f);
            live->SetKeyValue(Symbol("Timed Text Min Seconds"), 1.0f);
        }
        GE_STEP(SavePrefs(true));
        spGameEngineObjects->mPreferences = Handle<PropertySet>();
        GE_STEP(spGameEngineObjects->mObjectCache.UnlockAll());
        GE_STEP(spGameEngineObjects->mObjectCache.FlushAll());
    }
    GE_STEP(Above.SoundSystem.Shutdown());
    GE_STEP(Above.NoteCategory.ClearCategories());
    if (QVNMail* mail = QVNMail::GetMailObj()) GE_STEP(mail->Shutdown());
    GE_STEP(Application::Shutdown());
    GE_STEP(QVArchive::Shutdown());
    Above.GameWindow_iPhone.Delete(spGW);
    spGW = nullptr;
    if (spGameEngineObjects) {
        GE_STEP(spGameEngineObjects->mpFileSys->Shutdown());
        for (FileSys_Directory* dir : spGameEngineObjects->mSystemDirectories) delete dir;
        delete spGameEngineObjects->mpFileSys;
        delete spGameEngineObjects;
        spGameEngineObjects = nullptr;
    }
    GE_STEP(MetaStream::Shutdown());
    GE_STEP(Platform::Shutdown());
    GE_STEP(MetaClassDescription::Shutdown());
}

// ---- entry points

extern "C" int GameEngine_Start(const char* commandLine, int* width, int* height, bool* windowed) {
    if (!GameEngine::Initialize(commandLine)) return 0;
    GE_STEP(ScriptManager::Load("_boot.lua", false));
    if (!spGameEngineObjects) return 0;
    if (commandLine && String(commandLine) != "Run " && std::strlen(commandLine) > 1)
        GE_STEP(GameEngineCommand::Execute(commandLine, spGameEngineObjects->mCommandArguments));
    Vector2 size(0.0f, 0.0f);
    bool isWindowed = false;
    if (PropertySet* live = GameEngine_LivePreferences()) {
        live->GetKeyValue(Symbol("Window Size"), size, PropertySet::eSearchParents);
        live->GetKeyValue(Symbol("Windowed"), isWindowed, PropertySet::eSearchParents);
    }
    if (width) *width = int(size.x);
    if (height) *height = int(size.y);
    if (windowed) *windowed = isWindowed;
    return 1;
}

extern "C" int GameEngine_Event(unsigned long message, long a, long b, long c) {
    GameEngine_TraceStep(String::Format("GameEngine_Event(%lu)", message).c_str());
    if (GameEngine::spGW) Above.GameWindow_iPhone.ProcessMessage(GameEngine::spGW, message, a, b, c);
    return 0;
}

extern "C" int GameEngine_Stop() {
    ScriptManager::BeginStop();
    GE_STEP(Above.Scene.ShutdownAll());
    GameEngine::Shutdown();
    return 0;
}

extern "C" void GameEngine_RequestQuit() { GameEngine::mbRequestedQuit = true; }

extern "C" void GameEngine_SetExeFile(const char* path) { GameEngine::sExeName = path ? path : ""; }
