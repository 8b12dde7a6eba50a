// Walk animators: key callbacks, background slots, the forward blend from
// measured motion, talking, attached agents and visibility.
#include "Movement/WalkAnimator.h"

#include <cmath>
#include <cstdlib>

#include "Animation/AnimBlend.h"
#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/Chore.h"
#include "Animation/ChoreInst.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Movement/WalkBoxes.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"
#include "Scene/SkeletonInstance.h"

WalkAnimator::List WalkAnimator::msWalkAnimatorList;
int WalkAnimator::kForwardPriority = -599;
int WalkAnimator::kEyePriority = -598;
int WalkAnimator::kWalkAnimatorFlags = 0;

const Symbol WalkAnimator::kForwardKeyName("Walk Animation - Forward");
const Symbol WalkAnimator::kIdleKeyName("Walk Animation - Idle");
const Symbol WalkAnimator::kFaceIdleKeyName("Walk Animation - Idle Face");
const Symbol WalkAnimator::kEyeAnimKeyName("Walk Animation - Eyes");
const Symbol WalkAnimator::kTalkAnimKeyName("Talking Idle");
const Symbol WalkAnimator::kTalkingKeyName("Talking");
const Symbol WalkAnimator::kBlendAnimsKeyName("Walk Animation - Blend Animations");
const Symbol WalkAnimator::kFadeInTimeKeyName("Walk Animation - Fade In Time");
const Symbol WalkAnimator::kFadeOutTimeKeyName("Walk Animation - Fade Out Time");
const Symbol WalkAnimator::kAnimationSet("Walk Animation - Animation Set");
const Symbol WalkAnimator::kWalkBoxesName("Walk Animator - Walk Boxes");
const Symbol WalkAnimator::kLookAtNodeKeyName("Look-at Target Node Name");
const Symbol WalkAnimator::kLookAtNodePositionKeyName("Look-at Target Node Position");
const Symbol WalkAnimator::kShadowProps("Shadow Properties");
const Symbol WalkAnimator::kTurnDampen("Turn Dampen");
const Symbol WalkAnimator::kIdleScaleRange("Idle Scale Range");
const Symbol WalkAnimator::kIdleForceStart("Idle Force Start");
const Symbol WalkAnimator::kEyeLookAtProps("Eye Look-At Properties");
const Symbol WalkAnimator::kEyeLookAtPosition("Eye Look-At Position");
const Symbol WalkAnimator::kUseForwardScaleMinClamp("Use Forward Scale Min Clamp");
const Symbol WalkAnimator::kForwardScaleMinClamp("Forward Scale Min Clamp");
const Symbol WalkAnimator::kWalkSpeedScale("Walk Speed Scale");

namespace {
const Symbol kRelativeNode("relativeNode");
const Symbol kShadowOffset("Shadow Offset");
const Symbol kTalkingIdleTransitionTime("Talking Idle Transition Time");

float Random01() { return (float)((double)std::rand() / 2147483648.0); }

float TalkTransitionTime() {
    float t = 0.1f;
    if (PropertySet* prefs = GameEngine::GetPreferences().GetObject())
        prefs->GetKeyValue<float>(kTalkingIdleTransitionTime, t, PropertySet::eSearchParents);
    return t;
}
}  // namespace

WalkAnimator::WalkAnimator() { msWalkAnimatorList.push_back(this); }

WalkAnimator::~WalkAnimator() {
    msWalkAnimatorList.remove(this);
    KillAnimations();
    RemoveFromAgent();
    mhWalkBoxes = Handle<WalkBoxes>();
    mpForwardAnimation = nullptr;
    mpForwardSpeed = nullptr;
    mIdleAnim.Clear();
    mFaceIdleAnim.Clear();
    mForwardAnim.Clear();
    mEyeAnim.Clear();
    mTalkAnim.Clear();
}

