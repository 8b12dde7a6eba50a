// Procedural look-at and eyes: the private node above the host bone, the
// constraint windows, the eyes' limits, and a look-at embedded in a chore
// file turning the head of the agent that plays it.
#include "Scene/SceneFixture.h"

#include <type_traits>

#include "AnmWriter.h"
#include "ChoreWriter.h"
#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Animation/ChoreInst.h"
#include "Animation/ProceduralEyes.h"
#include "Animation/Procedural_LookAt.h"
#include "Scene/Node.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

// Values point back at their owners: copies are refused rather than left dangling.
static_assert(!std::is_copy_constructible_v<Procedural_LookAt> && !std::is_copy_assignable_v<Procedural_LookAt>);
static_assert(!std::is_copy_constructible_v<ProceduralEyes> && !std::is_copy_assignable_v<ProceduralEyes>);

namespace {

using PC = PlaybackController;

Quaternion Euler(float pitchDeg, float yawDeg) {
    Quaternion q;
    q.SetEuler(-pitchDeg * 0.017453292f, yawDeg * 0.017453292f, 0.0f);
    return q;
}

void ExpectQuat(const Quaternion& q, float x, float y, float z, float w, const char* what = "") {
    EXPECT_NEAR(q.x, x, 1e-5f) << what;
    EXPECT_NEAR(q.y, y, 1e-5f) << what;
    EXPECT_NEAR(q.z, z, 1e-5f) << what;
    EXPECT_NEAR(q.w, w, 1e-5f) << what;
}

class ProceduralTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        // The hero and the dog have a skeleton of neck, head and an eye; the
        // post has none.
        PropertySet module;
        ASSERT_TRUE(Save(module, "module_skeleton.prop"));
        Skeleton body;
        body.mEntries.Push_Back(Entry("neck", -1, Vector3(0, 1, 0)));
        body.mEntries.Push_Back(Entry("head", 0, Vector3(0, 0.5f, 0)));
        body.mEntries.Push_Back(Entry("eye_L", 1, Vector3(0, 0.1f, 0.1f)));
        ASSERT_TRUE(Save(body, "body.skl"));
        Handle<PropertySet> cls = ClassSet("body_class.prop", {"module_skeleton.prop"});
        cls->SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(String("body.skl")));
        Handle<PropertySet> plain = ClassSet("post_class.prop", {});
        Scene* scene = NewScene("yard.scene");
        scene->Initialize();
        mHero = scene->CreateAgent("hero", cls, Vector3(), Quaternion::kIdentity, false);
        mDog = scene->CreateAgent("dog", cls, Vector3(), Quaternion::kIdentity, false);
        mPost = scene->CreateAgent("post", plain, Vector3(), Quaternion::kIdentity, false);
        ASSERT_TRUE(mHero && mDog && mPost);
        SkeletonInstance* si = SkeletonInstance::Get(mHero);
        ASSERT_NE(si, nullptr);
        ASSERT_EQ(SkeletonInstance::Get(mPost), nullptr);
        mNeck = si->GetNode(Symbol("neck"))->mNode;
        mHead = si->GetNode(Symbol("head"))->mNode;
        mEye = si->GetNode(Symbol("eye_L"))->mNode;
    }
    void TearDown() override {
        PC::TerminateAll();
        mEye = mHead = mNeck = nullptr;
        mHero = mDog = mPost = nullptr;
        SceneFixture::TearDown();
        PC::GarbageCollect();
    }
    static Skeleton::Entry Entry(const char* name, int parent, const Vector3& at) {
        Skeleton::Entry e;
        e.mJointName = Symbol(name);
        e.mParentIndex = parent;
        e.mLocalPos = at;
        return e;
    }
    static Ptr<Node> Child(const char* name, Node* parent, const Vector3& at) {
        Ptr<Node> n = Node::Allocate();
        n->mName = Symbol(name);
        n->AttachTo(parent, false);
        n->SetLocalPosition(at);
        return n;
    }
    static DCArray<Procedural_LookAt::Constraint> Window(float lr, float up) {
        DCArray<Procedural_LookAt::Constraint> c;
        c.Push_Back({lr, -lr, up, -up, 0, 0});
        return c;
    }

    Agent* mHero = nullptr;
    Agent* mDog = nullptr;
    Agent* mPost = nullptr;
    Ptr<Node> mNeck, mHead, mEye;
};

