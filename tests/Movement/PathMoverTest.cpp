// Path movers and the path-to module: a walk over a corridor of walk boxes at
// the walk cycle's speed, time scales, negative speeds, maximum distances,
// re-targeting, the pathing switch and the distance record.
#include "MovementFixture.h"

#include <map>
#include <string>
#include <vector>

#include "Animation/AnimOrChore.h"
#include "Foundation/Periodic.h"
#include "Movement/Mover.h"
#include "Movement/PathMover.h"
#include "Movement/PathTo.h"
#include "Movement/WalkAnimator.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkPath.h"

namespace {

using PC = PlaybackController;

class PathMoverTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        // A corridor along +x from 0 to 20, 2 wide.
        auto* boxes = new WalkBoxes();
        boxes->AddTri(Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(20, 0, 1), false);
        boxes->AddTri(Vector3(0, 0, -1), Vector3(20, 0, 1), Vector3(20, 0, -1), false);
        boxes->UpdateAll();
        mpCache->AddCachedObject(String("corridor.wbox"), boxes);
        mScene = SceneNamed("hall");
        mScene->SetWalkBoxes(Handle<WalkBoxes>(String("corridor.wbox")));
        ConstantAnimation("walk.anm", "relativeNode", Vector3(0, 0, 2), 1.0f);
    }
    void TearDown() override {
        PC::TerminateAll();
        MovementFixture::TearDown();
        PC::GarbageCollect();
    }
    // A walker at x = 1 with the walk animator and path-to modules.
    PathMover* Make(const std::function<void(PropertySet&)>& keys = nullptr) {
        AnimOrChore walk;
        walk.SetFileName("walk.anm");
        mAgent = Walker(mScene, "walker" + std::to_string(mSets), Vector3(1, 0, 0), {"module_walk_animator.prop", "module_path_to.prop"},
                        [&](PropertySet& p) {
                            p.SetKeyValue(WalkAnimator::kForwardKeyName, walk);
                            p.SetKeyValue(WalkAnimator::kTurnDampen, 12.5f);
                            p.SetKeyValue(PathTo::kEnablePathing, true);
                            p.SetKeyValue(PathTo::kMaxPathLength, 1000.0f);
                            if (keys) keys(p);
                        });
        PathMover* m = PathMover::Get(mAgent, true);
        m->SetAgent(mAgent);
        return m;
    }
    void Frame(float dt = 0.125f) {
        Tick(dt);
        PropertySet::UpdatePropertyChanges();
        PC::UpdatePlaybackControllers(dt, dt);
        Mover::UpdateMovers(dt);
        Periodic::CallPeriodics();
        WalkAnimator::UpdateWalkAnimators(dt);
    }
    // The module's mirror once the key's change has been delivered.
    float DistanceTraveled() const {
        PropertySet::UpdatePropertyChanges();
        return PathTo::Get(mAgent)->mDistanceTraveled;
    }

    Scene* mScene = nullptr;
    Agent* mAgent = nullptr;
};

