// Skeletons: the "skl" file read through the object cache, rest data against
// forward kinematics worked out here, the parent checks on bad files, routing
// of joint values and the per-frame pose, and the skinning matrices.
#include "SceneFixture.h"

#include <cmath>

#include "Animation/AnimationManager.h"
#include "Animation/PlaybackController.h"
#include "Animation/SingleValue.h"
#include "Effects/Q5EffectSkinningInterface.h"
#include "Foundation/Metrics.h"
#include "Render/D3DMesh.h"
#include "Render/RenderServices.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

namespace {

using Entry = Skeleton::Entry;
using PC = PlaybackController;
constexpr float kPi = 3.14159265f;

Entry Joint(const char* name, int parent, const Vector3& pos, const Quaternion& rot = Quaternion::kIdentity) {
    Entry e;
    e.mJointName = Symbol(name);
    e.mParentIndex = parent;
    e.mLocalPos = pos;
    e.mLocalQuat = rot;
    return e;
}

// p * M for the engine's row-vector matrices.
Vector3 Apply(const Matrix4& m, const Vector3& p) {
    return Vector3(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation (q and -q alike).
void ExpectSameRotation(const Quaternion& a, const Quaternion& b) { EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, 1e-4f); }

class SkeletonTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        PropertySet set;
        ASSERT_TRUE(Save(set, "module_skeleton.prop"));
        mScene = NewScene("lab");
        mScene->Initialize();
        Metrics::mFrameNum = 100;
    }
    // The values outlive the agents, whose mixers still hold them.
    void TearDown() override {
        PC::TerminateAll();
        SceneFixture::TearDown();
        for (auto* v : mValues) delete v;
        PC::GarbageCollect();
    }
    // An arm: shoulder at (0,1,0), elbow 2 along x, wrist 1 along x, turned
    // on the way so the rest pose is not trivial; the wrist precedes its parent.
    void SaveArm(const char* file = "arm.skl") {
        Skeleton s;
        s.mEntries.Push_Back(Joint("shoulder", -1, Vector3(0, 1, 0), Quaternion(Vector3(0, 1, 0), 0.5f)));
        s.mEntries.Push_Back(Joint("wrist", 2, Vector3(1, 0, 0)));
        s.mEntries.Push_Back(Joint("elbow", 0, Vector3(2, 0, 0), Quaternion(Vector3(0, 0, 1), kPi / 2)));
        ASSERT_TRUE(Save(s, file));
    }
    Agent* Skinned(const char* name, const char* file, const Vector3& pos = Vector3(3, 0, -2),
                   const Quaternion& rot = Quaternion(Vector3(0, 1, 0), 1.0f)) {
        Handle<PropertySet> cls = ClassSet(String(std::string(name) + "_class.prop"), {"module_skeleton.prop"});
        cls->SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(String(file)));
        return mScene->CreateAgent(name, cls, pos, rot, false);
    }
    template <class T>
    AnimationValueInterfaceBase* Value(const char* joint, const T& v, uint32_t flags = 0) {
        auto* value = new SingleValue<T>(v);
        value->mName = Symbol(joint);
        value->mFlags = flags | (AnimationValueInterfaceBase::eTargetSkeleton << AnimationValueInterfaceBase::eTargetTypeShift);
        mValues.push_back(value);
        return value;
    }
    Ptr<PC> Playing(float contribution = 1.0f) {
        Ptr<PC> c = new PC();
        c->SetLength(100.0f);
        c->SetContribution(contribution);
        c->Play();
        PC::UpdatePlaybackControllers(0.0f, 0.0f);
        return c;
    }
    static void NextFrame() { ++Metrics::mFrameNum; }

    Scene* mScene = nullptr;
    std::vector<AnimationValueInterfaceBase*> mValues;
};

