// Navigation cameras: key callbacks, the per-frame goal and easing, orbit
// clamps and the track-time search.
#include "Movement/NavCam.h"

#include <cmath>

#include "Animation/AnimBlend.h"
#include "Animation/AnimationManager.h"
#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Containers/MetaInitialize.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/GPool.h"
#include "Foundation/Metrics.h"
#include "Movement/Mover.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PropertySet.h"
#include "Render/RenderDevice.h"
#include "Scene/Camera.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

NavCam::List NavCam::smNavCamList;

const Symbol NavCam::kNavModeKeyName("NavCam - Mode");
const Symbol NavCam::kHomePos("NavCam - Home Position");
const Symbol NavCam::kTriggerHorizontal("NavCam - Trigger Horizontal Percentage");
const Symbol NavCam::kTriggerVertical("NavCam - Trigger Vertical Percentage");
const Symbol NavCam::kTargetAgentName("NavCam - Target Agent");
const Symbol NavCam::kTargetAgentNodeName("NavCam - Target Agent Node");
const Symbol NavCam::kTargetAgentOffset("NavCam - Target Offset");
const Symbol NavCam::kAnimationName("NavCam - Animation");
const Symbol NavCam::kAnimationTime("NavCam - Animation Time");
const Symbol NavCam::kDampen("NavCam - Dampen");
const Symbol NavCam::kInteresetingAgents("NavCam - Interesting Agents");
const Symbol NavCam::kResetOnActivate("NavCam - Reset on Activate");
const Symbol NavCam::kOrbitRelative("NavCam - Orbit Relative");
const Symbol NavCam::kDynamicConversationReferenceAgent("NavCam - Dynamic Conversation Reference Agent");
const Symbol NavCam::kDynamicConversationDistance("NavCam - Dynamic Conversation Distance");
const Symbol NavCam::kAlwaysActive("NavCam - Always Active");
const Symbol NavCam::kOrbitOffset("NavCam - Orbit Offset");
const Symbol NavCam::kOrbitMin("NavCam - Orbit Min");
const Symbol NavCam::kOrbitMax("NavCam - Orbit Max");

namespace {
const Symbol kAbsoluteNode("absoluteNode");
const Symbol kFieldOfView("Field of View");
const Symbol kSceneStartPosition("Scene: Start Position");
const Symbol kSceneStartQuat("Scene: Start Quaterion");
constexpr uint32_t kMoverTarget = (uint32_t)AnimationValueInterfaceBase::eTargetMover << 24;

float Clamp(float v, float a, float b) { return v < a ? a : v > b ? b : v; }

// The orientation that looks from p toward target, as the node's look-at makes it.
Quaternion LookRotation(Node* node, const Vector3& p, const Vector3& target) {
    const Transform saved = node->mLocalTransform;
    node->SetWorldPosition(p);
    node->LookAt(target);
    const Quaternion q = node->GetWorldQuaternion();
    node->mLocalTransform = saved;
    node->Invalidate();
    return q;
}

// Camera property files name the mode's key type: it is known from start-up.
struct RegisterNavCamTypes {
    RegisterNavCamTypes() {
        Meta::AddTypeRegistration([] { MetaClassDescription_Typed<NavCam::EnumMode>::GetMetaClassDescription(); });
    }
} gRegisterNavCamTypes;
}  // namespace

using Mode = NavCam::EnumMode;

static const struct { const char* mpName; int mValue; } kModeNames[] = {
    {"eNone", Mode::eNone}, {"eLookAt", Mode::eLookAt}, {"eOrbit", Mode::eOrbit},
    {"eAnimation_Track", Mode::eAnimation_Track}, {"eAnimation_Time", Mode::eAnimation_Time},
    {"eAnimation_Pos_ProceduralLookAt", Mode::eAnimation_Pos_ProceduralLookAt},
    {"eScenePosition", Mode::eScenePosition}, {"eDynamicConversationCamera", Mode::eDynamicConversationCamera},
};

