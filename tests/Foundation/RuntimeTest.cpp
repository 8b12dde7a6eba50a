#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Foundation/CriticalSection.h"
#include "Foundation/Metrics.h"
#include "Foundation/PerfCounter.h"
#include "Foundation/Periodic.h"
#include "Foundation/Random.h"
#include "Foundation/TaskOwner.h"
#include "Foundation/TimeStamp.h"
#include "Foundation/TlsPtr.h"
#include "Foundation/UID.h"
#include "Platforms/Apple/Event_Apple.h"
#include "Platforms/Apple/Semaphore_Apple.h"

namespace {


// A hand-driven clock and pause switch for Metrics.
double gNow = 0.0;
bool gPaused = false;
double FakeClock() { return gNow; }
bool FakePaused() { return gPaused; }

struct MetricsFixture : ::testing::Test {
    void SetUp() override {
        gNow = 100.0;
        gPaused = false;
        Metrics::SetClock(&FakeClock);
        Metrics::SetIsPausedQuery(&FakePaused);
        Metrics::mFrameNum = 0;
        Metrics::mTotalTime = 0.0f;
        Metrics::mbUseTimeGetTime = false;
        Metrics::SetFrameScale(1.0f);
        Metrics::Initialize();
    }
    void TearDown() override {
        Metrics::SetClock(nullptr);
        Metrics::SetIsPausedQuery(nullptr);
        Metrics::mNextFrameTime = -1.0f;
        Metrics::mFixedFrameTime = 0.0f;
        Metrics::SetFrameScale(1.0f);
    }
    void Frame(double seconds) {
        gNow += seconds;
        Metrics::NewFrame(0.02f);
    }
};

}  // namespace

// ---- locks, events, semaphores, per-thread slots

namespace {
// Whether another thread could enter the section now, without waiting for it.
bool OtherThreadCanEnter(CRITICAL_SECTION* cs) {
    bool entered = false;
    std::thread([&] {
        entered = TryEnterCriticalSection(cs);
        if (entered) LeaveCriticalSection(cs);
    }).join();
    return entered;
}
}  // namespace

TEST(CriticalSection, TheOwnerMayEnterAgain) {
    CRITICAL_SECTION cs;
    InitializeCriticalSectionAndSpinCount(&cs, 4000);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    for (int i = 0; i < 3; ++i) LeaveCriticalSection(&cs);
    EXPECT_TRUE(OtherThreadCanEnter(&cs));
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, StaysClosedToOtherThreadsUntilLeftAsOftenAsEntered) {
    CRITICAL_SECTION cs;
    InitializeCriticalSectionAndSpinCount(&cs, 4000);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_FALSE(OtherThreadCanEnter(&cs));
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(OtherThreadCanEnter(&cs));   // still held once
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(OtherThreadCanEnter(&cs));
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, AThreadWaitingToEnterGetsInOnceItIsLeft) {
    CRITICAL_SECTION cs;
    InitializeCriticalSectionAndSpinCount(&cs, 4000);
    EnterCriticalSection(&cs);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&cs);   // waits for the leave below, however late it comes
        entered = true;
        LeaveCriticalSection(&cs);
    });
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&cs);
    other.join();
    EXPECT_TRUE(entered);
    DeleteCriticalSection(&cs);
}

TEST(Event, WaitReturnsOnceSetAndAgainUntilReset) {
    Event_Apple event;
    EXPECT_FALSE(event.IsSet());
    std::thread setter([&] { event.Set(); });
    event.Wait();
    setter.join();
    EXPECT_TRUE(event.IsSet());
    event.Wait();  // stays signalled
    event.Reset();
    EXPECT_FALSE(event.IsSet());
}

TEST(Semaphore, TakesItsCountThenNoMoreUntilPosted) {
    Semaphore_Apple sem(2);
    sem.Wait();
    EXPECT_TRUE(sem.TryWait());
    EXPECT_FALSE(sem.TryWait());
    sem.Post();
    EXPECT_TRUE(sem.TryWait());
    EXPECT_FALSE(sem.TryWait());
}