TEST_F(SkeletonTest, ReadFromItsFileTheJointsFormAHierarchyUnderTheInstanceRoot) {
    SaveArm();
    Agent* a = Skinned("hero", "arm.skl");
    SkeletonInstance* inst = SkeletonInstance::Get(a);
    ASSERT_NE(inst, nullptr);
    Skeleton* s = inst->GetSkeleton().GetObject();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetNumEntries(), 3);
    EXPECT_EQ(s->FindEntryIndex(Symbol("elbow")), 2);
    EXPECT_EQ(s->FindEntryIndex(Symbol("knee")), -1);
    EXPECT_EQ(s->mEntries[1].mParentIndex, 2);
    ExpectNear(s->mEntries[2].mLocalPos, Vector3(2, 0, 0));

    Node* root = inst->GetRootNode();
    EXPECT_EQ(root->mName, Symbol("Skeleton Instance"));
    EXPECT_EQ(root->GetParent(), a->GetNode());
    EXPECT_EQ(root->GetAgent(), a);
    EXPECT_EQ(inst->GetNode(Symbol("shoulder"))->mNode->GetParent(), root);
    EXPECT_EQ(inst->GetNode(Symbol("elbow"))->mNode->GetParent(), inst->GetNode(Symbol("shoulder"))->mNode.get());
    EXPECT_EQ(inst->GetNode(Symbol("wrist"))->mNode->GetParent(), inst->GetNode(Symbol("elbow"))->mNode.get());
    EXPECT_EQ(inst->GetNode(Symbol("wrist"))->mNode->GetAgent(), a);
    // Scripts and attachments find joints through the agent.
    EXPECT_EQ(a->GetChildNode(Symbol("elbow")).get(), inst->GetNode(Symbol("elbow"))->mNode.get());
}

TEST_F(SkeletonTest, RestDataIsForwardKinematicsOfTheLocalPosesAndIsComputedOncePerSkeleton) {
    SaveArm();
    Agent* a = Skinned("hero", "arm.skl");
    Skeleton* s = SkeletonInstance::Get(a)->GetSkeleton().GetObject();
    ASSERT_TRUE(s->mbRestTransformsComputed);
    // Forward kinematics by hand: world rotation = parent's * local, world
    // position = parent's + local position turned by the parent's rotation.
    const Quaternion r0 = Quaternion(Vector3(0, 1, 0), 0.5f);
    const Vector3 p0(0, 1, 0);
    const Quaternion r2 = r0 * Quaternion(Vector3(0, 0, 1), kPi / 2);
    const Vector3 p2 = p0 + Vector3(2, 0, 0) * r0;
    const Vector3 p1 = p2 + Vector3(1, 0, 0) * r2;
    ExpectNear(s->mEntries[0].mRestXform.mTrans, p0);
    ExpectNear(s->mEntries[2].mRestXform.mTrans, p2);
    ExpectNear(s->mEntries[1].mRestXform.mTrans, p1);
    ExpectSameRotation(s->mEntries[2].mRestXform.mRot, r2);
    ExpectSameRotation(s->mEntries[1].mRestXform.mRot, r2);
    EXPECT_NEAR(s->mEntries[2].mBoneLength, 2.0f, 1e-6f);
    ExpectNear(s->mEntries[2].mBoneOffset, Vector3(2, 0, 0));

    // A second agent with the same skeleton does not compute it again.
    s->mEntries[2].mRestXform.mTrans = Vector3(7, 7, 7);
    Agent* b = Skinned("twin", "arm.skl");
    ExpectNear(SkeletonInstance::Get(b)->GetNode(Symbol("elbow"))->mRestXform.mTrans, Vector3(7, 7, 7));
}

TEST_F(SkeletonTest, TheHomogeneousRotationTurnsTheScaledDirectionOntoTheBone) {
    Skeleton s;
    s.mEntries.Push_Back(Joint("hip", -1, Vector3(0, 0, 0)));
    s.mEntries.Push_Back(Joint("knee", 0, Vector3(1, 1, 0)));
    s.mEntries[1].mAnimTranslationScale = Vector3(2, 1, 1);
    s.ComputeRestTransforms();
    const Vector3 d = Vector3(1, 1, 0).Normalized();
    const Vector3 w = Vector3(0.5f, 1, 0).Normalized();
    ExpectNear(w * s.mEntries[1].mHomogeneousRot, d);
    // Unscaled joints keep the identity.
    ExpectSameRotation(s.mEntries[0].mHomogeneousRot, Quaternion::kIdentity);
}

