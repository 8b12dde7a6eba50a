// Constant values, the typed interface and the blended-value helpers.
#include <vector>

#include "AnimationFixture.h"
#include "ConsoleCapture.h"
#include "Animation/SingleValue.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "Animation/AnimationValueSerializeContext.h"
#include <cstring>

namespace {

TEST(SingleValue, Vector3CodesDecodeOverTheirBound) {
    struct Case { uint32_t code; Vector3 expect; bool ok; };
    const uint32_t all = 1023u | (1023u << 10) | (1023u << 20);
    const Case cases[] = {
        {0u, {-1, -1, -1}, true},
        {all | (2u << 30), {2, 2, 2}, true},
        {all | (1u << 30), {1.5f, 1.5f, 1.5f}, true},
        {1023u, {1, -1, -1}, true},
        {3u << 30, {}, false},   // no fourth bound: refused
    };
    for (const Case& k : cases) {
        Vector3 v(9, 9, 9);
        EXPECT_EQ(SingleVector3Value::DecompressValue(k.code, v), k.ok) << k.code;
        if (k.ok) {
            EXPECT_EQ(v, k.expect) << k.code;
        }
    }
}

// Writes a value body with the stream's own primitives, reads it back into a value.
template <class V>
bool ReadBody(const std::vector<uint32_t>& words, V& value) {
    FileMemory file;
    {
        MetaStream s;
        if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) return false;
        for (uint32_t w : words) {
            uint32_t x = w;
            s.serialize_uint32(x);
        }
        if (!s.Close()) return false;
    }
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
    AnimationValueSerializeContext context(&s);
    return value.SerializeIn(&context, 0);
}

uint32_t Bits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }

TEST(SingleValue, BodiesReadTheirPackedForms) {
    ConsoleCapture console;
    SingleVector3Value v;
    ASSERT_TRUE(ReadBody<SingleVector3Value>({0xFFFFFFFFu, Bits(0.25f), Bits(-3.0f), Bits(7.5f)}, v));
    EXPECT_EQ(v.mValue, Vector3(0.25f, -3.0f, 7.5f));
    ASSERT_TRUE(ReadBody<SingleVector3Value>({0u}, v));
    EXPECT_EQ(v.mValue, Vector3(-1, -1, -1));
    EXPECT_FALSE(ReadBody<SingleVector3Value>({3u << 30}, v));
    EXPECT_FALSE(ReadBody<SingleVector3Value>({0xFFFFFFFFu, Bits(1.0f)}, v));   // raw vector cut short

    Quaternion q(Vector3(0, 1, 0), 0.5f);
    SingleQuaternionValue sq;
    ASSERT_TRUE(ReadBody<SingleQuaternionValue>({Quaternion(q).Compress()}, sq));
    EXPECT_NEAR(sq.mValue.Dot(q), 1.0f, 1e-3f);

    SingleValue<float> f;
    ASSERT_TRUE(ReadBody<SingleValue<float>>({Bits(0.75f)}, f));
    EXPECT_EQ(f.mValue, 0.75f);
}

TEST(SingleValue, ComputeReportsTheConstantAndTransformTwoWeights) {
    SingleValue<Transform> t(Transform(Quaternion(0, 1, 0, 0), Vector3(1, 2, 3)));
    Transform out;
    float c[2] = {0, 0};
    t.ComputeValue(&out, c, 5.0f, 0.1f);
    EXPECT_EQ(out, t.mValue);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 1.0f);
    EXPECT_TRUE(t.IsPoseValue());

    SingleValue<String> s(String("walk"));
    String text;
    s.ComputeValue(&text, c, 0.0f, 1.0f);
    EXPECT_EQ(text, "walk");

    AnimatedValueInterface<float> none;
    float value = 4.0f;
    c[0] = 1.0f;
    none.ComputeValue(&value, c, 0.0f, 1.0f);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(c[0], 0.0f);
}

TEST(SingleValue, BlendedValueBlendsBelowFullWeightAndReplacesAbove) {
    SingleContributionValue<float> v;
    v.mValue = 10.0f;
    struct Case { float contribution, expect; };
    const Case cases[] = {{0.5f, 5.0f}, {0.999999f, 9.99999f}, {0.9999995f, 10.0f}, {0.0f, 0.0f}};
    for (const Case& k : cases) {
        v.mContribution = k.contribution;
        EXPECT_NEAR(v.GetBlendedValue<float>(0.0f, 0.0f), k.expect, 1e-6f) << k.contribution;
    }
    v.mContribution = 0.999999f;
    EXPECT_LT(v.GetBlendedValue<float>(0.0f, 0.0f), 10.0f);
}

// Counts its evaluations.
struct CountingValue : SingleValue<float> {
    int evaluations = 0;
    void ComputeValue(void* value, float* c, float t, float k) override {
        ++evaluations;
        SingleValue<float>::ComputeValue(value, c, t, k);
    }
};

TEST_F(AnimationTest, BlendedValueWithAControllerWeighsByItsContribution) {
    CountingValue v;
    v.mValue = 8.0f;
    Ptr<PlaybackController> c = new PlaybackController();
    c->SetLength(1.0f);
    EXPECT_EQ(v.GetBlendedValue<float>(2.0f, c), 2.0f);   // not playing: not evaluated
    EXPECT_EQ(v.evaluations, 0);
    c->Play();
    c->SetContribution(0.25f);
    EXPECT_FLOAT_EQ(v.GetBlendedValue<float>(0.0f, c), 2.0f);
    EXPECT_EQ(v.evaluations, 1);
}

TEST(AnimBlend, EachTypeBlendsByItsRule) {
    EXPECT_FLOAT_EQ(AnimBlend(1.0f, 3.0f, 0.25f), 1.5f);
    EXPECT_EQ(AnimBlend(1, 4, 0.5f), 2);          // 1 + trunc(1.5)
    EXPECT_EQ(AnimBlend(4, 1, 0.5f), 3);          // 4 + trunc(-1.5)
    EXPECT_FALSE(AnimBlend(false, true, 0.49f));
    EXPECT_TRUE(AnimBlend(false, true, 0.5f));
    EXPECT_EQ(AnimBlend(String("a"), String("b"), 0.4f), "a");
    EXPECT_EQ(AnimBlend(Vector3(0, 0, 0), Vector3(2, 4, 6), 0.5f), Vector3(1, 2, 3));
    EXPECT_EQ(AnimBlend(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));
    // Half way from the identity to a quarter turn about Z, along the shorter arc either sign.
    const Quaternion rz90(0, 0, 0.70710678f, 0.70710678f);
    for (const Quaternion& q : {rz90, Quaternion(-rz90.x, -rz90.y, -rz90.z, -rz90.w)}) {
        const Quaternion h = AnimBlend(Quaternion::kIdentity, q, 0.5f);
        EXPECT_NEAR(h.z, 0.3826834f, 1e-5f);
        EXPECT_NEAR(h.w, 0.9238795f, 1e-5f);
    }
}

}  // namespace