TEST(Semaphore, APostWakesAThreadWaitingAtZero) {
    Semaphore_Apple sem(0);
    std::atomic<int> got{0};
    std::thread waiter([&] {
        sem.Wait();   // returns only after the post, however late it comes
        got = 1;
    });
    EXPECT_EQ(got, 0);
    sem.Post();
    waiter.join();
    EXPECT_EQ(got, 1);
    EXPECT_FALSE(sem.TryWait());   // the waiter took the one posted
}

namespace {
struct Counted {
    static std::atomic<int> live;
    int value = 0;
    Counted() { ++live; }
    ~Counted() { --live; }
};
std::atomic<int> Counted::live{0};
}  // namespace

TEST(TlsPtr, OneRecordPerThreadDestroyedWithTheThread) {
    {
        TlsPtr<Counted> slot;
        slot->value = 1;
        EXPECT_EQ(slot.Get(), slot.Get());
        EXPECT_EQ(Counted::live, 1);
        std::thread t([&] {
            EXPECT_EQ(slot->value, 0);  // a record of its own
            slot->value = 2;
            EXPECT_EQ(Counted::live, 2);
        });
        t.join();
        EXPECT_EQ(Counted::live, 1);  // the thread's record went with it
        EXPECT_EQ(slot->value, 1);
    }
    EXPECT_EQ(Counted::live, 0);
}

// ---- time

namespace {
unsigned long long gCycles = 0;
unsigned long long FakeCycles() { return gCycles; }

struct TimeStampFixture : ::testing::Test {
    void SetUp() override {
        gCycles = 1000000000ull;
        TimeStamp::SetClock(&FakeCycles);
        TimeStamp::ResetAll();
    }
    void TearDown() override {
        TimeStamp::SetClock(nullptr);
        TimeStamp::ResetAll();
    }
};
}  // namespace

TEST_F(TimeStampFixture, ElapsedCountsNanosecondCyclesFromTheStamp) {
    EXPECT_DOUBLE_EQ(TimeStamp::SecondsPerCycle(), 1e-9);
    TimeStamp t;
    EXPECT_EQ(t.Elapsed(), 0.0);
    gCycles += 30000000ull;
    EXPECT_DOUBLE_EQ(t.Elapsed(), 0.03);
    t.Reset();
    gCycles += 5000ull;
    EXPECT_DOUBLE_EQ(t.Elapsed(), 5e-6);
}

TEST_F(TimeStampFixture, ResetAllRestartsOlderStampsOnly) {
    TimeStamp older;
    gCycles += 2000000000ull;   // two seconds, say suspended
    TimeStamp::ResetAll();
    EXPECT_EQ(older.Elapsed(), 0.0);
    gCycles += 1000000ull;
    TimeStamp newer;
    gCycles += 4000000ull;
    EXPECT_DOUBLE_EQ(older.Elapsed(), 0.005);   // from the reset, not from its own start
    EXPECT_DOUBLE_EQ(newer.Elapsed(), 0.004);
}

TEST_F(TimeStampFixture, AClockThatGoesBackGivesNoTime) {
    TimeStamp t;
    gCycles -= 1000ull;
    EXPECT_EQ(t.Elapsed(), 0.0);
}

TEST(TimeStamp, TheMonotonicClockAdvances) {
    const unsigned long long a = TimeStamp::GetCycles();
    unsigned long long b = a;
    while (b == a) b = TimeStamp::GetCycles();
    EXPECT_GT(b, a);
}

TEST_F(MetricsFixture, FirstFrameIsOneAndTimesClamp) {
    Frame(0.016);
    EXPECT_EQ(Metrics::mFrameNum, 1);
    struct Row { double measured; float scale; float frameTime; };
    const Row table[] = {
        {0.016, 1.0f, 0.016f},
        {0.3, 1.0f, 0.2f},    // long frame: capped
        {0.2, 1.0f, 0.2f},
        {6.0, 1.0f, 0.0f},    // a stall: dropped
        {5.0, 1.0f, 0.2f},
        {0.016, 2.0f, 0.032f},
        {0.3, 2.0f, 0.4f},    // capped, then scaled
        {0.016, 11.0f, 0.16f}, // scale clamped to 10
        {0.016, -1.0f, 0.0f},  // and to 0
    };
    float total = Metrics::mTotalTime;
    for (const Row& row : table) {
        Metrics::SetFrameScale(row.scale);
        Frame(row.measured);
        EXPECT_NEAR(Metrics::mActualFrameTime, row.measured, 1e-5) << row.measured;
        EXPECT_NEAR(Metrics::mFrameTime, row.frameTime, 1e-5) << row.measured << " x" << row.scale;
        total += row.frameTime;
    }
    EXPECT_NEAR(Metrics::mTotalTime, total, 1e-4);
    EXPECT_EQ(Metrics::mFrameNum, 1 + int(std::size(table)));
}

