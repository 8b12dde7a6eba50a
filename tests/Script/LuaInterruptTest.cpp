// Interrupting scripts that do not yield: a request (what a signal or a closed
// window makes) stops the running script at its next count hook, and keeps
// stopping every script until the engine clears it; pcall cannot keep it out.
#include "ScriptFixture.h"

#include "Script/LuaInterrupt.h"
#include "../../bench/LuaLoop.h"
#include "Script/ScriptServices.h"

class Interrupt : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // What a signal arriving while the script runs does.
        lua_register(L, "RaiseInterrupt", [](lua_State*) {
            LuaInterrupt::Request();
            return 0;
        });
    }
    void TearDown() override {
        LuaInterrupt::Clear();
        GetScriptServices().mInterrupt.mHostPoll = nullptr;
        ScriptFixture::TearDown();
    }
    bool LoggedInterrupted(const char* where) const {
        return Logged("ScriptError", std::string("Error: ") + where + " script interrupted");
    }
};

TEST_F(Interrupt, ARunningScriptEndsWithTheUsualErrorAndCannotCatchIt) {
    const char* loops[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "while true do pcall(pcall, function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function(e) while true do end end) end",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
        "local wrapped = coroutine.wrap(function() while true do pcall(error) end end) while true do pcall(wrapped) end",
    };
    for (const char* loop : loops) {
        SetScripts({{"loop.lua", std::string("RaiseInterrupt()\n") + loop}});
        mLines.clear();
        EXPECT_FALSE(ScriptManager::DoLoad("loop.lua")) << loop;
        EXPECT_TRUE(LoggedInterrupted("[string \"loop.lua\"]:2:")) << loop;
        // Until the engine takes the request, every script that runs long enough meets it.
        EXPECT_FALSE(ScriptManager::DoLoad("loop.lua")) << loop;
        LuaInterrupt::Clear();
        SetScripts({{"after.lua", "for i = 1, 100000 do end done = true"}});
        EXPECT_TRUE(ScriptManager::DoLoad("after.lua")) << loop;
    }
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(Interrupt, EveryThreadStepOfTheFrameIsInterrupted) {
    Run("steps = 0 for i = 1, 3 do ThreadStart(function() Yield() steps = steps + 1 while true do end end) end");
    LuaInterrupt::Request();   // between frames, as a signal may come
    Frame(0.02f);
    EXPECT_EQ("3", Run("return steps"));
    EXPECT_EQ(3, std::count_if(mLines.begin(), mLines.end(),
                               [](const Line& l) { return l.mText.find("script interrupted") != std::string::npos; }));
    EXPECT_EQ("0", Run("return GetNumExecutingThreads()"));
}

// The host is asked now and then during a long script (for a closed window).
TEST_F(Interrupt, TheHostPollInterruptsALongScript) {
    static int sPolls;
    sPolls = 0;
    GetScriptServices().mInterrupt.mHostPoll = [] { return ++sPolls == 3; };
    SetScripts({{"loop.lua", "while true do end"}});
    EXPECT_FALSE(ScriptManager::DoLoad("loop.lua"));
    EXPECT_EQ(3, sPolls);
    EXPECT_TRUE(LoggedInterrupted("[string \"loop.lua\"]:1:"));
}

// The benches' loops are calls from the engine as any other: the guard counts
// each run from zero, so runs that each stay under the limit never meet it.
TEST_F(Interrupt, TheBenchLoopCountsEachRunOnItsOwn) {
    const long long limit = LuaInterrupt::GetInstructionLimit();
    LuaInterrupt::SetInstructionLimit(100000);
    {
        LuaLoop loop(L, 10000, "local x = i * 2");   // a few instructions a pass: well under the limit
        ASSERT_TRUE(loop.Ready()) << loop.Error();
        for (int run = 0; run < 50; ++run) ASSERT_TRUE(loop.RunOnce()) << "run " << run << ": " << loop.Error();
        LuaLoop endless(L, 1, "while true do end");
        ASSERT_TRUE(endless.Ready());
        EXPECT_FALSE(endless.RunOnce());
        EXPECT_NE(endless.Error().find("script ran too long"), std::string::npos) << endless.Error();
        EXPECT_TRUE(loop.RunOnce()) << loop.Error();
        LuaLoop broken(L, 1, "local = 1");
        EXPECT_FALSE(broken.Ready());
        EXPECT_FALSE(broken.Error().empty());
    }
    LuaInterrupt::SetInstructionLimit(limit);
    EXPECT_EQ(0, lua_gettop(L));
}
