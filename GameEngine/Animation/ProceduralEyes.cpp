// The eyes: the camera measured in the eye node's frame, within fixed limits.
#include "Animation/ProceduralEyes.h"

#include <algorithm>
#include <cmath>

#include "Animation/ChoreAgentInst.h"
#include "ObjectModel/MetaOperations.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

void Procedural_Eyes_Value::ComputeValue(void* value, float* contribution, float, float controllerContribution) {
    Transform& out = *static_cast<Transform*>(value);
    out.mRot = mpEyes ? mpEyes->GetLookAtQuat() : Quaternion::kIdentity;
    contribution[0] = 0.0f;
    contribution[1] = mbFadeWithController ? std::min(10.0f * controllerContribution, 1.0f) : mContribution;
}

MetaClassDescription* Procedural_Eyes_Value::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<Procedural_LookAt_Value>::GetMetaClassDescription();
}

ProceduralEyes::ProceduralEyes() {
    mLength = 1.0f;
    Procedural_Eyes_Value** slots[3] = {&mpFadedValue1, &mpFadedValue2, &mpFixedValue};
    for (Procedural_Eyes_Value** slot : slots) {
        *slot = new Procedural_Eyes_Value();
        (*slot)->mpEyes = this;
        AddAnimatedValue(*slot);
    }
    mpFixedValue->mbFadeWithController = false;
}

ProceduralEyes::~ProceduralEyes() {
    mHostAgent = nullptr;
    mpFadedValue1 = mpFadedValue2 = mpFixedValue = nullptr;   // the values go with the animation
}

Quaternion ProceduralEyes::GetLookAtQuat() {
    Vector3 camera;
    if (Scene* bottom = Scene::GetBottomScene())
        if (Ptr<Camera> cam = bottom->GetViewCamera())
            if (Agent* a = cam->GetAgent())
                if (a->GetNode()) camera = a->GetNode()->GetWorldPosition();
    return GetLookAtQuat(camera);
}

Quaternion ProceduralEyes::GetLookAtQuat(const Vector3& cameraPosition) {
    Agent* host = mHostAgent.get();
    // The eye node is named by the second value; unnamed values name none.
    if (!host || !mpFadedValue2 || mpFadedValue2->mName.IsEmpty()) return Quaternion::kIdentity;
    Node* eye = ChoreFindJointNode(host, mpFadedValue2->mName);
    if (!eye) return Quaternion::kIdentity;
    const Quaternion saved = eye->mLocalTransform.mRot;
    eye->SetLocalQuaternion(Quaternion::kIdentity);
    const Vector3 l = cameraPosition / eye->GetGlobalTransform();
    eye->SetLocalQuaternion(saved);

    const float flatLength = Vector3(l.x, 0.0f, l.z).Length();
    float yaw = 0.0f;
    if (flatLength > 0.0f) {
        const float d = l.z / flatLength;
        if (d < 1.0f) {
            yaw = std::min(std::acos(std::max(d, -1.0f)), mMaxYaw);
            if (l.x < 0.0f) yaw = -yaw;
        }
    }
    const float length = l.Length();
    float pitch = length > 0.0f ? std::asin(std::clamp(l.y / length, -1.0f, 1.0f)) : 0.0f;
    pitch = std::clamp(pitch, -mMaxPitchDown, mMaxPitchUp);
    Quaternion q;
    q.SetEuler(-pitch, yaw, 0.0f);
    return q;
}

MetaOpResult ProceduralEyes::MetaOperation_AddToChoreInst(void* pObj, const MetaClassDescription*,
                                                         const MetaMemberDescription*, void* pUserData) {
    auto* self = static_cast<ProceduralEyes*>(pObj);
    auto* inst = static_cast<ChoreAgentInst*>(pUserData);
    if (!self || !inst) return eMetaOp_Succeed;
    self->mHostAgent = inst->GetAgent();
    if (self->mpFixedValue) self->mpFixedValue->mContribution = self->mFixedContribution;
    return Animation::MetaOperation_AddToChoreInst(pObj, nullptr, nullptr, pUserData);
}

MetaClassDescription* ProceduralEyes::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<ProceduralEyes>::GetMetaClassDescription();
}

static MetaOpResult EyesSerialize(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

static MetaOpResult EyesAddToChore(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void ProceduralEyes::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<ProceduralEyes, Animation>(pDesc);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &EyesSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetLength, &Animation::MetaOperation_GetLength);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChore, &EyesAddToChore);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChoreInst, &MetaOperation_AddToChoreInst);
}
