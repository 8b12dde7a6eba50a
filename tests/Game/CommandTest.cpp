// Engine commands: the command line's words, the three commands, and the
// engine's own application loop started by them and ended by a quit request.
#include "LuaRunChunk.h"
#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Game/Application.h"
#include "Game/GameEngine.h"
#include "Game/GameEngineCommand.h"
#include "Game/GameEngineObjects.h"
#include "Game/GameEngineSystem.h"
#include "Platforms/Host/HostSystem.h"
#include "Shell/iPhone_GameAppDelegate.h"
#include "Script/ScriptManager.h"
#include "TestTempDir.h"
#include "lauxlib.h"

namespace {

struct CommandLines : ::testing::Test {
    void SetUp() override {
        GameEngineCommand::Initilaize();
        ScriptManager::smLoadFile.clear();
    }
    void TearDown() override {
        GameEngineCommand::Shutdown();
        ScriptManager::Shutdown();
        ScriptManager::smLoadFile.clear();
    }
    bool Logged(const std::string& part) const {
        for (const std::string& l : mLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    ConsoleCapture mConsole;
    std::vector<std::string>& mLines = mConsole.mLines;
};

}  // namespace

TEST_F(CommandLines, WordsPickTheCommandExactly) {
    DCArray<String> out;
    const struct { const char* line; bool result; const char* scheduled; } cases[] = {
        {nullptr, false, ""},
        {"", false, ""},
        {"  \t ", false, ""},
        {"run start.lua", true, ""},            // names compare exactly
        {"loadscript start.lua", true, ""},
        {"Bogus start.lua", true, ""},          // unknown: not an error, nothing runs
        {"LoadScript scripts/menu/start.lua extra", true, "scripts\\menu\\start.lua"},
        {"  LoadScript   'my scripts/a.lua'", true, "my scripts\\a.lua"},
        {"LoadScript", false, ""},              // no argument: nothing is read past the words
    };
    for (const auto& c : cases) {
        ScriptManager::smLoadFile.clear();
        out.Push_Back("stale");
        EXPECT_EQ(GameEngineCommand::Execute(c.line, out), c.result) << (c.line ? c.line : "(null)");
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_EQ(ScriptManager::smLoadFile, c.scheduled) << (c.line ? c.line : "(null)");
    }
    EXPECT_TRUE(Logged("Cmd_LoadScript::Execute: no script file given"));
    // Without its builders no command is known.
    GameEngineCommand::Shutdown();
    ScriptManager::smLoadFile.clear();
    EXPECT_TRUE(GameEngineCommand::Execute("LoadScript start.lua", out));
    EXPECT_TRUE(ScriptManager::smLoadFile.empty());
}

TEST_F(CommandLines, TheLanguageDatabaseNameReachesTheScriptAsAValue) {
    DCArray<String> out;
    EXPECT_TRUE(GameEngineCommand::Execute("SetLanguageDatabase english.langdb", out));   // no state: nothing runs
    ScriptManager::Initialize();
    lua_State* L = ScriptManager::GetState();
    ASSERT_EQ(luaL_dostring(L, "databases = {} function LanguageSetDatabase(name) databases[#databases + 1] = name end"), 0);
    EXPECT_TRUE(GameEngineCommand::Execute("SetLanguageDatabase data/english.langdb", out));
    EXPECT_TRUE(GameEngineCommand::Execute("SetLanguageDatabase 'x\") os.exit(3) --'", out));
    EXPECT_FALSE(GameEngineCommand::Execute("SetLanguageDatabase", out));
    ASSERT_EQ(luaL_dostring(L, "return table.concat(databases, '|')"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "data\\english.langdb|x\") os.exit(3) --");
    lua_pop(L, 1);
}

// The commands of a command line given to the start entry run the engine's
// own loop; a quit request of the engine ends it.
class RunCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Metrics::mFixedFrameTime = 1.0f / 60.0f;
        GameEngine::mbRequestedQuit = false;
        spFrames = 0;
        GameEngine::smpStepHook = CountFrames;
    }
    void TearDown() override {
        Metrics::mFixedFrameTime = 0.0f;
        GameEngine::mbRequestedQuit = false;
        GameEngine::smpStepHook = nullptr;
    }
    // After each frame: ask what the test wants, and never run forever.
    static void CountFrames(const char* step) {
        if (std::string(step) != "PerfCounter::NewFrame()") return;
        ++spFrames;
        if (spOnFrame) spOnFrame();
        if (spFrames >= 200) Application::Quit();
    }
    static bool LuaFlag(const char* name) { return LuaGlobalIsTrue(ScriptManager::GetState(), name); }
    static inline int spFrames = 0;
    static inline void (*spOnFrame)() = nullptr;
};

// The script may be named with its folder: the command's back slashes find it as the slashes would.
TEST_F(RunCommands, LoadScriptRunsTheScriptInTheApplicationLoop) {
    for (const char* name : {"start.lua", "scripts/start.lua"}) {
        SCOPED_TRACE(name);
        EngineFixture fixture("cmd-loadscript");
        std::filesystem::create_directories(fixture.mResource / "Pack" / "scripts");
        std::ofstream(fixture.mResource / "Pack" / "scripts" / "start.lua") << "started = true\n";
        GameEngine::smpStepHook = CountFrames;
        spFrames = 0;
        // The game's script asks to quit once the loop has run it.
        spOnFrame = [] {
            if (LuaFlag("started")) GameEngine_RequestQuit();
        };
        ASSERT_EQ(GameEngine_Start((std::string("LoadScript ") + name).c_str(), nullptr, nullptr, nullptr), 1);
        spOnFrame = nullptr;
        EXPECT_TRUE(LuaFlag("started"));
        EXPECT_LT(spFrames, 200);
        EXPECT_TRUE(Application::mbQuit);
        EXPECT_EQ(spGameEngineObjects->mRunFinished, 1);
        EXPECT_EQ(spGameEngineObjects->mbRunning, 0);
        GameEngine::mbRequestedQuit = false;
    }
}

TEST_F(RunCommands, AHardwareResetEndsTheRunAfterTheFrame) {
    EngineFixture fixture("cmd-run");
    GameEngine::smpStepHook = CountFrames;
    spOnFrame = [] {
        if (spFrames == 3) GameEngine::msExitReset.Exit();
    };
    ASSERT_EQ(GameEngine_Start("Run", nullptr, nullptr, nullptr), 1);
    spOnFrame = nullptr;
    EXPECT_EQ(spFrames, 3);
    EXPECT_TRUE(GameEngine::mbRequestedQuit);   // the platform's reset asks the engine to quit
    EXPECT_FALSE(GameEngine::msExitReset.GetExit());
}

// The shell's run, with and without an engine command: every tick is one frame
// with that tick's input before it, whether the frame limit or the engine's quit
// ends the run. F is a frame, K the tick-4 key reaching the engine.
namespace {
std::string sTrace;
int         sQuitAtFrame = 0;
void TraceTicks(const char* step) {
    const std::string s = step;
    if (s == "GameEngine_Event(1)") sTrace += 'K';
    if (s != "PerfCounter::NewFrame()") return;
    sTrace += 'F';
    if (std::count(sTrace.begin(), sTrace.end(), 'F') == sQuitAtFrame) GameEngine_RequestQuit();
}
}  // namespace

TEST(ShellRun, EveryModeRunsOneFramePerTickWithItsInputFirst) {
    const std::filesystem::path root = QVTestTempDir("shell-ticks");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "game" / "Pack");
    std::ofstream(root / "game" / "Pack" / "start.lua") << "started = true\n";
    std::ofstream(root / "input.txt") << "4 keydown a\n";
    const struct { int frames; int quitAt; const char* expected; } ends[] = {
        {5, 0, "FFFKFF"},     // the frame limit
        {10, 6, "FFFKFFF"},   // the engine's quit in frame 6 (a request counts from the frame that makes it)
    };
    for (const auto& end : ends) {
        for (const char* command : {"", "Run", "LoadScript start.lua"}) {
            SCOPED_TRACE(std::string(command) + " / " + std::to_string(end.frames) + " frames");
            HostSystem::SetResourceFolder((root / "game").string());
            HostSystem::SetUserFolder((root / "user").string());
            HostOptions options;
            options.mDisplay.mbHeadless = true;
            options.mDisplay.mWidth = 64;
            options.mDisplay.mHeight = 48;
            options.mFrames = end.frames;
            options.mInputFile = (root / "input.txt").string();
            options.mCommandLine = command;
            GameEngine::mbRequestedQuit = false;
            sTrace.clear();
            sQuitAtFrame = end.quitAt;
            GameEngine::smpStepHook = TraceTicks;
            EXPECT_EQ(iPhone_GameAppDelegate::UIApplicationMain(options), 0);
            GameEngine::smpStepHook = nullptr;
            GameEngine::mbRequestedQuit = false;
            EXPECT_EQ(sTrace, end.expected);
        }
    }
    HostSystem::SetResourceFolder("");
    HostSystem::SetUserFolder("");
    chdir(QV_BINARY_DIR);
}