TEST_F(ProceduralTest, TheHeadTurnsToTheTargetWithinItsWindow) {
    mDog->GetNode()->SetWorldPosition(Vector3(2, 1, 2));   // 45 degrees to +x, at the private node's height
    Procedural_LookAt look;
    look.SetHostAgent(mHero);
    look.SetHostNode("head");
    look.SetTargetAgent("dog");
    look.SetConstraints(Window(30, 10));
    ExpectQuat(look.GetLookAtQuat(), 0, 0.2588190f, 0, 0.9659258f);
    // The private node went between the head and the neck, turning nothing by itself.
    Node* p = mHead->GetParent();
    ASSERT_NE(p, mNeck.get());
    EXPECT_EQ(p->mName, Symbol("head:procedural look"));
    EXPECT_EQ(p->GetParent(), mNeck.get());
    EXPECT_NEAR(mHead->GetWorldPosition().y, 1.5f, 1e-6f);

    // A window wide enough follows the target; without windows nothing turns.
    look.SetConstraints(Window(60, 10));
    ExpectQuat(look.GetLookAtQuat(), 0, 0.3826834f, 0, 0.9238795f);
    look.SetConstraints({});
    ExpectQuat(look.GetLookAtQuat(), 0, 0, 0, 1);
    // No target agent, or the camera with no scene to show it: no turn.
    look.SetConstraints(Window(60, 10));
    look.SetTargetAgent("cam");
    ExpectQuat(look.GetLookAtQuat(), 0, 0, 0, 1);
    look.SetTargetAgent("nobody");
    ExpectQuat(look.GetLookAtQuat(), 0, 0, 0, 1);
}

// Nodes come from skeleton instances alone. A target node is an additional
// node before a joint of that name; without a skeleton instance a look-at
// aims at the target agent's own node and has no host node (nothing is put
// above the agent's nodes), and the eyes find no eye: other nodes of those
// names below an agent's node do not count.
TEST_F(ProceduralTest, NodesComeFromTheSkeletonInstanceAlone) {
    Procedural_LookAt look;
    look.SetHostAgent(mHero);
    look.SetHostNode("head");
    look.SetConstraints(Window(60, 10));
    look.SetTargetAgent("dog");
    look.SetTargetNode("head");
    mDog->GetNode()->SetWorldPosition(Vector3(0, 0, 3));
    // The dog's head joint, 0.5 above the hero's private node and 3 ahead.
    const Quaternion atJoint = Euler(9.4623222f, 0);
    ExpectQuat(look.GetLookAtQuat(), atJoint.x, atJoint.y, atJoint.z, atJoint.w, "the joint");
    SkeletonInstance::SklNodeData* extra = SkeletonInstance::Get(mDog)->GetAddAdditionalNode(Symbol("head"), true);
    extra->mNode->AttachTo(mDog->GetNode(), false);
    extra->mNode->SetLocalPosition(Vector3(3, 1, 0));
    ExpectQuat(look.GetLookAtQuat(), 0, 0.3826834f, 0, 0.9238795f, "the additional node");

    mPost->GetNode()->SetWorldPosition(Vector3(0, 0, 3));
    Ptr<Node> top = Child("top", mPost->GetNode(), Vector3(3, 1, 0));
    look.SetTargetAgent("post");
    look.SetTargetNode("top");
    const Quaternion atPost = Euler(-10, 0);   // 1 below, 3 ahead: the window's lowest pitch
    ExpectQuat(look.GetLookAtQuat(), atPost.x, atPost.y, atPost.z, atPost.w, "no skeleton: the agent's node");

    Ptr<Node> head = Child("head", mPost->GetNode(), Vector3(0, 1, 0));
    for (bool privateNode : {true, false}) {
        Procedural_LookAt onPost;
        onPost.SetUsePrivatNode(privateNode);
        onPost.SetHostAgent(mPost);
        onPost.SetHostNode("head");
        EXPECT_EQ(onPost.GetHostNode(), nullptr) << privateNode;
        EXPECT_EQ(head->GetParent(), mPost->GetNode()) << privateNode;
    }

    ProceduralEyes eyes;
    eyes.mHostAgent = mPost;
    eyes.mpFadedValue2->mName = Symbol("eye_L");
    Ptr<Node> eye = Child("eye_L", head, Vector3(0, 0.1f, 0.1f));
    ExpectQuat(eyes.GetLookAtQuat(eye->GetWorldPosition() + Vector3(0, 10, 0)), 0, 0, 0, 1, "eyes without a skeleton");
}

