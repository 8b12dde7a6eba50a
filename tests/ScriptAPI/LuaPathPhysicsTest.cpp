// The path and physics functions from scripts: walks over a square floor of
// walk boxes with a walk animation, their state while and after walking,
// facing and use positions, a script thread waiting for a walk, and the
// physics moves with their text conditions and done callbacks.
#include "Movement/MovementFixture.h"

#include "Animation/AnimOrChore.h"
#include "Foundation/Periodic.h"
#include "Movement/Mover.h"
#include "Movement/PathTo.h"
#include "Movement/Physics.h"
#include "Movement/WalkAnimator.h"
#include "Movement/WalkBoxes.h"
#include "Foundation/Thread.h"
#include "Script/ScriptManager.h"

namespace {

using PC = PlaybackController;

class LuaPathPhysics : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        Thread::InitMainThread();   // script threads yield only on the main thread
        Metrics::mTotalTime = 0.0f;
        // The floor: x and z from -5 to 5 at y = 0, two triangles.
        mFloor = new WalkBoxes();
        mFloor->AddTri(Vector3(-5, 0, -5), Vector3(5, 0, 5), Vector3(5, 0, -5), false);
        mFloor->AddTri(Vector3(-5, 0, -5), Vector3(-5, 0, 5), Vector3(5, 0, 5), false);
        mFloor->UpdateAll();
        mpCache->AddCachedObject(String("floor.wbox"), mFloor);
        mScene = SceneNamed("room");
        mScene->SetWalkBoxes(Handle<WalkBoxes>(String("floor.wbox")));
        ConstantAnimation("walk.anm", "relativeNode", Vector3(0, 0, 2), 1.0f);
        AnimOrChore walk;
        walk.SetFileName("walk.anm");
        mHero = Walker(mScene, "hero", Vector3(0, 0, 0), {"module_walk_animator.prop", "module_path_to.prop"},
                       [&](PropertySet& p) {
                           p.SetKeyValue(WalkAnimator::kForwardKeyName, walk);
                           p.SetKeyValue(WalkAnimator::kTurnDampen, 12.5f);
                           p.SetKeyValue(PathTo::kEnablePathing, true);
                           p.SetKeyValue(PathTo::kMaxPathLength, 1000.0f);
                           p.SetKeyValue(PathTo::kWalkRadius, 0.5f);
                       });
        Walker(mScene, "door", Vector3(2, 0, 4), {"module_path_to.prop"}, [](PropertySet& p) {
            p.SetKeyValue(PathTo::kWalkRadius, 1.0f);
            p.SetKeyValue(PathTo::kUseDir, Vector3(0, 0, -1));
        });
        Walker(mScene, "post", Vector3(-3, 0, 0));
    }
    void TearDown() override {
        Physics::StopAllMovingAgents(false);
        Physics::msAgentDoneCallback.Clear();
        PC::TerminateAll();
        MovementFixture::TearDown();
        PC::GarbageCollect();
    }
    // One frame in the game loop's order.
    void Frame(float dt = 1.0f / 64) {
        Tick(dt);
        PropertySet::UpdatePropertyChanges();
        PC::UpdatePlaybackControllers(dt, dt);
        Mover::UpdateMovers(dt);
        Periodic::CallPeriodics();
        WalkAnimator::UpdateWalkAnimators(dt);
        ScriptManager::Update(dt);
    }
    void Frames(float seconds) {
        for (int i = 0; i < (int)std::lround(seconds * 64); ++i) Frame();
    }
    std::string R(const std::string& expr) { return Run("return tostring(" + expr + ")"); }

    WalkBoxes* mFloor = nullptr;
    Scene* mScene = nullptr;
    Agent* mHero = nullptr;
};

TEST_F(LuaPathPhysics, AWalkRunsAtTheWalkCyclesSpeedAndEndsAtItsTarget) {
    EXPECT_EQ(R("PathAgentIsPathing('hero')"), "false");
    EXPECT_EQ(R("PathAgentGetPathDistanceRemaining('hero')"), "0");
    EXPECT_EQ(R("type(PathAgentTo('hero', {x=3, y=0, z=4}))"), "table");
    EXPECT_EQ(R("PathAgentIsPathing('hero')"), "true");
    EXPECT_EQ(R("PathAgentDoesPathReachDestination('hero')"), "true");
    EXPECT_EQ(R("PathAgentGetPathDistanceRemaining('hero')"), "5");
    Frames(1.0f);   // 2 units a second, from the walk's "relativeNode"
    EXPECT_NEAR(std::stof(R("PathAgentGetPathDistanceRemaining('hero')")), 3.0f, 0.05f);
    Frames(2.0f);
    EXPECT_EQ(R("PathAgentIsPathing('hero')"), "false");
    const Vector3 p = mHero->GetWorldPosition();
    EXPECT_NEAR(p.x, 3.0f, 1e-3f);
    EXPECT_NEAR(p.z, 4.0f, 1e-3f);
    // Facing the way it walked, and the walk recorded.
    const Vector3 f = mHero->GetNode()->Forward();
    EXPECT_NEAR(f.x, 0.6f, 0.02f);
    EXPECT_NEAR(f.z, 0.8f, 0.02f);
    EXPECT_NEAR(PathTo::Get(mHero)->mDistanceTraveled, 5.0f, 1e-3f);
}

