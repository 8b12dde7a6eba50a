// Condition instances on an injected clock, the Wait node and the blocking
// and retiring Script node.
#include "DlgRunSupport.h"
#include "Foundation/Metrics.h"
#include "Foundation/TimeStamp.h"

namespace dlgrun {
namespace {

uint64_t gCycles = 0;
uint64_t FakeCycles() { return gCycles; }
double OneMicrosecond() { return 1e-6; }
constexpr uint64_t kSecond = 1000000;

class DlgCondition : public DlgRunTest {
protected:
    void SetUp() override {
        DlgRunTest::SetUp();
        gCycles = 0;
        mSystemClock = DlgConditionInstanceTime::msReadCycles;
        DlgConditionInstanceTime::msReadCycles = &FakeCycles;
        DlgConditionInstanceTime::msSecondsPerCycle = &OneMicrosecond;
        mScale = Metrics::mScale;
    }
    void TearDown() override {
        Metrics::mScale = mScale;
        DlgConditionInstanceTime::msReadCycles = mSystemClock;
        DlgConditionInstanceTime::msSecondsPerCycle = &TimeStamp::SecondsPerCycle;
        DlgRunTest::TearDown();
    }
    float mScale = 1.0f;
    uint64_t (*mSystemClock)() = nullptr;
};

TEST_F(DlgCondition, TimeRunsAtTheFrameScaleAndNotWhilePaused) {
    DlgConditionTime time;
    time.mSeconds = 2.0f;
    DlgConditionSet set;
    set.AddCondition(new DlgConditionTime(time));
    Metrics::mScale = 0.5f;
    DlgConditionSetInstance inst(&set);
    gCycles += 3 * kSecond;
    EXPECT_FALSE(inst.EvaluateConditions(nullptr));
    inst.PauseAllConditions();
    gCycles += 10 * kSecond;
    inst.ResumeAllConditions();
    EXPECT_FALSE(inst.EvaluateConditions(nullptr)) << "the paused ten seconds count nothing";
    gCycles += 1 * kSecond;
    EXPECT_TRUE(inst.EvaluateConditions(nullptr)) << "4 s at scale 0.5";

    DlgConditionSet forever;
    auto* never = new DlgConditionTime();
    never->mDurationClass = DlgConditionTime::eIndefinitely;
    forever.AddCondition(never);
    DlgConditionSetInstance neverInst(&forever);
    gCycles += 1000 * kSecond;
    EXPECT_FALSE(neverInst.EvaluateConditions(nullptr));
}

TEST_F(DlgCondition, AnUnsatisfiedInputKeepsTheTimeFromBeingSampled) {
    DlgConditionSet set;
    set.AddCondition(new DlgConditionInput());
    auto* t = new DlgConditionTime();
    t->mSeconds = 5.0f;
    set.AddCondition(t);
    Metrics::mScale = 1.0f;
    DlgConditionSetInstance inst(&set);
    int id = -1;
    ASSERT_TRUE(inst.HasConditionInstanceInput(id));
    gCycles += 3 * kSecond;
    EXPECT_FALSE(inst.EvaluateConditions(nullptr));
    DlgConditionInstanceInput::SetSatisfied(id, true);
    gCycles += 3 * kSecond;
    EXPECT_TRUE(inst.EvaluateConditions(nullptr)) << "the first step covers all six seconds";
    DlgConditionInstanceInput::SetSatisfied(id + 1000, true);   // unknown ids are ignored
}

TEST_F(DlgCondition, InputIdsAreDistinctAndLeaveWithTheirInstances) {
    DlgConditionSet set;
    set.AddCondition(new DlgConditionInput());
    int a = -1, b = -1;
    {
        DlgConditionSetInstance x(&set), y(&set);
        ASSERT_TRUE(x.HasConditionInstanceInput(a));
        ASSERT_TRUE(y.HasConditionInstanceInput(b));
        EXPECT_NE(a, b);
        DlgConditionInstanceInput::SetSatisfied(a, true);
        EXPECT_TRUE(x.EvaluateConditions(nullptr));
        EXPECT_FALSE(y.EvaluateConditions(nullptr));
    }
    EXPECT_EQ(DlgConditionInstanceInput::msInputSatisfiedMap.count(a), 0u);
    DlgConditionSet empty;
    DlgConditionSetInstance none(&empty);
    EXPECT_TRUE(none.EvaluateConditions(nullptr));
}

TEST_F(DlgCondition, WaitHoldsUntilItsConditionsAndScriptsBlockOrRetire) {
    auto* start = Node<DlgNodeStart>("start");
    auto* wait = Node<DlgNodeWait>("wait");
    auto* t = new DlgConditionTime();
    t->mSeconds = 1.0f;
    wait->AddCondition(t);
    auto* blocking = Node<DlgNodeScript>("blocking");
    blocking->mScriptText = "Log('blocking'); WaitForNextFrame(); Log('resumed')";
    blocking->mbBlocking = true;
    auto* retire = Node<DlgNodeScript>("retire");
    retire->mScriptText = "Log('at the end')";
    retire->mbExecuteOnInstanceRetire = true;
    retire->mbBlocking = true;
    auto* after = Say("after");
    Line({start, wait, blocking, retire, after});
    Metrics::mScale = 1.0f;
    lua_pushcfunction(L, [](lua_State* s) { return lua_yield(s, 0); });
    lua_setglobal(L, "WaitForNextFrame");
    const int id = Run(start);
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "");
    gCycles += 2 * kSecond;
    Manager().PeriodicCall();
    EXPECT_EQ(Log(), "blocking") << "the thread yielded: the node blocks";
    ASSERT_TRUE(Manager().FindDlg(id));
    ScriptManager::Update(0.0f);
    RunFrames(id);
    EXPECT_EQ(Log(), "blocking|resumed|after|at the end") << "the retiring text runs once, at the end";
}

}  // namespace
}  // namespace dlgrun
