// Mixers: priority groups, weights, the activity threshold, re-sorting, the
// Transform channels, and records released after every computation.
#include <memory>
#include <vector>

#include "AnimationFixture.h"
#include "Animation/AnimOrChore.h"
#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/AnimationMixer.h"
#include "Animation/PhonemeKey.h"
#include "Animation/SingleValue.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

namespace {

using PC = PlaybackController;

// A constant float that counts how often it is evaluated.
struct Counted : SingleValue<float> {
    explicit Counted(float v) : SingleValue<float>(v) {}
    int evaluations = 0;
    void ComputeValue(void* value, float* c, float t, float k) override {
        ++evaluations;
        SingleValue<float>::ComputeValue(value, c, t, k);
    }
};

class MixerTest : public MixerFeedTest {
protected:
    template <class T, class M>
    T Mix(M& mixer, float* contribution) {
        T out = AnimZeroValue<T>();
        mixer.ComputeValue(&out, contribution, 0.0f, 1.0f);
        return out;
    }
    std::vector<std::unique_ptr<Counted>> values;
    Counted* Value(float v) { values.push_back(std::make_unique<Counted>(v)); return values.back().get(); }
};

TEST_F(MixerTest, FloatPriorityAndWeightTable) {
    struct In { float value; int priority; float weight; };
    struct Case { std::vector<In> in; float expect, contribution; };
    const Case cases[] = {
        {{{0, 0, 0.25f}, {4, 0, 0.75f}}, 3.0f, 0.75f},            // weighted average, largest weight
        {{{8, 5, 0.5f}, {2, 0, 1.0f}}, 5.0f, 1.0f},               // half over full: midpoint
        {{{8, 5, 0.5f}, {2, 0, 0.25f}}, 8.0f, 0.5f},              // half over quarter: the high group
        {{{6, 0, 0.4f}}, 6.0f, 0.4f},
    };
    for (const Case& k : cases) {
        AnimationMixer<float, 0> mixer;
        for (const In& i : k.in) Feed(mixer, Value(i.value), i.priority, i.weight);
        float c = -1;
        EXPECT_FLOAT_EQ(Mix<float>(mixer, &c), k.expect);
        EXPECT_FLOAT_EQ(c, k.contribution);
    }
}

TEST_F(MixerTest, AFullHighGroupHidesLowerOnesFromEvaluation) {
    struct Case { float high; bool lowEvaluated; };
    for (const Case& k : {Case{1.0f, false}, Case{0.999991f, false}, Case{0.99999f, true}}) {
        AnimationMixer<float, 0> mixer;
        Feed(mixer, Value(1), 10, k.high);
        Counted* low = Value(2);
        Feed(mixer, low, 0, 1.0f);
        float c;
        Mix<float>(mixer, &c);
        EXPECT_EQ(low->evaluations > 0, k.lowEvaluated) << k.high;
    }
}

TEST_F(MixerTest, EntriesLeaveBelowTheThresholdAndReturnAheadOfTheirPriority) {
    AnimationMixer<float, 0> mixer;
    Feed(mixer, Value(1), 0, 1.0f);
    PC* dipping = Feed(mixer, Value(2), 0, 1.0f);
    Feed(mixer, Value(3), 0, 1.0f);
    // Newest of equal priority comes first: 3, 2, 1.
    EXPECT_EQ(mixer.mActiveValues.head()->mpValue, values[2].get());
    dipping->SetContribution(0.000005f);
    EXPECT_EQ(mixer.GetNumActiveValues(), 2);   // at once
    float c;
    EXPECT_FLOAT_EQ(Mix<float>(mixer, &c), 2.0f);   // 1 and 3 averaged
    dipping->SetContribution(1.0f);
    EXPECT_EQ(mixer.GetNumActiveValues(), 2);   // waits for the next computation
    Mix<float>(mixer, &c);
    EXPECT_EQ(mixer.mActiveValues.head()->mpValue, values[1].get());
    mixer.RemoveValue(dipping);
    EXPECT_EQ(mixer.GetNumActiveValues() + mixer.GetNumInactiveValues(), 2);
    EXPECT_EQ(dipping->mMixedValues.GetNumElements(), 0);
}

TEST_F(MixerTest, NonBlendingTypesAndEmptyMixers) {
    AnimationMixer<Quaternion, 0> empty;
    float c = 1;
    EXPECT_EQ(Mix<Quaternion>(empty, &c), Quaternion(0, 0, 0, 0));
    EXPECT_EQ(c, 0.0f);

    // Equal priority: the one added first comes last and wins; a higher group
    // replaces a string only with at least half of the total.
    SingleValue<String> a(String("first")), b(String("second")), high(String("high"));
    AnimationMixer<String, 0> strings;
    Feed(strings, &a, 0, 1.0f);
    Feed(strings, &b, 0, 1.0f);
    EXPECT_EQ(Mix<String>(strings, &c), "first");
    PC* top = Feed(strings, &high, 5, 0.4f);
    EXPECT_EQ(Mix<String>(strings, &c), "first");
    top->SetContribution(0.5f);
    EXPECT_EQ(Mix<String>(strings, &c), "high");
}

// Both kinds of mixer come from the value type; a phoneme key mixer keeps the
// lowest group's key, a reference mixer switches to a group of at least half.
TEST_F(MixerTest, PhonemeKeyAndReferenceMixersFromTheTypeSystem) {
    ObjCacheMgr cache;   // references are named through the cache
    Animation_RegisterTypes();
    for (int op : {eMetaOpCreateAnimMixer, eMetaOpCreateAnimAdditiveMixer}) {
        AnimationMixerBase* keys = nullptr;
        AnimationMixerBase* refs = nullptr;
        PerformMetaOperation(nullptr, MetaClassDescription_Typed<PhonemeKey>::GetMetaClassDescription(), nullptr, op,
                             nullptr, &keys);
        PerformMetaOperation(nullptr, MetaClassDescription_Typed<AnimOrChore>::GetMetaClassDescription(), nullptr, op,
                             nullptr, &refs);
        ASSERT_TRUE(keys && refs) << op;
        std::unique_ptr<AnimationMixerBase> own[] = {std::unique_ptr<AnimationMixerBase>(keys),
                                                     std::unique_ptr<AnimationMixerBase>(refs)};
        EXPECT_EQ(refs->GetValueClassDescription(), MetaClassDescription_Typed<AnimOrChore>::GetMetaClassDescription());
        float c = 1;
        EXPECT_EQ(Mix<PhonemeKey>(*keys, &c), PhonemeKey::kNeutralPhoneme);   // empty
        EXPECT_EQ(c, 0.0f);

        PhonemeKey low, high;
        low.mPhoneme = Symbol("AA");
        high.mPhoneme = Symbol("EE");
        SingleValue<PhonemeKey> lowKey(low), highKey(high);
        Feed(*keys, &lowKey, 0, 1.0f);
        Feed(*keys, &highKey, 5, 0.5f);   // half of the total: a string would switch
        EXPECT_EQ(Mix<PhonemeKey>(*keys, &c), low) << op;

        AnimOrChore wave, bow;
        wave.SetFileName("wave.anm");
        bow.SetFileName("bow.chore");
        SingleValue<AnimOrChore> lowRef(wave), highRef(bow);
        Feed(*refs, &lowRef, 0, 1.0f);
        PC* top = Feed(*refs, &highRef, 5, 0.4f);
        EXPECT_EQ(Mix<AnimOrChore>(*refs, &c).GetName(), "wave.anm") << op;
        top->SetContribution(0.5f);
        EXPECT_EQ(Mix<AnimOrChore>(*refs, &c).GetName(), "bow.chore") << op;
        for (auto& m : own) m->RemoveAllValues();
    }
}

TEST_F(MixerTest, TransformMixesTranslationAndRotationApart) {
    SingleValue<Transform> a(Transform(Quaternion::kIdentity, Vector3(0, 0, 0)));
    SingleValue<Transform> b(Transform(Quaternion(0, 0, 0.70710678f, 0.70710678f), Vector3(2, 0, 0)));
    AnimationMixer<Transform, 0> mixer;
    Feed(mixer, &a, 0, 0.5f);
    Feed(mixer, &b, 0, 0.5f);
    float c[2] = {0, 0};
    Transform t = Mix<Transform>(mixer, c);
    EXPECT_FLOAT_EQ(t.mTrans.x, 1.0f);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    t.mRot.Normalize();
    EXPECT_NEAR(t.mRot.z, 0.3826834f, 1e-5f);

    AnimationMixer<Transform, 0> none;
    EXPECT_EQ(Mix<Transform>(none, c), Transform::kZero);
    EXPECT_EQ(c[0] + c[1], 0.0f);
}

TEST_F(MixerTest, HandleAndStringRecordsAreReleasedAfterEveryComputation) {
    MetaClassDescription* desc = MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription();
    HandleObjectInfo* info = new HandleObjectInfo(String("mix.prop"), desc);
    Handle<PropertySet> keeper;
    keeper.SetObject(info);   // the record lives while a handle refers to it
    {
        SingleValue<Handle<PropertySet>> low, high;
        low.mValue.SetObject(info);
        high.mValue.SetObject(info);
        const int base = info->mHandleCount;
        AnimationMixer<Handle<PropertySet>, 0> mixer;
        Feed(mixer, &low, 0, 1.0f);
        Feed(mixer, &high, 3, 0.5f);
        for (int i = 0; i < 1000; ++i) {
            Handle<PropertySet> out;
            float c;
            mixer.ComputeValue(&out, &c, 0.0f, 1.0f);
            EXPECT_TRUE(out.GetHandleObjectInfo() == info);
        }
        EXPECT_EQ(info->mHandleCount, base);
    }
    EXPECT_EQ(info->mHandleCount, 1);
}

}  // namespace
