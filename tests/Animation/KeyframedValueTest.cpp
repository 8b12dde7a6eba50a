// Keyframed values: segment rules per tangent mode and type, the curves, and
// both readers leaving the same evaluable value.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Animation/AnimOrChore.h"
#include "Animation/KeyframedValue.h"
#include "Animation/PhonemeKey.h"
#include "Animation/AnimationValueSerializeContext.h"
#include "ConsoleCapture.h"
#include "KeyframedRoundTrip.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/SerializedVersionInfo.h"

namespace {

template <class T>
KeyframedValue<T> Keys(std::initializer_list<std::tuple<float, T, int>> samples) {
    KeyframedValue<T> v;
    for (const auto& [time, value, mode] : samples) {
        typename KeyframedValue<T>::Sample s;
        s.mTime = time;
        s.mValue = value;
        s.mTangentMode = mode;
        v.mSamples.Push_Back(s);
    }
    v.ComputeRecipTimes();
    return v;
}

template <class T>
T At(KeyframedValue<T>& v, float time, float* contribution = nullptr) {
    T out = AnimZeroValue<T>();
    float c[2] = {-1, -1};
    v.ComputeValue(&out, c, time, 1.0f);
    if (contribution) *contribution = c[0];
    return out;
}

TEST(KeyframedValue, FloatSegmentsFollowTheirTangentModes) {
    struct Case { int m0, m1; float t0, v0, t1, v1, at, expect; };
    const Case cases[] = {
        {eTangentKnot, eTangentKnot, 0, 0, 2, 4, 0.5f, 1.0f},
        {eTangentStepped, eTangentKnot, 0, 0, 2, 4, 1.99f, 0.0f},
        {eTangentStepped, eTangentKnot, 0, 0, 2, 4, 2.0f, 4.0f},
        {eTangentSmooth, eTangentSmooth, 0, 0, 1, 1, 0.25f, 0.203125f},
        {eTangentSmooth, eTangentSmooth, 0, 0, 1, 1, 0.5f, 0.5f},
        {eTangentFlat, eTangentFlat, 0, 0, 1, 1, 0.25f, 0.15625f},
        // Knot-like ends of a curved segment make the straight line.
        {eTangentUnknown, eTangentStepped, 0, 0, 2, 4, 0.5f, 1.0f},
        {eTangentKnot, eTangentUnknown, 0, 0, 2, 4, 1.5f, 3.0f},
        // Modes outside the table act as knots.
        {77, -3, 0, 0, 2, 4, 0.5f, 1.0f},
        // Before the first and at or after the last sample.
        {eTangentSmooth, eTangentSmooth, 1, 5, 2, 7, 0.0f, 5.0f},
        {eTangentSmooth, eTangentSmooth, 1, 5, 2, 7, 2.0f, 7.0f},
    };
    for (const Case& k : cases) {
        KeyframedValue<float> v = Keys<float>({{k.t0, k.v0, k.m0}, {k.t1, k.v1, k.m1}});
        float c = 0;
        EXPECT_NEAR(At(v, k.at, &c), k.expect, 1e-6f) << k.m0 << " " << k.m1 << " at " << k.at;
        EXPECT_EQ(c, 1.0f);
    }
}

TEST(KeyframedValue, EmptyAndSingleSampleValues) {
    KeyframedValue<float> none;
    float c = 1;
    EXPECT_EQ(At(none, 1.0f, &c), 0.0f);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(none.GetMinTime(), 1000000.0f);
    EXPECT_EQ(none.GetMaxTime(), 0.0f);
    EXPECT_TRUE(none.IsEmptyValue() && none.IsPoseValue());
    KeyframedValue<float> one = Keys<float>({{1, 3, eTangentSmooth}});
    EXPECT_EQ(At(one, -5.0f, &c), 3.0f);
    EXPECT_EQ(c, 1.0f);
    EXPECT_TRUE(one.IsPoseValue());
    EXPECT_FALSE(one.IsEmptyValue());
}

TEST(KeyframedValue, OtherTypesInterpolateByTheirRules) {
    KeyframedValue<int> i = Keys<int>({{0, 0, eTangentKnot}, {1, 3, eTangentKnot}});
    EXPECT_EQ(At(i, 0.5f), 1);
    KeyframedValue<bool> b = Keys<bool>({{0, false, eTangentKnot}, {1, true, eTangentKnot}});
    EXPECT_FALSE(At(b, 0.49f));
    EXPECT_TRUE(At(b, 0.5f));
    KeyframedValue<String> s = Keys<String>({{0, String("a"), eTangentSmooth}, {1, String("b"), eTangentSmooth}});
    EXPECT_EQ(At(s, 0.49f), "a");
    EXPECT_EQ(At(s, 0.5f), "b");
    KeyframedValue<Handle<PropertySet>> h;
    h.mSamples.Push_Back();
    h.mSamples.Push_Back();
    h.mSamples[0].mTangentMode = h.mSamples[1].mTangentMode = eTangentKnot;
    h.mSamples[1].mTime = 1.0f;
    h.mSamples[1].mValue = Handle<PropertySet>(String("b.prop"));
    h.ComputeRecipTimes();
    ASSERT_FALSE(h.mSamples[1].mValue.IsEmpty());
    EXPECT_TRUE(At(h, 0.0f) == h.mSamples[1].mValue);   // the second handle from the first sample on
}

PhonemeKey Phoneme(const char* name) {
    PhonemeKey k;
    k.mPhoneme = Symbol(name);
    k.mHoldTime = 0.25f;
    return k;
}

AnimOrChore Ref(const char* file) {
    AnimOrChore r;
    r.SetFileName(file);
    return r;
}

// Keys never blend: a straight segment keeps the first key, a curved one is
// the neutral key throughout. References switch at the half, as strings do.
TEST(KeyframedValue, PhonemeKeysAndReferencesSwitchByTheirOwnRules) {
    ObjCacheMgr cache;   // references are named through the cache
    const PhonemeKey aa = Phoneme("AA"), ee = Phoneme("EE");
    struct Case { int m0, m1; float at; PhonemeKey key; const char* ref; };
    const Case cases[] = {
        {eTangentKnot, eTangentKnot, 0.0f, aa, "wave.anm"},
        {eTangentKnot, eTangentKnot, 0.49f, aa, "wave.anm"},
        {eTangentKnot, eTangentKnot, 0.5f, aa, "bow.chore"},
        {eTangentKnot, eTangentKnot, 0.99f, aa, "bow.chore"},
        {eTangentStepped, eTangentKnot, 0.75f, aa, "wave.anm"},
        {eTangentSmooth, eTangentSmooth, 0.0f, PhonemeKey::kNeutralPhoneme, "wave.anm"},
        {eTangentSmooth, eTangentSmooth, 0.25f, PhonemeKey::kNeutralPhoneme, "wave.anm"},
        {eTangentFlat, eTangentKnot, 0.75f, PhonemeKey::kNeutralPhoneme, "bow.chore"},
        {eTangentSmooth, eTangentSmooth, 1.0f, ee, "bow.chore"},   // the last sample's time
        {eTangentSmooth, eTangentSmooth, -1.0f, aa, "wave.anm"},
    };
    for (const Case& k : cases) {
        KeyframedValue<PhonemeKey> keys = Keys<PhonemeKey>({{0, aa, k.m0}, {1, ee, k.m1}});
        KeyframedValue<AnimOrChore> refs =
            Keys<AnimOrChore>({{0, Ref("wave.anm"), k.m0}, {1, Ref("bow.chore"), k.m1}});
        float c = 0;
        EXPECT_EQ(At(keys, k.at, &c), k.key) << k.m0 << " " << k.m1 << " at " << k.at;
        EXPECT_EQ(c, 1.0f);
        EXPECT_EQ(At(refs, k.at).GetName(), k.ref) << k.m0 << " " << k.m1 << " at " << k.at;
    }
    KeyframedValue<PhonemeKey> none;
    float c = 1;
    EXPECT_EQ(At(none, 0.5f, &c), PhonemeKey::kNeutralPhoneme);
    EXPECT_EQ(c, 0.0f);
}

// Rotations about one axis: slerp reduces to angle interpolation, so the
// pyramid must give the rotation by the Catmull-Rom curve of the angles.
TEST(KeyframedValue, QuaternionCurveMatchesTheCurveOfTheAngles) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> step(-1.2f, 1.2f), at(0.0f, 1.0f);
    for (int n = 0; n < 200; ++n) {
        float a[4];
        a[0] = step(rng);
        for (int k = 1; k < 4; ++k) a[k] = a[k - 1] + step(rng);
        Quaternion q[4];
        for (int k = 0; k < 4; ++k) q[k] = Quaternion(Vector3(0, 1, 0), a[k]);
        const float u = at(rng);
        const Quaternion got = CatmullRomCurve<Quaternion>(q[0], q[1], q[2], q[3]).GetPoint(u);
        const float angle = CatmullRomCurve<float>(a[0], a[1], a[2], a[3]).GetPoint(u);
        const Quaternion want(Vector3(0, 1, 0), angle);
        EXPECT_NEAR(std::fabs(got.Dot(want)) / std::sqrt(got.Dot(got)), 1.0f, 1e-5f);
    }
    KeyframedValue<Quaternion> v = Keys<Quaternion>(
        {{0, Quaternion::kIdentity, eTangentSmooth}, {1, Quaternion(Vector3(0, 0, 1), 1.0f), eTangentSmooth}});
    const Quaternion mid = At(v, 0.3f);
    EXPECT_NEAR(mid.Dot(mid), 1.0f, 1e-6f);
}


