// The ".chore" resource: files made by the test writer read back field for
// field, the engine's own writer, embedded objects of both layouts, length,
// role lookup, animation-or-chore references and damaged files.
#include <algorithm>

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "ChoreWriter.h"
#include "ConsoleCapture.h"
#include "Animation/AnimOrChore.h"
#include "Animation/Chore.h"
#include "Animation/KeyframedValue.h"
#include "Animation/SingleValue.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

class ChoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        mpCache = new ObjCacheMgr();
    }
    void TearDown() override { delete mpCache; }
    static bool ReadBytes(const std::string& bytes, Chore& chore, const char* name = "test.chore",
                          bool* writeback = nullptr) {
        FileMemory file;
        file.Write(bytes.data(), (int)bytes.size());
        file.SetFilename(name);
        file.Seek(0, eSeek_Begin);
        MetaStream s;
        if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
        const bool ok = PerformMetaSerialize(&s, &chore);
        if (writeback) *writeback = s.IsWriteback();
        return ok;
    }
    static std::string WriteEngine(Chore& chore) {
        FileMemory file;
        {
            MetaStream s;
            s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
            PerformMetaSerialize(&s, &chore);
            s.Close();
        }
        file.Seek(0, eSeek_Begin);
        std::string bytes((size_t)file.FileSize(), '\0');
        file.Read(bytes.data(), (int)bytes.size());
        return bytes;
    }
    ConsoleCapture mConsole;
    ObjCacheMgr* mpCache = nullptr;
};

// A control animation: "time" keyed 0 to 1 over [0, end].
anm::Spec TimeControl(float end) {
    anm::Spec control;
    control.types.push_back({"KeyframedValue<float>",
                             {anm::KeyframedFloatBody(Symbol(), 0, {{0, 0, eTangentKnot}, {end, 1, eTangentKnot}})}});
    control.flags = {0};
    control.names = {Symbol("time")};
    return control;
}

anm::Spec EmbeddedAnimation() {
    anm::Spec a;
    a.name = Symbol("inner");
    a.length = 3.0f;
    a.types.push_back({"SingleValue<float>", {anm::FloatBody(0.5f)}});
    a.flags = {0x20};
    a.names = {Symbol("Alpha")};
    return a;
}

chore::Spec TwoResourcesTwoRoles() {
    chore::Spec spec;
    spec.name = "walk.chore";
    spec.flags = 0x4 | 0x10;
    spec.length = 3.0f;
    spec.renderDelay = 2;
    spec.sceneFile = "street.scene";
    chore::Resource walk;
    walk.resName = "walk.anm";
    walk.resLength = 4.0f;
    walk.priority = 5;
    walk.flags = 0x1;
    walk.group = "body";
    walk.control = TimeControl(3.0f);
    walk.blocks = {{0.0f, 1.5f, false, 1.0f}, {1.5f, 3.0f, true, 2.0f}};
    walk.groupInclude = {{"upper", 0.5f}};
    chore::Resource inner;
    inner.resName = "inner.anm";
    inner.embedded = true;
    inner.noPose = true;
    inner.embeddedBody = [](MetaStream& s) { anm::WriteBody(s, EmbeddedAnimation()); };
    spec.resources = {walk, inner};
    chore::Role hero;
    hero.name = "hero";
    hero.flags = 0x2;
    hero.resources = {0, 1};
    hero.doAttach = true;
    hero.attachTo = "car";
    hero.attachToNode = "seat";
    hero.attachPos = Vector3(1, 2, 3);
    hero.actor = "Actor";
    hero.agent = "hero";
    chore::Role dog;
    dog.name = "dog";
    dog.resources = {1};
    spec.roles = {hero, dog};
    return spec;
}

