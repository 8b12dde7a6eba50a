// Engine start-up and shutdown: the fixed order of their steps, the error
// numbers, the folders the platform object hands out, and termination.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "EngineFixture.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Game/Platform.h"
#include "Shell/iPhone_Shell.h"

using Steps = std::vector<std::string>;

static const Steps kStartUp = {
    "Thread::InitMainThread()", "MetaStream::Initialize()", "Metrics::Initialize()",
    "Thread::LockTempBuffer()", "Thread::ReleaseTempBuffer()",
    "DlgUtils::ResetDialog20Enabled()",
    "Meta::Initialize()",
    "Platform::Initialize(new Platform_iPhone())",
    "Q5RenderStateBlock::Initialize()", "Q5SamplerStateBlock::Initialize()",
    "OpenToolData(\".\")",
    "PlatformInputMapper::Initialize()", "SystemMessageCollectionBase::InitSystem()",
    "OpenGameData(\".\")", "QVArchive::InitGlobalArchives(game->GetDirectoryName())", "game->OpenArchives()",
    "Platform::LoadPlatformProps()",
    "OpenUserData(\".\")", "user->OpenArchives()",
    "EnableToolAndUserSpace(true)", "EnableToolAndUserSpace(false)",
    "CreatePreferences()", "OpenProjectData(\".\")",
    "SetupPreferences(false)", "spGameEngineObjects->mpFileSys->Chmod(\"prefs.prop\", 1)",
    "InitializeAgentModules()", "SaveLoadManager::Initialize()", "GameEngineCommand::Initilaize()",
    "GameLogic::Initialize()",
    "InitializeD3D()", "RenderDevice::Initialize(0)",
    "SoundSystem::Initialize()",
    "spGW->OnCreate()", "ScriptManager::SetProjectScript()", "ScriptManager::SetToolScript()",
    "DlgUtils::Dialog20Enabled()", "DialogManager::Initialize()", "DialogResource::Initialize()",
    "DialogUI::Initialize()",
    "LanguageDatabase::InitializeGameLangDB()",
    "ScriptManager::Load(\"_boot.lua\", false)",
};

static const Steps kShutdown = {
    "Scene::ShutdownAll()",  // the stop entry's own
    "CallShutdownLuaCallback()", "Scene::ShutdownAll()", "LanguageDatabase::ReleaseGameLangDB()",
    "InputMapper::Shutdown()", "PlaybackController::TerminateAll()", "LanguageResProxy::Shutdown()",
    "RenderDevice::ReleaseCursorObjects()", "GameEngineCommand::Shutdown()",
    "PropertySet::UpdatePropertyChanges()", "DialogManager::DeleteAll()",
    "PropertySet::UpdatePropertyChanges()", "ScriptManager::Shutdown()",
    "ActingPaletteClass::DeleteAllPaletteClassStatus()", "DialogUI::ShutDown()", "DialogUI::msDialogUI.ClearCallbackLists()", "DialogManager::Shutdown()",
    "Acting::Shutdown()", "DlgManager::Shutdown()", "GameLogic::Shutdown()", "StyleGuide::Shutdown()",
    "PlaybackController::GarbageCollect()", "LanguageDatabase::Shutdown()", "Camera::Shutdown()",
    "ShutdownAgentModules()", "SaveLoadManager::Shutdown()", "PlaybackController::GarbageCollect()",
    "Q5EffectSkinningInterface::ClearSkinCache()",
    "spGameEngineObjects->mObjectCache.UnlockAll()", "spGameEngineObjects->mObjectCache.FlushAll()",
    "RenderDevice::Shutdown()",
    "SavePrefs(true)", "spGameEngineObjects->mObjectCache.UnlockAll()",
    "spGameEngineObjects->mObjectCache.FlushAll()",
    "SoundSystem::Shutdown()", "NoteCategory::ClearCategories()", "mail->Shutdown()",
    "Application::Shutdown()", "QVArchive::Shutdown()",
    "spGameEngineObjects->mpFileSys->Shutdown()",
    "MetaStream::Shutdown()", "Platform::Shutdown()", "MetaClassDescription::Shutdown()",
};

TEST(GameEngineStart, StartUpAndShutdownRunInTheirOrder) {
    EngineFixture f("order");
    int w = -1, h = -1;
    bool windowed = true;
    ASSERT_EQ(GameEngine_Start("", &w, &h, &windowed), 1);
    EXPECT_EQ(EngineFixture::sSteps, kStartUp);
    EXPECT_TRUE(GameEngine::IsStarted());
    EXPECT_NE(Platform::smInstance, nullptr);
    EXPECT_NE(GameEngine::spGW, nullptr);
    EXPECT_FALSE(GameEngine::GetRunningFromCommandLine());

    EngineFixture::Clear();
    EXPECT_EQ(GameEngine_Stop(), 0);
    EXPECT_EQ(EngineFixture::sSteps, kShutdown);
    EXPECT_FALSE(GameEngine::IsStarted());
    EXPECT_EQ(Platform::smInstance, nullptr);
    EXPECT_EQ(GameEngine::spGW, nullptr);
    EXPECT_EQ(ConsoleBase::pgCon, nullptr);  // the record's console went with it
}