WalkAnimator* WalkAnimator::Get(Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<WalkAnimator>(Symbol::EmptySymbol, false) : nullptr;
}

void WalkAnimator::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || !agent->GetNode() || !props->IsMyParent(moduleProps, true)) return;
    WalkAnimator* w = new WalkAnimator();
    agent->GetNode()->AddObjData(w, Symbol::EmptySymbol);
    w->SetAgent(agent);
}

void WalkAnimator::UseCurrentPriorities() { kWalkAnimatorFlags |= 0x3; }

void WalkAnimator::UsePrioritiesVer2() {
    UseCurrentPriorities();
    kForwardPriority = kForwardPriority2;
    kEyePriority = kEyePriority2;
}

void WalkAnimator::RemoveFromAgent() {
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    mpAgent = nullptr;
}

void WalkAnimator::SetAgent(Ptr<Agent> agent) {
    RemoveFromAgent();
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback<AnimOrChore>(kForwardKeyName, this, &WalkAnimator::SetForwardAnimation);
    props->AddCallback<TRange<float>>(kIdleScaleRange, this, &WalkAnimator::SetIdleScaleRange);
    props->AddCallback<float>(kIdleForceStart, this, &WalkAnimator::SetIdleForceStart);
    props->AddCallback<Handle<PropertySet>>(kEyeLookAtProps, this, &WalkAnimator::SetEyeLookAt);
    props->AddCallback<Handle<PropertySet>>(kShadowProps, this, &WalkAnimator::SetShadow);
    props->AddCallback<Set<String>>(kAnimationSet, this, &WalkAnimator::SetAnimationSet);
    props->AddCallback<AnimOrChore>(kIdleKeyName, this, &WalkAnimator::SetIdleAnimation);
    props->AddCallback<AnimOrChore>(kFaceIdleKeyName, this, &WalkAnimator::SetFaceIdleAnimation);
    props->AddCallback<AnimOrChore>(kEyeAnimKeyName, this, &WalkAnimator::SetEyeAnimation);
    props->AddCallback<AnimOrChore>(kTalkAnimKeyName, this, &WalkAnimator::SetTalkAnimation);
    props->AddCallback<bool>(kTalkingKeyName, this, &WalkAnimator::SetTalking);
    props->AddCallback<bool>(kBlendAnimsKeyName, this, &WalkAnimator::SetBlendAnimations);
    props->AddCallback<float>(kFadeInTimeKeyName, this, &WalkAnimator::SetFadeInTime);
    props->AddCallback<float>(kFadeOutTimeKeyName, this, &WalkAnimator::SetFadeOutTime);
    props->AddCallback<Handle<WalkBoxes>>(kWalkBoxesName, this, &WalkAnimator::SetWalkBoxes);
    props->AddCallback<Vector3>(kLookAtNodePositionKeyName, this, &WalkAnimator::SetLookAtNodePosition);
    props->AddCallback<float>(kTurnDampen, this, &WalkAnimator::SetTurnDampen);
    props->AddCallback<bool>(kUseForwardScaleMinClamp, this, &WalkAnimator::SetUseForwardScaleMinClamp);
    props->AddCallback<float>(kForwardScaleMinClamp, this, &WalkAnimator::SetForwardScaleMinClamp);
    props->AddCallback<float>(kWalkSpeedScale, this, &WalkAnimator::SetWalkSpeedScale);
    props->CallAllCallbacks(this);
    if (Node* node = agent->GetNode()) {
        mPrevPos = node->GetWorldPosition();
        mPrevQuat = node->GetWorldQuaternion();
    }
}

void WalkAnimator::UpdateWalkAnimators(float dt) {
    for (WalkAnimator* w = msWalkAnimatorList.head(); w;) {
        WalkAnimator* next = msWalkAnimatorList.next(w);
        w->Update(dt);
        w = next;
    }
}

