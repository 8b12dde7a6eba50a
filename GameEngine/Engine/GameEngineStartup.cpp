// Engine start-up and shutdown in their fixed order, calling each subsystem
// directly, and the shell's start, event and stop entries.
#include "Game/GameEngine.h"

#include <cstring>

#include "Acting/Acting.h"
#include "Acting/ActingPaletteClass.h"
#include "Acting/StyleGuide.h"
#include "Animation/PlaybackController.h"
#include "Audio/SoundSystem.h"
#include "ClassicDialog/DialogManager.h"
#include "ClassicDialog/DialogResource.h"
#include "ClassicDialog/DialogUI.h"
#include "Containers/MetaInitialize.h"
#include "DialogExecution/DlgManager.h"
#include "DialogGraph/DlgUtils.h"
#include "Effects/Q5EffectSkinningInterface.h"
#include "FileSystem/QVArchive.h"
#include "Foundation/Metrics.h"
#include "Foundation/Vector.h"
#include "Game/Application.h"
#include "Game/GameEngineCommand.h"
#include "Game/GameEngineObjects.h"
#include "Game/InputMapper.h"
#include "Game/PendingSystemMessages.h"
#include "Game/Platform.h"
#include "Game/PlatformInputMapper.h"
#include "Game/QVNMail.h"
#include "GameRules/GameLogic.h"
#include "GameRules/SaveLoadManager.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LanguageResProxy.h"
#include "Localization/NoteCategory.h"
#include "ObjectModel/MetaStream.h"
#include "Platforms/iPhone/GameWindow_iPhone.h"
#include "Platforms/iPhone/Platform_iPhone.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/RenderDevice.h"
#include "Scene/AgentModules.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"
#include "Services/ConnectServices.h"

void GameEngine::InitializeD3D() {
    if (spGW) return;
    spGW = new GameWindow_iPhone();
    if (!GE_STEP(RenderDevice::Initialize(0)) && Platform::smInstance) Platform::smInstance->ProcessError(1);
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
    GE_STEP(DlgUtils::ResetDialog20Enabled());
    ConsoleBase::pgCon = &spGameEngineObjects->mConsole;
    CreateLivePreferences();
    GE_STEP(Meta::Initialize());
    GE_STEP(Platform::Initialize(new Platform_iPhone()));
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
    if (PropertySet* live = GameEngine_LivePreferences()) CountLaunch(live);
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
    if (sbReset) {
        if (PropertySet* live = GameEngine_LivePreferences()) GE_STEP(live->CallAllCallbacks());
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
    // Threads the stop wakes end at their next call instead of playing on.
    ScriptManager::BeginStop();
    if (PropertySet* live = GameEngine_LivePreferences(); live && !sbReset) CountShutdown(live);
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
    if (!dialog20 && GameEngine_LivePreferences())
        GE_STEP(DialogManager::DeleteAll());
    GE_STEP(PropertySet::UpdatePropertyChanges());
    GE_STEP(ScriptManager::Shutdown());
    GE_STEP(ActingPaletteClass::DeleteAllPaletteClassStatus());
    if (spGameEngineObjects && !dialog20) {
        // The interface's lists go with it, while the heap that holds their
        // script callbacks still stands.
        GE_STEP(DialogUI::ShutDown());
        GE_STEP(DialogUI::msDialogUI.ClearCallbackLists());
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
        GE_STEP(spGameEngineObjects->mObjectCache.UnlockAll());
        GE_STEP(spGameEngineObjects->mObjectCache.FlushAll());
    }
    GE_STEP(RenderDevice::Shutdown());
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
    GE_STEP(SoundSystem::Shutdown());
    GE_STEP(NoteCategory::ClearCategories());
    if (QVNMail* mail = QVNMail::GetMailObj()) GE_STEP(mail->Shutdown());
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
    if (GameEngine::spGW) GameEngine::spGW->ProcessMessage(message, a, b, c);
    return 0;
}

extern "C" int GameEngine_Stop() {
    ScriptManager::BeginStop();
    GE_STEP(Scene::ShutdownAll());
    GameEngine::Shutdown();
    return 0;
}

