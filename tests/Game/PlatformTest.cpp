// The platform object's services on this device: the constant and inert
// answers callers rely on, achievements on the script stack, debug text, reset.
#include <gtest/gtest.h>

#include <cstdio>

#include "EngineFixture.h"
#include "FileSystem/QVArchive.h"
#include "Game/GameEngine.h"
#include "Game/Platform.h"
#include "Platforms/iPhone/Platform_iPhone.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"

namespace {
// Records what reaches the debug-text output.
struct RecordingPlatform : Platform_iPhone {
    void PrintDebugText(const char* text) override { mPrinted.push_back(text); }
    std::vector<std::string> mPrinted;
};
}  // namespace

TEST(PlatformServices, InertOperationsGiveTheirFixedAnswers) {
    EngineFixture f("platform-inert");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    Platform& p = *Platform::smInstance;
    EXPECT_FALSE(p.IsNetworkAvailable());
    EXPECT_TRUE(p.IsUserSpaceAvailable());
    EXPECT_EQ(p.GetMachineID(), "");
    EXPECT_FALSE(p.IsPaused());
    EXPECT_EQ(p.GetCPUString(), "");
    EXPECT_EQ(p.GetGPUString(), "");
    EXPECT_TRUE(p.IsRestrictedContent());
    EXPECT_TRUE(p.IsRunningFromPack());   // the game folder was found in "Pack"
    EXPECT_FALSE(p.IsDebuggerActive());
    EXPECT_FALSE(p.GlobalData_Set("store", "key", String("value")));
    EXPECT_FALSE(p.GlobalData_Set("store", "key", 3));
    String out = "unchanged";
    EXPECT_FALSE(p.GlobalData_Get("store", "key", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(p.CreateToolDirectory(), nullptr);
    EXPECT_TRUE(p.SavePrepare());
    EXPECT_TRUE(p.SaveComplete());
    EXPECT_TRUE(p.PlatformPresentAssert("x", "file", 1, "msg"));
    // Nothing happens, and nothing breaks.
    p.SetRequestSignIn(true, nullptr);
    p.UnlockAchievement("first");
    p.OpenAchivementUI();
    p.SetUserContext("a", "b");
    p.OpenURL("http://example.invalid/");
    p.OpenStore("store");
    p.ProcessError(1);
    p.Exit();
    p.Update();
    p.DrawDebugText(1.0f, 2.0f, 3.0f, Color(), "text");

    GameEngine::mbRequestedQuit = false;
    p.Reset();   // a quit request, and nothing else
    EXPECT_TRUE(GameEngine::mbRequestedQuit);
    GameEngine::mbRequestedQuit = false;
    EXPECT_TRUE(GameEngine::IsStarted());
}

TEST(PlatformServices, JobQueueRunsOneWorkerPerProcessorAndServesTheArchives) {
    int processors = 0;
    if (FILE* p = popen("nproc", "r")) {  // honours the process's affinity, as the platform must
        if (fscanf(p, "%d", &processors) != 1) processors = 0;
        pclose(p);
    }
    ASSERT_GT(processors, 0);
    EngineFixture f("platform-workers");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    SystemInformation info;
    Platform::smInstance->GetSystemInformation(info);
    EXPECT_EQ(info.mWorkerThreads, processors);
    auto* jobs = dynamic_cast<JobManager_Async*>(Platform::smInstance->GetJobManager());
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(jobs->GetNumWorkers(), processors);
    EXPECT_EQ(QVArchive::spJobManager, jobs);
}

TEST(PlatformServices, AchievementsArriveAsNilOnTheRunningThread) {
    EngineFixture f("platform-achievements");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    lua_State* L = luaL_newstate();
    Platform::smInstance->GetAchievements(nullptr);   // no script running: nothing to push onto
    ScriptManager::smpExecutingState = L;
    Platform::smInstance->GetAchievements(nullptr);
    ScriptManager::smpExecutingState = nullptr;
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isnil(L, 1));
    lua_close(L);
}

TEST(PlatformServices, FormattedDebugTextIsCutAt1024Bytes) {
    RecordingPlatform recorder;
    Platform* saved = Platform::smInstance;
    Platform::smInstance = &recorder;
    Platform::PrintDebugTextf("%d %s", 42, "items");
    Platform::PrintDebugTextf("%s", std::string(3000, 'x').c_str());
    Platform::smInstance = saved;
    ASSERT_EQ(recorder.mPrinted.size(), 2u);
    EXPECT_EQ(recorder.mPrinted[0], "42 items");
    EXPECT_EQ(recorder.mPrinted[1], std::string(1023, 'x'));
}