void WalkAnimator::Update(float dt) {
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    if (!node) return;
    const Transform& world = node->GetGlobalTransform();
    // The motion since the last update in the agent's own frame.
    const Vector3 motion = -((mPrevPos - world.mTrans) / world.mRot);
    const Vector3 velocity = dt > 0.0f ? motion / dt : Vector3::Zero;
    const float speed = velocity.Length();
    PlaybackController* c = mpForwardController;
    if (c && !mbReset && speed > 0.0001f) {
        c->Pause();
        float contribution = c->mContribution;
        if (contribution < 1.0f)
            contribution = mbBlendAnimations && mFadeInTime > 0.0f ? std::fmin(contribution + dt / mFadeInTime, 1.0f)
                                                                    : 1.0f;
        float time = c->mTime + dt;
        if (mpForwardSpeed) {
            c->SetContribution(1.0f);
            const Vector3 own = mpForwardSpeed->GetComputedValue<Vector3>(c->mTime);
            float ratio = velocity.z / own.z;
            if (mbUseForwardScaleMinClamp && ratio < mForwardScaleMinClamp) ratio = mForwardScaleMinClamp;
            if (std::isfinite(ratio) && std::fabs(ratio) > 0.001f) time = c->mTime + ratio * dt;
        }
        c->SetTime(time);
        c->SetContribution(contribution);
    } else if (c) {
        const float contribution = c->mContribution;
        if (contribution > 0.0f && !mbReset) {
            float next = 0.0f;
            if (mbBlendAnimations) {
                const float step = mFadeOutTime > 0.0f ? std::fmin(dt / mFadeOutTime, 1.0f) : 1.0f;
                next = std::fmax(contribution - step, 0.0f);
            }
            c->SetContribution(next);
        } else {
            c->SetTime(0.0f);
            c->Stop();
        }
    }
    mbReset = false;
    mPrevPos = world.mTrans;
}

void WalkAnimator::EnableQueryWalkForward(bool on) {
    PlaybackController* c = mpForwardController;
    if (!c) return;
    if (on) {
        mbSavedActive = c->IsActive();
        mSavedContribution = c->mContribution;
        c->Activated(true);
        c->SetContribution(1.0f);
    } else {
        c->Activated(mbSavedActive);
        c->SetContribution(mSavedContribution);
    }
}

Vector3 WalkAnimator::GetCurrentWalkVelocity() {
    if (!mpForwardSpeed || !mpForwardController) return Vector3::Zero;
    EnableQueryWalkForward(true);
    const Vector3 v = mpForwardSpeed->GetComputedValue<Vector3>(mpForwardController->mTime);
    EnableQueryWalkForward(false);
    return v * mWalkSpeedScale;
}

void WalkAnimator::EndController(Ptr<PlaybackController>& c) {
    if (!c) return;
    Ptr<PlaybackController> keep = c;
    c = nullptr;
    keep->DoPlaybackEnd();
    keep->DoPlaybackCompleted();
}

void WalkAnimator::KillAnimations() {
    EndController(mpEyeController);
    EndController(mpIdleController);
    EndController(mpFaceIdleController);
    EndController(mpForwardController);
    EndController(mpTalkController);
}

