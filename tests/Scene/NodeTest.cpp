// Nodes: world transforms follow parent changes lazily, attach and detach with
// and without keeping the world transform, listeners, and refused loops.
#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Matrix.h"
#include "Scene/Node.h"

namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& a, const Vector3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Quaternions q and -q are the same rotation.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, kEps);
}

Transform T(const Vector3& axis, float angle, const Vector3& pos) { return Transform(Quaternion(axis, angle), pos); }

Matrix4 M(const Transform& t) {
    Matrix4 m;
    MatrixTransformation(&m, Vector3(1, 1, 1), t.mRot, t.mTrans);
    return m;
}

Vector3 Apply(const Matrix4& m, const Vector3& p) {
    const Vector4 v = Vector4(p, 1.0f) * m;
    return Vector3(v.x, v.y, v.z);
}

class CountingListener : public NodeListener {
public:
    void OnTransformChanged() override { ++mCalls; }
    int mCalls = 0;
};

TEST(Node, WorldTransformIsTheProductOfParentsAgainstAMatrixOracle) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<Ptr<Node>> nodes;
        Matrix4 chain;
        for (int depth = 0; depth < 5; ++depth) {
            Ptr<Node> n = Node::Allocate();
            Vector3 axis(u(rng), u(rng), u(rng));
            if (axis.Length() < 0.1f) axis = Vector3::Up;
            axis.Normalize();
            n->SetLocalQuaternion(Quaternion(axis, u(rng)));
            n->SetLocalPosition(Vector3(u(rng), u(rng), u(rng)));
            if (!nodes.empty()) {
                ASSERT_TRUE(n->AttachTo(nodes.back(), false));
            }
            // Row vectors: the child's local matrix applies first.
            chain = depth == 0 ? M(n->mLocalTransform) : M(n->mLocalTransform) * chain;
            nodes.push_back(n);
        }
        const Vector3 p(u(rng), u(rng), u(rng));
        ExpectNear(p * nodes.back()->GetGlobalTransform(), Apply(chain, p));
    }
}

TEST(Node, ReadsAreLazyAndFollowParentMoves) {
    Ptr<Node> parent = Node::Allocate(), child = Node::Allocate(), grandchild = Node::Allocate();
    child->AttachTo(parent, false);
    grandchild->AttachTo(child, false);
    child->SetLocalPosition(Vector3(1, 0, 0));
    grandchild->SetLocalPosition(Vector3(0, 1, 0));
    EXPECT_FALSE(grandchild->IsGlobalValid());
    ExpectNear(grandchild->GetWorldPosition(), Vector3(1, 1, 0));
    EXPECT_TRUE(grandchild->IsGlobalValid());
    EXPECT_TRUE(parent->IsGlobalValid());

    parent->SetLocalQuaternion(Quaternion(Vector3::Up, (float)M_PI / 2));
    EXPECT_FALSE(child->IsGlobalValid());
    EXPECT_FALSE(grandchild->IsGlobalValid());
    // (1,1,0) turned a quarter about y: x goes to -z.
    ExpectNear(grandchild->GetWorldPosition(), Vector3(0, 1, -1));
    parent->SetLocalPosition(Vector3(0, 0, 5));
    ExpectNear(grandchild->GetWorldPosition(), Vector3(0, 1, 4));
}

TEST(Node, AttachAndDetachKeepOrJumpAsAsked) {
    struct Case { bool keepWorld; Vector3 worldAfterAttach; Vector3 worldAfterDetach; };
    // Parent at (10,0,0) turned half about y; child at local/world (1,2,3).
    const Case cases[] = {
        {true, Vector3(1, 2, 3), Vector3(1, 2, 3)},
        {false, Vector3(9, 2, -3), Vector3(1, 2, 3)},   // jumps to parent * local; detaching makes local the world
    };
    for (const Case& c : cases) {
        Ptr<Node> parent = Node::Allocate(), child = Node::Allocate();
        parent->mLocalTransform = T(Vector3::Up, (float)M_PI, Vector3(10, 0, 0));
        parent->Invalidate();
        child->SetLocalPosition(Vector3(1, 2, 3));
        child->AttachTo(parent, c.keepWorld);
        ExpectNear(child->GetWorldPosition(), c.worldAfterAttach);
        const Vector3 worldBefore = child->GetWorldPosition();
        child->UnAttach(c.keepWorld);
        ExpectNear(child->GetWorldPosition(), c.keepWorld ? worldBefore : c.worldAfterDetach);
        EXPECT_EQ(child->GetParent(), nullptr);
    }
}

