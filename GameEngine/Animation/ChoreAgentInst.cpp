// Merging a role's resources into per-target mixers, keeping resource
// controllers in step, attachments and camera layers; also the chore step of
// animations (AddToChoreInst).
#include "Animation/ChoreAgentInst.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "Animation/AnimBlend.h"
#include "Animation/AnimationManager.h"
#include "Animation/AnimationMixerBase.h"
#include "Animation/AnimationServices.h"
#include "Animation/Chore.h"
#include "Animation/ChoreInst.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/D3DMesh.h"
#include "Render/RenderObject_Mesh.h"
#include "Scene/Agent.h"
#include "Scene/MoviePlayer.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

// What this file needs of the layers above it.
static ChoreSkeletonServices& Above() { return GetAnimationServices().mChoreSkeleton; }


namespace {
const Symbol kTime("time");
const Symbol kContribution("contribution");
const Symbol kAbsoluteNode("absoluteNode");
const Symbol kMovieName("Movie name");
const Symbol kMoviePlaying("Movie playing");
constexpr float kFloatMax = 3.4028235e38f;

bool EqualNoCase(const String& a, const char* b) {
    String lower = a.Lowered();
    String other(b);
    return lower == other.Lowered();
}

int64_t NextCameraLayerId() {
    static std::atomic<int64_t> sNext{1};
    return sNext++;
}
}  // namespace

Node* ChoreFindJointNode(Agent* agent, const Symbol& joint) {
    if (!agent || !agent->GetNode()) return nullptr;
    if (Above().mFindJointNode) return Above().mFindJointNode(agent, joint);
    SkeletonInstance* si = SkeletonInstance::Get(agent);
    if (!si) return nullptr;
    // An additional node stands in for the joint it is named after.
    if (SkeletonInstance::SklNodeData* d = si->GetAddAdditionalNode(joint, false)) return d->mNode;
    return ChoreFindSkeletonJoint(agent, joint);
}

Node* ChoreFindSkeletonJoint(Agent* agent, const Symbol& joint) {
    SkeletonInstance* si = SkeletonInstance::Get(agent);
    SkeletonInstance::SklNodeData* d = si ? si->GetNode(joint) : nullptr;
    return d ? d->mNode.get() : nullptr;
}

namespace {
Skeleton* SkeletonOf(Agent* agent) {
    SkeletonInstance* si = SkeletonInstance::Get(agent);
    return si ? si->mhSkeleton.GetObject() : nullptr;
}

// The joint's weight under a group filter: the sum of the filter's weights
// times the joint's memberships; false when the skeleton has no such joint.
bool JointGroupWeight(Agent* agent, const Symbol& joint, const Map<String, float>& include, float& weight,
                      bool& matched) {
    if (Above().mJointGroupWeight)
        return Above().mJointGroupWeight(agent, joint, include, weight, matched);
    Skeleton* sk = SkeletonOf(agent);
    const int index = sk ? sk->FindEntryIndex(joint) : -1;
    if (index < 0) return false;
    const Map<String, float>& membership = sk->mEntries[index].mResourceGroupMembership;
    weight = 0.0f;
    matched = false;
    for (const auto& [group, w] : include) {
        auto it = membership.find(group);
        if (it == membership.end()) continue;
        weight += w * it->second;
        matched = true;
    }
    return true;
}

bool HasSkeleton(Agent* agent) {
    if (Above().mHasSkeleton) return Above().mHasSkeleton(agent);
    return SkeletonOf(agent) != nullptr;
}
}  // namespace

ChoreAgentInst::~ChoreAgentInst() {
    DeleteSyncValues();
    SetController(nullptr);
    mpResourceController = nullptr;
    mhSkeleton.Clear();
    mpAgent = nullptr;
    mpChoreAgent = nullptr;
}

void ChoreAgentInst::DeleteSyncValues() {
    while (SyncValue* s = mSyncValues.pop_front()) delete s;
}

String ChoreAgentInst::ChoreName() const {
    Chore* chore = mpChoreAgent ? mpChoreAgent->GetChore() : nullptr;
    return chore ? chore->mName : String();
}

bool ChoreAgentInst::IsSceneAgent() const {
    Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
    return scene && scene->GetAgent() == mpAgent.get();
}

