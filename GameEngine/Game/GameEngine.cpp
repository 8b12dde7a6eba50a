// Engine start-up and shutdown in their fixed order, and the shell's entry points.
#include "Game/GameEngine.h"

#include <cstdio>
#include <cstring>

#include "Game/GameEngineObjects.h"
#include "Game/Platform.h"

GameEngineObjects* spGameEngineObjects = nullptr;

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
    spGW = new GameWindow_iPhone();
    if (!GE_STEP(RenderDevice::Initialize(0)) && Platform::smInstance) Platform::smInstance->ProcessError(1);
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
    spGameEngineObjects->mpCommandLine = commandLine;
    spGameEngineObjects->mbChoreFilterIncludesNonSkeleton = true;
    GE_STEP(DlgUtils::ResetDialog20Enabled());
    ConsoleBase::pgCon = &spGameEngineObjects->mConsole;
    // The live preference set "prefs.prop", held locked for the whole run.
    spGameEngineObjects->mbPreferencesLoaded = true;
    GE_STEP(Meta::Initialize());
    GE_STEP(Platform::Initialize());
    GE_STEP(Q5RenderStateBlock::Initialize());
    GE_STEP(Q5SamplerStateBlock::Initialize());
    GE_STEP(OpenToolData("."));
    GE_STEP(PlatformInputMapper::Initialize());
    GE_STEP(SystemMessageCollectionBase::InitSystem());
    if (!GE_STEP(OpenGameData("."))) return false;
    if (!GE_STEP(OpenUserData("."))) return false;
    GE_STEP(EnableToolAndUserSpace(true));
    GE_STEP(EnableToolAndUserSpace(false));
    if (!GE_STEP(CreatePreferences())) return false;
    if (!GE_STEP(OpenProjectData("."))) return false;
    GE_STEP(SetupPreferences(false));
    GE_STEP(spGameEngineObjects->mpFileSys->Chmod("prefs.prop", 1));
    GE_STEP(InitializeAgentModules());
    GE_STEP(SaveLoadManager::Initialize());
    Metrics::mbUseTimeGetTime = true;
    GE_STEP(GameEngineCommand::Initilaize());
    GE_STEP(GameLogic::Initialize());
    GE_STEP(InitializeD3D());
    if (!GE_STEP(SoundSystem::Initialize())) {
        if (Platform::smInstance) Platform::smInstance->ProcessError(2);
        return false;
    }
    GE_STEP(spGW->OnCreate());
    GE_STEP(ScriptManager::SetProjectScript());
    GE_STEP(ScriptManager::SetToolScript());
    if (GE_STEP(DlgUtils::Dialog20Enabled())) {
        GE_STEP(DlgManager::Initialize());
        GE_STEP(LanguageResProxy::Initialize());
    } else {
        GE_STEP(DialogManager::Initialize());
        GE_STEP(DialogResource::Initialize());
        GE_STEP(DialogUI::Initialize());
    }
    GE_STEP(LanguageDatabase::InitializeGameLangDB());
    sbReset = false;
    return true;
}

void GameEngine::Shutdown() {
    GE_STEP(CallShutdownLuaCallback());
    GE_STEP(Scene::ShutdownAll());
    GE_STEP(LanguageDatabase::ReleaseGameLangDB());
    GE_STEP(InputMapper::Shutdown());
    GE_STEP(PlaybackController::TerminateAll());
    if (spGameEngineObjects) GE_STEP(LanguageResProxy::Shutdown());
    GE_STEP(RenderDevice::ReleaseCursorObjects());
    GE_STEP(GameEngineCommand::Shutdown());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    const bool dialog20 = DlgUtils::Dialog20Enabled();
    if (!dialog20 && spGameEngineObjects && spGameEngineObjects->mbPreferencesLoaded)
        GE_STEP(DialogManager::DeleteAll());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(ScriptManager::Shutdown());
    GE_STEP(ActingPaletteClass::DeleteAllPaletteClassStatus());
    if (spGameEngineObjects && !dialog20) {
        GE_STEP(DialogUI::ShutDown());
        GE_STEP(DialogManager::Shutdown());
    }
    GE_STEP(Acting::Shutdown());
    GE_STEP(DlgManager::Shutdown());
    GE_STEP(GameLogic::Shutdown());
    GE_STEP(StyleGuide::Shutdown());
    GE_STEP(PlaybackController::GarbageCollect());
    GE_STEP(LanguageDatabase::Shutdown());
    GE_STEP(Camera::Shutdown());
    GE_STEP(ShutdownAgentModules());
    GE_STEP(SaveLoadManager::Shutdown());
    GE_STEP(PlaybackController::GarbageCollect());
    GE_STEP(Q5EffectSkinningInterface::ClearSkinCache());
    if (spGameEngineObjects) {
        GE_STEP(ObjCacheMgr::UnlockAll());
        GE_STEP(ObjCacheMgr::FlushAll());
    }
    GE_STEP(RenderDevice::Shutdown());
    if (spGameEngineObjects) {
        if (spGameEngineObjects->mbPreferencesLoaded) GE_STEP(SavePrefs(true));
        spGameEngineObjects->mbPreferencesLoaded = false;
        GE_STEP(ObjCacheMgr::UnlockAll());
        GE_STEP(ObjCacheMgr::FlushAll());
    }
    GE_STEP(SoundSystem::Shutdown());
    GE_STEP(NoteCategory::ClearCategories());
    GE_STEP(Application::Shutdown());
    GE_STEP(QVArchive::Shutdown());
    delete spGW;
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
    if (width) *width = 0;
    if (height) *height = 0;
    if (windowed) *windowed = false;
    return 1;
}

extern "C" int GameEngine_Event(unsigned long message, long a, long b, long c) {
    GameEngine_TraceStep(String::Format("GameEngine_Event(%lu)", message).c_str());
    if (GameEngine::spGW) GameEngine::spGW->ProcessMessage(message, a, b, c);
    return 0;
}

extern "C" int GameEngine_Stop() {
    GE_STEP(Scene::ShutdownAll());
    GameEngine::Shutdown();
    return 0;
}

extern "C" void GameEngine_RequestQuit() { GameEngine::mbRequestedQuit = true; }

extern "C" void GameEngine_SetExeFile(const char* path) { GameEngine::sExeName = path ? path : ""; }