TEST_F(MetricsFixture, OverridesAndPause) {
    Metrics::mNextFrameTime = 0.05f;  // one frame only
    Frame(0.01);
    EXPECT_FLOAT_EQ(Metrics::mFrameTime, 0.05f);
    Frame(0.01);
    EXPECT_NEAR(Metrics::mFrameTime, 0.01f, 1e-6);
    Metrics::mFixedFrameTime = 1.0f / 30.0f;
    Metrics::SetFrameScale(0.5f);
    Frame(0.3);
    EXPECT_FLOAT_EQ(Metrics::mFrameTime, 1.0f / 60.0f);
    gPaused = true;
    const float total = Metrics::mTotalTime;
    Frame(0.01);
    EXPECT_EQ(Metrics::mFrameTime, 0.0f);
    EXPECT_EQ(Metrics::mTotalTime, total);
    EXPECT_NEAR(Metrics::mActualFrameTime, 0.01f, 1e-6);
}

TEST_F(MetricsFixture, MillisecondClockAndAverage) {
    Metrics::mbUseTimeGetTime = true;
    Frame(1.0 / 64);   // 100 s -> 100.015625 s: 15 whole milliseconds
    EXPECT_NEAR(Metrics::mFrameTime, 0.015f, 1e-6);
    Frame(1.0 / 64);   // -> 100.03125 s: 31, so 16
    EXPECT_NEAR(Metrics::mFrameTime, 0.016f, 1e-6);
    Metrics::SetFrameScale(1.0f);  // restarts the average
    EXPECT_TRUE(Metrics::mbReset);
    Frame(0.02);
    EXPECT_FALSE(Metrics::mbReset);
    EXPECT_NEAR(Metrics::mAverageFrameTime, 0.02f, 1e-6);
    for (int i = 0; i < 200; ++i) Frame(0.01);
    EXPECT_NEAR(Metrics::mAverageFrameTime, 0.01f, 1e-4);
    Metrics::mScriptGarbageCollectCount = 3;
    Metrics::ResetScriptGarbageCollectStats();
    EXPECT_EQ(Metrics::mScriptGarbageCollectCount, 0);
}

TEST_F(MetricsFixture, StopMotionHoldsPosesAtTheQuantizationRate) {
    Metrics::SetQuantizationNoise(0.0f);
    Metrics::SetQuantizationFPS(20.0f);   // a new pose every 0.05 s
    int advanced = 0;
    for (int i = 0; i < 600; ++i) {
        Frame(0.01);
        if (!Metrics::mbQuantizedFrame) ++advanced;
    }
    EXPECT_NEAR(advanced, 120, 2);  // 6 s at 20 poses per second
    Metrics::SetQuantizationNoise(0.25f);
    Metrics::SetQuantizationFPS(24.0f);
}

TEST(PerfCounter, MarksLastOneFrame) {
    PerfCounter::NewFrame();
    PostTimer("Application::Run");
    ASSERT_EQ(PerfCounter::GetMarks().size(), 1u);
    EXPECT_STREQ(PerfCounter::GetMarks()[0].name, "Application::Run");
    PerfCounter::NewFrame();
    EXPECT_TRUE(PerfCounter::GetMarks().empty());
}

// ---- ids, periodics, random

