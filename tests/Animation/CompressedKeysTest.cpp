// Compressed key lists: the bit writer against an independent reader, the
// segment rules, agreement with keyframed values, and files without room.
#include <random>
#include <vector>

#include "AnimationFixture.h"
#include "AnmWriter.h"
#include "BitWriter.h"
#include "Animation/CompressedKeys.h"
#include "Animation/KeyframedValue.h"
#include "ConsoleCapture.h"

namespace {

// Twenty random layouts one after another, read back by one Python run.
TEST(BitWriter, FieldsMatchAnIndependentReader) {
    std::mt19937 rng(11);
    BitWriter w;
    std::vector<std::pair<int, int>> fields;
    std::vector<uint32_t> values;
    for (int layout = 0; layout < 20; ++layout) {
        const int n = 1 + (int)(rng() % 40);
        for (int i = 0; i < n; ++i) {
            const int width = (int)(rng() % 33);
            const uint32_t v = width == 32 ? (uint32_t)rng() : (uint32_t)rng() & ((1u << width) - 1);
            fields.push_back({w.GetBitCount(), width});
            values.push_back(v);
            w.Put(v, width);
        }
    }
    const std::vector<uint8_t> bytes = w.Bytes();
    EXPECT_EQ(PythonReadFields(bytes, fields), values);
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(BitBufferReadOffset(bytes.data(), fields[i].first, fields[i].second), values[i]) << i;
}

struct Key { float time; float value; int code; };

// CompressedKeys<float>'s body: count, value and time per key, then the codes.
anm::Body CompressedFloatBody(const std::vector<Key>& keys) {
    return [keys](MetaStream& s) {
        uint16_t n = (uint16_t)keys.size();
        s.serialize_uint16(n);
        for (Key k : keys) {
            s.serialize_float(k.value);
            s.serialize_float(k.time);
        }
        BitWriter modes;
        for (Key k : keys) modes.Put((uint32_t)k.code, 2);
        std::vector<uint8_t> bytes = modes.Bytes();
        if (!keys.empty()) s.serialize_bytes(bytes.data(), (int)(keys.size() + 3) / 4);
    };
}
int CompressedFloatData(size_t n) { return (int)(n * 8 + (n + 3) / 4 + 3) / 4 * 4 + 4; }

class CompressedKeysFile : public ::testing::Test {
protected:
    void SetUp() override {
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
    }
    // A version-4 animation holding one CompressedKeys<float>.
    bool Load(const std::vector<Key>& keys, Animation& a, int version = 4, int dataSize = -1) {
        anm::Spec spec;
        spec.version = version;
        spec.types.push_back({"CompressedKeys<float>", {CompressedFloatBody(keys)}});
        spec.dataSize = dataSize >= 0 ? dataSize : CompressedFloatData(keys.size());
        spec.flags = {0};
        spec.names = {Symbol("k")};
        FileMemory file;
        anm::Write(file, spec);
        file.SetFilename("keys.anm");
        MetaStream s;
        if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
        return PerformMetaSerialize(&s, &a);
    }
    static float At(Animation& a, float t, float* c = nullptr) {
        float v = -99, cc[2] = {-1, -1};
        a.GetValue(0)->ComputeValue(&v, cc, t, 1.0f);
        if (c) *c = cc[0];
        return v;
    }
};

TEST_F(CompressedKeysFile, SegmentRulesByCode) {
    struct Case { int c0, c1; float at, expect; };
    const Case cases[] = {
        {1, 1, 0.25f, 1.0f}, {0, 2, 0.99f, 0.0f}, {0, 2, 1.0f, 4.0f}, {1, 1, 0.0f, 0.0f}, {1, 1, -1.0f, 0.0f},
        {3, 3, 0.25f, 0.625f},   // flat ease: 4 (3u^2 - 2u^3)
    };
    for (const Case& k : cases) {
        Animation a;
        ASSERT_TRUE(Load({{0, 0, k.c0}, {1, 4, k.c1}}, a));
        float c = 0;
        EXPECT_NEAR(At(a, k.at, &c), k.expect, 1e-6f) << k.c0 << k.c1 << " at " << k.at;
        EXPECT_EQ(c, 1.0f);
    }
    Animation none;
    ASSERT_TRUE(Load({}, none));
    float c = 1;
    EXPECT_EQ(At(none, 0.5f, &c), 0.0f);
    EXPECT_EQ(c, 0.0f);
    Animation close;
    ASSERT_TRUE(Load({{0, 1, 1}, {0.00005f, 9, 1}, {1, 3, 1}}, close));
    EXPECT_EQ(At(close, 0.00002f), 1.0f);
}

TEST_F(CompressedKeysFile, MatchesKeyframedValuesWithModesOneHigher) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-3, 3), gap(0.05f, 0.7f), when(-0.5f, 6.0f);
    std::vector<Key> keys;
    KeyframedValue<float> reference;
    float t = 0;
    for (int i = 0; i < 12; ++i) {
        const Key k{t, value(rng), (int)(rng() % 4)};
        keys.push_back(k);
        KeyframedValue<float>::Sample s;
        s.mTime = k.time;
        s.mValue = k.value;
        s.mTangentMode = k.code + 1;
        reference.mSamples.Push_Back(s);
        t += gap(rng);
    }
    reference.ComputeRecipTimes();
    Animation a;
    ASSERT_TRUE(Load(keys, a));
    for (int i = 0; i < 200; ++i) {
        const float x = when(rng);
        float want = 0, c[2];
        reference.ComputeValue(&want, c, x, 1.0f);
        EXPECT_NEAR(At(a, x), want, 1e-6f) << x;
    }
}

TEST_F(CompressedKeysFile, FilesWithoutRoomForTheKeysAreRefused) {
    ConsoleCapture console;
    const std::vector<Key> keys = {{0, 0, 1}, {1, 4, 1}, {2, 1, 1}};
    Animation small, old;
    EXPECT_FALSE(Load(keys, small, 4, 8));   // data block too small for the arrays
    EXPECT_FALSE(Load(keys, old, 1));        // no data block before version 4
    EXPECT_EQ(small.GetNumValues() + old.GetNumValues(), 0);
}

}  // namespace