void ChoreAgentInst::SetAgent(ChoreAgent* role, Agent* agent) {
    mpChoreAgent = role;
    mpAgent = agent;
    if (IsSceneAgent()) {
        // A counter, not an address: ids stay unique and fit any build.
        mCameraLayerId = NextCameraLayerId();
        mCameraLayerName = ChoreName();
        mpAgent->GetScene()->CreateCameraLayer(mCameraLayerName, mCameraLayerId);
    }
    if (SkeletonInstance* si = SkeletonInstance::Get(agent)) mhSkeleton = si->mhSkeleton;
}

void ChoreAgentInst::SetController(Ptr<PlaybackController> controller) {
    if (mpController) {
        mpController->mActivatedCallbacks.RemoveCallback(this, &ChoreAgentInst::PlaybackActivated);
        mpController->mPlaybackCompletedCallbacks.RemoveCallback(this, &ChoreAgentInst::PlaybackCompleted);
        mpController = nullptr;
    }
    mpController = controller;
    if (!mpController) return;
    mpController->mPlaybackCompletedCallbacks.AddCallback(this, &ChoreAgentInst::PlaybackCompleted);
    mpController->mActivatedCallbacks.AddCallback(this, &ChoreAgentInst::PlaybackActivated);
    Update();
}

void ChoreAgentInst::AddSyncValue(int type, PlaybackController* controller, AnimationValueInterfaceBase* value) {
    SyncValue* s = new SyncValue();
    s->mSyncType = type;
    s->mpController = controller;
    s->mpValue = value;
    mSyncValues.push_back(s);
}

void ChoreAgentInst::Update() {
    if (!mpController) return;
    const float t = mpController->mCachedTime;
    for (SyncValue* s = mSyncValues.head(); s; s = mSyncValues.next(s)) {
        const float v = s->mpValue->GetComputedValue<float>(t);
        if (s->mSyncType == SyncValue::eTime) s->mpController->SetTimePercent(v);
        else s->mpController->SetContribution(v);
    }
}

void ChoreAgentInst::SetTime(float time) {
    if (!mpController) return;
    mpController->SetTime(time);
    Update();
}

bool ChoreAgentInst::AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value,
                                      float start, float end) {
    if (!value || !controller) return false;
    const uint32_t target = value->GetTargetType();
    const uint32_t roleFlags = mpChoreAgent ? mpChoreAgent->mFlags.mFlags : 0;
    if ((roleFlags & ChoreAgent::eNoMover) && target == AnimationValueInterfaceBase::eTargetMover) return false;
    if (value->mName == kTime || value->mName == kContribution) return false;
    if (value->mName == kMovieName || value->mName == kMoviePlaying)
        if (Node* node = mpAgent ? mpAgent->GetNode() : nullptr)
            if (MoviePlayer* player = node->GetObjData<MoviePlayer>(Symbol::EmptySymbol, false))
                player->SetSyncedController(controller->GetTopParent());

    float weight = 1.0f;
    bool accepted = true;
    if (mpResource && !mpResource->mResourceGroupInclude.empty()) {
        weight = 0.0f;
        accepted = false;
        Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
        RenderObject_Mesh* meshObject = node ? node->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false) : nullptr;
        if (meshObject && target >= 64 && target <= 96) {
            D3DMesh* mesh = meshObject->GetMesh();
            const D3DMesh::VertexAnimation* va = mesh ? mesh->GetVertexAnimationByName(value->mName) : nullptr;
            if (va)
                for (const auto& [group, w] : mpResource->mResourceGroupInclude) {
                    auto it = va->mResourceGroupMembership.find(Symbol(group));
                    if (it == va->mResourceGroupMembership.end()) continue;
                    weight += w * it->second;
                    accepted = true;
                }
        } else if (HasSkeleton(mpAgent) && target == AnimationValueInterfaceBase::eTargetSkeleton) {
            if (!JointGroupWeight(mpAgent, value->mName, mpResource->mResourceGroupInclude, weight, accepted))
                return false;
        } else {
            weight = 1.0f;
            accepted = (roleFlags & ChoreAgent::eGroupFilterPassesNonBones) ||
                       GameEngine::GetChoreAgentGroupFilterIncludesNonSkeleton();
        }
    }
    weight = std::clamp(weight, 0.0f, 1.0f);
    if (!accepted || weight < 0.001f) return false;

    Chore* chore = mpChoreAgent ? mpChoreAgent->GetChore() : nullptr;
    const bool normal = chore && (chore->mFlags.mFlags & Chore::eNormalMixers);
    const bool additive = normal && (value->mFlags & AnimationValueInterfaceBase::eAdditive);
    MetaClassDescription* type = value->GetValueClassDescription();
    AnimationValueInterfaceBase* mixer = FindAnimatedValue(value->mName, type, (int)target, additive);
    if (!mixer) {
        AnimationMixerBase* made = nullptr;
        PerformMetaOperation(nullptr, type, nullptr, normal ? eMetaOpCreateAnimMixer : eMetaOpCreateAnimAdditiveMixer,
                             nullptr, &made);
        if (!made) return false;   // a value type that cannot be mixed
        made->SetSharedFlags(value->mFlags);
        if (!normal) made->mFlags &= ~AnimationValueInterfaceBase::eAdditive;
        made->mName = value->mName;
        Animation::AddAnimatedValue(made);
        mixer = made;
    }
    mixer->AddValue(controller, value, weight, nullptr, start, end);
    return true;
}

