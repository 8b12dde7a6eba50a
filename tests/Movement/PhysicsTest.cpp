// Physics moves: the ballistic path, rebounds, the end conditions, the done
// callbacks and the moves that are refused or ignored.
#include "MovementFixture.h"

#include "Containers/Function1.h"
#include "Foundation/Periodic.h"
#include "Movement/Physics.h"

namespace {

std::vector<std::string> gDone;
void RecordDone(const String& name) { gDone.push_back(name.c_str()); }

class PhysicsTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        gDone.clear();
        Metrics::mTotalTime = 0.0f;   // whole binary fractions of a second add up exactly
        Physics::msAgentDoneCallback.AddCallbackBase(new Function1<String>(&RecordDone));
        mScene = SceneNamed("room");
    }
    void TearDown() override {
        Physics::StopAllMovingAgents(false);
        Physics::msAgentDoneCallback.Clear();
        MovementFixture::TearDown();
    }
    // Frames of dt until the time has passed; the periodic list runs the
    // states before the manager, as in the frame loop.
    void Run(float seconds, float dt = 1.0f / 64) {
        const int n = (int)std::lround(seconds / dt);
        for (int i = 0; i < n; ++i) {
            Tick(dt);
            Periodic::CallPeriodics();
        }
    }
    Physics::State* StateOf(Agent* a) { return a->GetNode()->GetObjData<Physics::State>(Symbol::EmptySymbol, false); }

    Scene* mScene = nullptr;
};

TEST_F(PhysicsTest, ThrowUnderGravityPeaksAtOneSecondAndLandsOnTargetAtTwo) {
    Agent* a = Walker(mScene, "ball", Vector3(0, 0, 0));
    Physics::MoveAgentToByTime(a, Vector3(4, 0, 0), 2.0f, true, true);
    ASSERT_NE(StateOf(a), nullptr);
    EXPECT_FLOAT_EQ(StateOf(a)->mVelocity.y, 9.8f);
    Run(1.0f);
    EXPECT_NEAR(Pos(a).y, 4.9f, 1e-3f);
    EXPECT_NEAR(Pos(a).x, 2.0f, 1e-3f);
    EXPECT_TRUE(gDone.empty());
    Run(1.0f);
    EXPECT_NEAR(Pos(a).y, 0.0f, 1e-3f);
    EXPECT_NEAR(Pos(a).x, 4.0f, 1e-3f);
    EXPECT_EQ(gDone, std::vector<std::string>{"ball"});
    Run(0.02f);   // the manager drops the finished move once, without a second report
    EXPECT_EQ(StateOf(a), nullptr);
    EXPECT_EQ(Physics::msAgents.GetSize(), 0);
    EXPECT_EQ(gDone.size(), 1u);
}

TEST_F(PhysicsTest, ReboundLeavesTheGroundAtTheAbsorbedSpeedAndStoppedEndsTheMove) {
    Agent* a = Walker(mScene, "ball", Vector3(0, 0, 0));
    const Plane ground(Vector3(0, 1, 0), 0.0f);
    // Up 4.9 after 1 s: it lands at 2 s with speed 9.8.
    Physics::MoveAgentThroughByTime(a, Vector3(0, 4.9f, 0), 1.0f, true, true, Physics::eStopped, Physics::TParam(),
                                    &ground, 0.5f);
    Physics::State* s = StateOf(a);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->mTimeToNextRebound, 2.0f, 1e-4f);
    Run(2.0f + 1.0f / 16, 1.0f / 16);
    EXPECT_NEAR(s->mVelocity.y, 4.9f, 1e-3f);   // half the landing speed
    EXPECT_NEAR(s->mStartPos.y, 0.0f, 1e-4f);
    EXPECT_NEAR(s->mTimeToNextRebound, 1.0f - 1.0f / 16, 1e-4f);
    EXPECT_GT(Pos(a).y, 0.0f);
    EXPECT_TRUE(gDone.empty());   // the landing frame itself moved it
    // Each bounce halves; once one would last under 0.1 s the bounces keep their
    // speed, small enough that an update moves the agent at most 0.01: stopped.
    float lowest = 0.0f;
    for (int i = 0; i < 160 && gDone.empty(); ++i) {
        Run(1.0f / 16, 1.0f / 16);
        lowest = std::min(lowest, Pos(a).y);
    }
    EXPECT_EQ(gDone, std::vector<std::string>{"ball"});
    EXPECT_GT(lowest, -1e-3f);
}