static MetaOpResult ModeConvertFrom(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* pContext,
                                    void* pUserData) {
    const auto* from = static_cast<const Meta::ConvertFromInfo*>(pUserData);
    if (from->mpFromObjDescription == MetaClassDescription_Typed<int>::GetMetaClassDescription()) {
        static_cast<Mode*>(pObj)->mVal = *static_cast<const int*>(from->mpFromObject);
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(pObj, pDesc, pContext, pUserData);
}

static MetaOpResult ModeFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                   void* pUserData) {
    const String& text = *static_cast<const String*>(pUserData);
    for (const auto& n : kModeNames)
        if (text == n.mpName) {
            static_cast<Mode*>(pObj)->mVal = n.mValue;
            return eMetaOp_Succeed;
        }
    ConsoleMessage(0) << "MetaOperation_FromString: " << "EnumMode" << " - Enum value \"" << text << "\" not found!\n";
    return eMetaOp_Fail;
}

static MetaOpResult ModeToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                 void* pUserData) {
    const int value = static_cast<const Mode*>(pObj)->mVal;
    for (const auto& n : kModeNames)
        if (value == n.mValue) {
            *static_cast<String*>(pUserData) = n.mpName;
            return eMetaOp_Succeed;
        }
    ConsoleMessage(0) << "MetaOperation_Totring: " << "EnumMode" << " - Value \"" << value << "\" not found!\n";
    return eMetaOp_Fail;
}

void NavCam::EnumMode::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_EnumType | MetaFlag_ValueTypeData;
    pDesc->InstallSpecializedMetaOperation(eMetaOpConvertFrom, &ModeConvertFrom);
    pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &ModeFromString);
    pDesc->InstallSpecializedMetaOperation(eMetaOpToString, &ModeToString);
    MetaMemberDescription* val = META_MEMBER_FLAGS(pDesc, NavCam::EnumMode, mVal, MetaMemberFlag_EnumIntType);
    for (const auto& n : kModeNames) val->AddEnumValue(n.mpName, n.mValue);
    MetaAddBaseClass<NavCam::EnumMode, EnumBase>(pDesc, MetaMemberFlag_NotSerialized);   // named only; no stream form
}

NavCam::NavCam() {
    mpPosValue = new SingleValue<Vector3>();
    mpPosValue->mName = kAbsoluteNode;
    mpPosValue->mFlags = kMoverTarget;
    mpRotValue = new SingleValue<Quaternion>();
    mpRotValue->mName = kAbsoluteNode;
    mpRotValue->mFlags = kMoverTarget;
    mpFOVValue = new SingleContributionValue<float>();
    mpFOVValue->mName = kFieldOfView;
    mpFOVValue->mFlags = AnimationValueInterfaceBase::ePropertyKey;
    mpFOVValue->mContribution = 0.0f;
    AddAnimatedValue(mpPosValue);
    AddAnimatedValue(mpRotValue);
    AddAnimatedValue(mpFOVValue);
    mLength = 1.0f;
    smNavCamList.push_back(this);
}

static GPool& NavCamPool() {
    static GPool* sPool = new GPool(true, "NavCam", (int)sizeof(NavCam), 8, 8);
    return *sPool;
}

void* NavCam::operator new(size_t size) { return NavCamPool().Alloc((int)size, "NavCam"); }
void NavCam::operator delete(void* p) {
    if (p) NavCamPool().Free(p);
}

NavCam::~NavCam() {
    mpTarget = nullptr;
    SetAnimation(AnimOrChore());
    SetAgent(nullptr);
    smNavCamList.remove(this);
}

NavCam* NavCam::Get(Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<NavCam>(Symbol::EmptySymbol, false) : nullptr;
}