TEST_F(SkeletonTest, AtTheRestPoseEveryBoneMatrixIsTheIdentityWhereverTheAgentStands) {
    SaveArm();
    Agent* a = Skinned("hero", "arm.skl");
    SkeletonInstance* inst = SkeletonInstance::Get(a);
    inst->UpdateAnimation();
    Matrix4 m[3];
    ASSERT_TRUE(inst->PrepareLinearBoneArray(m, 3));
    for (const Matrix4& b : m)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(b.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
}

TEST_F(SkeletonTest, APosedJointsBoneMatrixCarriesItsRestChildToThePosedChild) {
    SaveArm();
    Agent* a = Skinned("hero", "arm.skl");
    SkeletonInstance* inst = SkeletonInstance::Get(a);
    Skeleton* s = inst->GetSkeleton().GetObject();
    Ptr<PC> c = Playing();
    // The elbow straightens (no local turn) and keeps its position.
    ASSERT_TRUE(inst->AddAnimatedValue(c, Value("elbow", Transform(Quaternion::kIdentity, Vector3(2, 0, 0)))));
    inst->UpdateAnimation();
    Matrix4 m[3];
    ASSERT_TRUE(inst->PrepareLinearBoneArray(m, 3));
    const Vector3 restWrist = s->mEntries[1].mRestXform.mTrans;
    const Transform agent = a->GetWorldTransform();
    const Vector3 posedWrist = inst->GetNode(Symbol("wrist"))->mNode->GetWorldPosition() / agent;
    ExpectNear(Apply(m[2], restWrist), posedWrist);
    // The straightened arm: the wrist lies 3 along the shoulder's turned x axis.
    ExpectNear(posedWrist, Vector3(0, 1, 0) + Vector3(3, 0, 0) * Quaternion(Vector3(0, 1, 0), 0.5f));
    ExpectNear(Apply(m[0], restWrist), restWrist);   // the shoulder did not move
}

TEST_F(SkeletonTest, ASkinnedMeshsPaletteTakesTheBoneMatricesOfItsJointsByName) {
    SaveArm();
    Agent* a = Skinned("hero", "arm.skl");
    SkeletonInstance* inst = SkeletonInstance::Get(a);
    Ptr<PC> c = Playing();
    ASSERT_TRUE(inst->AddAnimatedValue(c, Value("elbow", Transform(Quaternion::kIdentity, Vector3(2, 0, 0)))));
    D3DMesh mesh;
    DCArray<D3DMesh::PaletteEntry>& palette = mesh.mBonePalettes.Push_Back();
    for (const char* bone : {"wrist", "elbow", "tail"}) palette.Push_Back().mBoneName = Symbol(bone);
    NextFrame();
    Q5EffectSkinningInterface::Data d;
    d.mpSkeleton = inst;
    d.mpMesh = &mesh;
    d.mBonePalette = 0;
    d.mScale = Vector3(1, 1, 1);
    Matrix4 m[4];
    ASSERT_EQ(GetRenderServices().mEffectSkinning.mBonePalette(d, m, 4), 3);
    Matrix4 linear[3];
    ASSERT_TRUE(inst->PrepareLinearBoneArray(linear, 3));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(m[0].m[r][k], linear[1].m[r][k], 1e-6f);   // wrist is joint 1
            EXPECT_NEAR(m[1].m[r][k], linear[2].m[r][k], 1e-6f);   // elbow is joint 2
            EXPECT_EQ(m[2].m[r][k], r == k ? 1.0f : 0.0f);          // no such joint: the scale alone
        }
    // The elbow was straightened, so its matrix is no identity.
    EXPECT_GT(std::fabs(m[1].m[0][0] - 1.0f), 0.1f);
}

TEST_F(SkeletonTest, BadParentIndicesHangTheirJointsOnTheRootWithAMessage) {
    struct Case {
        const char* what;
        std::vector<int> parents;
        std::vector<int> expected;   // -1: the root node
    };
    const Case cases[] = {
        {"past the entries", {-1, 7, 0}, {-1, -1, 0}},
        {"itself", {-1, 1, 1}, {-1, -1, 1}},
        {"a loop of two", {1, 0, -1}, {1, -1, -1}},
        {"a loop of three beside a good root", {-1, 3, 1, 2}, {-1, 3, -1, 2}},
        {"children before parents", {2, 2, -1}, {2, 2, -1}},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        mLog.clear();
        Skeleton s;
        for (size_t i = 0; i < k.parents.size(); ++i)
            s.mEntries.Push_Back(Joint(("j" + std::to_string(i)).c_str(), k.parents[i], Vector3(1, 0, 0)));
        const String file(("bad" + std::to_string(n++) + ".skl").c_str());
        ASSERT_TRUE(Save(s, file));
        Agent* a = Skinned(file.c_str(), file.c_str());
        SkeletonInstance* inst = SkeletonInstance::Get(a);
        ASSERT_NE(inst, nullptr);
        bool bad = false;
        for (size_t i = 0; i < k.expected.size(); ++i) {
            Node* parent = inst->mNodes[(int)i].mNode->GetParent();
            Node* want = k.expected[i] < 0 ? inst->GetRootNode() : inst->mNodes[k.expected[i]].mNode.get();
            EXPECT_EQ(parent, want) << "joint " << i;
            bad = bad || k.expected[i] != k.parents[i];
        }
        EXPECT_EQ(Logged("Skeleton::Build: joint"), bad);
        // The pose and the matrices are still computed, with finite numbers.
        Matrix4 m[4];
        inst->UpdateAnimation();
        EXPECT_TRUE(inst->PrepareLinearBoneArray(m, 4));
        EXPECT_TRUE(std::isfinite(m[0].m[3][0]));
    }
}