// Steps 4 to 7 of a background slot: the looping controller, its speed and
// start, and the animation or chore applied under it.
Ptr<PlaybackController> WalkAnimator::StartLoop(AnimOrChore& ref, const AnimOrChore& value, int priority,
                                                int chorePriority, bool randomStart) {
    ref = value;
    ref.Lock();
    const float length = ref.GetLength();
    Ptr<PlaybackController> c = new PlaybackController();
    c->SetPriority(priority);
    c->mFlags |= PlaybackController::eLooping;
    c->SetLength(length);
    if (mpAgent) c->SetScene(mpAgent->GetScene());
    float speed = 1.0f, time = 0.0f;
    if (randomStart) {
        speed = 0.85f + Random01() * (1.15f - 0.85f);
        time = length * Random01();
    } else if (mIdleForceStart < 0.0f && mIdleScaleRange.min != mIdleScaleRange.max) {
        speed = mIdleScaleRange.min + (mIdleScaleRange.max - mIdleScaleRange.min) * Random01();
        time = length * Random01();
    } else if (mIdleForceStart >= 0.0f) {
        time = mIdleForceStart;
    }
    c->SetTimeScale(speed);
    c->SetTime(time);
    if (Animation* a = ref.mhAnim.IsEmpty() ? nullptr : ref.mhAnim.GetObject()) {
        if (AnimationManager* m = AnimationManager::GetManager(mpAgent, true)) m->ApplyAnimation(c, a, 255);
    } else if (Chore* chore = ref.mhChore.GetObject()) {
        Map<String, String> remap;
        remap["default"] = mpAgent ? mpAgent->GetName() : String();
        chore->CreateInstance(chorePriority, &remap, c, nullptr);
    }
    c->SetName(Symbol(ref.GetName()));
    c->SetPriority(priority);
    return c;
}

static bool Resolves(const AnimOrChore& value) {
    return (!value.mhAnim.IsEmpty() && value.mhAnim.GetObject()) ||
           (!value.mhChore.IsEmpty() && value.mhChore.GetObject());
}

void WalkAnimator::SetSlotAnimation(Slot slot, const AnimOrChore& value) {
    static const char* const kWhat[] = {"idle", "face idle", "eye"};
    Ptr<PlaybackController>& c = slot == eIdle ? mpIdleController : slot == eFaceIdle ? mpFaceIdleController
                                                                                      : mpEyeController;
    AnimOrChore& ref = slot == eIdle ? mIdleAnim : slot == eFaceIdle ? mFaceIdleAnim : mEyeAnim;
    if (c) {
        if (value == ref) return;
        EndController(c);
    }
    ref.Clear();
    if (mpAgent && mpAgent->IsHidden()) return;
    if (!Resolves(value)) {
        if (!value.GetName().empty())
            ConsoleMessage(0) << "WalkAnimation - Can't find " << kWhat[slot] << " animation '" << value.GetName()
                              << "'\n";
        return;
    }
    int priority = kIdlePriority, chorePriority = kIdlePriority;
    if (slot == eFaceIdle) {
        priority = kFaceIdlePriority;
        chorePriority = (kWalkAnimatorFlags & 0x1) ? kFaceIdlePriority : kIdlePriority;
    } else if (slot == eEye) {
        priority = (kWalkAnimatorFlags & 0x2) ? kEyePriority : kIdlePriority;
        chorePriority = kEyePriority;
    }
    c = StartLoop(ref, value, priority, chorePriority, slot != eIdle);
    c->Play();
}

void WalkAnimator::SetIdleAnimation(const AnimOrChore& value) { SetSlotAnimation(eIdle, value); }
void WalkAnimator::SetFaceIdleAnimation(const AnimOrChore& value) { SetSlotAnimation(eFaceIdle, value); }
void WalkAnimator::SetEyeAnimation(const AnimOrChore& value) { SetSlotAnimation(eEye, value); }

void WalkAnimator::PlayTalkAnimation(const AnimOrChore& value) {
    mpTalkController = nullptr;
    mTalkAnim.Clear();
    if (!Resolves(value)) return;
    mpTalkController = StartLoop(mTalkAnim, value, kTalkPriority, kTalkPriority, true);
    mpTalkController->SetContribution(0.0f);
    mpTalkController->Play();
}

void WalkAnimator::SetTalking(const bool& talking) {
    const float t = TalkTransitionTime();
    if (talking) {
        if (mpTalkController || !mpAgent) return;
        AnimOrChore value;
        if (PropertySet* props = mpAgent->GetPropertySet())
            props->GetKeyValue<AnimOrChore>(kTalkAnimKeyName, value, PropertySet::eSearchParents);
        PlayTalkAnimation(value);
        if (mpTalkController) {
            mpTalkController->SetContribution(1.0f);
            mpTalkController->FadeIn(t, PlaybackController::eFadeLinear);
        }
    } else if (mpTalkController) {
        mpTalkController->FadeOut(t, PlaybackController::eFadeLinear);
        mpTalkController = nullptr;
    }
}

