// Animation files written by the independent writer (tests/writers/anm.py)
// from the animation layout: every layout version gives the values, their
// samples, flags and names as written, and the engine writes a loaded
// animation back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "Animation/Animation.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/KeyframedValue.h"
#include "Animation/SingleValue.h"
#include "IndependentWriter.h"
#include "TestTempDir.h"

namespace {

class IndependentAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }
    std::string Write(const std::string& json) {
        const std::string bytes = IndependentFileBytes("anm", json, mDir / "written.anm");
        EXPECT_FALSE(bytes.empty()) << "the writer failed";
        return bytes;
    }
    std::filesystem::path mDir = QVTestTempDir("written-anm");
};

// Keyframed values (two of float, one of Vector3) and a single Transform; the trailing
// names and flags differ from those in the bodies.
std::string Values(int version) {
    return "{\"version\": " + std::to_string(version) + R"(, "flags": 5, "name": "wave", "length": 2.5, "values": [
        {"class": "KeyframedValue<float>", "name": "Alpha", "flags": 32, "file_name": "alpha2", "file_flags": 50331680,
         "min": 0, "max": 4, "samples": [[0, true, 2, 0.0], [2, false, 1, 4.0]]},
        {"class": "KeyframedValue<float>", "name": "Beta", "flags": 0, "file_name": "beta2",
         "min": 1, "max": 1, "samples": [[0.5, true, 0, 1.0]]},
        {"class": "KeyframedValue<Vector3>", "name": "pos", "flags": 67108864, "file_name": "pos2",
         "min": [0, 0, 0], "max": [1, 2, 3], "samples": [[0, true, 4, [0, 0, 0]], [1, true, 4, [1, 2, 3]]]},
        {"class": "SingleValue<Transform>", "file_name": "root", "file_flags": 50331648,
         "value": {"rot": [0, 0.6, 0, 0.8], "trans": [7, 8, 9]}}]})";
}

}  // namespace

TEST_F(IndependentAnimationTest, EveryLayoutVersionGivesItsValuesFlagsAndNames) {
    for (int version = 0; version <= 4; ++version) {
        SCOPED_TRACE(version);
        Animation a;
        ASSERT_TRUE(ReadMetaStreamBytes(Write(Values(version)), "wave.anm", a));
        EXPECT_EQ(a.mVersion, version);
        EXPECT_EQ(a.mFlags, 5u);
        EXPECT_EQ(a.mName, Symbol("wave"));
        EXPECT_EQ(a.mLength, 2.5f);
        ASSERT_EQ(a.GetNumValues(), 4);
        auto* alpha = dynamic_cast<KeyframedValue<float>*>(a.GetValue(0));
        auto* beta = dynamic_cast<KeyframedValue<float>*>(a.GetValue(1));
        auto* pos = dynamic_cast<KeyframedValue<Vector3>*>(a.GetValue(2));
        auto* root = dynamic_cast<SingleValue<Transform>*>(a.GetValue(3));
        ASSERT_TRUE(alpha && beta && pos && root);
        ASSERT_EQ(alpha->mSamples.GetSize(), 2);
        EXPECT_EQ(alpha->mSamples[1].mTime, 2.0f);
        EXPECT_EQ(alpha->mSamples[1].mValue, 4.0f);
        EXPECT_FALSE(alpha->mSamples[1].mbInterpolateToNextKey);
        EXPECT_EQ(alpha->mSamples[0].mTangentMode, 2);
        EXPECT_EQ(alpha->mMaxVal, 4.0f);
        EXPECT_EQ(beta->mSamples.GetSize(), 1);
        EXPECT_EQ(beta->mMinVal, 1.0f);
        EXPECT_EQ(pos->mSamples[1].mValue, Vector3(1, 2, 3));
        EXPECT_EQ(pos->mMaxVal, Vector3(1, 2, 3));
        EXPECT_EQ(root->mValue.mTrans, Vector3(7, 8, 9));
        EXPECT_EQ(root->mValue.mRot.y, 0.6f);
        // Names: the bodies' up to version 1, the trailing ones from version 2.
        EXPECT_EQ(alpha->mName, Symbol(version >= 2 ? "alpha2" : "Alpha"));
        EXPECT_EQ(pos->mName, Symbol(version >= 2 ? "pos2" : "pos"));
        EXPECT_EQ(root->mName, version >= 2 ? Symbol("root") : Symbol());
        // Flags: the bodies' up to version 2, the trailing words from version 3.
        EXPECT_EQ(alpha->mFlags, version >= 3 ? 50331680u : 32u);
        EXPECT_EQ(pos->mFlags, 67108864u);
        EXPECT_EQ(root->mFlags, version >= 3 ? 50331648u : 0u);
    }
}

TEST_F(IndependentAnimationTest, TheEngineWritesALoadedAnimationBackTheSame) {
    // The trailing names and flags equal the bodies' ones: the engine writes one of each.
    const std::string bytes = Write(R"({"version": 4, "symbol_texts": false, "flags": 1, "name": "nod", "length": 1,
        "values": [{"class": "KeyframedValue<Quaternion>", "name": "head", "flags": 50331648, "min": [0, 0, 0, 1],
                    "max": [0, 1, 0, 0], "samples": [[0, true, 3, [0, 0, 0, 1]], [1, true, 3, [0, 1, 0, 0]]]},
                   {"class": "SingleValue<float>", "name": "Alpha", "flags": 32, "value": 0.5},
                   {"class": "SingleValue<Transform>", "name": "root", "value": {"trans": [1, 2, 3]}}]})");
    Animation a;
    ASSERT_TRUE(ReadMetaStreamBytes(bytes, "wave.anm", a));
    EXPECT_TRUE(SameFile(WriteMetaStreamBytes(a, "wave.anm"), bytes));
    // An animation without values and without a name takes its file's name.
    Animation empty;
    ASSERT_TRUE(ReadMetaStreamBytes(Write(R"({"version": 4, "length": 1})"), "a\\b/idle.anm", empty));
    EXPECT_EQ(empty.GetNumValues(), 0);
    EXPECT_EQ(empty.mName, Symbol("b/idle.anm"));
}