void NavCam::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || !agent->GetNode() || !props->IsMyParent(moduleProps, true)) return;
    if (!props->IsMyParent(Handle<PropertySet>(String("module_camera.prop")), true)) return;
    Node* node = agent->GetNode();
    if (!node->GetObjData<Camera>(Symbol::EmptySymbol, false))
        if (Camera* camera = node->GetObjData<Camera>(Symbol::EmptySymbol, true)) camera->SetAgent(agent);
    AnimationManager::GetManager(agent, true);
    NavCam* cam = new NavCam();
    node->AddObjData(cam, Symbol::EmptySymbol);
    cam->SetAgent(agent);
}

void NavCam::UpdateNavCams() {
    for (NavCam* c = smNavCamList.head(); c;) {
        NavCam* next = smNavCamList.next(c);
        c->PeriodicCall();
        c = next;
    }
}

void NavCam::ResetNavCams() {
    for (NavCam* c = smNavCamList.head(); c; c = smNavCamList.next(c)) c->mbSettlePending = true;
    if (RenderDevice::mRenderDelayFrames < 1) RenderDevice::mRenderDelayFrames = 1;
}

void NavCam::Settle(bool settle) {
    mbSettlePending = settle;
    if (settle) Update();
}

void NavCam::SetAgent(Ptr<Agent> agent) {
    mOrbitFlags = 0;
    // A chore track is built on the controller that ends here; the callbacks
    // below build it again on the new one.
    if (mpTrackInst) DropTrack();
    if (mpController) {
        Ptr<PlaybackController> keep = mpController;
        mpController = nullptr;
        keep->DoPlaybackEnd();
        keep->DoPlaybackCompleted();
    }
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    mpAgent = agent;
    mpCamera = nullptr;
    if (!agent || !agent->GetNode()) return;
    Node* node = agent->GetNode();
    mpCamera = node->GetObjData<Camera>(Symbol::EmptySymbol, false);
    mpController = new PlaybackController();
    mpController->SetName(Symbol(agent->GetName() + " - Internal NavCam controller"));
    mpController->SetPriority(-1000);
    mpController->SetLength(1.0f);
    mpController->mFlags |= PlaybackController::eLooping;
    mpController->SetScene(agent->GetScene());
    mpPosValue->mValue = node->GetWorldPosition();
    mpRotValue->mValue = node->GetWorldQuaternion();
    if (mpTrackFOV && mpCamera) mpFOVValue->mValue = mpCamera->mHFOV;
    if (PropertySet* props = agent->GetPropertySet()) {
        props->AddCallback<EnumMode>(kNavModeKeyName, this, &NavCam::SetMode);
        props->AddCallback<Vector3>(kHomePos, this, &NavCam::SetHomePosition);
        props->AddCallback<float>(kTriggerHorizontal, this, &NavCam::SetHorizontalTriggerPercentage);
        props->AddCallback<float>(kTriggerVertical, this, &NavCam::SetVerticalTriggerPercentage);
        props->AddCallback<String>(kTargetAgentName, this, &NavCam::SetTargetAgent);
        props->AddCallback<String>(kTargetAgentNodeName, this, &NavCam::SetTargetAgentNode);
        props->AddCallback<Vector3>(kTargetAgentOffset, this, &NavCam::SetTargetOffset);
        props->AddCallback<AnimOrChore>(kAnimationName, this, &NavCam::SetAnimation);
        props->AddCallback<float>(kAnimationTime, this, &NavCam::SetAnimationTime);
        props->AddCallback<float>(kDampen, this, &NavCam::SetDampenValue);
        props->AddCallback<DCArray<String>>(kInteresetingAgents, this, &NavCam::SetInterestingAgents);
        props->AddCallback<bool>(kResetOnActivate, this, &NavCam::SetResetOnActivate);
        props->AddCallback<bool>(kOrbitRelative, this, &NavCam::SetOrbitRelative);
        props->AddCallback<String>(kDynamicConversationReferenceAgent, this,
                                   &NavCam::SetDynamicConversationReferenceAgent);
        props->AddCallback<float>(kDynamicConversationDistance, this, &NavCam::SetDynamicConversationDistance);
        props->AddCallback<bool>(kAlwaysActive, this, &NavCam::SetAlwaysActive);
        props->AddCallback<Polar>(kOrbitOffset, this, &NavCam::SetOrbitOffset);
        props->AddCallback<Polar>(kOrbitMin, this, &NavCam::SetOrbitMin);
        props->AddCallback<Polar>(kOrbitMax, this, &NavCam::SetOrbitMax);
        props->CallAllCallbacks(this);
    }
    if (AnimationManager* m = AnimationManager::GetManager(agent, true)) m->ApplyAnimation(mpController, this, -1);
}

