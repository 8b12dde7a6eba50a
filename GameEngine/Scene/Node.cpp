// Nodes: hierarchy links, the lazy world-transform cache and its invalidation.
#include "Scene/Node.h"

#include <cassert>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Foundation/GPool.h"
#include "Scene/Agent.h"

static GPool& NodePool() {
    // Never destroyed: nodes may be released during static teardown.
    static GPool* sPool = new GPool(true, "Node", (int)sizeof(Node), 256, 256);
    return *sPool;
}

void* Node::operator new(size_t size) { return NodePool().Alloc((int)size, "Node"); }
void Node::operator delete(void* p) { NodePool().Free(p); }

void NodeListener::RemoveFromNode() {
    if (mpNode) mpNode->RemoveListener(this);
}

Ptr<Node> Node::Allocate() { return Ptr<Node>(new Node()); }

Node::~Node() {
    UnAttach(false);
    while (mpFirstChild) mpFirstChild->UnAttach(false);
    for (NodeListener* l = mpFirstListener; l;) {
        NodeListener* next = l->mpNextListener;
        l->mpNode = nullptr;
        l->mpNextListener = nullptr;
        l = next;
    }
    mpFirstListener = nullptr;
    mpAgent = nullptr;
    FreeOwnedObjects();
}

void Node::ModifyRefCount(int delta) {
    mRefCount += delta;
    assert(mRefCount >= 0);
    if (mRefCount == 0) delete this;
}

static String NodeLabel(const Node* node) {
    if (const Agent* a = node->GetAgent()) return "\"" + a->mName + "\"";
    return "(no agent)";
}

bool Node::AttachTo(Node* parent, bool keepWorld) {
    if (!parent) return false;
    for (const Node* p = parent; p; p = p->mpParent) {
        if (p != this) continue;
        ConsoleMessage(0) << "AttachTo: a node of " << NodeLabel(this)
                          << " can't be attached to itself or to a node below it\n";
        return false;
    }
    if (mpParent) UnAttach(keepWorld);
    Transform world;
    if (keepWorld) world = GetGlobalTransform();
    Link(parent);
    Invalidate();
    if (keepWorld) {
        SetWorldPosition(world.mTrans);
        SetWorldQuaternion(world.mRot);
    }
    return true;
}

void Node::UnAttach(bool keepWorld) {
    if (!mpParent) return;
    Transform world;
    if (keepWorld) world = GetGlobalTransform();
    Unlink();
    Invalidate();
    if (keepWorld) {
        SetWorldPosition(world.mTrans);
        SetWorldQuaternion(world.mRot);
    }
}

void Node::Link(Node* parent) {
    mpParent = parent;
    mpPrevSibling = nullptr;
    mpNextSibling = parent->mpFirstChild;
    if (mpNextSibling) mpNextSibling->mpPrevSibling = this;
    parent->mpFirstChild = this;
}

void Node::Unlink() {
    if (mpPrevSibling) mpPrevSibling->mpNextSibling = mpNextSibling;
    else mpParent->mpFirstChild = mpNextSibling;
    if (mpNextSibling) mpNextSibling->mpPrevSibling = mpPrevSibling;
    mpPrevSibling = mpNextSibling = nullptr;
    mpParent = nullptr;
}

// The walk of FindChild and IsMyChild: the node, its subtree, then its following siblings.
template <class Pred>
static Node* WalkFrom(Node* start, Pred matches) {
    std::vector<Node*> pending{start};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        if (matches(n)) return n;
        if (n->GetNextSibling()) pending.push_back(n->GetNextSibling());
        if (n->GetFirstChild()) pending.push_back(n->GetFirstChild());
    }
    return nullptr;
}

Node* Node::FindChild(const Symbol& name) {
    return WalkFrom(this, [&](const Node* n) { return n->mName == name; });
}

bool Node::IsMyChild(const Node* other) {
    return other && WalkFrom(this, [&](const Node* n) { return n == other; }) != nullptr;
}

// Depth first in child order, walked by the links rather than by recursion (a
// skeleton from a file may be a chain of any length); a stale child's subtree
// is stale already and is skipped.
void Node::Invalidate() {
    if (!(mFlags & eGlobalValid)) return;
    auto firstValid = [](Node* c) {
        while (c && !(c->mFlags & eGlobalValid)) c = c->mpNextSibling;
        return c;
    };
    for (Node* n = this;;) {
        n->mFlags &= ~eGlobalValid;
        for (NodeListener* l = n->mpFirstListener; l;) {
            NodeListener* next = l->mpNextListener;
            l->OnTransformChanged();
            l = next;
        }
        Node* next = firstValid(n->mpFirstChild);
        while (!next && n != this) {
            next = firstValid(n->mpNextSibling);
            if (!next && !(n = n->mpParent)) return;
        }
        if (!next) return;
        n = next;
    }
}

void Node::CalcGlobalPosAndQuat() {
    // The stale ancestors, nearest first; computed from the top down. Most
    // chains are short (a joint under a posed parent), so they stay on the stack.
    constexpr int kShort = 64;
    Node* shortChain[kShort];
    std::vector<Node*> longChain;
    int n = 0;
    for (Node* p = this; p && !(p->mFlags & eGlobalValid); p = p->mpParent) {
        if (n < kShort) shortChain[n] = p;
        else longChain.push_back(p);
        ++n;
    }
    for (int i = n - 1; i >= 0; --i) {
        Node* p = i < kShort ? shortChain[i] : longChain[(size_t)(i - kShort)];
        p->mGlobalTransform = p->mpParent ? p->mpParent->mGlobalTransform * p->mLocalTransform : p->mLocalTransform;
        p->mFlags |= eGlobalValid;
    }
}

const Transform& Node::GetGlobalTransform() {
    if (!(mFlags & eGlobalValid)) CalcGlobalPosAndQuat();
    return mGlobalTransform;
}

void Node::SetWorldPosition(const Vector3& p) {
    if (mpParent) {
        const Transform& parent = mpParent->GetGlobalTransform();
        mLocalTransform.mTrans = (p - parent.mTrans) / parent.mRot;
    } else {
        mLocalTransform.mTrans = p;
    }
    Invalidate();
}

void Node::SetWorldQuaternion(const Quaternion& q) {
    mLocalTransform.mRot = mpParent ? mpParent->GetGlobalTransform().mRot.Conjugate() * q : q;
    Invalidate();
}

void Node::SetWorldTransform(const Transform& t) {
    mLocalTransform = mpParent ? t / mpParent->GetGlobalTransform() : t;
    Invalidate();
}

void Node::LookAt(const Vector3& target) {
    const Vector3 local = mpParent ? target / mpParent->GetGlobalTransform() : target;
    Vector3 dir = local - mLocalTransform.mTrans;
    dir.Normalize();
    Quaternion rot = Quaternion::kIdentity;
    rot.SetDirection(dir);
    mLocalTransform.mRot = rot;
    Invalidate();
}

Vector3 Node::Up() { return Vector3::Up * GetGlobalTransform().mRot; }
Vector3 Node::Forward() { return Vector3::Forward * GetGlobalTransform().mRot; }

void Node::AddListener(NodeListener* listener) {
    listener->RemoveFromNode();
    listener->mpNode = this;
    listener->mpNextListener = mpFirstListener;
    mpFirstListener = listener;
}

void Node::RemoveListener(NodeListener* listener) {
    for (NodeListener** link = &mpFirstListener; *link; link = &(*link)->mpNextListener) {
        if (*link != listener) continue;
        *link = listener->mpNextListener;
        listener->mpNode = nullptr;
        listener->mpNextListener = nullptr;
        return;
    }
}