TEST_F(ProceduralTest, TheConstraintSearchPicksTheNearestWindowAndItsOffsets) {
    using C = Procedural_LookAt::Constraint;
    struct Case {
        const char* what;
        std::vector<C> windows;
        int forced;
        float yaw, pitch;
        bool yawDefined;
        float wantYaw, wantPitch;
    };
    const std::vector<Case> cases = {
        {"both miss: the nearer wins", {{30, -30, 0, 0, 0, 0}, {40, -40, 0, 0, 0, 0}}, -1, 50, 0, true, 40, 0},
        {"the first holds the yaw, the second sets pitch and offsets",
         {{60, -60, 0, 0, 7, 7}, {10, -10, 5, -5, 2, 1}}, -1, 50, 20, true, 52, 6},
        {"equal bounds never constrain, a forced one still offsets", {{0, 0, 0, 0, 10, -3}}, 0, 50, 20, true, 10, -3},
        {"a forced index past the list selects none", {{30, -30, 10, -10, 5, 5}}, 4, 50, 20, true, 0, 0},
        {"an inverted window gives its upper bound", {{-10, 10, 0, 0, 0, 0}}, -1, 50, 0, true, -10, 0},
        {"straight above: no yaw", {{30, -30, 10, -10, 0, 0}}, -1, 0, 90, false, 0, 10},
        {"inside both", {{30, -30, 10, -10, 0, 0}}, -1, -12, -4, true, -12, -4},
    };
    for (const Case& k : cases) {
        Procedural_LookAt look;
        for (const C& c : k.windows) look.mConstraints.Push_Back(c);
        look.SetConstraintIndex(k.forced);
        const Quaternion q = look.ConstrainedRotation(k.yaw, k.pitch, k.yawDefined);
        const Quaternion want = Euler(k.wantPitch, k.wantYaw);
        ExpectQuat(q, want.x, want.y, want.z, want.w, k.what);
    }
}

TEST_F(ProceduralTest, TheEyesFollowTheCameraWithinTheirLimits) {
    ProceduralEyes eyes;
    eyes.mHostAgent = mHero;
    const Vector3 eye = mEye->GetWorldPosition();
    // The eye values carry no names, so no eye node is found.
    ExpectQuat(eyes.GetLookAtQuat(eye + Vector3(0, 10, 0)), 0, 0, 0, 1);
    eyes.mpFadedValue2->mName = Symbol("eye_L");
    ExpectQuat(eyes.GetLookAtQuat(eye + Vector3(0, 10, 0)), -0.3007058f, 0, 0, 0.9537170f);
    Quaternion left;
    left.SetEuler(0.0f, -0.6981317f, 0.0f);
    const Quaternion q = eyes.GetLookAtQuat(eye + Vector3(-1000, 0, 1));
    ExpectQuat(q, left.x, left.y, left.z, left.w);
    Quaternion down;
    down.SetEuler(0.34906584f, 0.0f, 0.0f);
    const Quaternion d = eyes.GetLookAtQuat(eye + Vector3(0, -10, 0.01f));
    ExpectQuat(d, down.x, down.y, down.z, down.w);

    // Weights: ten times the chore's contribution up to 1; the fixed value its own.
    struct W { Procedural_Eyes_Value* v; float controller; float want; };
    eyes.mpFixedValue->mContribution = eyes.mFixedContribution;
    for (W w : {W{eyes.mpFadedValue1, 0.05f, 0.5f}, W{eyes.mpFadedValue2, 0.2f, 1.0f},
                W{eyes.mpFixedValue, 0.05f, 0.1f}, W{eyes.mpFixedValue, 1.0f, 0.1f}}) {
        Transform out;
        float c[2] = {-1, -1};
        w.v->ComputeValue(&out, c, 0, w.controller);
        EXPECT_EQ(c[0], 0.0f);
        EXPECT_FLOAT_EQ(c[1], w.want);
    }
}

