// Skeleton: the "skl" resource's type glue, the parent checks, the rest data
// computed at the first set-up, and the building of joint-node instances.
#include "Scene/Skeleton.h"

#include <cmath>
#include <vector>

#include "Containers/MetaInitialize.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"
#include "Scene/SkeletonInstance.h"

static const Symbol& SkeletonFileKey() {
    static const Symbol sKey("Skeleton File");
    return sKey;
}

void Skeleton::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    Handle<Skeleton> file;
    if (!props->GetKeyValue(SkeletonFileKey(), file, PropertySet::eSearchParents)) return;
    Skeleton* skeleton = file.GetObject();
    if (!skeleton) return;
    skeleton->ComputeRestTransforms();
    Build(agent, Ptr<Node>(agent->GetNode()), file);
}

int Skeleton::FindEntryIndex(const Symbol& name) const {
    for (int i = 0; i < mEntries.GetSize(); ++i)
        if (mEntries[i].mJointName == name) return i;
    return -1;
}

// The parents as Build follows them, checked once per skeleton: an index past
// the entries, the joint itself, or a parent chain that comes back to the
// joint hangs that joint on the root node instead, with one message.
const std::vector<int>& Skeleton::GetCheckedParents() {
    const int n = mEntries.GetSize();
    if (mbParentsChecked && (int)mCheckedParents.size() == n) return mCheckedParents;
    mbParentsChecked = true;
    std::vector<int>& parent = mCheckedParents;
    parent.assign(n, -1);
    for (int i = 0; i < n; ++i) {
        const int p = mEntries[i].mParentIndex;
        if (p < 0) continue;
        if (p >= n || p == i) {
            ConsoleMessage(0) << "Skeleton::Build: joint " << i << " (\"" << mEntries[i].mJointName
                              << "\") has the parent index " << p << " of " << n << " joints; hung on the root\n";
            continue;
        }
        parent[i] = p;
    }
    // Walk up from each joint not yet known to reach the root; a joint met
    // again on the same walk closes a loop, which is cut there.
    enum : char { eUnknown, eOnWalk, eRooted };
    std::vector<char> state(n, eUnknown);
    std::vector<int> walk;
    for (int i = 0; i < n; ++i) {
        walk.clear();
        for (int at = i; at >= 0 && state[at] == eUnknown;) {
            state[at] = eOnWalk;
            walk.push_back(at);
            const int up = parent[at];
            if (up >= 0 && state[up] == eOnWalk) {
                ConsoleMessage(0) << "Skeleton::Build: joint " << at << " (\"" << mEntries[at].mJointName
                                  << "\") is its own ancestor through joint " << up << "; hung on the root\n";
                parent[at] = -1;
                break;
            }
            at = up;
        }
        for (int j : walk) state[j] = eRooted;
    }
    return parent;
}

SkeletonInstance* Skeleton::Build(Ptr<Agent> agent, Ptr<Node> parent, Handle<Skeleton>& handle) {
    Skeleton* skeleton = handle.GetObject();
    return skeleton ? skeleton->BuildInstance(agent, parent, handle) : nullptr;
}