void ChoreAgentInst::PlaybackActivated(PlaybackController* controller) {
    if (!controller || !mpChoreAgent || !mpAgent) return;
    const bool active = controller->IsActive();
    if (active && (FindAnimatedValue(kAbsoluteNode, nullptr, 0, false) || FindAnimatedValue(kAbsoluteNode, nullptr, 0, true)))
        GetAnimationServices().mChoreInst.mResetWalkAnimator(mpAgent);
    const ChoreAgent::Attachment& at = mpChoreAgent->mAttachment;
    if (!at.mbDoAttach) return;
    Node* node = mpAgent->GetNode();
    if (!node) return;
    if (!active) {
        if (!at.mbLeaveAttachedWhenComplete) node->UnAttach(true);
        return;
    }
    if (EqualNoCase(at.mAttachTo, "nothing")) {
        node->UnAttach(true);
        return;
    }
    const String name = mpChoreInst ? mpChoreInst->GetRemappedAgentName(at.mAttachTo) : at.mAttachTo;
    Agent* parentAgent = Agent::FindAgent(Symbol(name));
    if (!parentAgent || !parentAgent->GetNode()) return;
    Node* parent = parentAgent->GetNode();
    if (!at.mAttachToNode.empty())
        if (Node* joint = ChoreFindSkeletonJoint(parentAgent, Symbol(at.mAttachToNode))) parent = joint;
    node->AttachTo(parent, at.mbAttachPreserveWorldPos);
    if (!at.mbAttachPreserveWorldPos) {
        node->SetLocalPosition(at.mAttachPos);
        node->SetLocalQuaternion(at.mAttachQuat);
    }
}

void ChoreAgentInst::PlaybackCompleted(PlaybackController* controller) {
    // The controller may go with the last count: keep it until done here.
    Ptr<PlaybackController> keep = mpController;
    SetController(nullptr);
    // A movie player synced to this chore lets go of it, or its count would
    // keep the finished chore, its instance and mixers alive.
    if (Node* node = mpAgent ? mpAgent->GetNode() : nullptr)
        if (MoviePlayer* player = node->GetObjData<MoviePlayer>(Symbol::EmptySymbol, false))
            if (controller && player->mpSyncedController.get() == controller) player->SetSyncedController(nullptr);
    if (mCameraLayerId && mpAgent && mpAgent->GetScene())
        mpAgent->GetScene()->DestroyCameraLayer(mCameraLayerName, mCameraLayerId);
    mCameraLayerId = 0;
    mpAgent = nullptr;
    DeleteSyncValues();
}

MetaClassDescription* ChoreAgentInst::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<ChoreAgentInst>::GetMetaClassDescription();
}

void ChoreAgentInst::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<ChoreAgentInst, Animation>(pDesc);
}

// ---- Merging

Ptr<ChoreAgentInst> Chore::CreateAgentInstance(ChoreAgent* role, Agent* agent, Ptr<PlaybackController> controller) {
    ChoreAgentInst* inst = new ChoreAgentInst();
    inst->mLength = mLength;
    inst->SetAgent(role, agent);
    MergeAgentInstance(inst, role, controller);
    return inst;
}

