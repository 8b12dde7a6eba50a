// The look-at: measuring the target in the host node's frame and the search
// over the constraint windows.
#include "Animation/Procedural_LookAt.h"

#include <algorithm>
#include <cmath>

#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"
#include "Scene/SkeletonInstance.h"

const Symbol Procedural_LookAt::kUsePrivateNode("Use Private Node");
const Symbol Procedural_LookAt::kTargetKey("Target Agent");
const Symbol Procedural_LookAt::kTargetNodeKey("Target Agent Node");
const Symbol Procedural_LookAt::kTargetNodeOffKey("Target Agent Node Offset");
const Symbol Procedural_LookAt::kConstraints("Constraints");
const Symbol Procedural_LookAt::kHostNodeKey("Host Agent Node");

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;
}

// ---- The value

void Procedural_LookAt_Value::ComputeValue(void* value, float* contribution, float, float) {
    Transform& out = *static_cast<Transform*>(value);
    out.mRot = mpLookAt ? mpLookAt->GetLookAtQuat() : Quaternion::kIdentity;
    contribution[0] = 0.0f;
    contribution[1] = 1.0f;
}

MetaClassDescription* Procedural_LookAt_Value::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<Procedural_LookAt_Value>::GetMetaClassDescription();
}

static MetaOpResult SerializeNothing(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void Procedural_LookAt_Value::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<Procedural_LookAt_Value, AnimatedValueInterface<Transform>>(pDesc);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &SerializeNothing);
}

// ---- The look-at

Procedural_LookAt::~Procedural_LookAt() {
    if (mpProperties) mpProperties->RemoveAllCallbacks(this);
    mHostAgent = nullptr;
}

void Procedural_LookAt::LinkFirstValue() {
    // The first value comes from the file: only a look-at value is given the back link.
    if (GetNumValues() > 0)
        if (auto* v = dynamic_cast<Procedural_LookAt_Value*>(GetValue(0))) v->mpLookAt = this;
}

void Procedural_LookAt::SetConstraints(const DCArray<Constraint>& constraints) {
    mConstraints.Clear();
    for (int i = 0; i < constraints.GetSize(); ++i) mConstraints.Push_Back(constraints[i]);
}

void Procedural_LookAt::SetHostNode(const String& name) {
    mHostNode = name;
    if (GetNumValues() > 0) GetValue(0)->mName = Symbol(mbUsePrivateNode ? PrivateNodeName() : mHostNode);
}

void Procedural_LookAt::SetHostAgent(Agent* agent) { mHostAgent = agent; }

// Without a skeleton instance or the host joint there is nothing to turn:
// the look-at then measures from the agent's own node.
Node* Procedural_LookAt::GetHostNode() {
    Agent* agent = mHostAgent.get();
    SkeletonInstance* si = SkeletonInstance::Get(agent);
    if (!si) return nullptr;
    if (!mbUsePrivateNode) return ChoreFindSkeletonJoint(agent, Symbol(mHostNode));
    SkeletonInstance::SklNodeData* d = si->GetAddAdditionalNode(Symbol(PrivateNodeName()), false);
    if (!d || !d->mNode->GetFirstChild()) {
        SetupLookAtNode();
        d = si->GetAddAdditionalNode(Symbol(PrivateNodeName()), false);
    }
    return d && d->mNode->GetFirstChild() ? d->mNode.get() : nullptr;
}

void Procedural_LookAt::SetupLookAtNode() {
    Agent* agent = mHostAgent.get();
    if (!agent || mHostNode.empty()) return;
    SkeletonInstance* si = SkeletonInstance::Get(agent);
    Node* bone = ChoreFindSkeletonJoint(agent, Symbol(mHostNode));
    if (!si || !bone) return;
    SkeletonInstance::SklNodeData* d = si->GetAddAdditionalNode(Symbol(PrivateNodeName()), true);
    d->mFlags &= ~SkeletonInstance::SklNodeData::eFromEntry;
    Node* p = d->mNode;
    if (!p->GetParent() && bone->GetParent()) {
        Node* former = bone->GetParent();
        bone->AttachTo(p, false);
        p->AttachTo(former, false);
        si->SortAdditionalNodes();
    }
    mRestOrientation = Quaternion::kIdentity;
}

Quaternion Procedural_LookAt::ConstrainedRotation(float yaw, float pitch, bool yawDefined) const {
    float chosenYaw = 0.0f, chosenPitch = 0.0f;
    float bestYaw = 99999.0f, bestPitch = 99999.0f;
    int chosen = mConstraintIndex;
    for (int i = 0; i < mConstraints.GetSize(); ++i) {
        if (mConstraintIndex != -1 && i != mConstraintIndex) continue;
        const Constraint& c = mConstraints[i];
        if (bestYaw > 0.0f && c.mMaxLeftRight != c.mMinLeftRight && yawDefined) {
            if (yaw >= c.mMinLeftRight && yaw <= c.mMaxLeftRight) {
                chosenYaw = yaw;
                bestYaw = 0.0f;
                chosen = i;
            } else {
                const float d = c.mMinLeftRight > yaw ? c.mMinLeftRight - yaw : yaw - c.mMaxLeftRight;
                if (d < bestYaw) {
                    chosenYaw = std::min(std::max(yaw, c.mMinLeftRight), c.mMaxLeftRight);
                    bestYaw = d;
                    chosen = i;
                }
            }
        }
        if (bestPitch > 0.0f && c.mMaxUp != c.mMinUp) {
            if (pitch >= c.mMinUp && pitch <= c.mMaxUp) {
                chosenPitch = pitch;
                bestPitch = 0.0f;
                chosen = i;
            } else {
                const float d = pitch < c.mMinUp ? c.mMinUp - pitch : pitch - c.mMaxUp;
                if (d < bestPitch) {
                    chosenPitch = std::min(std::max(pitch, c.mMinUp), c.mMaxUp);
                    bestPitch = d;
                    chosen = i;
                }
            }
        }
    }
    if (chosen >= 0 && chosen < mConstraints.GetSize()) {
        chosenYaw += mConstraints[chosen].mLeftRightFixedOffsset;
        chosenPitch += mConstraints[chosen].mUpDownFixedOffsset;
    }
    Quaternion q;
    q.SetEuler(-chosenPitch * kDegToRad, chosenYaw * kDegToRad, 0.0f);
    return q;
}