void NavCam::DropTrack() {
    mpTrack = nullptr;
    mpTrackPos = mpTrackRot = mpTrackFOV = nullptr;
    if (mpTrackInst && mpController) {
        // The role's resource controllers hang on the internal controller,
        // which outlives the track: they let go of it before they are freed.
        while (PlaybackController* c = mpController->GetFirstChild()) {
            mpController->mPlaybackCompletedCallbacks.RemoveCallbacks(c);
            mpController->mActivatedCallbacks.RemoveCallbacks(c);
            c->RemoveParent(mpController);
        }
    }
    mpTrackInst = nullptr;
    FreeOwnedObjects();
    mpFOVValue->mContribution = 0.0f;
}

void NavCam::SetTrackTime(float time) {
    if (mpTrackInst) mpTrackInst->SetTime(time);
    else if (mpController) mpController->SetTime(time);
}

void NavCam::SetAnimation(const AnimOrChore& anim) {
    DropTrack();
    mhNavCamAnim.Clear();
    mhNavCamAnim = anim;
    if (!mhNavCamAnim) return;
    mhNavCamAnim.Lock();
    if (!mhNavCamAnim.mhAnim.IsEmpty()) {
        mpTrack = mhNavCamAnim.mhAnim.GetObject();
    } else if (Chore* chore = mhNavCamAnim.mhChore.GetObject()) {
        // A chore track: the chore's role named after the camera agent, played
        // on the internal controller; its mixers are the track's values.
        const int role = mpAgent ? chore->FindAgent(mpAgent->GetName()) : -1;
        if (role >= 0 && mpController) {
            Ptr<ChoreAgentInst> inst = chore->CreateAgentInstance(chore->GetAgent(role), mpAgent, mpController);
            if (inst) {
                inst->SetController(mpController);
                mpTrackInst = AddObjData(inst.get(), Symbol::EmptySymbol);
                mpTrack = mpTrackInst;
            }
        }
    }
    if (mpTrack) {
        if (mpController) mpController->SetLength(mpTrack->mLength);
        mpTrackPos = mpTrack->FindAnimatedValue(kAbsoluteNode,
                                                MetaClassDescription_Typed<Vector3>::GetMetaClassDescription(), 0, false);
        mpTrackRot = mpTrack->FindAnimatedValue(
            kAbsoluteNode, MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription(), 0, false);
        mpTrackFOV = mpTrack->FindAnimatedValue(kFieldOfView,
                                                MetaClassDescription_Typed<float>::GetMetaClassDescription(), 0, false);
        if (!mpTrackPos || !mpTrackRot)
            ConsoleMessage(0) << "SetAnimation" << ":\"" << mhNavCamAnim.GetName()
                              << "\" does not have absoulte position and rotations data!\n";
        if (mpTrackFOV) {
            if (mpCamera) mpFOVValue->mValue = mpCamera->mHFOV;
            mpFOVValue->mContribution = 1.0f;
        }
    }
    mbMoving = true;
}

void NavCam::SetAnimationTime(const float& t) {
    mAnimationTime = t;
    SetTrackTime(t);
}

void NavCam::SetOrbitOffset(const Polar& offset) {
    if ((mOrbitFlags & 0x3) == 0x3) {
        mOrbitPos = Polar(Clamp(offset.r, mOrbitMin.r, mOrbitMax.r), Clamp(offset.yaw, mOrbitMin.yaw, mOrbitMax.yaw),
                          Clamp(offset.pitch, mOrbitMin.pitch, mOrbitMax.pitch));
        mOrbitFlags |= 0x4;
    } else {
        mPendingOrbitOffset = offset;
    }
}