void Chore::MergeAgentInstance(ChoreAgentInst* inst, ChoreAgent* role, Ptr<PlaybackController> controller) {
    if (!inst || !role) return;
    for (int k = 0; k < role->GetNumResources(); ++k) {
        ChoreResource* r = GetResource(role->GetResourceID(k));
        if (!r || !r->mbEnabled) continue;
        Ptr<PlaybackController> c = new PlaybackController();
        c->mFlags |= PlaybackController::eDriven;
        c->SetParent(controller);
        c->SetName(Symbol(r->mResName));
        if (r->mFlags.mFlags & ChoreResource::eMusic) c->mFlags |= PlaybackController::eMusic;
        c->SetLength(r->mResLength);
        c->SetPriority(r->mPriority);
        if (r->mbNoPose) c->mFlags |= PlaybackController::eNoPose;
        else c->mFlags &= ~PlaybackController::eNoPose;

        Animation& control = r->GetControlAnimation();
        if (AnimationValueInterfaceBase* t = control.FindAnimatedValue(kTime, nullptr, 0, false))
            inst->AddSyncValue(ChoreAgentInst::SyncValue::eTime, c, t);
        else if (controller)
            c->SetTimeParent();
        if (AnimationValueInterfaceBase* w = control.FindAnimatedValue(kContribution, nullptr, 0, false))
            inst->AddSyncValue(ChoreAgentInst::SyncValue::eContribution, c, w);

        inst->mpResource = r;
        inst->mpResourceController = c;
        if (!r->mbIsAgentResource && !r->mbEmbedded && r->mhObject.HasObject())
            c->LockResource(r->mhObject.GetHandleObjectInfo());
        if (!r->mbIsAgentResource) {
            if (HandleObjectInfo* info = r->mhObject.GetHandleObjectInfo())
                if (void* obj = r->mhObject.GetHandleObjectPointer()) {
                    const MetaClassDescription* desc = info->mpObjectDescription;
                    desc->CastToConcreteObject(&obj, &desc);
                    PerformMetaOperation(obj, desc, nullptr, eMetaOpAddToChoreInst, &Meta::MetaOperation_AddToChoreInst,
                                         inst);
                }
        }
        Animation::MetaOperation_AddToChoreInst(&control, nullptr, nullptr, inst);
        inst->mpResource = nullptr;
        inst->mpResourceController = nullptr;
        if (controller) {
            controller->mPlaybackCompletedCallbacks.AddCallback(c.get(), &PlaybackController::ParentPlaybackComplete);
            controller->mActivatedCallbacks.AddCallback(c.get(), &PlaybackController::ParentActivate);
        }
    }
}

// ---- The chore step of animations

MetaOpResult Animation::MetaOperation_AddToChoreInst(void* pObj, const MetaClassDescription*,
                                                     const MetaMemberDescription*, void* pUserData) {
    Animation* self = static_cast<Animation*>(pObj);
    ChoreAgentInst* inst = static_cast<ChoreAgentInst*>(pUserData);
    if (!self || !inst) return eMetaOp_Succeed;
    Ptr<PlaybackController> c = inst->mpResourceController;
    ChoreResource* r = inst->mpResource;
    if (!c) return eMetaOp_Succeed;

    Set<Ptr<Animation>> animations;
    if (c->mFlags & PlaybackController::eVoice) {
        animations.insert(self);
        if (HandleObjectInfo* info = self->GetHandleObjectInfo()) c->LockResource(info);
    } else if (AnimationManager* m = AnimationManager::GetManager(inst->mpAgent, true)) {
        m->GetAnimationSetAnimations(c, self, animations);
    } else {
        animations.insert(self);
    }
    float lo = -kFloatMax, hi = kFloatMax;
    if (r && r->mBlocks.GetSize() > 0) {
        float a = kFloatMax, b = -kFloatMax;
        for (int i = 0; i < r->mBlocks.GetSize(); ++i) {
            a = std::min(a, r->mBlocks[i].mStartTime);
            b = std::max(b, r->mBlocks[i].mEndTime);
        }
        if (b >= a) {
            lo = a;
            hi = b;
        }
    }
    for (const Ptr<Animation>& a : animations)
        for (int i = 0; i < a->GetNumValues(); ++i) {
            AnimationValueInterfaceBase* v = a->GetValue(i);
            if ((c->mFlags & PlaybackController::eNoPose) && v->IsPoseValue()) continue;
            if (r && (r->mFlags.mFlags & ChoreResource::eNoMover) &&
                v->GetTargetType() == AnimationValueInterfaceBase::eTargetMover)
                continue;
            inst->AddAnimatedValue(c, v, lo, hi);
        }
    return eMetaOp_Succeed;
}
