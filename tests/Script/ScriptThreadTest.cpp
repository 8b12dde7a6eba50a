// Script threads across frames: sleeping by time and by count, waking,
// killing and reaping, and handlers that change the thread list mid-walk.
#include "ScriptFixture.h"

#include "Script/LuaInterrupt.h"
#include "Script/ScriptServices.h"

using Threads = ScriptFixture;

TEST_F(Threads, TimedSleepResumesWhenTheFrameTimesReachIt) {
    Run("ThreadStart(function() log = 'a' Sleep(0.5) log = log .. 'b' end)");
    const char* expected[] = {"a", "a", "ab"};
    for (const char* e : expected) {
        EXPECT_EQ(e, Run("return log"));
        Frame(0.25f);
    }
    EXPECT_EQ("0", Run("return GetNumExecutingThreads()"));
}

// Each pass walks the threads in the order they were started; a thread that
// wakes from a timed sleep runs in its place in the walk.
TEST_F(Threads, ThreadsRunInTheirOrderAcrossFrames) {
    Run("order = '' "
        "ThreadStart(function() order = order .. 'a0 ' Sleep(0.05) order = order .. 'a1 ' Yield() order = order .. 'a2 ' end) "
        "ThreadStart(function() order = order .. 'b0 ' Yield() order = order .. 'b1 ' Sleep(0.03) order = order .. 'b2 ' end) "
        "ThreadStart(function() order = order .. 'c0 ' Sleep(0.01) order = order .. 'c1 ' end)");
    const char* expected[] = {"a0 b0 c0 ", "a0 b0 c0 b1 c1 ", "a0 b0 c0 b1 c1 ", "a0 b0 c0 b1 c1 a1 b2 ",
                              "a0 b0 c0 b1 c1 a1 b2 a2 "};
    for (const char* e : expected) {
        EXPECT_EQ(e, Run("return order"));
        Frame(0.02f);
    }
    EXPECT_EQ("0", Run("return GetNumExecutingThreads()"));
}

TEST_F(Threads, SleepOfZeroOrNothingResumesInTheNextPass) {
    Run("ThreadStart(function() n = 1 Sleep(0) n = 2 Sleep() n = 3 Yield() n = 4 end)");
    for (const char* e : {"1", "2", "3", "4"}) {
        EXPECT_EQ(e, Run("return n"));
        Frame(0.02f);
    }
}

TEST_F(Threads, EverySleepNeedsItsWake) {
    Run("t = ThreadStart(function() Yield() done = true end) ThreadSleep(t) ThreadSleep(t)");
    Frame(0.02f);
    EXPECT_EQ("true nil", Run("return tostring(ThreadIsSleeping(t)) .. ' ' .. tostring(done)"));
    Run("ThreadWake(t)");
    EXPECT_EQ("true nil", Run("return tostring(ThreadIsSleeping(t)) .. ' ' .. tostring(done)"));
    Run("ThreadWake(t)");  // resumed at once
    EXPECT_EQ("false true", Run("return tostring(ThreadIsSleeping(t)) .. ' ' .. tostring(done)"));
}

TEST_F(Threads, KillAndCleanUp) {
    Run("t = ThreadStart(function() while true do Yield() end end)");
    EXPECT_EQ("1 true", Run("return GetNumExecutingThreads() .. ' ' .. tostring(ThreadIsRunning(t))"));
    Run("ThreadKill(t)");
    EXPECT_EQ("1 false", Run("return GetNumExecutingThreads() .. ' ' .. tostring(ThreadIsRunning(t))"));
    Frame(0.02f);
    EXPECT_EQ("0", Run("return GetNumExecutingThreads()"));
    Run("u = ThreadStart(function() while true do Yield() end end) ThreadKill(u, true) n = GetNumExecutingThreads()");
    EXPECT_EQ("0", Run("return n"));
    Run("ThreadKill({})");
    EXPECT_TRUE(Logged("ScriptError", "is not a valid Q5 object! (no script object)"));
}