void NavCam::PeriodicCall() {
    if (!mpAgent) return;
    Scene* scene = mpAgent->GetScene();
    Ptr<Camera> view = scene ? scene->GetViewCamera() : nullptr;
    if (!view) return;
    if (!mbAlwaysActive && view.get() != mpCamera) {
        if (mpController) mpController->Stop();
        if (mbResetOnActivate) mbSettlePending = true;
        return;
    }
    if ((mOrbitFlags & 0x3) == 0x3 && !(mOrbitFlags & 0x4)) SetOrbitOffset(mPendingOrbitOffset);
    if (!mbTargetResolved) {
        mpTarget = nullptr;
        if (!mTargetAgentName.empty()) {
            mpTarget = Agent::FindAgent(Symbol(mTargetAgentName));
            if (!mpTarget) ConsoleMessage(0) << "PeriodicCall" << ": Unable to find \"" << mTargetAgentName << "\"\n";
        }
        mbTargetResolved = true;
        if (mbResetOnActivate) mbSettlePending = true;
    }
    Update();
    mbSettlePending = false;
}

void NavCam::Update() {
    if (!mpAgent || !mpAgent->GetNode() || !mpController) return;
    Scene* scene = mpAgent->GetScene();
    if (!scene || scene->GetTimeScale() <= 0.0f) return;
    Ptr<Camera> view = scene->GetViewCamera();
    Node* node = mpAgent->GetNode();
    Agent* targetAgent = mpTarget.get();

    // Step 2: the target point.
    Vector3 target;
    Node* targetNode = nullptr;
    if (targetAgent && targetAgent->GetNode()) {
        targetNode = targetAgent->GetNode();
        if (!mTargetNodeName.empty())
            if (Ptr<Node> child = targetAgent->GetChildNode(Symbol(mTargetNodeName))) targetNode = child;
        if (AnimationManager* m = AnimationManager::GetManager(targetAgent, false)) m->UpdateAnimation(-1);
        if (Mover* mv = Mover::GetMover(targetAgent, false)) mv->Update(0.0f);
        const Transform& t = targetNode->GetGlobalTransform();
        target = t.mTrans + mTargetOffset * t.mRot;
    }
    const bool direct = !(mbResetOnActivate && mbSettlePending);

    // Step 4: the trigger margins.
    bool outOfView = mbSettlePending;
    if (view) {
        const Vector3 v = view->WorldPosToViewportPos(target);
        outOfView = outOfView || v.x < mHorizontalTriggerPercentage || v.x > 1.0f - mHorizontalTriggerPercentage ||
                    v.y < mVerticalTriggerPercentage || v.y > 1.0f - mVerticalTriggerPercentage;
    }

    // Step 5: the internal controller by mode.
    const int mode = mMode.mVal;
    switch (mode) {
    case EnumMode::eNone: mpController->Stop(); break;
    case EnumMode::eAnimation_Track:
    case EnumMode::eAnimation_Pos_ProceduralLookAt:
        mpController->Play();
        mAnimationTime = GetTrackTime(target);
        SetTrackTime(mAnimationTime);
        break;
    case EnumMode::eAnimation_Time:
        if (!mpTrack) return;
        mAnimationTime = Clamp(mAnimationTime, 0.0f, mpTrack->mLength);
        mpController->Play();
        SetTrackTime(mAnimationTime);
        break;
    case EnumMode::eLookAt:
    case EnumMode::eOrbit:
    case EnumMode::eScenePosition:
    case EnumMode::eDynamicConversationCamera: mpController->Play(); break;
    default: break;   // an unknown mode leaves the controller as it is
    }
    if (mode != EnumMode::eAnimation_Time && !outOfView && !mbMoving) return;
    const float cameraFOV = mpCamera ? mpCamera->mHFOV : 0.0f;
    float fovGoal = cameraFOV;
    const float trackTime = mpController->mTime;
    if (mpTrackFOV) fovGoal = mpTrackFOV->GetBlendedValue<float>(cameraFOV, mpController);

    // Step 7: the position goal.
    const Vector3 current = node->GetWorldPosition();
    Vector3 goal = mHomePos.LengthSquared() > 1e-4f ? mHomePos : current;
    Vector3 orbitGoal = goal;
    PropertySet* sceneProps = scene->GetAgent() ? scene->GetAgent()->GetPropertySet() : nullptr;
    switch (mode) {
    case EnumMode::eOrbit:
        if (targetAgent && targetAgent->GetNode()) {
            const Transform& t = targetAgent->GetNode()->GetGlobalTransform();
            if (mbOrbitRelative) goal = t.mTrans + (mOrbitPos.GetVector3() + mTargetOffset) * t.mRot;
            else goal = t.mTrans + mOrbitPos.GetVector3();
            orbitGoal = goal;
        }
        break;
    case EnumMode::eAnimation_Time:
        if (mpTrackPos) goal = mpTrackPos->GetComputedValue<Vector3>(trackTime);
        break;
    case EnumMode::eScenePosition:
        if (sceneProps) sceneProps->GetKeyValue<Vector3>(kSceneStartPosition, goal, PropertySet::eSearchParents);
        break;
    case EnumMode::eDynamicConversationCamera:
        if (Agent* ref = Agent::FindAgent(Symbol(mDynamicReferenceAgent))) {
            Vector3 d = ref->GetWorldPosition() - target;
            if (d.Length() >= 1e-20f) d.Normalize(mDynamicDistance);
            goal = target + d;
        }
        break;
    case EnumMode::eAnimation_Track:
    case EnumMode::eAnimation_Pos_ProceduralLookAt:
        if (mpTrackPos && targetAgent) goal = mpTrackPos->GetComputedValue<Vector3>(trackTime);
        break;
    default: break;
    }

    // Step 8: easing.
    const float f = std::fmin(Metrics::mAverageFrameTime * scene->GetTimeScale() * mDampenValue, 1.0f);
    const bool easing = f > 0.0f && direct;
    Vector3 pos = goal;
    bool posSettled = true;
    if (easing) {
        pos = current + (goal - current) * f;
        posSettled = pos.Distance(goal) < mMinMoveAmount;
    }
    mpPosValue->mValue = pos;

    // Steps 9 and 10: the rotation goal.
    Quaternion rotGoal = node->GetWorldQuaternion();
    bool haveLook = true;
    Vector3 look = target;
    switch (mode) {
    case EnumMode::eOrbit: break;
    case EnumMode::eAnimation_Track:
        haveLook = false;
        rotGoal = mpTrackRot ? mpTrackRot->GetComputedValue<Quaternion>(trackTime) : Quaternion::kIdentity;
        break;
    case EnumMode::eAnimation_Time:
        if (mpTrackRot) look = pos + Vector3::Forward * mpTrackRot->GetComputedValue<Quaternion>(trackTime);
        else haveLook = false;
        break;
    case EnumMode::eScenePosition: {
        Quaternion q;
        if (sceneProps) sceneProps->GetKeyValue<Quaternion>(kSceneStartQuat, q, PropertySet::eSearchParents);
        look = pos + Vector3::Forward * q;
        break;
    }
    case EnumMode::eNone: look = current + node->Forward(); break;
    case EnumMode::eLookAt:
    case EnumMode::eAnimation_Pos_ProceduralLookAt:
    case EnumMode::eDynamicConversationCamera: break;
    default: haveLook = false; break;
    }
    if (haveLook) rotGoal = LookRotation(node, mode == EnumMode::eOrbit && targetAgent ? orbitGoal : pos, look);
    Quaternion rot = rotGoal;
    bool rotSettled = true;
    float fov = fovGoal;
    if (easing) {
        rot = AnimBlend(node->GetWorldQuaternion(), rotGoal, f);
        const float dot = Clamp(std::fabs(rot.Dot(rotGoal)), 0.0f, 1.0f);
        const float angle = 2.0f * std::acos(dot) * 57.29578f;
        rotSettled = angle < mMinRotateAmount || angle > 360.0f - mMinRotateAmount;
        fov = cameraFOV + (fovGoal - cameraFOV) * f;
    }
    mpRotValue->mValue = rot;

    // Step 12: the field of view.
    bool fovSettled = true;
    if (mpTrackFOV && easing) {
        fov = cameraFOV + (fov - cameraFOV) * 0.9f;
        fovSettled = std::fabs(fov - cameraFOV) <= 0.6f;
    }
    mpFOVValue->mValue = fov;
    mbMoving = !(posSettled && rotSettled && fovSettled);
}