TEST(KeyframedValue, FastAndGenericReadsEvaluateIdentically) {
    KeyframedValue<float> in = Keys<float>({{0, 0, eTangentSmooth}, {0.5f, 2, eTangentKnot}, {2, -1, eTangentFlat}});
    in.mName = Symbol("Alpha");
    in.mFlags = 0x20;
    KeyframedValue<Transform> tin = Keys<Transform>(
        {{0, Transform::kIdentity, eTangentSmooth}, {2, Transform(Quaternion(Vector3(0, 1, 0), 1.5f), Vector3(1, 2, 3)), eTangentSmooth}});
    for (bool generic : {false, true}) {
        KeyframedValue<float> out;
        ASSERT_TRUE(RoundTrip(in, out, generic)) << generic;
        EXPECT_EQ(out.mName, in.mName);
        EXPECT_EQ(out.mFlags, in.mFlags);
        ASSERT_EQ(out.mSamples.GetSize(), 3);
        for (float t = -0.5f; t < 2.5f; t += 0.1f) EXPECT_EQ(At(out, t), At(in, t)) << t << " generic " << generic;
        KeyframedValue<Transform> tout;
        ASSERT_TRUE(RoundTrip(tin, tout, generic));
        for (float t = 0.0f; t < 2.0f; t += 0.25f) EXPECT_EQ(At(tout, t), At(tin, t)) << t;
    }
}