void ExpectTwoResourcesTwoRoles(const Chore& c) {
    EXPECT_EQ(c.mName, "walk.chore");
    EXPECT_EQ(c.mFlags.mFlags, 0x14u);
    EXPECT_EQ(c.mLength, 3.0f);
    EXPECT_EQ(c.mRenderDelay, 2);
    EXPECT_EQ(c.mChoreSceneFile, "street.scene");
    ASSERT_EQ(c.GetNumResources(), 2);
    ASSERT_EQ(c.GetNumAgents(), 2);
    ChoreResource* walk = c.GetResource(0);
    EXPECT_EQ(walk->mResName, "walk.anm");
    EXPECT_EQ(walk->mResLength, 4.0f);
    EXPECT_EQ(walk->mPriority, 5);
    EXPECT_EQ(walk->mFlags.mFlags, 0x1u);
    EXPECT_EQ(walk->mResourceGroup, "body");
    EXPECT_FALSE(walk->mbEmbedded);
    EXPECT_EQ(walk->mhObject.GetObjectName(), "walk.anm");   // by the extension
    ASSERT_EQ(walk->mBlocks.GetSize(), 2);
    EXPECT_EQ(walk->mBlocks[1].mEndTime, 3.0f);
    EXPECT_TRUE(walk->mBlocks[1].mbLoopingBlock);
    EXPECT_EQ(walk->mBlocks[1].mScale, 2.0f);
    EXPECT_EQ(walk->mResourceGroupInclude.at("upper"), 0.5f);
    ASSERT_EQ(walk->GetControlAnimation().GetNumValues(), 1);
    EXPECT_EQ(walk->GetControlAnimation().GetValue(0)->mName, Symbol("time"));
    EXPECT_EQ(walk->GetControlAnimation().GetValue(0)->GetComputedValue<float>(1.5f), 0.5f);
    ChoreResource* inner = c.GetResource(1);
    EXPECT_TRUE(inner->mbEmbedded);
    EXPECT_TRUE(inner->mbNoPose);
    auto* a = static_cast<Animation*>(inner->mhObject.GetHandleObjectPointer());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mName, Symbol("inner"));
    EXPECT_EQ(a->mLength, 3.0f);
    ASSERT_EQ(a->GetNumValues(), 1);
    EXPECT_EQ(a->GetValue(0)->mName, Symbol("Alpha"));
    ChoreAgent* hero = c.GetAgent(0);
    EXPECT_EQ(hero->mAgentName, "hero");
    EXPECT_EQ(hero->mFlags.mFlags, 0x2u);
    ASSERT_EQ(hero->GetNumResources(), 2);
    EXPECT_EQ(hero->GetResourceID(1), 1);
    EXPECT_TRUE(hero->mAttachment.mbDoAttach);
    EXPECT_EQ(hero->mAttachment.mAttachTo, "car");
    EXPECT_EQ(hero->mAttachment.mAttachToNode, "seat");
    EXPECT_EQ(hero->mAttachment.mAttachPos.y, 2.0f);
    EXPECT_EQ(hero->mAABinding.mActorName, Symbol("Actor"));
    EXPECT_EQ(hero->GetChore(), &c);
    EXPECT_EQ(c.GetAgent(1)->mAgentName, "dog");
    EXPECT_EQ(c.GetAgent(2), nullptr);
    EXPECT_EQ(c.GetAgent(-1), nullptr);
}

TEST_F(ChoreFile, AWrittenChoreReadsBackFieldForField) {
    Chore c;
    ASSERT_TRUE(ReadBytes(chore::Bytes(TwoResourcesTwoRoles()), c));
    ExpectTwoResourcesTwoRoles(c);
    // The engine's writer keeps everything, the embedded object included.
    Chore again;
    ASSERT_TRUE(ReadBytes(WriteEngine(c), again));
    ExpectTwoResourcesTwoRoles(again);
}

TEST_F(ChoreFile, TheFirstLayoutNamesEmbeddedClassesAsStrings) {
    chore::Spec spec = TwoResourcesTwoRoles();
    spec.resources[1].version = 0;
    Chore c;
    ASSERT_TRUE(ReadBytes(chore::Bytes(spec), c)) << ::testing::PrintToString(mConsole.mLines);
    ASSERT_NE(c.GetResource(1)->mhObject.GetHandleObjectPointer(), nullptr);
    EXPECT_EQ(static_cast<Animation*>(c.GetResource(1)->mhObject.GetHandleObjectPointer())->mName, Symbol("inner"));
}

TEST_F(ChoreFile, AnEmbeddedResourceThatLostItsObjectIsWrittenAsAPlainOne) {
    Chore c;
    ASSERT_TRUE(ReadBytes(chore::Bytes(TwoResourcesTwoRoles()), c));
    c.GetResource(1)->ClearResource();
    Chore again;
    ASSERT_TRUE(ReadBytes(WriteEngine(c), again));
    EXPECT_FALSE(again.GetResource(1)->mbEmbedded);
    EXPECT_EQ(again.GetResource(1)->mResName, "inner.anm");
    EXPECT_TRUE(again.GetResource(1)->mbNoPose);
    EXPECT_EQ(again.GetResource(0)->GetControlAnimation().GetNumValues(), 1);
    EXPECT_EQ(again.GetAgent(0)->mAttachment.mAttachTo, "car");
}