float NavCam::GetTrackTime(const Vector3& point) {
    if (!mpTarget || !mpTrack || !mpController) return 0.0f;
    Ptr<Camera> targetView = mpTarget->GetViewCamera();
    const float length = mpTrack->mLength;
    float bestAll = 3.4028235e38f, bestIn = 3.4028235e38f;
    float timeAll = 9999999.0f, timeIn = -1.0f;
    auto sample = [&](float lo, float hi, float step) {
        for (float t = lo; t < hi; t += step) {
            SetTrackTime(t);
            const Vector3 p = mpTrackPos ? mpTrackPos->GetComputedValue<Vector3>(t) : Vector3::Zero;
            const Quaternion q = mpTrackRot ? mpTrackRot->GetComputedValue<Quaternion>(t) : Quaternion::kIdentity;
            const Vector3 local = (point - p) / q;
            const float w = local.z > 0.0f ? 0.0f : -1e6f;
            const float d = std::sqrt(local.x * local.x + local.y * local.y + w * w);
            if (d < bestAll) { bestAll = d; timeAll = t; }
            if (targetView && targetView->PointInFrustrum(local) && d < bestIn) { bestIn = d; timeIn = t; }
        }
    };
    float step = 0.1f;
    sample(0.0f, length, step);
    if (timeIn < 0.0f) return timeAll;
    // Refine inside the track: [max(b - s, 0), min(b + s, length)], at steps
    // 0.01, 0.001 and 0.0001: three passes, the last one giving a time within
    // 1e-4 (the bound allows for the float drift of the repeated tenths).
    for (float next = step * 0.1f; next > 1e-4f * 0.999f; next *= 0.1f) {
        const float b = timeIn;
        sample(std::fmax(b - step, 0.0f), std::fmin(b + step, length), next);
        step = next;
    }
    return timeIn;
}

