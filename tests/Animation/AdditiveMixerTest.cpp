// Additive mixers and the mixer-making operations of the value types.
#include <memory>
#include <vector>

#include "AnimationFixture.h"
#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/SingleValue.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

namespace {

using PC = PlaybackController;

class AdditiveTest : public MixerFeedTest {
protected:
    void SetUp() override { Meta_RegisterAnimMixerOperations(); }
    // At the default priority, 0.
    PC* Feed(AnimationMixerBase& mixer, AnimationValueInterfaceBase* v, float contribution, bool additive) {
        if (additive) v->mFlags |= AnimationValueInterfaceBase::eAdditive;
        return MixerFeedTest::Feed(mixer, v, 0, contribution);
    }
};

TEST_F(AdditiveTest, FloatAddsTheChildMixWeighedByItsContribution) {
    SingleValue<float> base(2.0f), add(0.5f);   // values outlive the mixer's entries
    AnimationAdditiveMixer<float, 0> mixer;
    Feed(mixer, &base, 1.0f, false);
    Feed(mixer, &add, 0.5f, true);
    ASSERT_NE(mixer.mpAdditiveMixer, nullptr);
    EXPECT_TRUE(mixer.mpAdditiveMixer->mFlags & AnimationValueInterfaceBase::eAdditive);
    float v = 0, c = 0;
    mixer.ComputeValue(&v, &c, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(v, 2.25f);
    EXPECT_FLOAT_EQ(c, 1.0f);
}

TEST_F(AdditiveTest, TransformAdditiveAppliesItsRotationByItsWeight) {
    const Quaternion ry90(0, 0.70710678f, 0, 0.70710678f);
    struct Case { float kr; Quaternion expect; };
    for (const Case& k : {Case{1.0f, ry90}, Case{0.5f, Quaternion(0, 0.3826834f, 0, 0.9238795f)}}) {
        SingleValue<Transform> base(Transform::kIdentity);
        SingleValue<Transform> add(Transform(ry90, Vector3(2, 0, 0)));
        AnimationAdditiveMixer<Transform, 0> mixer;
        Feed(mixer, &base, 1.0f, false);
        Feed(mixer, &add, k.kr, true);
        Transform t;
        float c[2];
        mixer.ComputeValue(&t, c, 0.0f, 1.0f);
        EXPECT_NEAR(t.mRot.y, k.expect.y, 1e-5f) << k.kr;
        EXPECT_NEAR(t.mRot.w, k.expect.w, 1e-5f);
        EXPECT_NEAR(t.mTrans.x, 2.0f * k.kr, 1e-5f);
        EXPECT_FLOAT_EQ(c[0], 1.0f);
    }
}

// Two equal-priority rotations mix to a quaternion shorter than 1: the
// additive offset must not be scaled by that length.
TEST_F(AdditiveTest, TransformAdditiveOffsetIsNotShrunkByAnUnnormalisedMix) {
    SingleValue<Transform> a(Transform(Quaternion(Vector3(0, 1, 0), 1.2f), Vector3()));
    SingleValue<Transform> b(Transform(Quaternion(Vector3(0, 1, 0), -1.2f), Vector3()));
    SingleValue<Transform> add(Transform(Quaternion::kIdentity, Vector3(1, 0, 0)));
    AnimationAdditiveMixer<Transform, 0> mixer;
    Feed(mixer, &a, 1.0f, false);
    Feed(mixer, &b, 1.0f, false);
    Feed(mixer, &add, 1.0f, true);
    Transform t;
    float c[2];
    mixer.ComputeValue(&t, c, 0.0f, 1.0f);
    EXPECT_NEAR(t.mTrans.Length(), 1.0f, 1e-5f);
}

TEST_F(AdditiveTest, PausedControllersAreLeftOutOnlyWithN1) {
    for (int n : {0, 1}) {
        std::unique_ptr<AnimationMixerBase> mixer;
        if (n) mixer = std::make_unique<AnimationAdditiveMixer<Vector3, 1>>();
        else mixer = std::make_unique<AnimationAdditiveMixer<Vector3, 0>>();
        SingleValue<Vector3> moving(Vector3(1, 0, 0)), paused(Vector3(0, 0, 4));
        Feed(*mixer, &moving, 1.0f, false);
        Feed(*mixer, &paused, 1.0f, true)->Pause();
        Vector3 v;
        float c;
        mixer->ComputeValue(&v, &c, 0.0f, 1.0f);
        EXPECT_EQ(v, n ? Vector3(1, 0, 0) : Vector3(1, 0, 4)) << n;
        mixer.reset();
    }
}

TEST_F(AdditiveTest, EmptyRotationMixersGiveTheIdentity) {
    AnimationAdditiveMixer<Quaternion, 0> q;
    Quaternion out(1, 2, 3, 4);
    float c = 1;
    q.ComputeValue(&out, &c, 0.0f, 1.0f);
    EXPECT_EQ(out, Quaternion::kIdentity);
    EXPECT_EQ(c, 0.0f);
    AnimationAdditiveMixer<Transform, 0> t;
    Transform tout;
    float tc[2] = {1, 1};
    t.ComputeValue(&tout, tc, 0.0f, 1.0f);
    EXPECT_EQ(tout, Transform::kIdentity);
    EXPECT_EQ(tc[0] + tc[1], 0.0f);
}

TEST_F(AdditiveTest, OperationsMakeMixersOfTheValueType) {
    struct Case { MetaClassDescription* desc; bool has; };
    const Case cases[] = {
        {MetaClassDescription_Typed<float>::GetMetaClassDescription(), true},
        {MetaClassDescription_Typed<Transform>::GetMetaClassDescription(), true},
        {MetaClassDescription_Typed<ScriptEnum>::GetMetaClassDescription(), true},
        {MetaClassDescription_Typed<Handle<PropertySet>>::GetMetaClassDescription(), true},
        {MetaClassDescription_Typed<Symbol>::GetMetaClassDescription(), false},
    };
    for (const Case& k : cases) {
        for (int op : {(int)eMetaOpCreateAnimMixer, (int)eMetaOpCreateAnimAdditiveMixer}) {
            AnimationMixerBase* mixer = nullptr;
            const MetaOpResult r = PerformMetaOperation(nullptr, k.desc, nullptr, op, nullptr, &mixer);
            EXPECT_EQ(r == eMetaOp_Succeed, k.has);
            EXPECT_EQ(mixer != nullptr, k.has);
            if (mixer) {
                EXPECT_EQ(mixer->GetValueClassDescription(), k.desc);
                EXPECT_EQ(dynamic_cast<AnimationAdditiveMixerBase*>(mixer) != nullptr, op == eMetaOpCreateAnimAdditiveMixer);
            }
            delete mixer;
        }
    }
}

}  // namespace
