// A chore played on an agent with a skeleton: the role's mixer feeds the
// joint's mixer, the pose is pulled into the joint, resource-group filters
// read the skeleton's groups and the look-at's private node joins the
// skeleton instance.
#include "Scene/SceneFixture.h"

#include "Animation/AnimationManager.h"
#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Animation/ChoreInst.h"
#include "Animation/KeyframedValue.h"
#include "Animation/Procedural_LookAt.h"
#include "Foundation/Metrics.h"
#include "Scene/Node.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

namespace {

using PC = PlaybackController;
constexpr float kFrame = 1.0f / 30.0f;

Skeleton::Entry Joint(const char* name, int parent, const Vector3& pos, const char* group) {
    Skeleton::Entry e;
    e.mJointName = Symbol(name);
    e.mParentIndex = parent;
    e.mLocalPos = pos;
    e.mResourceGroupMembership[String(group)] = 1.0f;
    return e;
}

class SkinnedChore : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        PropertySet set;
        ASSERT_TRUE(Save(set, "module_skeleton.prop"));
        Skeleton s;
        s.mEntries.Push_Back(Joint("hip", -1, Vector3(0, 1, 0), "lower"));
        s.mEntries.Push_Back(Joint("knee", 0, Vector3(0, -0.5f, 0), "lower"));
        s.mEntries.Push_Back(Joint("neck", 0, Vector3(0, 0.5f, 0), "upper"));
        s.mEntries.Push_Back(Joint("head", 2, Vector3(0, 0.2f, 0), "upper"));
        ASSERT_TRUE(Save(s, "body.skl"));
        mScene = NewScene("stage");
        mScene->Initialize();
        Handle<PropertySet> cls = ClassSet("hero_class.prop", {"module_skeleton.prop"});
        cls->SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(String("body.skl")));
        mHero = mScene->CreateAgent("hero", cls, Vector3(), Quaternion::kIdentity, false);
        ASSERT_NE(SkeletonInstance::Get(mHero), nullptr);
        Metrics::mFrameNum = 100;
    }
    void TearDown() override {
        PC::TerminateAll();
        SceneFixture::TearDown();
        PC::GarbageCollect();
        mChores.clear();
    }
    Chore* NewChore(const char* name, float length) {
        mChores.push_back(std::make_unique<Chore>());
        mChores.back()->mName = name;
        mChores.back()->mLength = length;
        return mChores.back().get();
    }
    // In the cache: one Transform channel per joint, identity at 0 s to Ry(90) at 2 s.
    void CacheTurn(const char* file, std::initializer_list<const char*> joints) {
        auto* a = new Animation();
        a->mLength = 2.0f;
        for (const char* joint : joints) {
            auto* v = new KeyframedValue<Transform>();
            v->mName = Symbol(joint);
            v->mFlags = 3u << 24;
            for (auto [t, rot] : {std::pair<float, Quaternion>{0.0f, Quaternion::kIdentity},
                                  {2.0f, Quaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f)}}) {
                auto& s = v->mSamples.Push_Back();
                s.mTime = t;
                s.mTangentMode = eTangentKnot;
                s.mValue = Transform(rot, Vector3());
            }
            v->ComputeRecipTimes();
            a->AddAnimatedValue(v);
        }
        mpCache->AddCachedObject(String(file), a);
    }
    Node* JointNode(const char* name) { return SkeletonInstance::Get(mHero)->GetNode(Symbol(name))->mNode; }
    void Frame() {
        PC::UpdatePlaybackControllers(kFrame, kFrame);
        ChoreInst::UpdateChoreInstances();
        ++Metrics::mFrameNum;
        AnimationManager::UpdateAnimationManagers(-2);
        if (AnimationManager* m = AnimationManager::GetManager(mHero, false)) m->UpdateAnimation(AnimationManager::eSkeleton);
    }

    Scene* mScene = nullptr;
    Agent* mHero = nullptr;
    std::vector<std::unique_ptr<Chore>> mChores;
};

