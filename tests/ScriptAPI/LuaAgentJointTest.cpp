// Agent functions that name skeleton joints: joints found by name, their
// local and world values, attaching to a joint, and attachments found through
// the joints (a prop in the hand, not the hat on the prop).
#include "Scene/SceneFixture.h"

#include "Animation/AnimationManager.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

namespace {

Skeleton::Entry Joint(const char* name, int parent, const Vector3& pos) {
    Skeleton::Entry e;
    e.mJointName = Symbol(name);
    e.mParentIndex = parent;
    e.mLocalPos = pos;
    return e;
}

class LuaAgentJoints : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        PropertySet module;
        ASSERT_TRUE(Save(module, "module_skeleton.prop"));
        Skeleton arm;
        arm.mEntries.Push_Back(Joint("shoulder", -1, Vector3(0, 1, 0)));
        arm.mEntries.Push_Back(Joint("elbow", 0, Vector3(2, 0, 0)));
        arm.mEntries.Push_Back(Joint("hand", 1, Vector3(1, 0, 0)));
        ASSERT_TRUE(Save(arm, "arm.skl"));
        mScene = NewScene("lab");
        mScene->Initialize();
        Handle<PropertySet> cls = ClassSet("arm_class.prop", {"module_skeleton.prop"});
        cls->SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(String("arm.skl")));
        mArm = mScene->CreateAgent("Arm", cls, Vector3(10, 0, 0), Quaternion::kIdentity, false);
        Handle<PropertySet> plain = ClassSet("plain_class.prop", {});
        mScene->CreateAgent("Prop", plain, Vector3(0, 0, 0), Quaternion::kIdentity, false);
        mScene->CreateAgent("Hat", plain, Vector3(0, 0, 0), Quaternion::kIdentity, false);
        ASSERT_NE(SkeletonInstance::Get(mArm), nullptr);
    }
    Scene* mScene = nullptr;
    Ptr<Agent> mArm;
};

TEST_F(LuaAgentJoints, JointsByNameInTheTransformAndHierarchyFunctions) {
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return J(AgentHasNode('Arm', 'elbow'), AgentHasNode('Arm', 'knee'), AgentHasNode('Prop', 'elbow'))",
         "true\tfalse\tfalse"},
        {"local p = AgentGetPos('Arm', 'elbow') return J(p.x, p.y, p.z)", "2\t0\t0"},
        {"local p = AgentGetWorldPos('Arm', 'hand') return J(p.x, p.y, p.z)", "13\t1\t0"},
        {"AgentSetRot('Arm', {x=0, y=90, z=0}, 'elbow') local p = AgentGetWorldPos('Arm', 'hand') "
         "return J(math.floor(p.x + 0.5), math.floor(p.y + 0.5), math.floor(p.z + 0.5))",
         "12\t1\t-1"},
        {"local r = AgentGetRot('Arm', 'elbow') return math.floor(r.y + 0.5)", "90"},
        {"AgentAttachToNode('Prop', 'Arm', 'hand', false) return AgentGetName(AgentGetParent('Prop'))", "Arm"},
        {"local p = AgentGetWorldPos('Prop') return J(math.floor(p.x + 0.5), math.floor(p.y + 0.5), math.floor(p.z + 0.5))",
         "12\t1\t-1"},
        {"AgentAttach('Hat', 'Prop') local t = AgentGetAttachments('Arm') return J(#t, AgentGetName(t[1]))", "1\tProp"},
        {"return J(AgentIsAncestor('Hat', 'Arm'), AgentIsAncestor('Arm', 'Hat'))", "true\tfalse"},
    };
    // All results of a chunk, tab-separated.
    Run("function J(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
        "return table.concat(t, '\\t') end");
    for (const auto& c : cases) EXPECT_EQ(Run(c.code), c.want) << c.code;
    // A joint name that is not found says so and changes nothing.
    EXPECT_EQ(Run("return AgentGetPos('Arm', 'knee')"), "nil");
    EXPECT_TRUE(Logged("Unable to find node named \"knee\""));
}

}  // namespace