TEST_F(PhysicsTest, StoppedConditionEndsWhenAnUpdateMovesAtMostOneHundredth) {
    Agent* a = Walker(mScene, "slider", Vector3(0, 0, 0));
    Physics::TParam p;
    Physics::MoveAgent(a, Vector3(1, 0, 0), Vector3(-1, 0, 0), true, Physics::eStopped, p, nullptr, 0.0f);
    Run(0.5f, 0.1f);
    EXPECT_TRUE(gDone.empty());
    Run(0.6f, 0.1f);   // near t = 1 the velocity is 0
    EXPECT_EQ(gDone, std::vector<std::string>{"slider"});
}

TEST_F(PhysicsTest, RefusedMovesWriteNothingAndSayWhy) {
    struct Case { const char* what; std::function<void(Agent*)> start; const char* message; };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"zero time", [](Agent* a) { Physics::MoveAgentToByTime(a, Vector3(1, 0, 0), 0.0f, true, true); },
         "MoveAgentToByTime: the time must be above 0"},
        {"negative time", [](Agent* a) { Physics::MoveAgentToByTime(a, Vector3(1, 0, 0), -1.0f, true, false); },
         "MoveAgentToByTime: the time must be above 0"},
        {"NaN time", [nan](Agent* a) { Physics::MoveAgentThroughByTime(a, Vector3(1, 0, 0), nan, true, true,
                                                                          Physics::eTime, {}, nullptr, 0.5f); },
         "MoveAgentThroughByTime: the time must be above 0"},
        {"zero speed", [](Agent* a) { Physics::MoveAgentToBySpeed(a, Vector3(1, 0, 0), 0.0f, true, true); },
         "MoveAgentToBySpeed: the speed must be above 0"},
        {"infinite speed", [](Agent* a) { Physics::MoveAgentThroughBySpeed(a, Vector3(1, 0, 0), INFINITY, true, true,
                                                                             Physics::eTime, {}, nullptr, 0.5f); },
         "MoveAgentThroughBySpeed: the speed must be above 0"},
        {"timed explicit move of 0 s", [](Agent* a) { Physics::MoveAgent(a, Vector3(1, 0, 0), Vector3(), true,
                                                                          Physics::eTime, {}, nullptr, 0.0f); },
         "MoveAgent: the time must be above 0"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mLog.clear();
        Agent* a = Walker(mScene, "a" + std::to_string(i++), Vector3(0, 0, 0));
        c.start(a);
        EXPECT_EQ(StateOf(a), nullptr);
        EXPECT_TRUE(Logged(c.message));
        Run(0.1f);
        EXPECT_EQ(Pos(a), Vector3(0, 0, 0));
    }
}

TEST_F(PhysicsTest, AMoveToWhereTheAgentStandsLeavesTheRunningMoveAlone) {
    Agent* a = Walker(mScene, "ball", Vector3(0, 0, 0));
    Physics::MoveAgentToByTime(a, Vector3(10, 0, 0), 1.0f, true, false);
    Run(0.5f);
    const Vector3 halfway = Pos(a);
    EXPECT_NEAR(halfway.x, 5.0f, 1e-3f);
    for (auto start : {+[](Agent* x) { Physics::MoveAgentToByTime(x, Pos(x), 1.0f, true, true); },
                       +[](Agent* x) { Physics::MoveAgentToBySpeed(x, Pos(x), 2.0f, true, true); },
                       +[](Agent* x) { Physics::MoveAgentThroughBySpeed(x, Pos(x), 2.0f, true, true,
                                                                       Physics::eTime, {}, nullptr, 0.5f); },
                       // ignored before its time or speed is judged: no message
                       +[](Agent* x) { Physics::MoveAgentToByTime(x, Pos(x), 0.0f, true, true); },
                       +[](Agent* x) { Physics::MoveAgentToBySpeed(x, Pos(x), 0.0f, true, true); }})
        start(a);
    EXPECT_FALSE(Logged("must be above 0"));
    ASSERT_NE(StateOf(a), nullptr);
    Run(0.5f);
    EXPECT_NEAR(Pos(a).x, 10.0f, 1e-3f);
    EXPECT_EQ(gDone, std::vector<std::string>{"ball"});
}