MetaClassDescription* NavCam::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<NavCam>::GetMetaClassDescription();
}

void NavCam::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, NavCam, mpAgent);
    META_MEMBER(pDesc, NavCam, mMode);
    META_MEMBER(pDesc, NavCam, mHomePos);
    META_MEMBER(pDesc, NavCam, mpTarget);
    META_MEMBER(pDesc, NavCam, mTargetOffset);
    META_MEMBER(pDesc, NavCam, mbMoving);
    META_MEMBER(pDesc, NavCam, mhNavCamAnim);
    META_MEMBER(pDesc, NavCam, mAnimationTime);
    META_MEMBER(pDesc, NavCam, mHorizontalTriggerPercentage);
    META_MEMBER(pDesc, NavCam, mVerticalTriggerPercentage);
    META_MEMBER(pDesc, NavCam, mDampenValue);
    META_MEMBER(pDesc, NavCam, mOrbitPos);
    META_MEMBER(pDesc, NavCam, mOrbitMax);
    META_MEMBER(pDesc, NavCam, mOrbitMin);
    META_MEMBER(pDesc, NavCam, mMinMoveAmount);
    META_MEMBER(pDesc, NavCam, mMinRotateAmount);
    META_MEMBER(pDesc, NavCam, mbOrbitRelative);
}