TEST_F(ProceduralTest, ALookAtEmbeddedInAChoreTurnsThePlayersHead) {
    mDog->GetNode()->SetWorldPosition(Vector3(2, 1, 2));
    anm::Spec lookAnm;
    lookAnm.types.push_back({"Procedural_LookAt_Value", {[](MetaStream&) {}}});
    lookAnm.flags = {0x03000000};
    lookAnm.names = {Symbol("head:procedural look")};
    chore::Spec spec;
    spec.name = "watch.chore";
    spec.length = 2.0f;
    chore::Resource r;
    r.resName = "watch_look";
    r.embedded = true;
    r.embeddedClass = "Procedural_LookAt";
    r.embeddedHandleClass = "Animation";
    r.embeddedBody = [lookAnm](MetaStream& s) { anm::WriteBody(s, lookAnm); };
    spec.resources = {r};
    chore::Role hero;
    hero.name = "hero";
    hero.resources = {0};
    spec.roles = {hero};
    mFiles.mFiles["watch.chore"] = chore::Bytes(spec);
    Handle<Chore> watch(String("watch.chore"));
    ASSERT_NE(watch.GetObject(), nullptr) << ::testing::PrintToString(mLog);
    ChoreResource* res = watch->GetResource(0);
    auto* look = dynamic_cast<Procedural_LookAt*>(static_cast<Animation*>(res->mhObject.GetHandleObjectPointer()));
    ASSERT_NE(look, nullptr);
    // The look-at takes its settings from the resource's properties.
    res->mResourceProperties.SetKeyValue(Procedural_LookAt::kTargetKey, String("dog"));
    res->mResourceProperties.SetKeyValue(Procedural_LookAt::kHostNodeKey, String("head"));
    res->mResourceProperties.SetKeyValue(Procedural_LookAt::kConstraints, Window(30, 10));

    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = watch->CreateInstance(0, nullptr, controller);
    controller->Play();
    PC::UpdatePlaybackControllers(1.0f / 30, 1.0f / 30);
    ChoreAgentInst* ai = inst->GetChoreAgentInst(mHero);
    ASSERT_NE(ai, nullptr);
    AnimationValueInterfaceBase* mixer = ai->FindAnimatedValue(Symbol("head:procedural look"), nullptr, 3, false);
    ASSERT_NE(mixer, nullptr);
    Transform out;
    float w[2] = {0, 0};
    mixer->ComputeValue(&out, w, 0, 1);
    ExpectQuat(out.mRot, 0, 0.2588190f, 0, 0.9659258f);
    EXPECT_EQ(mHead->GetParent()->mName, Symbol("head:procedural look"));
}

TEST_F(ProceduralTest, ALookAtWhoseFirstValueIsAnotherClassLinksNothing) {
    anm::Spec wrong;
    wrong.types.push_back({"SingleValue<float>", {anm::FloatBody(1.0f)}});
    wrong.flags = {0};
    wrong.names = {Symbol("head")};
    FileMemory file;
    anm::Write(file, wrong);
    MetaStream s;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
    Procedural_LookAt look;
    ASSERT_TRUE(PerformMetaSerialize(&s, &look));
    ASSERT_EQ(look.GetNumValues(), 1);
    float v = 0, c[2] = {0, 0};
    look.GetValue(0)->ComputeValue(&v, c, 0, 1);   // still the float it was, untouched
    EXPECT_EQ(v, 1.0f);
}

}  // namespace