Quaternion Procedural_LookAt::GetLookAtQuat() {
    Agent* host = mHostAgent.get();
    if (!host || !host->GetNode()) return Quaternion::kIdentity;
    Node* h = GetHostNode();
    if (!h) h = host->GetNode();
    Agent* target = nullptr;
    if (mTargetAgent == "cam") {
        if (Scene* bottom = Scene::GetBottomScene())
            if (Ptr<Camera> cam = bottom->GetViewCamera()) target = cam->GetAgent();
    } else {
        target = Agent::FindAgent(Symbol(mTargetAgent));
    }
    if (!target || !target->GetNode()) return Quaternion::kIdentity;
    Node* from = target->GetNode();
    if (!mTargetNode.empty())
        if (Node* n = ChoreFindJointNode(target, Symbol(mTargetNode))) from = n;
    const Vector3 p = mTargetOffset * from->GetGlobalTransform();

    const Quaternion saved = h->mLocalTransform.mRot;
    h->SetLocalQuaternion(mRestOrientation);
    const Vector3 l = p / h->GetGlobalTransform();
    h->SetLocalQuaternion(saved);

    Vector3 flat(l.x, 0.0f, l.z);
    const float flatLength = flat.Length();
    const bool yawDefined = flatLength > 0.0f;
    float yaw = 0.0f;
    if (yawDefined) {
        const float d = std::min(l.z / flatLength, 1.0f);
        yaw = std::acos(d) * kRadToDeg;
        if (!(l.x > 0.0f)) yaw = -yaw;
    }
    const float length = l.Length();
    const float pitch = length > 0.0f ? std::asin(std::clamp(l.y / length, -1.0f, 1.0f)) * kRadToDeg : NAN;
    return ConstrainedRotation(yaw, pitch, yawDefined);
}

// ---- Type glue

MetaOpResult Procedural_LookAt::MetaOperation_AddToChoreInst(void* pObj, const MetaClassDescription*,
                                                            const MetaMemberDescription*, void* pUserData) {
    auto* self = static_cast<Procedural_LookAt*>(pObj);
    auto* inst = static_cast<ChoreAgentInst*>(pUserData);
    if (!self || !inst) return eMetaOp_Succeed;
    self->LinkFirstValue();
    self->SetHostAgent(inst->GetAgent());
    if (ChoreResource* r = inst->GetResource()) {
        if (self->mpProperties) self->mpProperties->RemoveAllCallbacks(self);
        self->mpProperties = &r->mResourceProperties;
        PropertySet* props = self->mpProperties;
        props->RemoveAllCallbacks(self);
        props->AddCallback<bool>(kUsePrivateNode, self, &Procedural_LookAt::SetUsePrivatNode);
        props->AddCallback<String>(kTargetKey, self, &Procedural_LookAt::SetTargetAgent);
        props->AddCallback<String>(kTargetNodeKey, self, &Procedural_LookAt::SetTargetNode);
        props->AddCallback<Vector3>(kTargetNodeOffKey, self, &Procedural_LookAt::SetTargetOffset);
        props->AddCallback<String>(kHostNodeKey, self, &Procedural_LookAt::SetHostNode);
        props->AddCallback<DCArray<Constraint>>(kConstraints, self, &Procedural_LookAt::SetConstraints);
        props->CallAllCallbacks(self);
    }
    self->SetupLookAtNode();
    return Animation::MetaOperation_AddToChoreInst(pObj, nullptr, nullptr, pUserData);
}

MetaOpResult Procedural_LookAt::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                        const MetaMemberDescription*, void* pUserData) {
    auto* self = static_cast<Procedural_LookAt*>(pObj);
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    if (!stream || !self->Serialize(stream)) return eMetaOp_Fail;
    self->LinkFirstValue();
    return eMetaOp_Succeed;
}

MetaClassDescription* Procedural_LookAt::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<Procedural_LookAt>::GetMetaClassDescription();
}

static MetaOpResult AddToChoreNothing(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void Procedural_LookAt::Constraint::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Constraint, mMaxLeftRight);
    META_MEMBER(pDesc, Constraint, mMinLeftRight);
    META_MEMBER(pDesc, Constraint, mMaxUp);
    META_MEMBER(pDesc, Constraint, mMinUp);
    META_MEMBER(pDesc, Constraint, mLeftRightFixedOffsset);
    META_MEMBER(pDesc, Constraint, mUpDownFixedOffsset);
}

void Procedural_LookAt::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<Procedural_LookAt, Animation>(pDesc);
    META_MEMBER(pDesc, Procedural_LookAt, mHostNode);
    META_MEMBER(pDesc, Procedural_LookAt, mTargetAgent);
    META_MEMBER(pDesc, Procedural_LookAt, mTargetNode);
    META_MEMBER(pDesc, Procedural_LookAt, mTargetOffset);
    META_MEMBER(pDesc, Procedural_LookAt, mbUsePrivateNode);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetLength, &Animation::MetaOperation_GetLength);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChore, &AddToChoreNothing);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChoreInst, &MetaOperation_AddToChoreInst);
}