TEST(UID, GeneratorCountsAndWraps) {
    ConsoleCapture con;
    UID::Generator g;
    EXPECT_EQ(g.GetNextUniqueID(false), 1);
    EXPECT_EQ(g.GetNextUniqueID(true), 1);
    EXPECT_EQ(g.GetNextUniqueID(true), 2);
    EXPECT_EQ(g.miNextUniqueID, 3);
    g.miNextUniqueID = 0x7FFFFFFE;
    EXPECT_EQ(g.GetNextUniqueID(true), 0x7FFFFFFE);
    EXPECT_TRUE(con.mLines.empty());
    EXPECT_EQ(g.GetNextUniqueID(true), 1);  // 0x7FFFFFFF is never handed out
    ASSERT_EQ(con.mLines.size(), 1u);
    EXPECT_EQ(con.mLines[0], "Wrapping unique ID generator around to beginning...");
    EXPECT_EQ(g.GetNextUniqueID(true), 2);
    g.Reset();
    EXPECT_EQ(g.GetNextUniqueID(false), 1);
    EXPECT_EQ(UID::Generator::UninitUID(), -1);

    UID::Owner none;
    EXPECT_EQ(none.miUniqueID, -1);
    UID::Owner a(g), b(g);
    EXPECT_EQ(a.miUniqueID, 1);
    EXPECT_EQ(b.miUniqueID, 2);
    EXPECT_EQ(GetSystemGUIDString(), "");
    TaskOwner task;
    EXPECT_EQ(task.mTaskID, 0);
    EXPECT_FALSE(task.CanGenerateTask());
}

namespace {
struct Recorder : Periodic {
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> onCall;
    Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void PeriodicCall() override {
        log->push_back(name);
        if (onCall) onCall();
    }
    using Periodic::Sleep;
    using Periodic::Wake;
};
}  // namespace

TEST(Periodic, FrontInsertionAndRemoval) {
    std::vector<std::string> log;
    Periodic* const before = Periodic::PeriodicList;
    {
        Recorder a(&log, "a"), b(&log, "b"), c(&log, "c");
        EXPECT_EQ(Periodic::PeriodicList, &c);
        Periodic::CallPeriodics();
        EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
        {
            Recorder d(&log, "d");
        }
        log.clear();
        Periodic::CallPeriodics();
        EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    }
    EXPECT_EQ(Periodic::PeriodicList, before);
}

TEST(Periodic, WalkSurvivesRemovalDuringACall) {
    std::vector<std::string> log;
    auto* a = new Recorder(&log, "a");
    auto* b = new Recorder(&log, "b");
    auto* c = new Recorder(&log, "c");
    auto* d = new Recorder(&log, "d");
    // Order d, c, b, a. c deletes itself; b deletes a, the one after it.
    c->onCall = [c] { delete c; };
    b->onCall = [&a] {
        delete a;
        a = nullptr;
    };
    Periodic::CallPeriodics();
    EXPECT_EQ(log, (std::vector<std::string>{"d", "c", "b"}));
    log.clear();
    // d deletes the object after it (b) while the walk waits on it.
    d->onCall = [&b] {
        delete b;
        b = nullptr;
    };
    Periodic::CallPeriodics();
    EXPECT_EQ(log, (std::vector<std::string>{"d"}));
    EXPECT_EQ(Periodic::PeriodicList, d);
    EXPECT_EQ(d->GetNext(), nullptr);
    delete d;
}

