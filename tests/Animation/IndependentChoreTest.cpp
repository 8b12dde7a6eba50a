// Chore files written by the independent writer (tests/writers/chore.py)
// from the chore layout: the chore, its resources (one embedding an
// animation) and roles load field for field, and what the engine writes of a
// loaded chore reads back the same.
#include <gtest/gtest.h>

#include <filesystem>

#include "Animation/Animation.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/Chore.h"
#include "Animation/KeyframedValue.h"
#include "ConsoleCapture.h"
#include "IndependentWriter.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "TestTempDir.h"

namespace {

class IndependentChoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        mpCache = new ObjCacheMgr();
    }
    void TearDown() override {
        delete mpCache;
        std::filesystem::remove_all(mDir);
    }
    // The chore below; its symbols with their texts, or without, as the engine
    // writes them.
    std::string Write(bool symbolTexts) {
        const std::string json = std::string("{\"symbol_texts\": ") + (symbolTexts ? "true" : "false") + kChore;
        const std::string bytes = IndependentFileBytes("chore", json, mDir / "w.chore");
        EXPECT_FALSE(bytes.empty()) << "the writer failed";
        return bytes;
    }
    static constexpr const char* kChore = R"(, "name": "greet.chore", "flags": 20, "length": 3.5,
        "scene": "street.scene", "render_delay": 2, "synchronized_to": "line7", "dependencies": ["extra.anm"],
        "editor_props": {"Note": ["String", "draft"]},
        "resources": [
          {"name": "wave.anm", "object": "wave.anm", "length": 4, "priority": 3, "flags": 1, "group": "upper",
           "blocks": [[0, 1.5, false, 1], [2, 3.5, true, 0.5]], "no_pose": true, "views": [true, false, true, true],
           "group_include": {"upper": 1, "head": 0.5}, "aa_status": 6, "props": {"Volume": ["float", 0.25]},
           "control": {"version": 4, "name": "wave_control", "values": [{"class": "KeyframedValue<float>", "name": "time",
                       "samples": [[0, true, 2, 0.0], [3.5, true, 2, 1.0]]}]}},
          {"name": "inner.anm", "object": "inner.anm", "enabled": false, "control": {"name": "inner_control"},
           "embedded": {"version": 4, "name": "inner", "length": 1.25,
                        "values": [{"class": "SingleValue<float>", "name": "Alpha", "flags": 32, "value": 0.75}]}}],
        "agents": [
          {"name": "hero", "flags": 2, "resources": [0, 1], "actor": "Hero", "agent": "hero_agent",
           "attach": {"do": true, "to": "car", "node": "seat", "pos": [1, 2, 3], "quat": [0, 0, 0.6, 0.8],
                      "preserve": false, "leave": true}},
          {"name": "crowd", "resources": [1]}]})";
    ObjCacheMgr* mpCache = nullptr;
    std::filesystem::path mDir = QVTestTempDir("written-chores");
};