TEST_F(SkinnedChore, ALookChoreTurnsTheHeadJoint) {
    CacheTurn("look.anm", {"head"});
    Chore* c = NewChore("look.chore", 2.0f);
    c->AddAgent("hero")->mResources.Push_Back(0);
    c->AddResource("look.anm");
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
    controller->Play();
    for (int i = 0; i < 31; ++i) Frame();
    const Quaternion q = JointNode("head")->mLocalTransform.mRot;
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.y, 0.3826834f, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-5f);
    EXPECT_NEAR(q.w, 0.9238795f, 1e-5f);
}

TEST_F(SkinnedChore, AnUpperBodyFilterLeavesTheLowerJointsUnmixed) {
    CacheTurn("all.anm", {"hip", "knee", "neck", "head", "tail"});
    Chore* c = NewChore("wave.chore", 2.0f);
    c->AddAgent("hero")->mResources.Push_Back(0);
    c->AddResource("all.anm")->mResourceGroupInclude[String("upper")] = 1.0f;
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
    ChoreAgentInst* ai = inst->GetChoreAgentInst(mHero);
    ASSERT_NE(ai, nullptr);
    for (const char* upper : {"neck", "head"})
        EXPECT_NE(ai->FindAnimatedValue(Symbol(upper), nullptr, 3, false), nullptr) << upper;
    for (const char* other : {"hip", "knee", "tail"})   // lower body, and a joint the skeleton lacks
        EXPECT_EQ(ai->FindAnimatedValue(Symbol(other), nullptr, 3, false), nullptr) << other;
}

// An attachment to a node of another agent takes a joint of its skeleton;
// an additional node or a plain node of that name leaves it on the agent.
TEST_F(SkinnedChore, AttachmentsTakeSkeletonJointsAlone) {
    CacheTurn("hold.anm", {"head"});
    SkeletonInstance::SklNodeData* grip = SkeletonInstance::Get(mHero)->GetAddAdditionalNode(Symbol("grip"), true);
    grip->mNode->AttachTo(JointNode("head"), false);
    Ptr<Node> prop = Node::Allocate();
    prop->mName = Symbol("prop");
    prop->AttachTo(mHero->GetNode(), false);
    Handle<PropertySet> plain = ClassSet("box_class.prop", {});
    Agent* box = mScene->CreateAgent("box", plain, Vector3(), Quaternion::kIdentity, false);
    ASSERT_NE(box, nullptr);
    struct Case { const char* node; Node* want; } cases[] = {
        {"head", JointNode("head")},
        {"grip", mHero->GetNode()},
        {"prop", mHero->GetNode()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.node);
        Chore* c = NewChore("hold.chore", 2.0f);
        c->AddResource("hold.anm");
        ChoreAgent* role = c->AddAgent("box");
        role->mResources.Push_Back(0);
        role->mAttachment.mbDoAttach = true;
        role->mAttachment.mAttachTo = "hero";
        role->mAttachment.mAttachToNode = k.node;
        Ptr<PC> controller = new PC();
        Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
        controller->Play();
        Frame();
        EXPECT_EQ(box->GetNode()->GetParent(), k.want);
        controller->Stop();
        box->GetNode()->UnAttach(true);
    }
}

TEST_F(SkinnedChore, TheLookAtsPrivateNodeJoinsTheSkeletonInstance) {
    Procedural_LookAt look;
    look.SetHostAgent(mHero);
    look.SetHostNode("head");
    look.SetupLookAtNode();
    SkeletonInstance* si = SkeletonInstance::Get(mHero);
    SkeletonInstance::SklNodeData* p = si->GetAddAdditionalNode(Symbol("head:procedural look"), false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(JointNode("head")->GetParent(), p->mNode.get());
    EXPECT_EQ(p->mNode->GetParent(), JointNode("neck"));
    EXPECT_EQ(look.GetHostNode(), p->mNode.get());
}

}  // namespace