TEST(Node, ReattachingDetachesFirstAndChildrenAreNewestFirst) {
    Ptr<Node> a = Node::Allocate(), b = Node::Allocate();
    Ptr<Node> c1 = Node::Allocate(), c2 = Node::Allocate(), c3 = Node::Allocate();
    for (Node* c : {c1.get(), c2.get(), c3.get()}) c->AttachTo(a, false);
    EXPECT_EQ(a->GetFirstChild(), c3.get());
    EXPECT_EQ(c3->GetNextSibling(), c2.get());
    EXPECT_EQ(c2->GetNextSibling(), c1.get());
    c2->AttachTo(b, true);
    EXPECT_EQ(c3->GetNextSibling(), c1.get());
    EXPECT_EQ(b->GetFirstChild(), c2.get());
    EXPECT_FALSE(a->IsMyChild(c2));
    EXPECT_TRUE(b->IsMyChild(c2));
}

TEST(Node, ListenerHearsOncePerStaleTransition) {
    Ptr<Node> parent = Node::Allocate(), node = Node::Allocate();
    node->AttachTo(parent, false);
    CountingListener listener;
    node->AddListener(&listener);
    node->GetGlobalTransform();
    parent->SetLocalPosition(Vector3(1, 0, 0));
    parent->SetLocalPosition(Vector3(2, 0, 0));   // nothing read in between
    EXPECT_EQ(listener.mCalls, 1);
    node->GetGlobalTransform();
    node->SetLocalPosition(Vector3(0, 1, 0));
    EXPECT_EQ(listener.mCalls, 2);
    node->RemoveListener(&listener);
    node->GetGlobalTransform();
    node->SetLocalPosition(Vector3(0, 2, 0));
    EXPECT_EQ(listener.mCalls, 2);
}

TEST(Node, LoopsAreRefusedWithAMessage) {
    ConsoleCapture console;
    const std::vector<std::string>& log = console.mLines;
    Ptr<Node> a = Node::Allocate(), b = Node::Allocate(), c = Node::Allocate();
    ASSERT_TRUE(b->AttachTo(a, false));
    ASSERT_TRUE(c->AttachTo(b, false));
    EXPECT_FALSE(a->AttachTo(a, false));
    EXPECT_FALSE(a->AttachTo(c, true));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(c->GetParent(), b.get());
    ExpectNear(c->GetWorldPosition(), Vector3::Zero);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("AttachTo: ", 0), 0u);
}

TEST(Node, LookAtFacesTheTargetAndItsOwnPositionGivesIdentity) {
    Ptr<Node> n = Node::Allocate();
    n->SetLocalPosition(Vector3(1, 1, 1));
    n->LookAt(Vector3(1, 1, 1));
    ExpectSameRotation(n->mLocalTransform.mRot, Quaternion::kIdentity);
    n->LookAt(Vector3(4, 1, 1));
    ExpectNear(n->Forward(), Vector3(1, 0, 0));
    ExpectNear(n->Up(), Vector3::Up);
}

TEST(Node, SetWorldTransformUnderAParentReadsBack) {
    Ptr<Node> parent = Node::Allocate(), n = Node::Allocate();
    parent->mLocalTransform = T(Vector3(0, 0, 1), 0.7f, Vector3(3, -1, 2));
    n->AttachTo(parent, false);
    const Transform want = T(Vector3(1, 0, 0), -0.4f, Vector3(0.5f, 2, -7));
    n->SetWorldTransform(want);
    ExpectNear(n->GetWorldPosition(), want.mTrans);
    ExpectSameRotation(n->GetWorldQuaternion(), want.mRot);
    n->SetWorldPosition(Vector3(1, 2, 3));
    ExpectNear(n->GetWorldPosition(), Vector3(1, 2, 3));
}

TEST(Node, DestroyingAParentLeavesChildrenWithLocalAsWorld) {
    Ptr<Node> child = Node::Allocate();
    {
        Ptr<Node> parent = Node::Allocate();
        parent->SetLocalPosition(Vector3(5, 0, 0));
        child->SetLocalPosition(Vector3(1, 0, 0));
        child->AttachTo(parent, false);
        ExpectNear(child->GetWorldPosition(), Vector3(6, 0, 0));
    }
    EXPECT_EQ(child->GetParent(), nullptr);
    ExpectNear(child->GetWorldPosition(), Vector3(1, 0, 0));
}

TEST(Node, FindChildWalksTheSubtreeThenFollowingSiblings) {
    Ptr<Node> root = Node::Allocate(), a = Node::Allocate(), b = Node::Allocate(), deep = Node::Allocate();
    a->mName = Symbol("a");
    b->mName = Symbol("b");
    deep->mName = Symbol("deep");
    a->AttachTo(root, false);
    b->AttachTo(root, false);   // b then a
    deep->AttachTo(a, false);
    EXPECT_EQ(root->FindChild(Symbol("deep")), deep.get());
    EXPECT_EQ(b->FindChild(Symbol("deep")), deep.get());   // through b's following sibling a
    EXPECT_EQ(a->FindChild(Symbol("b")), nullptr);
}

}  // namespace