// The chore of kChore, field for field.
void ExpectGreet(const Chore& c) {
    EXPECT_EQ(c.mName, "greet.chore");
    EXPECT_EQ(c.mFlags.mFlags, 20u);
    EXPECT_EQ(c.mLength, 3.5f);
    EXPECT_EQ(c.mChoreSceneFile, "street.scene");
    EXPECT_EQ(c.mRenderDelay, 2);
    EXPECT_EQ(c.mSynchronizedToLocalization, Symbol("line7"));
    ASSERT_TRUE(c.mDependencies.GetResources());
    EXPECT_EQ((*c.mDependencies.GetResources())[0], "extra.anm");
    EXPECT_TRUE(c.mEditorProps.ExistKey(Symbol("Note")));
    ASSERT_EQ(c.GetNumResources(), 2);
    ChoreResource& r = *c.GetResource(0);
    EXPECT_EQ(r.mResName, "wave.anm");
    EXPECT_EQ(r.mResLength, 4.0f);
    EXPECT_EQ(r.mPriority, 3);
    EXPECT_EQ(r.mFlags.mFlags, 1u);
    EXPECT_EQ(r.mResourceGroup, "upper");
    ASSERT_EQ(r.mBlocks.GetSize(), 2);
    EXPECT_EQ(r.mBlocks[1].mStartTime, 2.0f);
    EXPECT_TRUE(r.mBlocks[1].mbLoopingBlock);
    EXPECT_EQ(r.mBlocks[1].mScale, 0.5f);
    EXPECT_TRUE(r.mbNoPose);
    EXPECT_TRUE(r.mbEnabled);
    EXPECT_TRUE(r.mbViewGraphs);
    EXPECT_FALSE(r.mbViewEmptyGraphs);
    EXPECT_TRUE(r.mbViewResourceGroups);
    EXPECT_EQ(r.mResourceGroupInclude.at("head"), 0.5f);
    EXPECT_EQ(r.mAAStatus, 6);
    EXPECT_TRUE(r.mResourceProperties.ExistKey(Symbol("Volume")));
    ASSERT_EQ(r.GetControlAnimation().GetNumValues(), 1);
    auto* time = dynamic_cast<KeyframedValue<float>*>(r.GetControlAnimation().GetValue(0));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->mName, Symbol("time"));
    EXPECT_EQ(time->mSamples[1].mTime, 3.5f);
    EXPECT_EQ(r.mhObject.GetObjectName(), "wave.anm");
    // The embedded animation is the resource's object.
    const ChoreResource& e = *c.GetResource(1);
    EXPECT_TRUE(e.mbEmbedded);
    EXPECT_FALSE(e.mbEnabled);
    auto* inner = static_cast<Animation*>(e.mhObject.GetHandleObjectPointer());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->mName, Symbol("inner"));
    EXPECT_EQ(inner->mLength, 1.25f);
    ASSERT_EQ(inner->GetNumValues(), 1);
    EXPECT_EQ(inner->GetValue(0)->mFlags, 32u);
    ASSERT_EQ(c.GetNumAgents(), 2);
    const ChoreAgent& hero = *c.GetAgent(0);
    EXPECT_EQ(hero.GetAgentName(), "hero");
    EXPECT_EQ(hero.mFlags.mFlags, 2u);
    ASSERT_EQ(hero.GetNumResources(), 2);
    EXPECT_EQ(hero.GetResourceID(1), 1);
    EXPECT_TRUE(hero.mAttachment.mbDoAttach);
    EXPECT_EQ(hero.mAttachment.mAttachTo, "car");
    EXPECT_EQ(hero.mAttachment.mAttachToNode, "seat");
    EXPECT_EQ(hero.mAttachment.mAttachPos, Vector3(1, 2, 3));
    EXPECT_EQ(hero.mAttachment.mAttachQuat.z, 0.6f);
    EXPECT_FALSE(hero.mAttachment.mbAttachPreserveWorldPos);
    EXPECT_TRUE(hero.mAttachment.mbLeaveAttachedWhenComplete);
    EXPECT_EQ(hero.mAABinding.mActorName, Symbol("Hero"));
    EXPECT_EQ(hero.mAABinding.mAgentName, Symbol("hero_agent"));
    EXPECT_EQ(c.GetAgent(1)->GetAgentName(), "crowd");
    EXPECT_TRUE(c.GetAgent(1)->mAttachment.mbAttachPreserveWorldPos);
}

}  // namespace

TEST_F(IndependentChoreTest, TheChoreItsResourcesAndRolesLoadFieldForField) {
    ConsoleCapture console;
    Chore c;
    ASSERT_TRUE(ReadMetaStreamBytes(Write(true), "greet.chore", c));
    EXPECT_TRUE(console.lines.empty()) << console.lines[0];
    ExpectGreet(c);
}

// What the engine writes of a loaded chore reads back the same.
TEST_F(IndependentChoreTest, TheEngineWritesALoadedChoreBackAsItWasWritten) {
    Chore c;
    ASSERT_TRUE(ReadMetaStreamBytes(Write(false), "greet.chore", c));
    Chore again;
    ASSERT_TRUE(ReadMetaStreamBytes(WriteMetaStreamBytes(c, "greet.chore"), "greet.chore", again));
    ExpectGreet(again);
}
