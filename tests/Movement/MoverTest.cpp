// Movers: movement values routed by the animation manager, relative motion in
// the node's own frame, absolute values, completion and the stop-motion rule.
#include "MovementFixture.h"

#include "Animation/AnimationManager.h"
#include "Movement/Mover.h"

namespace {

using PC = PlaybackController;

class MoverTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        mScene = SceneNamed("room");
        // Turned a quarter about +y: its own +z is the world's +x.
        mAgent = Walker(mScene, "hero", Vector3(1, 0, 1), {}, nullptr, Quaternion(Vector3(0, 1, 0), 1.5707964f));
    }
    void TearDown() override {
        PC::TerminateAll();
        MovementFixture::TearDown();
        PC::GarbageCollect();
    }
    Ptr<PC> Play(Animation* anim, int flags = -1) {
        Ptr<PC> c = new PC();
        c->SetLength(anim->mLength);
        c->mFlags |= PC::eLooping;
        AnimationManager::GetManager(mAgent, true)->ApplyAnimation(c, anim, flags);
        c->Play();
        PC::UpdatePlaybackControllers(0.0f, 0.0f);   // clears just-started
        return c;
    }
    void Frame(float dt) {
        PC::UpdatePlaybackControllers(dt, dt);
        Mover::UpdateMovers(dt);
    }
    Mover* MoverOf() { return mAgent->GetNode()->GetObjData<Mover>(Symbol::EmptySymbol, false); }

    Scene* mScene = nullptr;
    Agent* mAgent = nullptr;
};

TEST_F(MoverTest, RelativeVelocityMovesAlongTheNodesOwnAxis) {
    Play(ConstantAnimation("walk.anm", "relativeNode", Vector3(0, 0, 2)));
    ASSERT_NE(MoverOf(), nullptr);
    for (int i = 0; i < 4; ++i) Frame(0.25f);
    EXPECT_NEAR(Pos(mAgent).x, 3.0f, 1e-4f);   // 2 units a second along its +z, the world's +x
    EXPECT_NEAR(Pos(mAgent).z, 1.0f, 1e-4f);
    Frame(0.0f);   // a paused frame adds no relative motion
    EXPECT_NEAR(Pos(mAgent).x, 3.0f, 1e-4f);
}

TEST_F(MoverTest, AbsoluteValuesApplyEvenOnAPausedFrame) {
    Play(ConstantAnimation("place.anm", "absoluteNode", Vector3(5, 0, -2)));
    Play(ConstantAnimation("face.anm", "absoluteNode", Quaternion::kIdentity));
    Frame(0.0f);
    EXPECT_EQ(Pos(mAgent), Vector3(5, 0, -2));
    EXPECT_EQ(mAgent->GetNode()->mLocalTransform.mRot, Quaternion::kIdentity);
}

TEST_F(MoverTest, OtherNamesTypesAndTargetsAreAcceptedWithoutEffect) {
    Mover* m = Mover::GetMover(mAgent, true);
    Ptr<PC> c = new PC();
    struct Case { AnimationValueInterfaceBase* value; };
    auto* f = new SingleValue<float>(3.0f);
    f->mName = Symbol("absoluteNode");
    auto* other = new SingleValue<Vector3>(Vector3(9, 9, 9));
    other->mName = Symbol("someNode");
    for (AnimationValueInterfaceBase* v : {(AnimationValueInterfaceBase*)f, (AnimationValueInterfaceBase*)other})
        EXPECT_TRUE(m->AddAnimatedValue(c, v));
    // A Vector3 "absoluteNode" of the skeleton's target type is not routed.
    Play(ConstantAnimation("bone.anm", "absoluteNode", Vector3(7, 7, 7), 1.0f, 3));
    Frame(0.1f);
    EXPECT_EQ(Pos(mAgent), Vector3(1, 0, 1));
    delete f;
    delete other;
}

TEST_F(MoverTest, AControllerRegistersOnceAndItsCompletionTakesItsValuesAway) {
    Animation* walk = ConstantAnimation("walk.anm", "relativeNode", Vector3(0, 0, 1));
    Ptr<PC> c = Play(walk);
    AnimationManager::GetManager(mAgent, false)->ApplyAnimation(c, walk, -1);
    Mover* m = MoverOf();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mControllers.size(), 1u);
    c->DoPlaybackCompleted();
    EXPECT_TRUE(m->mControllers.empty());
    EXPECT_TRUE(m->mRelativePos.IsEmptyValue());
    Frame(1.0f);
    EXPECT_EQ(Pos(mAgent), Vector3(1, 0, 1));
}

TEST_F(MoverTest, StopMotionHeldFramesSkipAbsoluteValuesOnly) {
    Play(ConstantAnimation("drift.anm", "relativeNode", Vector3(0, 0, 1)));
    Play(ConstantAnimation("lift.anm", "absoluteNode", Quaternion::kIdentity));
    mScene->SetStopMotion(true);
    Metrics::mbQuantizedFrame = true;
    Frame(1.0f);
    EXPECT_NEAR(Pos(mAgent).x, 2.0f, 1e-4f);   // relative motion still accumulates
    EXPECT_NE(mAgent->GetNode()->mLocalTransform.mRot, Quaternion::kIdentity);
    Metrics::mbQuantizedFrame = false;
    Frame(0.0f);
    EXPECT_EQ(mAgent->GetNode()->mLocalTransform.mRot, Quaternion::kIdentity);
}

TEST_F(MoverTest, ADisabledMoverLeavesTheNodeAlone) {
    Play(ConstantAnimation("walk.anm", "relativeNode", Vector3(0, 0, 2)));
    Play(ConstantAnimation("place.anm", "absoluteNode", Vector3(5, 0, 5)));
    MoverOf()->mbEnabled = false;
    Frame(1.0f);
    EXPECT_EQ(Pos(mAgent), Vector3(1, 0, 1));
}

TEST_F(MoverTest, RouteMaskWithoutTheMoverBitMakesNoMover) {
    Play(ConstantAnimation("walk.anm", "relativeNode", Vector3(0, 0, 2)), 253);
    EXPECT_EQ(MoverOf(), nullptr);
}

}  // namespace