// Both types are written in blocks; either reader gives back every sample.
TEST(KeyframedValue, PhonemeKeysAndReferencesReadBackThroughBothReaders) {
    ObjCacheMgr cache;   // references are named through the cache
    PhonemeKey aa = Phoneme("AA");
    aa.mFadeInTime = 0.1f;
    aa.mTargetContribution = 0.5f;
    KeyframedValue<PhonemeKey> keys = Keys<PhonemeKey>({{0, aa, eTangentKnot}, {0.5f, Phoneme("MM"), eTangentStepped}});
    keys.mName = Symbol("Phoneme");
    KeyframedValue<AnimOrChore> refs =
        Keys<AnimOrChore>({{0, Ref("wave.anm"), eTangentKnot}, {2, Ref("bow.chore"), eTangentKnot}});
    for (bool generic : {false, true}) {
        KeyframedValue<PhonemeKey> keysOut;
        ASSERT_TRUE(RoundTrip(keys, keysOut, generic)) << generic;
        EXPECT_EQ(keysOut.mName, Symbol("Phoneme"));
        ASSERT_EQ(keysOut.mSamples.GetSize(), 2);
        EXPECT_EQ(keysOut.mSamples[0].mValue, aa);
        EXPECT_EQ(keysOut.mSamples[1].mTangentMode, eTangentStepped);
        EXPECT_EQ(At(keysOut, 0.75f), Phoneme("MM"));
        KeyframedValue<AnimOrChore> refsOut;
        ASSERT_TRUE(RoundTrip(refs, refsOut, generic)) << generic;
        ASSERT_EQ(refsOut.mSamples.GetSize(), 2);
        EXPECT_EQ(refsOut.mSamples[0].mValue.GetName(), "wave.anm");
        EXPECT_TRUE(refsOut.mSamples[0].mValue.mhChore.IsEmpty());
        EXPECT_EQ(refsOut.mSamples[1].mValue.GetName(), "bow.chore");
        EXPECT_TRUE(refsOut.mSamples[1].mValue.mhAnim.IsEmpty());
        EXPECT_EQ(At(refsOut, 1.0f).GetName(), "bow.chore");
    }
}

TEST(KeyframedValue, CloseSamplesGetNoReciprocalAndHugeCountsAreRefused) {
    KeyframedValue<float> v = Keys<float>({{0, 1, eTangentKnot}, {0.00005f, 2, eTangentKnot}, {1, 3, eTangentKnot}});
    EXPECT_EQ(v.mSamples[0].mRecipTimeToNextSample, 0.0f);
    EXPECT_EQ(v.mSamples[2].mRecipTimeToNextSample, 1.0f);

    // A count far beyond the bytes left fails the read without allocating.
    KeyframedValue<float> in = Keys<float>({{0, 1, eTangentKnot}});
    FileMemory file;
    {
        MetaStream s;
        ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(&s, &in));
        ASSERT_TRUE(s.Close());
    }
    std::vector<char> bytes(file.FileSize());
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), (int)bytes.size());
    const int countAt = (int)bytes.size() - 13 - 4;
    int32_t count;
    std::memcpy(&count, &bytes[countAt], 4);
    ASSERT_EQ(count, 1);
    count = 0x7FFFFFFF;
    std::memcpy(&bytes[countAt], &count, 4);
    FileMemory bad;
    bad.Write(bytes.data(), (int)bytes.size());
    bad.Seek(0, eSeek_Begin);
    ConsoleCapture console;
    MetaStream s;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&bad), MetaStream::eMetaStream_Read));
    AnimationValueSerializeContext context(&s);
    KeyframedValue<float> out;
    EXPECT_FALSE(out.SerializeIn(&context, 0));
    EXPECT_EQ(out.mSamples.GetSize(), 0);
}

}  // namespace
