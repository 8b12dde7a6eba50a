// Skeleton files written by the independent writer (tests/writers/skl.py)
// from the skeleton layout: every entry member loads as written, the engine
// writes the skeleton back byte for byte, and an agent builds its joints from it.
#include "SceneFixture.h"

#include <cmath>

#include "Animation/Animation.h"
#include "IndependentWriter.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"
#include "TestTempDir.h"

namespace {

// A hand with two fingers; the second finger's entry precedes its parent.
const char* kHand = R"({"symbol_texts": %s, "entries": [
    {"joint": "hand", "parent_index": -1, "pos": [0, 1, 0], "quat": [0, 0.2474040, 0, 0.9689124],
     "rest": {"rot": [0, 0, 0, 1], "trans": [9, 9, 9]}, "global_scale": [1, 2, 3], "local_scale": [4, 5, 6],
     "anim_scale": [0.5, 1, 1], "groups": {"upper": 1.0, "arm": 0.25}, "flags": 1},
    {"joint": "finger2", "parent": "finger1", "parent_index": 2, "pos": [1, 0, 0]},
    {"joint": "finger1", "parent": "hand", "parent_index": 0, "pos": [2, 0, 0],
     "quat": [0, 0, 0.7071068, 0.7071068]}]})";

class IndependentSkeletonTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        mDir = QVTestTempDir("written-skeletons");
    }
    void TearDown() override {
        SceneFixture::TearDown();
        std::filesystem::remove_all(mDir);
    }
    // The hand; symbols with their texts or, as the engine writes them, without.
    std::string WriteHand(bool symbolTexts) {
        char json[1024];
        std::snprintf(json, sizeof json, kHand, symbolTexts ? "true" : "false");
        const std::string bytes = IndependentFileBytes("skl", json, mDir / "written.skl");
        EXPECT_FALSE(bytes.empty()) << "the writer failed";
        return bytes;
    }
    std::filesystem::path mDir;
};

}  // namespace

TEST_F(IndependentSkeletonTest, EveryEntryMemberLoadsAsWrittenAndWritesBackTheSame) {
    const std::string bytes = WriteHand(false);
    Skeleton s;
    ASSERT_TRUE(ReadMetaStreamBytes(bytes, "hand.skl", s));
    ASSERT_EQ(s.GetNumEntries(), 3);
    const Skeleton::Entry& hand = s.mEntries[0];
    EXPECT_EQ(hand.mJointName, Symbol("hand"));
    EXPECT_EQ(hand.mParentIndex, -1);
    EXPECT_EQ(hand.mLocalPos, Vector3(0, 1, 0));
    EXPECT_EQ(hand.mLocalQuat.y, 0.2474040f);
    EXPECT_EQ(hand.mLocalQuat.w, 0.9689124f);
    EXPECT_EQ(hand.mRestXform.mTrans, Vector3(9, 9, 9)) << "as read; set-up recomputes it";
    EXPECT_EQ(hand.mGlobalTranslationScale, Vector3(1, 2, 3));
    EXPECT_EQ(hand.mLocalTranslationScale, Vector3(4, 5, 6));
    EXPECT_EQ(hand.mAnimTranslationScale, Vector3(0.5f, 1, 1));
    ASSERT_EQ(hand.mResourceGroupMembership.size(), 2u);
    EXPECT_EQ(hand.mResourceGroupMembership.at("arm"), 0.25f);
    EXPECT_EQ(hand.mResourceGroupMembership.at("upper"), 1.0f);
    EXPECT_EQ(hand.mFlags.mFlags, 1u);
    EXPECT_EQ(s.mEntries[1].mParentName, Symbol("finger1"));
    EXPECT_EQ(s.mEntries[1].mParentIndex, 2);
    EXPECT_EQ(s.mEntries[1].mGlobalTranslationScale, Vector3(1, 1, 1));
    EXPECT_EQ(s.mEntries[2].mLocalQuat.z, 0.7071068f);
    EXPECT_TRUE(SameFile(WriteMetaStreamBytes(s, "hand.skl"), bytes));
}

TEST_F(IndependentSkeletonTest, AnAgentBuildsItsJointsAndRestPoseFromTheFile) {
    mFiles.mFiles["hand.skl"] = WriteHand(true);
    PropertySet module;
    ASSERT_TRUE(Save(module, "module_skeleton.prop"));
    Scene* scene = NewScene("lab");
    scene->Initialize();
    Handle<PropertySet> cls = ClassSet("hand_class.prop", {"module_skeleton.prop"});
    cls->SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(String("hand.skl")));
    Agent* a = scene->CreateAgent("puppet", cls, Vector3(0, 0, 0), Quaternion::kIdentity, false);
    SkeletonInstance* inst = SkeletonInstance::Get(a);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetNode(Symbol("finger1"))->mNode->GetParent(), inst->GetNode(Symbol("hand"))->mNode.get());
    EXPECT_EQ(inst->GetNode(Symbol("finger2"))->mNode->GetParent(), inst->GetNode(Symbol("finger1"))->mNode.get());
    Skeleton* s = inst->GetSkeleton().GetObject();
    ASSERT_NE(s, nullptr);
    // Rest transforms from the local poses: finger2 sits 1 along finger1's
    // turned x (a quarter turn about z), finger1 2 along the hand's x turned
    // half a radian about y.
    const Vector3 f1 = s->mEntries[2].mRestXform.mTrans;
    const Vector3 f2 = s->mEntries[1].mRestXform.mTrans;
    EXPECT_NEAR(s->mEntries[0].mRestXform.mTrans.y, 1.0f, 1e-5f);
    EXPECT_NEAR((f1 - Vector3(0, 1, 0)).Length(), 2.0f, 1e-4f);
    EXPECT_NEAR((f2 - f1).Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(f2.y - f1.y), 1.0f, 1e-4f) << "finger1's x points along y";
}