TEST_F(ChoreFile, EmbeddedObjectsAreFreedOnceAndTheirRecordsForgetThem) {
    HandleBase kept;
    {
        Chore c;
        ASSERT_TRUE(ReadBytes(chore::Bytes(TwoResourcesTwoRoles()), c));
        kept = c.GetResource(1)->mhObject;   // a second holder of the record
        EXPECT_NE(kept.GetHandleObjectPointer(), nullptr);
    }
    // The chore is gone: the record is still held but has no object (ASan checks the free).
    EXPECT_EQ(kept.GetHandleObjectPointer(), nullptr);
}

TEST_F(ChoreFile, LengthComesFromBlocksAndControlValues) {
    chore::Spec spec;
    chore::Resource r;
    r.resName = "a.anm";
    r.blocks = {{0.0f, 3.5f, false, 1.0f}};
    r.control = TimeControl(4.0f);
    spec.resources = {r};
    Chore c;
    ASSERT_TRUE(ReadBytes(chore::Bytes(spec), c));
    c.SetLength(0.0f);
    EXPECT_EQ(c.mLength, 4.0f);
    c.SetLength(1.25f);
    EXPECT_EQ(c.mLength, 1.25f);
}

TEST_F(ChoreFile, RolesAreFoundWithoutRegardToCase) {
    Chore c;
    c.AddAgent("hero");
    c.AddAgent("Dog");
    EXPECT_EQ(c.FindAgent("HERO"), 0);
    EXPECT_EQ(c.FindAgent("dog"), 1);
    EXPECT_EQ(c.FindAgent("cat"), -1);
    c.RemoveAgent(0);
    EXPECT_EQ(c.mNumAgents, 1);
    EXPECT_EQ(c.FindAgent("dog"), 0);
}

TEST_F(ChoreFile, AResourceWithoutAStoredHandleFindsItsNameAndMarksTheStream) {
    for (bool stored : {true, false}) {
        chore::Spec spec;
        chore::Resource r;
        r.resName = "walk.anm";
        r.objectName = stored ? "walk.anm" : "";
        spec.resources.push_back(r);
        Chore c;
        bool writeback = false;
        ASSERT_TRUE(ReadBytes(chore::Bytes(spec), c, "test.chore", &writeback));
        EXPECT_EQ(c.GetResource(0)->mhObject.GetObjectName(), String("walk.anm"));
        EXPECT_EQ(writeback, !stored);
    }
}

TEST_F(ChoreFile, CollectingTypedValuesReachesResourcesAndRoles) {
    Chore c;
    c.mName = "walk.chore";
    ChoreResource* r = c.AddResource("step.anm");
    ChoreAgent* a = c.AddAgent("hero");
    Meta::CollectTypedInfo info;
    info.mpTypeToCollect = MetaClassDescription_Typed<String>::GetMetaClassDescription();
    MetaClassDescription* desc = MetaClassDescription_Typed<Chore>::GetMetaClassDescription();
    ASSERT_EQ(PerformMetaOperation(&c, desc, nullptr, eMetaOpCollectTyped, &Meta::MetaOperation_CollectTyped, &info),
              eMetaOp_Succeed);
    auto has = [&](void* p) { return std::find(info.mCollected.begin(), info.mCollected.end(), p) != info.mCollected.end(); };
    EXPECT_TRUE(has(&c.mName));
    EXPECT_TRUE(has(&r->mResName));
    EXPECT_TRUE(has(&a->mAgentName));
    EXPECT_TRUE(has(&a->mAttachment.mAttachTo));
    EXPECT_EQ(PerformMetaOperation(&c, desc, nullptr, eMetaOpObjectState, &Meta::MetaOperation_ObjectState, nullptr),
              eMetaOp_Succeed);
}