TEST(GameEngineStart, SecondStartOnlyReschedulesTheBootScript) {
    EngineFixture f("twice");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    Platform* platform = Platform::smInstance;
    EngineFixture::Clear();
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    const Steps again = {"Thread::InitMainThread()", "MetaStream::Initialize()", "Metrics::Initialize()",
                         "Thread::LockTempBuffer()", "Thread::ReleaseTempBuffer()",
                         "ScriptManager::Load(\"_boot.lua\", false)"};
    EXPECT_EQ(EngineFixture::sSteps, again);
    EXPECT_EQ(Platform::smInstance, platform);
}

TEST(GameEngineStart, MissingGameFolderEndsStartUpWithError3) {
    EngineFixture f("nopack", false);
    EXPECT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 0);
    const Steps tail = {"OpenGameData(\".\")", "Platform::smInstance->ProcessError(3)"};
    ASSERT_GE(EngineFixture::sSteps.size(), tail.size());
    EXPECT_EQ(Steps(EngineFixture::sSteps.end() - 2, EngineFixture::sSteps.end()), tail);
    EXPECT_EQ(EngineFixture::Count("OpenUserData(\".\")"), 0);
    EXPECT_EQ(EngineFixture::Count("ScriptManager::Load(\"_boot.lua\", false)"), 0);
    // What was made stays until the stop entry takes it down.
    EXPECT_TRUE(GameEngine::IsStarted());
    GameEngine_Stop();
    EXPECT_EQ(Platform::smInstance, nullptr);
}

TEST(GameEngineStart, GameFolderFallsBackToPackInTheWorkingDirectory) {
    EngineFixture f("fallback", false);
    std::filesystem::create_directories(f.mRoot / "Pack");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    auto* apple = static_cast<Platform_Apple*>(Platform::smInstance);
    EXPECT_EQ(apple->GetResourcePath(), f.mRoot.string() + "/");
    EXPECT_TRUE(apple->IsRunningFromPack());
}

// The game's folders are looked at, never entered: the process's working
// directory is the one it started in, also when the game data is the Pack
// folder found in it.
TEST(GameEngineStart, StartUpLeavesTheProcessWorkingDirectory) {
    for (const bool withPack : {true, false}) {
        EngineFixture f(withPack ? "cwd-pack" : "cwd-fallback", withPack);
        if (!withPack) std::filesystem::create_directories(f.mRoot / "Pack");
        const std::filesystem::path before = std::filesystem::current_path();
        ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1) << withPack;
        EXPECT_EQ(std::filesystem::current_path(), before) << withPack;
        GameEngine_Stop();
        EXPECT_EQ(std::filesystem::current_path(), before) << withPack;
    }
}

TEST(GameEngineStart, UserFolderIsCreatedPrivate) {
    EngineFixture f("userfolder");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    struct stat st;
    ASSERT_EQ(stat(f.mUser.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(GameEngineStop, TerminationThroughThePlatformObjectStopsTheEngine) {
    EngineFixture f("terminate");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    // The platform object is deleted inside its own call: nothing may touch it afterwards.
    IPhone_OnAppWillTerminate();
    EXPECT_FALSE(GameEngine::IsStarted());
    EXPECT_EQ(Platform::smInstance, nullptr);
    EXPECT_EQ(EngineFixture::Count("MetaClassDescription::Shutdown()"), 1);
    EXPECT_EQ(EngineFixture::sSteps.back(), "MetaClassDescription::Shutdown()");
}

TEST(GameEngineNames, LongTextsAreCutToTheirBuffers) {
    const std::string longName(600, 'x');
    GameEngine::SetGameName(longName.c_str());
    EXPECT_EQ(std::string(GameEngine::GetGameName()).size(), 511u);
    EXPECT_STREQ(GameEngine::GetFriendlyGameName(), GameEngine::GetGameName());
    GameEngine::SetFriendlyGameName("Friendly");
    EXPECT_STREQ(GameEngine::GetFriendlyGameName(), "Friendly");
    GameEngine::SetSaveDataComment(longName.c_str());
    EXPECT_EQ(std::string(GameEngine::GetSaveDataComment()).size(), 63u);
    GameEngine::SetSaveDataGameName(longName.c_str());
    EXPECT_EQ(std::string(GameEngine::GetSaveDataGameName()).size(), 128u);
}
