// Transform nodes: a local transform under a parent and a lazily computed,
// cached world transform. Root nodes belong to agents; nodes also carry the
// agent modules' per-agent objects (ObjOwner) and tell listeners of moves.
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/Symbol.h"
#include "Foundation/Transform.h"
#include "ObjectModel/ObjOwner.h"

class Agent;
class Node;

// Follows a node: told once when the node's world transform goes stale.
class NodeListener {
public:
    NodeListener() = default;
    NodeListener(const NodeListener&) = delete;
    NodeListener& operator=(const NodeListener&) = delete;
    virtual ~NodeListener() { RemoveFromNode(); }

    virtual void OnTransformChanged() {}
    void RemoveFromNode();

    Node*         mpNode = nullptr;
    NodeListener* mpNextListener = nullptr;
};

class Node : public ObjOwner {
public:
    enum : int { eGlobalValid = 0x1 };

    // A new node with one reference, held by the returned pointer.
    static Ptr<Node> Allocate();

    // At zero the node deletes itself.
    void ModifyRefCount(int delta);
    int  GetRefCount() const { return mRefCount; }

    void   SetAgent(Agent* agent) { mpAgent = agent; }
    Agent* GetAgent() const { return mpAgent; }

    // Attaches under parent (detaching from the old one first). Refuses, with a
    // message, a parent that is this node or one of its descendants.
    bool AttachTo(Node* parent, bool keepWorld);
    void UnAttach(bool keepWorld);

    // Depth first: this node, its descendants, then its following siblings.
    Node* FindChild(const Symbol& name);
    bool  IsMyChild(const Node* other);

    void Invalidate();
    void CalcGlobalPosAndQuat();
    // The cached world transform, computed first when stale.
    const Transform& GetGlobalTransform();
    Vector3    GetWorldPosition() { return GetGlobalTransform().mTrans; }
    Quaternion GetWorldQuaternion() { return GetGlobalTransform().mRot; }

    void SetWorldPosition(const Vector3& p);
    void SetWorldQuaternion(const Quaternion& q);
    void SetWorldTransform(const Transform& t);
    void SetLocalPosition(const Vector3& p) { mLocalTransform.mTrans = p; Invalidate(); }
    void SetLocalQuaternion(const Quaternion& q) { mLocalTransform.mRot = q; Invalidate(); }
    void LookAt(const Vector3& target);
    Vector3 Up();
    Vector3 Forward();

    void AddListener(NodeListener* listener);
    void RemoveListener(NodeListener* listener);

    Node* GetParent() const { return mpParent; }
    Node* GetFirstChild() const { return mpFirstChild; }
    Node* GetNextSibling() const { return mpNextSibling; }
    bool  IsGlobalValid() const { return (mFlags & eGlobalValid) != 0; }

    static void* operator new(size_t size);
    static void  operator delete(void* p);

    Symbol    mName;
    int       mFlags = 0;
    Transform mLocalTransform;
    Transform mGlobalTransform;

private:
    Node() = default;
    ~Node() override;

    void Link(Node* parent);
    void Unlink();

    int           mRefCount = 0;
    Agent*        mpAgent = nullptr;   // not counted
    Node*         mpParent = nullptr;
    Node*         mpFirstChild = nullptr;
    Node*         mpPrevSibling = nullptr;
    Node*         mpNextSibling = nullptr;
    NodeListener* mpFirstListener = nullptr;
};

inline void PtrModifyRefCount(Node* node, int delta) { node->ModifyRefCount(delta); }