TEST_F(Threads, ThreadStartedInsideThePassRunsTwiceInIt) {
    Run("steps = '' ThreadStart(function() Yield() "
        "ThreadStart(function() steps = steps .. '1' Yield() steps = steps .. '2' end) end)");
    Frame(0.02f);
    EXPECT_EQ("12", Run("return steps"));
}

TEST_F(Threads, ADeadThreadStillHeldWaits) {
    Ptr<ScriptObject> held = ScriptManager::CreateThread("Yield()");
    ASSERT_TRUE(held);
    held->SetType(ScriptObject::kScriptObjectDead);
    Frame(0.02f);
    Frame(0.02f);
    EXPECT_EQ(2u, std::count_if(mLines.begin(), mLines.end(), [](const Line& l) {
                  return l.mText == "Waiting for dead thread to become unreferenced!";
              }));
    held = nullptr;
    Frame(0.02f);
    EXPECT_EQ(0, ScriptObject::msThreadList.mCount);
}

TEST_F(Threads, WakeAllSurvivesAHandlerThatKillsTheNextThread) {
    Run("a = ThreadStart(function() Yield() ThreadKill(b, true) ThreadKill(c, true) Yield() end) "
        "b = ThreadStart(function() Yield() bran = true end) "
        "c = ThreadStart(function() Yield() cran = true end) "
        "ThreadSleep(a) ThreadSleep(b) ThreadSleep(c) a_table = nil");
    ScriptManager::ThreadWakeAll();
    EXPECT_EQ("nil nil 1", Run("return tostring(bran) .. ' ' .. tostring(cran) .. ' ' .. GetNumExecutingThreads()"));
}

TEST_F(Threads, AThreadThatWakesItselfIsNotResumedWhileItRuns) {
    Run("ThreadStart(function() local me = GetCurrentThread() ThreadSleep(me) ThreadWake(me) "
        "first = true Yield() second = true end)");
    EXPECT_EQ("true nil", Run("return tostring(first) .. ' ' .. tostring(second)"));
    EXPECT_FALSE(Logged("ScriptError", "cannot resume"));
    Frame(0.02f);
    EXPECT_EQ("true", Run("return tostring(second)"));
}

TEST_F(Threads, APlainSleepAfterAnInterruptedTimedSleepWaitsForItsWake) {
    Run("t = ThreadStart(function() Sleep(10) woke = 1 Yield() ThreadSleep(GetCurrentThread()) Yield() woke = 2 end)");
    Run("ThreadWake(t)");
    EXPECT_EQ("1", Run("return woke"));
    for (int i = 0; i < 3; ++i) Frame(0.25f);
    EXPECT_EQ("1 true", Run("return woke .. ' ' .. tostring(ThreadIsSleeping(t))"));
}

TEST_F(Threads, IsRunningLooksAtEachArgumentButNotPastANil) {
    Run("t = ThreadStart(function() Yield() end)");
    EXPECT_EQ("true false false", Run("return tostring(ThreadIsRunning(t)) .. ' ' .. "
                                      "tostring(ThreadIsRunning(nil, t)) .. ' ' .. tostring(ThreadIsRunning())"));
}

TEST_F(Threads, AThreadForbiddenToSleepLogsAndStillSleeps) {
    Run("t = ThreadStart(function() Yield() Sleep(1) after = true end) ThreadAllowSleep(t, false)");
    Frame(0.02f);
    EXPECT_TRUE(Logged("ScriptError", "This thread is not allowed to sleep!"));
    EXPECT_EQ("true nil", Run("return tostring(ThreadIsSleeping(t)) .. ' ' .. tostring(after)"));
}

TEST_F(Threads, StartWithoutAFunctionLogs) {
    EXPECT_EQ("0", Run("return select('#', ThreadStart(5))"));
    EXPECT_TRUE(Logged("ScriptError", "Parameter is not a function!"));
}