void WalkAnimator::SetTalkAnimation(const AnimOrChore& value) {
    if (!mpAgent) return;
    bool talking = false;
    if (PropertySet* props = mpAgent->GetPropertySet())
        props->GetKeyValue<bool>(kTalkingKeyName, talking, PropertySet::eSearchParents);
    if (!talking || (mpTalkController && value == mTalkAnim)) return;
    Ptr<PlaybackController> old = mpTalkController;
    PlayTalkAnimation(value);
    if (old && mpTalkController)
        PlaybackController::Crossfade(old, mpTalkController, TalkTransitionTime(), 1.0f,
                                      PlaybackController::eFadeLinear);
}

void WalkAnimator::SetForwardAnimation(const AnimOrChore& value) {
    if (mpForwardController) {
        if (value == mForwardAnim) return;
        EndController(mpForwardController);
    }
    mForwardAnim.Clear();
    mpForwardAnimation = nullptr;
    mpForwardSpeed = nullptr;
    if (mpAgent && mpAgent->IsHidden()) return;
    if (!Resolves(value)) {
        if (!value.GetName().empty())
            ConsoleMessage(0) << "WalkAnimation - Can't find forward animation '" << value.GetName() << "'\n";
        return;
    }
    mForwardAnim = value;
    mForwardAnim.Lock();
    Ptr<PlaybackController> c = new PlaybackController();
    c->SetPriority(kForwardPriority);
    c->mFlags |= PlaybackController::eLooping;
    c->SetLength(mForwardAnim.GetLength());
    if (mpAgent) c->SetScene(mpAgent->GetScene());
    if (Animation* a = mForwardAnim.mhAnim.IsEmpty() ? nullptr : mForwardAnim.mhAnim.GetObject()) {
        if (AnimationManager* m = AnimationManager::GetManager(mpAgent, true)) m->ApplyAnimation(c, a, 253);
        mpForwardAnimation = a;
    } else if (Chore* chore = mForwardAnim.mhChore.GetObject()) {
        Map<String, String> remap;
        remap["default"] = mpAgent ? mpAgent->GetName() : String();
        Ptr<ChoreInst> inst = chore->CreateInstance(kForwardPriority, &remap, c, nullptr);
        if (inst && mpAgent) mpForwardAnimation = inst->GetChoreAgentInst(mpAgent);
    }
    mpForwardController = c;
    if (mpForwardAnimation) {
        mpForwardSpeed = mpForwardAnimation->FindAnimatedValue(
            kRelativeNode, MetaClassDescription_Typed<Vector3>::GetMetaClassDescription(), 0, false);
        c->SetContribution(0.0f);
        c->SetName(Symbol(mForwardAnim.GetName()));
    }
}

void WalkAnimator::SetLookAtNodePosition(const Vector3& position) {
    SkeletonInstance* skeleton = SkeletonInstance::Get(mpAgent);
    if (!skeleton || !mpAgent->GetNode()) return;
    String name("LookHere");
    if (PropertySet* props = mpAgent->GetPropertySet())
        props->GetKeyValue<String>(kLookAtNodeKeyName, name, PropertySet::eSearchParents);
    SkeletonInstance::SklNodeData* data = skeleton->GetAddAdditionalNode(Symbol(name), true);
    Node* node = data ? data->mNode.get() : nullptr;
    if (!node) return;
    node->SetLocalPosition(position);
    node->AttachTo(mpAgent->GetNode(), false);
}

void WalkAnimator::SetWalkBoxes(const Handle<WalkBoxes>& boxes) { mhWalkBoxes = boxes; }