// Joints are attached in entry order, each new child going to the front of
// its parent's children, so a name search below a joint meets the later of
// two same-named siblings first, whatever order the file lists parents in.
TEST_F(SkeletonTest, SiblingJointsHangInTheOrderEntryOrderAttachmentGives) {
    Skeleton s;
    s.mEntries.Push_Back(Joint("tip", 3, Vector3(1, 0, 0)));    // 0, listed before its parent
    s.mEntries.Push_Back(Joint("a", -1, Vector3(1, 0, 0)));     // 1
    s.mEntries.Push_Back(Joint("tip", 3, Vector3(0, 1, 0)));    // 2
    s.mEntries.Push_Back(Joint("hand", -1, Vector3(0, 0, 1)));  // 3
    s.mEntries.Push_Back(Joint("tip", 3, Vector3(0, 0, 1)));    // 4
    Handle<Skeleton> h(&s, String("siblings.skl"), false);
    Ptr<Node> top = Node::Allocate();
    SkeletonInstance* inst = Skeleton::Build(nullptr, top, h);
    ASSERT_NE(inst, nullptr);
    auto children = [](Node* parent) {
        std::vector<Node*> out;
        for (Node* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) out.push_back(c);
        return out;
    };
    auto joint = [&](int i) { return inst->mNodes[i].mNode.get(); };
    EXPECT_EQ(children(inst->GetRootNode()), (std::vector<Node*>{joint(3), joint(1)}));
    EXPECT_EQ(children(joint(3)), (std::vector<Node*>{joint(4), joint(2), joint(0)}));
    EXPECT_EQ(joint(3)->FindChild(Symbol("tip")), joint(4));
    delete inst;
}

TEST_F(SkeletonTest, AChainOfAHundredThousandJointsBuildsAndPosesWithoutRecursion) {
    constexpr int kN = 100000;
    Skeleton s;
    for (int i = 0; i < kN; ++i)   // each joint's parent comes after it
        s.mEntries.Push_Back(Joint("j", i + 1 < kN ? i + 1 : -1, Vector3(0, 0.001f, 0)));
    s.ComputeRestTransforms();
    EXPECT_NEAR(s.mEntries[0].mRestXform.mTrans.y, 0.001f * kN, 0.5f);
    Handle<Skeleton> h(&s, String("chain.skl"), false);
    Ptr<Node> top = Node::Allocate();
    SkeletonInstance* inst = Skeleton::Build(nullptr, top, h);
    ASSERT_NE(inst, nullptr);
    inst->UpdateAnimation();
    std::vector<Matrix4> m(kN);
    EXPECT_TRUE(inst->PrepareLinearBoneArray(m.data(), kN));
    EXPECT_NEAR(m[0].m[3][1], 0.0f, 1e-2f);   // at rest
    delete inst;
}