// Sleepers leave the walk and come back at the place their age gives them:
// the calls that happen keep the order of the full list.
TEST(Periodic, SleepersComeBackAtTheirPlace) {
    struct Case {
        const char* what;
        std::vector<int> asleep;   // indices into e d c b a (e newest)
        int waker;                 // -1: woken before the walk
        int woken;
        std::vector<std::string> first, second;
    };
    const Case cases[] = {
        {"woken before the walk", {3}, -1, 3, {"e", "d", "c", "b", "a"}, {"e", "d", "c", "b", "a"}},
        {"by a newer one: called in the same walk", {3}, 1, 3, {"e", "d", "c", "b", "a"}, {"e", "d", "c", "b", "a"}},
        {"by the one just before it", {3}, 2, 3, {"e", "d", "c", "b", "a"}, {"e", "d", "c", "b", "a"}},
        {"by a newer one, others asleep between", {1, 2, 3}, 0, 3, {"e", "b", "a"}, {"e", "b", "a"}},
        {"past the walk's next one", {1, 3}, 0, 3, {"e", "c", "b", "a"}, {"e", "c", "b", "a"}},
        {"by an older one: its place is past, next walk", {1}, 3, 1, {"e", "c", "b", "a"}, {"e", "d", "c", "b", "a"}},
        {"the oldest, woken by the newest", {4}, 0, 4, {"e", "d", "c", "b", "a"}, {"e", "d", "c", "b", "a"}},
        {"the newest, woken by the oldest", {0}, 4, 0, {"d", "c", "b", "a"}, {"e", "d", "c", "b", "a"}},
        {"itself asleep, woken by the one before it", {2, 3}, 1, 3, {"e", "d", "b", "a"}, {"e", "d", "b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        Periodic* const before = Periodic::PeriodicList;
        {
            Recorder a(&log, "a"), b(&log, "b"), cc(&log, "c"), d(&log, "d"), e(&log, "e");
            Recorder* r[] = {&e, &d, &cc, &b, &a};
            for (int i : c.asleep) r[i]->Sleep();
            Periodic::CallPeriodics();   // the sleepers are not called
            log.clear();
            if (c.waker < 0) r[c.woken]->Wake();
            else r[c.waker]->onCall = [&] { r[c.woken]->Wake(); };
            Periodic::CallPeriodics();
            EXPECT_EQ(log, c.first);
            log.clear();
            Periodic::CallPeriodics();
            EXPECT_EQ(log, c.second);
            // The list is whole and in order of age, sleepers left out.
            std::vector<std::string> linked;
            for (Periodic* p = Periodic::PeriodicList; p != before; p = p->GetNext())
                linked.push_back(static_cast<Recorder*>(p)->name);
            EXPECT_EQ(linked, c.second);
        }
        EXPECT_EQ(Periodic::PeriodicList, before);
    }
}

TEST(Periodic, SleepingDuringItsCallAndDyingAsleep) {
    std::vector<std::string> log;
    Periodic* const before = Periodic::PeriodicList;
    auto* a = new Recorder(&log, "a");
    auto* b = new Recorder(&log, "b");
    auto* c = new Recorder(&log, "c");
    b->onCall = [b] { b->Sleep(); };
    Periodic::CallPeriodics();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(b->IsAsleep());
    log.clear();
    // c puts a, the walk's next, to sleep: the walk ends.
    c->onCall = [a] { a->Sleep(); };
    Periodic::CallPeriodics();
    EXPECT_EQ(log, (std::vector<std::string>{"c"}));
    delete b;   // asleep: nothing to unlink
    a->Wake();
    log.clear();
    c->onCall = nullptr;
    Periodic::CallPeriodics();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a"}));
    delete c;
    delete a;
    EXPECT_EQ(Periodic::PeriodicList, before);
}

TEST(Random, RandomIntStaysInRange) {
    srand(12345);
    const struct { int lo, hi; } table[] = {{3, 3}, {0, 9}, {-5, 5}, {0, 1}};
    for (auto& row : table) {
        std::vector<int> seen(size_t(row.hi - row.lo + 1));
        for (int i = 0; i < 5000; ++i) {
            const int v = Random::RandomInt(row.lo, row.hi);
            ASSERT_GE(v, row.lo);
            ASSERT_LE(v, row.hi);
            ++seen[size_t(v - row.lo)];
        }
        for (int n : seen) EXPECT_GT(n, 0) << row.lo << ".." << row.hi;  // every value comes up
    }
}

// Bounds at the ends of the int range: the span is wider than an int, and the
// draws spread over it instead of piling up at one end.
TEST(Random, RandomIntSpansTheWholeIntRange) {
    srand(54321);
    const struct { int lo, hi; } table[] = {
        {INT_MIN, 1}, {INT_MIN, INT_MAX}, {-1, INT_MAX}, {INT_MAX - 1, INT_MAX}, {INT_MIN, INT_MIN + 1}};
    for (auto& row : table) {
        int low = 0, high = 0;
        const double mid = (double(row.lo) + double(row.hi)) / 2.0;
        for (int i = 0; i < 2000; ++i) {
            const int v = Random::RandomInt(row.lo, row.hi);
            ASSERT_GE(v, row.lo) << row.lo << ".." << row.hi;
            ASSERT_LE(v, row.hi) << row.lo << ".." << row.hi;
            (v < mid ? low : high)++;
        }
        EXPECT_GT(low, 800) << row.lo << ".." << row.hi;
        EXPECT_GT(high, 800) << row.lo << ".." << row.hi;
    }
    // Bounds the wrong way round: never above hi, so hi.
    EXPECT_EQ(Random::RandomInt(INT_MAX, INT_MIN), INT_MIN);
    EXPECT_EQ(Random::RandomInt(5, 2), 2);
}