void WalkAnimator::SetAnimationSet(const Set<String>& names) {
    if (AnimationManager* m = AnimationManager::GetManager(mpAgent, true)) m->mAnimationSet = names;
}

Agent* WalkAnimator::GetShadowAgent() const {
    return mpAgent ? Agent::FindAgent(Symbol(mpAgent->GetName() + "_shadow")) : nullptr;
}

void WalkAnimator::SetShadow(const Handle<PropertySet>& props) {
    if (!mpAgent || !props.GetObject() || !mpAgent->GetScene()) return;
    const String name = mpAgent->GetName() + "_shadow";
    if (Agent::FindAgent(Symbol(name))) return;
    Vector3 offset(0.0f, 0.001f, 0.0f);
    props.GetObject()->GetKeyValue<Vector3>(kShadowOffset, offset, PropertySet::eSearchParents);
    Handle<PropertySet> cls = props;
    Ptr<Agent> shadow = mpAgent->GetScene()->CreateAgent(name, cls, offset, Quaternion::kIdentity, true);
    if (!shadow || !shadow->GetNode()) return;
    shadow->GetNode()->AttachTo(mpAgent->GetNode(), false);
    // The shadow takes the walker's runtime visibility, which its own set-up
    // applies; a shadow not yet set up would otherwise start as its class says.
    const Symbol visible(Agent::kRuntimeVisibilityKey);
    PropertySet* own = mpAgent->GetPropertySet();
    PropertySet* theirs = shadow->GetPropertySet();
    if (own && theirs && own->ExistKey(visible, true)) {
        bool value = true;
        own->GetKeyValue(visible, value, PropertySet::eSearchParents);
        theirs->SetKeyValue(visible, value, true);
    }
}

void WalkAnimator::SetEyeLookAt(const Handle<PropertySet>& props) {
    if (!mpAgent || !props.GetObject() || !mpAgent->GetScene()) return;
    const String name = "obj_lookAt" + mpAgent->GetName();
    if (Agent::FindAgent(Symbol(name))) return;
    Vector3 pos;
    if (PropertySet* own = mpAgent->GetPropertySet())
        own->GetKeyValue<Vector3>(kEyeLookAtPosition, pos, PropertySet::eSearchParents);
    Handle<PropertySet> cls = props;
    Ptr<Agent> target = mpAgent->GetScene()->CreateAgent(name, cls, pos, Quaternion::kIdentity, true);
    if (target && target->GetNode()) target->GetNode()->AttachTo(mpAgent->GetNode(), false);
}

void WalkAnimator::SetHidden(bool hidden) {
    if (Agent* shadow = GetShadowAgent()) shadow->SetHidden(hidden);
    if (hidden) {
        for (PlaybackController* c : {mpEyeController.get(), mpIdleController.get(), mpFaceIdleController.get()})
            if (c) c->Stop();
        return;
    }
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->CallAllCallbacks(this);
    for (PlaybackController* c : {mpEyeController.get(), mpIdleController.get(), mpFaceIdleController.get()})
        if (c) c->Play();
}

void WalkAnimator::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, WalkAnimator, mpAgent);
    META_MEMBER(pDesc, WalkAnimator, mpIdleController);
    META_MEMBER(pDesc, WalkAnimator, mpFaceIdleController);
    META_MEMBER(pDesc, WalkAnimator, mpEyeController);
    META_MEMBER(pDesc, WalkAnimator, mpTalkController);
    META_MEMBER(pDesc, WalkAnimator, mpForwardController);
    META_MEMBER(pDesc, WalkAnimator, mPrevPos);
    META_MEMBER(pDesc, WalkAnimator, mPrevQuat);
    META_MEMBER(pDesc, WalkAnimator, mIdleScaleRange);
    META_MEMBER(pDesc, WalkAnimator, mIdleForceStart);
}