TEST_F(PathMoverTest, WalksAtTheWalkCyclesSpeedAndCompletesItsController) {
    PathMover* m = Make();
    Ptr<PC> c = m->PathToPos(Vector3(4, 0, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(m->IsPathing());
    EXPECT_EQ(c->mPriority, WalkAnimator::kForwardPriority);
    EXPECT_FLOAT_EQ(m->GetPath()->GetLength(), 3.0f);
    Frame();
    Frame();
    EXPECT_NEAR(m->mDistanceAlongPath, 0.5f, 1e-4f);   // 2 units a second
    EXPECT_FLOAT_EQ(m->mSpeed, 2.0f);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(m->IsPathing());
    EXPECT_TRUE(c->mFlags & PC::eCompleted);
    EXPECT_NEAR(mAgent->GetWorldPosition().x, 4.0f, 1e-4f);
    EXPECT_NEAR(DistanceTraveled(), 3.0f, 1e-4f);
    // A second walk of 4 adds to the record: 3 + 4.
    ASSERT_NE(m->PathToPos(Vector3(8, 0, 0)), nullptr);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_NEAR(DistanceTraveled(), 7.0f, 1e-4f);
}

TEST_F(PathMoverTest, ASceneTimeScaleOfZeroFreezesTheWalkButNotTheTurn) {
    PathMover* m = Make();
    // Face away from the walk first: the turn needs frames.
    mAgent->GetNode()->SetLocalQuaternion(Quaternion(Vector3(0, 1, 0), -1.5707964f));
    ASSERT_NE(m->PathToPos(Vector3(6, 0, 0)), nullptr);
    Frame();
    mScene->SetTimeScale(0.0f);
    const float d = m->mDistanceAlongPath;
    const Quaternion before = mAgent->GetNode()->GetWorldQuaternion();
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(m->mDistanceAlongPath, d);
    EXPECT_NE(mAgent->GetNode()->GetWorldQuaternion(), before);
}

TEST_F(PathMoverTest, ANegativeScaleWalksBackToTheStartAndStaysThere) {
    PathMover* m = Make();
    ASSERT_NE(m->PathToPos(Vector3(6, 0, 0)), nullptr);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_GT(m->mDistanceAlongPath, 0.0f);
    m->mScale = -1.0f;
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FLOAT_EQ(m->mDistanceAlongPath, 0.0f);
    EXPECT_TRUE(m->IsPathing());   // the walk does not end by itself at 0
}

TEST_F(PathMoverTest, TheMaximumDistanceEndsTheWalkThereAndRecordsIt) {
    PathMover* m = Make([](PropertySet& p) { p.SetKeyValue(PathTo::kMaxPathLength, 1.5f); });
    ASSERT_NE(m->PathToPos(Vector3(10, 0, 0)), nullptr);
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_FLOAT_EQ(m->mDistanceAlongPath, 1.5f);
    EXPECT_TRUE(m->IsPathing());
    Frame();   // the frame after reaching it ends the walk
    EXPECT_FALSE(m->IsPathing());
    EXPECT_NEAR(DistanceTraveled(), 1.5f, 1e-5f);
    EXPECT_NEAR(mAgent->GetWorldPosition().x, 2.5f, 1e-4f);
}

TEST_F(PathMoverTest, RetargetingEndsTheOldWalkAndAdvancesTheNewAtOnce) {
    PathMover* m = Make();
    Ptr<PC> first = m->PathToPos(Vector3(10, 0, 0));
    for (int i = 0; i < 4; ++i) Frame();
    Ptr<PC> second = m->PathToPos(Vector3(12, 0, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->mFlags & PC::eCompleted);
    EXPECT_NEAR(m->mDistanceAlongPath, 0.25f, 1e-4f);   // one frame walked already
    EXPECT_NEAR(DistanceTraveled(), 1.0f, 1e-4f);
}

TEST_F(PathMoverTest, WalksThatCannotStart) {
    struct Case {
        const char* what;
        bool pathing;
        Vector3 target;
        const char* message;
    };
    const Case cases[] = {
        {"pathing switched off", false, Vector3(5, 0, 0), nullptr},
        {"target where it stands", true, Vector3(1, 0, 0), "PathToPosFailed to find path..."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        mLog.clear();
        PathMover* m = Make([&](PropertySet& p) { p.SetKeyValue(PathTo::kEnablePathing, k.pathing); });
        for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(m->PathToPos(k.target), nullptr);
        EXPECT_FALSE(m->IsPathing());
        EXPECT_EQ(m->GetController(), nullptr);
        if (k.message) EXPECT_TRUE(Logged(k.message));
        else EXPECT_FALSE(Logged("PathToPos"));
    }
    // Without walk boxes, silently.
    mScene->SetWalkBoxes(Handle<WalkBoxes>());
    mLog.clear();
    EXPECT_EQ(Make()->PathToPos(Vector3(5, 0, 0)), nullptr);
    EXPECT_FALSE(Logged("Failed to find path"));
}

TEST_F(PathMoverTest, WithoutPathToModuleWalksAreAllowedAndUnrecorded) {
    AnimOrChore walk;
    walk.SetFileName("walk.anm");
    mAgent = Walker(mScene, "plain", Vector3(1, 0, 0), {"module_walk_animator.prop"},
                    [&](PropertySet& p) { p.SetKeyValue(WalkAnimator::kForwardKeyName, walk); });
    PathMover* m = PathMover::Get(mAgent, true);
    m->SetAgent(mAgent);
    EXPECT_EQ(PathTo::Get(mAgent), nullptr);
    ASSERT_NE(m->PathToPos(Vector3(3, 0, 0)), nullptr);
    EXPECT_FLOAT_EQ(m->mMaxDistanceToTravel, 100000.0f);
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_FALSE(m->IsPathing());
    EXPECT_FALSE(mAgent->GetPropertySet()->ExistKey(PathTo::kDistanceTraveled, true));
}

// The type description: the animation it is, then its members in order; the
// offsets reach this object's base, its path and its walk controller.
TEST_F(PathMoverTest, TheTypeDescriptionReachesTheBaseThePathAndTheController) {
    PathMover* m = Make();
    ASSERT_NE(m->PathToPos(Vector3(4, 0, 0)), nullptr);
    const MetaClassDescription* d = MetaClassDescription_Typed<PathMover>::GetMetaClassDescription();
    std::vector<std::string> names;
    std::map<std::string, const MetaMemberDescription*> members;
    for (const MetaMemberDescription* mem = d->mpFirstMember; mem; mem = mem->mpNextMember) {
        names.push_back(mem->mName);
        members[mem->mName] = mem;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Baseclass_Animation", "mpAgent", "mpPath", "mpController", "mbRun",
                                               "mScale", "mSpeed", "mDistanceAlongPath", "mMaxDistanceToTravel"}));
    const MetaMemberDescription* base = members["Baseclass_Animation"];
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->mFlags & MetaMemberFlag_BaseClass);
    EXPECT_EQ(base->GetMemberClassDescription(), MetaClassDescription_Typed<Animation>::GetMetaClassDescription());
    const char* at = reinterpret_cast<const char*>(m);
    EXPECT_EQ(reinterpret_cast<const Animation*>(at + base->mOffset), static_cast<const Animation*>(m));
    ASSERT_NE(members["mpPath"], nullptr);
    ASSERT_NE(members["mpController"], nullptr);
    EXPECT_EQ(reinterpret_cast<const Ptr<WalkPath>*>(at + members["mpPath"]->mOffset)->get(), m->GetPath());
    EXPECT_EQ(reinterpret_cast<const Ptr<PC>*>(at + members["mpController"]->mOffset)->get(), m->GetController());
    EXPECT_NE(m->GetPath(), nullptr);
}

}  // namespace
