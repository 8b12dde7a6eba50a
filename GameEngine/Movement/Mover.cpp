// Movers: routing of movement values, their per-frame mix and the stop-motion rule.
#include "Movement/Mover.h"

#include "Animation/AnimBlend.h"
#include "Animation/Animation.h"
#include "Foundation/Metrics.h"
#include "Movement/WalkAnimator.h"
#include "Scene/Camera.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

Mover::List Mover::msMoverList;
bool Mover::smbEnableMovers = true;
bool Mover::smbEnableCameraMovers = true;

namespace {
const Symbol kAbsoluteNode("absoluteNode");
const Symbol kRelativeNode("relativeNode");
constexpr float kFloatMax = 3.4028235e38f;
}  // namespace

Mover::Mover() { msMoverList.push_back(this); }

Mover::~Mover() {
    RemoveAll();
    msMoverList.remove(this);
    mpAgent = nullptr;
}

Mover* Mover::GetMover(Agent* agent, bool create) {
    Node* node = agent ? agent->GetNode() : nullptr;
    if (!node) return nullptr;
    Mover* m = node->GetObjData<Mover>(Symbol::EmptySymbol, create);
    if (m) m->SetAgent(Ptr<Agent>(agent));
    return m;
}

void Mover::RouteAnimation(Agent* agent, Ptr<PlaybackController>& controller, Animation* animation) {
    if (!controller || !animation) return;
    Mover* m = GetMover(agent, true);
    if (!m) return;
    m->ApplyAnimation(controller, Ptr<Animation>(animation));
    for (int i = 0; i < animation->GetNumValues(); ++i) {
        AnimationValueInterfaceBase* v = animation->GetValue(i);
        if (v->GetTargetType() == AnimationValueInterfaceBase::eTargetMover) m->AddAnimatedValue(controller, v);
    }
}

void Mover::SetAgent(Ptr<Agent> agent) {
    if (agent == mpAgent) return;
    mpAgent = agent;
    Node* node = agent ? agent->GetNode() : nullptr;
    if (node && node->GetObjData<Camera>(Symbol::EmptySymbol, false)) mFlags |= eHasCamera;
    else mFlags &= ~eHasCamera;
    if (node)
        if (WalkAnimator* w = node->GetObjData<WalkAnimator>(Symbol::EmptySymbol, false))
            if (w->GetForwardAnimation()) mFlags |= eHadWalkAnimation;
}

bool Mover::ApplyAnimation(Ptr<PlaybackController>& controller, Ptr<Animation>) {
    if (!controller || mControllers.count(controller)) return true;
    controller->mPlaybackCompletedCallbacks.AddCallback(this, &Mover::RemoveAnimation);
    mControllers.insert(controller);
    return true;
}

bool Mover::AddAnimatedValue(Ptr<PlaybackController>& controller, Ptr<AnimationValueInterfaceBase> value) {
    if (!value || !controller) return true;
    const MetaClassDescription* type = value->GetValueClassDescription();
    const bool isVector = type == MetaClassDescription_Typed<Vector3>::GetMetaClassDescription();
    const bool isQuat = type == MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription();
    AnimationMixerBase* mixer = nullptr;
    if (value->mName == kAbsoluteNode) mixer = isVector ? (AnimationMixerBase*)&mAbsolutePos
                                             : isQuat ? (AnimationMixerBase*)&mAbsoluteRot : nullptr;
    else if (value->mName == kRelativeNode) mixer = isVector ? (AnimationMixerBase*)&mRelativePos
                                                  : isQuat ? (AnimationMixerBase*)&mRelativeRot : nullptr;
    if (mixer) mixer->AddValue(controller, value, 1.0f, nullptr, -kFloatMax, kFloatMax);
    return true;
}

void Mover::RemoveAnimation(PlaybackController* controller) {
    if (!controller) return;
    mAbsolutePos.RemoveValue(controller);
    mAbsoluteRot.RemoveValue(controller);
    mRelativePos.RemoveValue(controller);
    mRelativeRot.RemoveValue(controller);
    controller->mPlaybackCompletedCallbacks.RemoveCallback(this, &Mover::RemoveAnimation);
    Ptr<PlaybackController> keep(controller);
    mControllers.erase(keep);
}

void Mover::RemoveAll() {
    while (!mControllers.empty()) RemoveAnimation(mControllers.begin()->get());
}

void Mover::Update(float dt) {
    if (!smbEnableMovers || !mbEnabled) return;
    if ((mFlags & eHasCamera) && !smbEnableCameraMovers) return;
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    if (!node) return;
    Vector3 p = node->mLocalTransform.mTrans;
    Quaternion q = node->mLocalTransform.mRot;
    if (dt > 0.0f) {
        const Vector3 v = mRelativePos.GetBlendedValue<Vector3>(Vector3::Zero, 0.0f);
        p += (v * q) * dt;
    }
    Scene* scene = mpAgent->GetScene();
    const bool held = !(mFlags & (eHasCamera | eHadWalkAnimation)) && scene &&
                      (scene->GetFlags() & Scene::eStopMotion) && Metrics::mbQuantizedFrame;
    if (!held) {
        p = mAbsolutePos.GetBlendedValue<Vector3>(p, 0.0f);
        q = mAbsoluteRot.GetBlendedValue<Quaternion>(q, 0.0f);
    }
    node->SetLocalPosition(p);
    node->SetLocalQuaternion(q);
}

void Mover::UpdateMovers(float dt) {
    for (Mover* m = msMoverList.head(); m;) {
        Mover* next = msMoverList.next(m);
        m->Update(dt);
        m = next;
    }
}

void Mover::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Mover, mpAgent);
}