TEST_F(PhysicsTest, ANewMoveReplacesTheOldWithoutItsCallbacks) {
    Agent* a = Walker(mScene, "ball", Vector3(0, 0, 0));
    Physics::MoveAgentToByTime(a, Vector3(10, 0, 0), 1.0f, true, false);
    Run(0.5f);
    Physics::MoveAgentToByTime(a, Vector3(5, 0, 5), 1.0f, true, false);
    EXPECT_TRUE(gDone.empty());
    EXPECT_EQ(Physics::msAgents.GetSize(), 1);
    Run(1.0f);
    EXPECT_NEAR(Pos(a).z, 5.0f, 1e-3f);
    EXPECT_EQ(gDone.size(), 1u);
}

TEST_F(PhysicsTest, StopAllRunsCallbacksLastStartedFirst) {
    for (const char* n : {"first", "second", "third"})
        Physics::MoveAgentToByTime(Walker(mScene, n, Vector3()), Vector3(1, 0, 0), 5.0f, true, false);
    Physics::StopAllMovingAgents(true);
    EXPECT_EQ(gDone, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(Physics::msAgents.GetSize(), 0);
    Physics::StopAllMovingAgents(true);
    EXPECT_EQ(gDone.size(), 3u);
}

TEST_F(PhysicsTest, StopAndPositionOfAnAgentThatIsNotMoving) {
    Agent* a = Walker(mScene, "idle", Vector3(1, 2, 3));
    Physics::StopMovingAgent(a, true);
    EXPECT_TRUE(gDone.empty());
    EXPECT_EQ(Physics::GetMovingAgentPos(a), Vector3::Zero);
    EXPECT_TRUE(Logged("Warning, unable to locate physics positions for agent: idle"));
    Physics::MoveAgentToByTime(a, Vector3(3, 2, 3), 1.0f, false, false);
    Run(0.5f);
    EXPECT_NEAR(Physics::GetMovingAgentPos(a).x, 2.0f, 1e-3f);
    EXPECT_EQ(Pos(a), Vector3(1, 2, 3));   // not applied to the node
}

TEST_F(PhysicsTest, AnAgentDeletedWhileMovingLeavesTheMovingAgents) {
    Agent* a = Walker(mScene, "doomed", Vector3(0, 0, 0));
    Agent* b = Walker(mScene, "other", Vector3(0, 0, 0));
    Physics::MoveAgentToByTime(a, Vector3(1, 0, 0), 1.0f, true, false);
    Physics::MoveAgentToByTime(b, Vector3(1, 0, 0), 0.5f, true, false);
    mScene->RequestDeleteAgent(Ptr<Agent>(a));
    mScene->DeleteQueuedAgents();
    EXPECT_EQ(Physics::msAgents.GetSize(), 1);
    Run(1.0f);   // the manager walks the array without the freed agent
    EXPECT_EQ(gDone, std::vector<std::string>{"other"});
    EXPECT_EQ(Physics::msAgents.GetSize(), 0);
}

TEST_F(PhysicsTest, ASceneTimeScaleOfZeroFreezesTheMove) {
    Agent* a = Walker(mScene, "ball", Vector3(0, 0, 0));
    Physics::MoveAgentToByTime(a, Vector3(10, 0, 0), 1.0f, true, false);
    Run(0.25f);
    mScene->SetTimeScale(0.0f);
    Run(2.0f);
    EXPECT_NEAR(StateOf(a)->mElapsedTime, 0.25f, 1e-5f);
    EXPECT_NEAR(Pos(a).x, 2.5f, 1e-4f);
    mScene->SetTimeScale(1.0f);
    Run(0.75f);
    EXPECT_EQ(gDone.size(), 1u);
}

}  // namespace