SkeletonInstance* Skeleton::BuildInstance(Ptr<Agent> agent, Ptr<Node> parent, const Handle<Skeleton>& handle) {
    if (!parent) return nullptr;
    SkeletonInstance* inst = new SkeletonInstance();
    inst->mpAgent = agent;
    inst->mhSkeleton = handle;

    Agent* owner = parent->GetAgent();
    inst->mpRootNode = Node::Allocate();
    inst->mpRootNode->mName = Symbol("Skeleton Instance");
    inst->mpRootNode->SetAgent(owner);
    inst->mpRootNode->AttachTo(parent, false);

    // All nodes exist before any is attached: parents may follow their children.
    const int n = mEntries.GetSize();
    inst->mNodes.Resize(n);
    for (int i = 0; i < n; ++i) {
        SkeletonInstance::SklNodeData& d = inst->mNodes.Push_Back();
        d.mNode = Node::Allocate();
        d.mNode->SetAgent(owner);
        d.mFlags = SkeletonInstance::SklNodeData::eFromEntry;
        d.InitializeMixers(inst, &mEntries[i]);
    }
    const std::vector<int>& parents = GetCheckedParents();
    for (int i = 0; i < n; ++i) {
        const Entry& e = mEntries[i];
        SkeletonInstance::SklNodeData& d = inst->mNodes[i];
        d.mNode->mName = e.mJointName;
        d.mNode->SetLocalPosition(e.mLocalPos);
        d.mNode->SetLocalQuaternion(e.mLocalQuat);
        d.mRestXform = e.mRestXform;
        d.mBoneLength = e.mBoneLength;
        d.mBoneOffset = e.mBoneOffset;
        d.mHomogeneousRot = e.mHomogeneousRot;
    }
    // Children are attached before their parents are: an attachment then looks
    // up a parent that hangs on nothing yet, so a long chain costs no walk up it.
    // Siblings still go on in entry order (each to the front of its parent's
    // children, as attaching in entry order leaves them): the order is built
    // from the last entry down and walked backwards.
    std::vector<std::vector<int>> children(n);
    std::vector<int> order;
    order.reserve(n);
    for (int i = n - 1; i >= 0; --i) {
        if (parents[i] >= 0) children[parents[i]].push_back(i);
        else order.push_back(i);
    }
    for (size_t k = 0; k < order.size(); ++k)
        for (int c : children[order[k]]) order.push_back(c);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int i = *it;
        Node* up = parents[i] >= 0 ? inst->mNodes[parents[i]].mNode.get() : inst->mpRootNode.get();
        inst->mNodes[i].mNode->AttachTo(up, false);
    }
    if (agent) parent->AddObjData(inst, Symbol::EmptySymbol);
    return inst;
}

void Skeleton::ComputeRestTransforms() {
    if (mbRestTransformsComputed) return;
    Ptr<Node> top = Node::Allocate();
    SkeletonInstance* temp = BuildInstance(nullptr, top, Handle<Skeleton>());
    for (int i = 0; i < mEntries.GetSize(); ++i) {
        Entry& e = mEntries[i];
        Node* n = temp->mNodes[i].mNode;
        e.mRestXform = n->GetGlobalTransform();
        e.mBoneLength = e.mLocalPos.Length();
        e.mBoneOffset = e.mLocalPos;
        e.mBoneOffset.Normalize(e.mBoneLength);
        Vector3 d = n->GetWorldPosition();
        if (Node* up = n->GetParent()) d = d / up->GetGlobalTransform();
        d.Normalize();
        const Vector3& s = e.mAnimTranslationScale;
        Vector3 w(d.x / s.x, d.y / s.y, d.z / s.z);
        w.Normalize();
        const float k = Dot(d, w);
        if (k < 1.0f) {
            Vector3 axis = w ^ d;
            axis.Normalize();
            e.mHomogeneousRot = Quaternion(axis, std::acos(std::fmax(k, -1.0f)));
        }
    }
    delete temp;
    mbRestTransformsComputed = true;
}

void Skeleton::Entry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Entry, mJointName);
    META_MEMBER(pDesc, Entry, mParentName);
    META_MEMBER(pDesc, Entry, mParentIndex);
    META_MEMBER_FLAGS(pDesc, Entry, mBoneLength, MetaMemberFlag_NotSerialized);
    META_MEMBER(pDesc, Entry, mLocalPos);
    META_MEMBER(pDesc, Entry, mLocalQuat);
    META_MEMBER(pDesc, Entry, mRestXform);
    META_MEMBER(pDesc, Entry, mGlobalTranslationScale);
    META_MEMBER(pDesc, Entry, mLocalTranslationScale);
    META_MEMBER(pDesc, Entry, mAnimTranslationScale);
    META_MEMBER(pDesc, Entry, mResourceGroupMembership);
    META_MEMBER(pDesc, Entry, mFlags);
}

void Skeleton::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "skl";
    META_MEMBER(pDesc, Skeleton, mEntries);
}

void Skeleton::RegisterTypes() {
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddTypeRegistration([] {
        MetaClassDescription_Typed<Skeleton>::GetMetaClassDescription();
        MetaClassDescription_Typed<Handle<Skeleton>>::GetMetaClassDescription();
        MetaClassDescription_Typed<HandleLock<Skeleton>>::GetMetaClassDescription();
        MetaClassDescription_Typed<SkeletonInstance>::GetMetaClassDescription();
    });
}