TEST_F(LuaPathPhysics, SpeedScaleStopAndBlockedPaths) {
    const struct { const char* code; const char* want; } cases[] = {
        {"PathAgentGetSpeedScale('hero')", "1"},
        {"PathAgentSetSpeedScale('hero', 0) or PathAgentGetSpeedScale('hero')", "1"},
        {"PathAgentSetSpeedScale('hero', 2) or PathAgentGetSpeedScale('hero')", "2"},
        {"PathAgentGetSpeedScale('nobody')", "0"},
        {"PathAgentIsPathing('nobody')", "false"},
        {"PathAgentTo('nobody', {x=1, y=0, z=0})", "nil"},
        {"PathAgentTo('hero', {x=-4, y=0, z=4}) ~= nil and PathAgentIsBlocked('hero')", "false"},
        {"PathAgentStop('hero') or PathAgentIsPathing('hero')", "false"},
        {"PathAgentGetPathDistanceRemaining('hero')", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(R(c.code), c.want) << c.code;
    ASSERT_EQ(R("PathAgentTo('hero', {x=-4, y=0, z=4}) ~= nil"), "true");
    for (int t = 0; t < mFloor->mTris.GetSize(); ++t) mFloor->DisableTri(t, true);
    EXPECT_EQ(R("PathAgentIsBlocked('hero')"), "true");
}

TEST_F(LuaPathPhysics, FacingMatchingAndUsePositions) {
    const struct { const char* code; float x, y, z; } cases[] = {
        {"PathAgentFacePos('hero', {x=0, y=7, z=-3}) or AgentGetForwardVec('hero')", 0, 0, -1},
        {"PathAgentFaceAgent('hero', 'post') or AgentGetForwardVec('hero')", -1, 0, 0},
        // The door's use direction (0, 0, -1) at radius 0.5 + 1.
        {"PathAgentGetUsePosition('hero', 'door')", 2, 0, 2.5f},
        // Without a path-to module on the target: its forward, at the user's radius alone.
        {"PathAgentGetUsePosition('hero', 'post')", -3, 0, 0.5f},
        {"PathAgentGetUsePosition('hero', 'nobody')", 0, 0, 0},
        {"PathAgentMatchAgent('hero', 'door') or AgentGetWorldPos('hero')", 2, 0, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run("local function f(n) if math.abs(n) < 5e-4 then n = 0 end return n end local v = " +
                      std::string(c.code) + " return string.format('%.3f %.3f %.3f', f(v.x), f(v.y), f(v.z))"),
                  [&] { char b[64]; snprintf(b, sizeof b, "%.3f %.3f %.3f", c.x, c.y, c.z); return std::string(b); }())
            << c.code;
    }
}

TEST_F(LuaPathPhysics, AScriptThreadWaitsForItsWalk) {
    Run("done = nil ThreadStart(function() PathAgentToAndWait('hero', {x=0, y=0, z=2}) done = true end)");
    Frame();
    EXPECT_EQ(R("done"), "nil");
    EXPECT_EQ(R("PathAgentIsPathing('hero')"), "true");
    Frames(1.2f);
    EXPECT_EQ(R("done"), "true");
    // Waiting without a walk, or for a walk that cannot start, returns at once.
    mFloor->EnableAllTris();
    mHero->GetPropertySet()->SetKeyValue(PathTo::kEnablePathing, false);
    PropertySet::UpdatePropertyChanges();
    Run("again = nil ThreadStart(function() PathAgentWait('hero') PathAgentToAndWait('hero', {x=1, y=0, z=0}) "
        "again = true end)");
    Frame();
    EXPECT_EQ(R("again"), "true");
    EXPECT_FALSE(Logged("Failed to find path"));
}

TEST_F(LuaPathPhysics, PhysicsMovesConditionsAndDoneCallbacks) {
    Run("ended = {} function OnDone(name) ended[#ended + 1] = name end PhysicsSetDoneMovingCallback('OnDone')");
    // "STOPPED" in capitals, or any word but "time", ends when the agent rests.
    Run("PhysicsMoveAgent('hero', {x=10, y=0, z=0}, {x=-10, y=0, z=0}, true, 'STOPPED', 0)");
    Run("PhysicsMoveAgent('post', {x=0, y=0, z=1}, {x=0, y=0, z=0}, true, 'Time', 0.5)");
    Frames(0.75f);
    EXPECT_EQ(R("table.concat(ended, ',')"), "post");
    Frames(0.5f);
    EXPECT_EQ(R("table.concat(ended, ',')"), "post,hero");
    EXPECT_NEAR(mScene->FindAgentInfo(Symbol("post"))->mpAgent->GetWorldPosition().z, 0.5f, 1e-3f);
    // A move to where the agent stands, and a zero time, do nothing.
    mLog.clear();
    Run("PhysicsMoveAgentToByTime('door', AgentGetPos('door'), 1, true, true)");
    Run("PhysicsMoveAgentToByTime('door', {x=0, y=0, z=0}, 0, true, true)");
    EXPECT_EQ(R("PhysicsGetMovingAgentPos('nobody').x"), "0");
    EXPECT_TRUE(Logged("MoveAgentToByTime: the time must be above 0 (agent door)"));
    Frames(0.5f);
    EXPECT_EQ(R("table.concat(ended, ',')"), "post,hero");
    // Stopping all with callbacks reports the last started first.
    Run("PhysicsMoveAgentToBySpeed('door', {x=0, y=0, z=0}, 1, true, false) "
        "PhysicsMoveAgentThroughBySpeed('post', {x=0, y=3, z=0}, 2, true, true, 'time', 0, true) "
        "PhysicsStopAllMovingAgents(true)");
    EXPECT_EQ(R("table.concat(ended, ',')"), "post,hero,post,door");
}

}  // namespace