TEST_F(SkeletonTest, MoreJointsThanTheBoneArrayHoldsGivesIdentitiesAndAMessage) {
    SaveArm();
    SkeletonInstance* inst = SkeletonInstance::Get(Skinned("hero", "arm.skl"));
    Matrix4 m[2];
    m[0].m[3][0] = m[1].m[3][1] = 9.0f;
    EXPECT_FALSE(inst->PrepareLinearBoneArray(m, 2));
    EXPECT_TRUE(Logged("PrepareLinearBoneArray: \"arm.skl\" has 3 joints, more than the 2 bone matrices"));
    for (const Matrix4& b : m)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(b.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(SkeletonTest, JointValuesAreRoutedByNameAndTypeAndTranslationKindsDoNotMix) {
    SaveArm();
    SkeletonInstance* inst = SkeletonInstance::Get(Skinned("hero", "arm.skl"));
    Ptr<PC> c = Playing();
    constexpr uint32_t kHomogenized = 0x200;
    EXPECT_FALSE(inst->AddAnimatedValue(c, Value("knee", Transform::kIdentity)));   // no such joint
    EXPECT_FALSE(inst->AddAnimatedValue(c, Value("elbow", 1.0f)));                  // not a pose type
    EXPECT_TRUE(inst->AddAnimatedValue(c, Value("elbow", Transform::kIdentity)));
    EXPECT_FALSE(Logged("Can't mix"));
    EXPECT_FALSE(inst->AddAnimatedValue(c, Value("elbow", Vector3(1, 0, 0), kHomogenized)));
    EXPECT_TRUE(Logged("Can't mix homogenized and non-homogonized animation data!"));
    EXPECT_TRUE(inst->AddAnimatedValue(c, Value("elbow", Quaternion::kIdentity)));     // rotations always join
    EXPECT_TRUE(inst->AddAnimatedValue(c, Value("wrist", Vector3(1, 0, 0), kHomogenized)));
    EXPECT_TRUE(inst->AddAnimatedValue(c, Value("wrist", Quaternion::kIdentity)));
    EXPECT_FALSE(inst->AddAnimatedValue(c, Value("wrist", Transform::kIdentity)));
    // Additional nodes take values of their names too.
    EXPECT_EQ(inst->GetAddAdditionalNode(Symbol("look"), false), nullptr);
    SkeletonInstance::SklNodeData* look = inst->GetAddAdditionalNode(Symbol("look"), true);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(inst->GetAddAdditionalNode(Symbol("look"), true), look);
    EXPECT_EQ(inst->GetNode(Symbol("look")), nullptr);   // not a joint
    EXPECT_TRUE(inst->AddAnimatedValue(c, Value("look", Transform::kIdentity)));
}

TEST_F(SkeletonTest, ContributionsBlendFromTheCurrentPoseAndTheQuantizedFramesHoldUnflaggedJoints) {
    SaveArm();
    Agent* a = Skinned("hero", "arm.skl");
    SkeletonInstance* inst = SkeletonInstance::Get(a);
    Node* elbow = inst->GetNode(Symbol("elbow"))->mNode;
    const Quaternion rest = elbow->mLocalTransform.mRot;
    SkeletonInstance::SklNodeData* look = inst->GetAddAdditionalNode(Symbol("look"), true);
    look->mNode->mLocalTransform.mRot = Quaternion(Vector3(1, 0, 0), 1.0f);

    // No contribution: the joint keeps its orientation, an additional node goes to the identity.
    inst->UpdateAnimation();
    ExpectSameRotation(elbow->mLocalTransform.mRot, rest);
    ExpectSameRotation(look->mNode->mLocalTransform.mRot, Quaternion::kIdentity);

    // Half weight: each frame moves half the remaining way.
    Ptr<PC> c = Playing(0.5f);
    ASSERT_TRUE(inst->AddAnimatedValue(c, Value("elbow", Transform(Quaternion::kIdentity, Vector3(4, 0, 0)))));
    NextFrame();
    inst->UpdateAnimation();
    ExpectNear(elbow->mLocalTransform.mTrans, Vector3(3, 0, 0));
    inst->UpdateAnimation();   // the same frame: nothing more
    ExpectNear(elbow->mLocalTransform.mTrans, Vector3(3, 0, 0));
    NextFrame();
    inst->UpdateAnimation();
    ExpectNear(elbow->mLocalTransform.mTrans, Vector3(3.5f, 0, 0));

    // Full weight takes the animated orientation exactly.
    c->SetContribution(1.0f);
    PC::UpdatePlaybackControllers(0.0f, 0.0f);
    NextFrame();
    inst->UpdateAnimation();
    ExpectNear(elbow->mLocalTransform.mTrans, Vector3(4, 0, 0));
    EXPECT_EQ(elbow->mLocalTransform.mRot, Quaternion::kIdentity);

    // A quantized frame of a stop-motion scene holds joints without the flag.
    ASSERT_TRUE(inst->AddAnimatedValue(c, Value("shoulder", Transform(Quaternion::kIdentity, Vector3(0, 5, 0)))));
    mScene->SetStopMotion(true);
    Metrics::mbQuantizedFrame = true;
    NextFrame();
    inst->UpdateAnimation();
    Metrics::mbQuantizedFrame = false;
    ExpectNear(inst->GetNode(Symbol("shoulder"))->mNode->mLocalTransform.mTrans, Vector3(0, 1, 0));
    NextFrame();
    inst->UpdateAnimation();
    ExpectNear(inst->GetNode(Symbol("shoulder"))->mNode->mLocalTransform.mTrans, Vector3(0, 5, 0));

    // Removing the controller leaves the mixers empty and the pose where it is.
    inst->RemoveAnimation(c);
    NextFrame();
    inst->UpdateAnimation();
    ExpectNear(elbow->mLocalTransform.mTrans, Vector3(4, 0, 0));
}

TEST_F(SkeletonTest, AnAttachedAgentsSkeletonFollowsItsCarriersPoseOfTheSameFrame) {
    SaveArm();
    Agent* carrier = Skinned("carrier", "arm.skl");
    Agent* rider = Skinned("rider", "arm.skl", Vector3(0, 0, 0), Quaternion::kIdentity);
    SkeletonInstance* c = SkeletonInstance::Get(carrier);
    SkeletonInstance* r = SkeletonInstance::Get(rider);
    rider->GetNode()->AttachTo(c->GetNode(Symbol("wrist"))->mNode, false);
    Ptr<PC> pc = Playing();
    ASSERT_TRUE(c->AddAnimatedValue(pc, Value("shoulder", Transform(Quaternion::kIdentity, Vector3(0, 9, 0)))));
    NextFrame();
    r->UpdateAnimation();
    EXPECT_EQ(c->mLastUpdateFrame, Metrics::mFrameNum);
    ExpectNear(c->GetNode(Symbol("shoulder"))->mNode->mLocalTransform.mTrans, Vector3(0, 9, 0));
}

TEST_F(SkeletonTest, AdditionalNodesSortParentsFirst) {
    SaveArm();
    SkeletonInstance* inst = SkeletonInstance::Get(Skinned("hero", "arm.skl"));
    auto* leaf = inst->GetAddAdditionalNode(Symbol("leaf"), true);
    auto* mid = inst->GetAddAdditionalNode(Symbol("mid"), true);
    auto* top = inst->GetAddAdditionalNode(Symbol("top"), true);
    mid->mNode->AttachTo(top->mNode, false);
    leaf->mNode->AttachTo(mid->mNode, false);
    top->mNode->AttachTo(inst->GetRootNode(), false);
    inst->SortAdditionalNodes();
    ASSERT_EQ(inst->GetNumAdditionalNodes(), 3);
    EXPECT_EQ(inst->GetAdditionalNode(0), top);
    EXPECT_EQ(inst->GetAdditionalNode(1), mid);
    EXPECT_EQ(inst->GetAdditionalNode(2), leaf);
}

TEST_F(SkeletonTest, TheAnimationManagerRoutesSkeletonValuesAndPullsThePose) {
    SaveArm();
    Agent* a = Skinned("hero", "arm.skl");
    SkeletonInstance* inst = SkeletonInstance::Get(a);
    Animation anim;   // the test owns the value
    anim.AddAnimatedValue(Value("elbow", Transform(Quaternion::kIdentity, Vector3(6, 0, 0))));
    Ptr<PC> c = Playing();
    AnimationManager* m = AnimationManager::GetManager(a, true);
    m->ApplyAnimation(c, Ptr<Animation>(&anim), -1);
    NextFrame();
    m->UpdateAnimation(AnimationManager::eSkeleton);
    ExpectNear(inst->GetNode(Symbol("elbow"))->mNode->mLocalTransform.mTrans, Vector3(6, 0, 0));
    // A hidden agent's skeleton is not posed by the manager.
    a->SetHidden(true);
    inst->GetNode(Symbol("elbow"))->mNode->SetLocalPosition(Vector3(2, 0, 0));
    NextFrame();
    m->UpdateAnimation(AnimationManager::eSkeleton);
    ExpectNear(inst->GetNode(Symbol("elbow"))->mNode->mLocalTransform.mTrans, Vector3(2, 0, 0));
    m->RemoveAnimation(c);
    anim.mValues.Clear();
}

TEST_F(SkeletonTest, NoSkeletonFileOrAMissingOneGivesNoInstance) {
    Handle<PropertySet> cls = ClassSet("plain.prop", {"module_skeleton.prop"});
    Agent* none = mScene->CreateAgent("none", cls, Vector3(), Quaternion::kIdentity, false);
    EXPECT_EQ(SkeletonInstance::Get(none), nullptr);
    Agent* missing = Skinned("missing", "nowhere.skl");
    EXPECT_EQ(SkeletonInstance::Get(missing), nullptr);
}

}  // namespace