TEST_F(ChoreFile, DamagedFilesFailWithAMessage) {
    struct Case { const char* what; std::function<void(chore::Spec&)> damage; const char* message; };
    const std::vector<Case> cases = {
        {"huge resource count", [](chore::Spec& s) { s.numResources = 0x7FFFFFFF; }, "resource count beyond the file"},
        {"negative role count", [](chore::Spec& s) { s.numAgents = -3; }, "role count beyond the file"},
        {"more resources than written", [](chore::Spec& s) { s.numResources = 3; }, "does not read"},
        {"cut in the roles", [](chore::Spec& s) { s.cutAfterBytes = (int)chore::Bytes(s).size() - 6; }, "does not read"},
        {"unknown embedded class",
         [](chore::Spec& s) { s.resources[1].embeddedClass = "NoSuchClass"; }, "unknown class"},
        {"embedded object of another class",
         [](chore::Spec& s) { s.resources[1].embeddedClass = "PropertySet"; }, "not of its handle's class"},
        {"embedded handle class that is no resource",
         [](chore::Spec& s) {
             s.resources[1].embeddedClass = "SingleValue<float>";
             s.resources[1].embeddedHandleClass = "SingleValue<float>";
         },
         "not a resource"},
    };
    for (const Case& k : cases) {
        chore::Spec spec = TwoResourcesTwoRoles();
        k.damage(spec);
        mConsole.mLines.clear();
        Chore c;
        EXPECT_FALSE(ReadBytes(chore::Bytes(spec), c)) << k.what;
        EXPECT_EQ(c.GetNumResources(), 0) << k.what;
        bool found = false;
        for (const std::string& line : mConsole.mLines) found |= line.find(k.message) != std::string::npos;
        EXPECT_TRUE(found) << k.what;
    }
}

TEST_F(ChoreFile, RoleIndicesOutsideTheResourcesAreDropped) {
    chore::Spec spec = TwoResourcesTwoRoles();
    spec.roles[0].resources = {1, 7, -1, 0};
    Chore c;
    ASSERT_TRUE(ReadBytes(chore::Bytes(spec), c));
    ASSERT_EQ(c.GetAgent(0)->GetNumResources(), 2);
    EXPECT_EQ(c.GetAgent(0)->GetResourceID(0), 1);
    EXPECT_EQ(c.GetAgent(0)->GetResourceID(1), 0);
    EXPECT_EQ(c.GetResource(7), nullptr);
}

// ---- Animation-or-chore references

class AnimOrChoreTest : public ChoreFile {};

TEST_F(AnimOrChoreTest, TheExtensionPicksTheHandleExactly) {
    struct Case { const char* name; bool ok; bool anim; bool chore; };
    for (const Case& k : {Case{"walk.anm", true, true, false}, Case{"talk.chore", true, false, true},
                          Case{"talk.CHORE", false, false, false}, Case{"talk.wav", false, false, false},
                          Case{"noext", false, false, false}}) {
        AnimOrChore r;
        EXPECT_EQ(r.SetFileName(k.name), k.ok) << k.name;
        EXPECT_EQ(!r.mhAnim.IsEmpty(), k.anim) << k.name;
        EXPECT_EQ(!r.mhChore.IsEmpty(), k.chore) << k.name;
        AnimOrChore viaText;
        viaText.SetFileName("old.anm");
        EXPECT_EQ(PerformMeta_FromString(viaText, String(k.name)), k.ok) << k.name;   // an unknown extension fails
        EXPECT_EQ(!viaText.mhAnim.IsEmpty(), k.anim) << k.name;
        EXPECT_EQ(!viaText.mhChore.IsEmpty(), k.chore) << k.name;
    }
    AnimOrChore a, b, c;
    a.SetFileName("talk.chore");
    b.SetFileName("talk.chore");
    c.SetFileName("talk.anm");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
}

TEST_F(AnimOrChoreTest, LocksFollowTheHandlesAndCopiesTakeTheirOwn) {
    Handle<Chore> talk(String("talk.chore"));
    Handle<Animation> walk(String("walk.anm"));
    HandleObjectInfo* talkInfo = talk.GetHandleObjectInfo();
    HandleObjectInfo* walkInfo = walk.GetHandleObjectInfo();
    const int talkLocks = talkInfo->mLockCount, walkLocks = walkInfo->mLockCount;
    {
        AnimOrChore r;
        r.SetChore(talk);
        r.Lock();
        r.Lock();
        EXPECT_EQ(talkInfo->mLockCount, talkLocks + 1);
        r.SetAnimation(walk);   // unlocks the chore, locks the animation
        EXPECT_EQ(talkInfo->mLockCount, talkLocks);
        EXPECT_EQ(walkInfo->mLockCount, walkLocks + 1);
        {
            AnimOrChore copy(r);
            EXPECT_EQ(walkInfo->mLockCount, walkLocks + 2);
            AnimOrChore assigned;
            assigned = r;
            EXPECT_EQ(walkInfo->mLockCount, walkLocks + 3);
        }
        EXPECT_EQ(walkInfo->mLockCount, walkLocks + 1);
        r.Clear();
        EXPECT_EQ(walkInfo->mLockCount, walkLocks);
        EXPECT_TRUE(r.GetName().empty());
    }
    EXPECT_EQ(walkInfo->mLockCount, walkLocks);
    EXPECT_EQ(talkInfo->mLockCount, talkLocks);
}

}  // namespace