TEST_F(Threads, ErrorsInThreadsNameTheLineAndTheEngineGoesOn) {
    Run("ThreadStart(function() Yield()\n local t\n t.x = 1 end)");
    Frame(0.02f);
    EXPECT_TRUE(Logged("ScriptError", "ScriptManager::RunThread: test:3: attempt to index local 't'"));
    Run("ThreadStart(function() require('nothere') end)");
    EXPECT_TRUE(Logged("ScriptError", "ScriptManager::CreateThread: test:1: error loading module 'nothere'"));
    EXPECT_EQ("1", Run("return GetNumExecutingThreads()"));  // dead, removed by the next frame
    Frame(0.02f);
    EXPECT_EQ("0", Run("return GetNumExecutingThreads()"));
}

// A finalizer that raises runs inside whatever allocation or collector step
// reaches it, on the main state or a thread's: its error is a script error with
// its message, and the thread and the game go on.
TEST_F(Threads, AFinalizerThatRaisesIsAScriptErrorAndEverythingGoesOn) {
    // From here on every allocation finishes a whole cycle, and the next one
    // runs the finalizer of "junk".
    const std::string kEager = "collectgarbage('setpause', 1) collectgarbage('setstepmul', 1000000) "
                               "collectgarbage() junk = nil ";
    struct Case { const char* what; std::string thread; };
    const Case cases[] = {
        {"first", "local t = {} "},                         // a thread's first step, in Lua
        {"later", "Yield() " + kEager + "local t = {} "},   // after its first yield
        // the engine making the thread's table, after its first yield
        {"wrap", "Yield() " + kEager + "local c = GetCurrentThread() "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run(std::string("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200) log = nil "
                        "junk = newproxy(true) getmetatable(junk).__gc = function() assert(false, '") +
            c.what + "') end");
        const std::string body = (std::string(c.what) == "first" ? kEager : "") + c.thread + "log = 'went on'";
        ScriptManager::Execute(String(body.c_str()));
        for (int i = 0; i < 3; ++i) Frame(0.02f);
        EXPECT_EQ(Run("return log"), "went on");
        EXPECT_TRUE(Logged("ScriptError", std::string("ScriptManager::GarbageCollect: test:1: ") + c.what));
    }
    // The engine's own collection on the main state, outside any call into Lua.
    Run("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200) "
        "local p = newproxy(true) getmetatable(p).__gc = function() assert(false, 'engine') end");
    ScriptManager::GarbageCollect(1);
    EXPECT_TRUE(Logged("ScriptError", "ScriptManager::GarbageCollect: test:1: engine"));
    EXPECT_EQ(Run("return 1 + 1"), "2");
}

// The guard counts the instructions of each call into Lua, not time, and not
// per pass: the threads after the endless one each get a count of their own.
TEST_F(Threads, AnEndlessLoopEndsWithAnErrorAtItsLine) {
    const long long limit = LuaInterrupt::GetInstructionLimit();
    LuaInterrupt::SetInstructionLimit(200000);
    Run("after = 0 ThreadStart(function() Yield()\n while true do\n x = (x or 0) + 1\n end end) "
        "for i = 1, 3 do ThreadStart(function() Yield() for i = 1, 150000 do end after = after + 1 end) end");
    Frame(0.02f);
    LuaInterrupt::SetInstructionLimit(limit);
    EXPECT_TRUE(Logged("ScriptError", "ScriptManager::RunThread: test:"));
    EXPECT_EQ(1, std::count_if(mLines.begin(), mLines.end(), [](const Line& l) {
                  return l.mText.find("script ran too long (endless loop?)") != std::string::npos;
              }));
    EXPECT_EQ("3", Run("return after"));
    Run("ThreadStart(function() Yield() fine = true end)");
    Frame(0.02f);
    EXPECT_EQ("true", Run("return tostring(fine)"));
}

TEST_F(Threads, SleepAllAndWakeAll) {
    Run("n = 0 for i = 1, 3 do ThreadStart(function() while true do n = n + 1 Yield() end end) end ThreadSleepAll()");
    Frame(0.02f);
    EXPECT_EQ("3", Run("return n"));
    ScriptManager::ThreadWakeAll();
    EXPECT_EQ("6", Run("return n"));
}

// Lua cannot suspend a thread across pcall or a metamethod: the wait is
// refused with an error that names it (after the caller's line, when a script
// called it), and the thread is not left asleep (its
// next Yield resumes in the next pass).
TEST_F(Threads, AWaitInsidePcallOrAMetamethodIsRefusedAndLeavesTheThreadAwake) {
    struct Case {
        const char* call;
        const char* function;
    } cases[] = {
        {"pcall(Sleep, 5)", "Sleep"},
        {"pcall(Yield)", "Yield"},
        {"pcall(function() Sleep(5) end)", "Sleep"},
        {"pcall(function() return setmetatable({}, {__index = function() Sleep(5) end}).x end)", "Sleep"},
    };
    for (const Case& c : cases) {
        Run(std::string("n = 0 ThreadStart(function() ok, err = ") + c.call + " n = 1 Yield() n = 2 end)");
        EXPECT_EQ(std::string("false ") + c.function +
                      ": a script thread cannot wait inside pcall or a metamethod (Lua cannot suspend it there) 1",
                  Run("return tostring(ok) .. ' ' .. (tostring(err):gsub('^test:1: ', '')) .. ' ' .. n"))
            << c.call;
        Frame(0.02f);
        EXPECT_EQ("2", Run("return n")) << c.call;
    }
}

// In a coroutine of the script's own, a wait returns at once, as outside a
// thread, and the script thread goes on as if it had not been called.
TEST_F(Threads, AWaitInACoroutineThatIsNotAThreadReturnsAtOnce) {
    Run("ThreadStart(function() "
        "local f = coroutine.wrap(function() Sleep(5) Yield() inner = 'after' end) f() "
        "outer = 'on' Yield() outer = 'next' end)");
    EXPECT_EQ("after on", Run("return tostring(inner) .. ' ' .. tostring(outer)"));
    Frame(0.02f);
    EXPECT_EQ("next", Run("return outer"));
}

// ---- Waiting on a controller or a dialog

// A controller or dialog stand-in: completion wakes the threads that wait for it.
class FakeWaitable : public ScriptWaitable {
public:
    void AddCompletionCallback(ScriptObject* thread) override { mWaiting.push_back(thread); }
    void RemoveCompletionCallback(ScriptObject* thread) override {
        mWaiting.erase(std::remove(mWaiting.begin(), mWaiting.end(), thread), mWaiting.end());
    }
    void ModifyWaitRefCount(int delta) override { mRefs += delta; }
    void Complete() {
        const std::vector<Ptr<ScriptObject>> waiting = mWaiting;
        for (const Ptr<ScriptObject>& t : waiting) t->PlaybackCompleted(nullptr);
    }
    std::vector<Ptr<ScriptObject>> mWaiting;
    int mRefs = 0;
};

static FakeWaitable sController;
static std::map<int, FakeWaitable> sDialogs;

// WaitFor(n): the calling thread sleeps on the controller (0) or on dialog n.
static int luaWaitFor(lua_State* L) {
    const int id = (int)lua_tonumber(L, 1);
    if (id == 0) ScriptManager::SleepThread(ScriptManager::smpExecutingThread, Ptr<ScriptWaitable>(&sController));
    else ScriptManager::SleepThread(ScriptManager::smpExecutingThread, id);
    return ScriptManager::DoYield(L);
}

class Waits : public Threads {
protected:
    void SetUp() override {
        Threads::SetUp();
        lua_register(L, "WaitFor", luaWaitFor);
        GetScriptServices().mManager.mGetDialogInstance = [](int id) -> ScriptWaitable* {
            const auto it = sDialogs.find(id);
            return it == sDialogs.end() ? nullptr : &it->second;
        };
        sDialogs[7];
    }
    void TearDown() override {
        Threads::TearDown();
        GetScriptServices().mManager.mGetDialogInstance = nullptr;
        sDialogs.clear();
        EXPECT_TRUE(sController.mWaiting.empty());
        EXPECT_EQ(0, sController.mRefs);
    }
};

TEST_F(Waits, AThreadSleepsUntilItsControllerCompletes) {
    Run("ThreadStart(function() WaitFor(0) done = true end)");
    EXPECT_EQ(1u, sController.mWaiting.size());
    EXPECT_EQ(1, sController.mRefs);
    for (int i = 0; i < 3; ++i) Frame(1.0f);
    EXPECT_EQ("nil", Run("return tostring(done)"));
    sController.Complete();
    EXPECT_EQ("true", Run("return tostring(done)"));
    EXPECT_TRUE(sController.mWaiting.empty());
    EXPECT_EQ(0, sController.mRefs);
}

TEST_F(Waits, AWaitThatIsAlsoSleptOnNeedsBothWakes) {
    Run("t = ThreadStart(function() WaitFor(7) done = true end) ThreadSleep(t)");
    EXPECT_EQ(1u, sDialogs[7].mWaiting.size());
    sDialogs[7].Complete();
    EXPECT_EQ("nil", Run("return tostring(done)"));
    Run("ThreadWake(t)");
    EXPECT_EQ("true", Run("return tostring(done)"));
    EXPECT_TRUE(sDialogs[7].mWaiting.empty());   // the last wake detaches
}

TEST_F(Waits, KillingOrWakingAWaitingThreadLeavesTheCallbacks) {
    Run("a = ThreadStart(function() WaitFor(0) end) b = ThreadStart(function() WaitFor(7) end) "
        "c = ThreadStart(function() WaitFor(0) woke = true end)");
    EXPECT_EQ(2u, sController.mWaiting.size());
    Run("ThreadKill(a) ThreadKill(b) ThreadWake(c)");
    EXPECT_EQ("true", Run("return tostring(woke)"));
    EXPECT_TRUE(sController.mWaiting.empty());
    EXPECT_TRUE(sDialogs[7].mWaiting.empty());
    Frame(0.02f);
    EXPECT_EQ(0, ScriptObject::msThreadList.mCount);
}

TEST_F(Waits, AWaitForADialogThatIsGoneSleepsUntilWoken) {
    Run("t = ThreadStart(function() WaitFor(99) done = true end)");
    Frame(1.0f);
    EXPECT_EQ("true nil", Run("return tostring(ThreadIsSleeping(t)) .. ' ' .. tostring(done)"));
    Run("ThreadWake(t)");
    EXPECT_EQ("true", Run("return tostring(done)"));
}

// Once the engine has begun to stop, a woken thread runs its plain Lua up to
// its next C call (engine or library, pcall too), which ends it quietly; the
// state itself still serves calls (the shutdown's own callback).
TEST_F(Waits, AThreadWokenAfterTheStopBeganEndsAtItsNextCall) {
    Run("ThreadStart(function() WaitFor(0) a = 'woke' ThreadStart(function() b = 'ran' end) b = 'on' end) "
        "ThreadStart(function() WaitFor(0) c = 'woke' pcall(Print, 'x') c = 'on' end) "
        "ThreadStart(function() WaitFor(0) local t = {} for i = 1, 3 do t[i] = i end d = #t end)");
    ScriptManager::BeginStop();
    sController.Complete();
    EXPECT_EQ("woke nil woke 3", Run("return a .. ' ' .. tostring(b) .. ' ' .. c .. ' ' .. d"));
    EXPECT_TRUE(mLines.empty()) << mLines.front().mText;
    Run("ThreadStart(function() e = type(GetNumExecutingThreads()) end)");
    EXPECT_EQ("number", Run("return tostring(e)"));
    Frame(0.02f);
    EXPECT_EQ("0", Run("return GetNumExecutingThreads()"));
}

TEST_F(Waits, ShutdownDropsTheWaits) {
    Run("ThreadStart(function() WaitFor(0) end) ThreadStart(function() WaitFor(7) end)");
    ScriptManager::Shutdown();
    EXPECT_TRUE(sController.mWaiting.empty());
    EXPECT_TRUE(sDialogs[7].mWaiting.empty());
}
