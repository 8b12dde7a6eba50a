// Path movers: starting a walk, the per-frame advance at the walk cycle's
// speed, facing and ending.
#include "Movement/PathMover.h"

#include <cmath>

#include "Animation/AnimBlend.h"
#include "Animation/AnimationManager.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Movement/PathTo.h"
#include "Movement/WalkAnimator.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkPath.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

namespace {
const Symbol kAbsoluteNode("absoluteNode");
const Symbol kRelativeNode("relativeNode");
constexpr uint32_t kMoverTarget = (uint32_t)AnimationValueInterfaceBase::eTargetMover << 24;
}  // namespace

PathMover::PathMover() {
    mpPosValue = new SingleValue<Vector3>();
    mpRotValue = new SingleValue<Quaternion>();
    for (AnimationValueInterfaceBase* v : {(AnimationValueInterfaceBase*)mpPosValue, (AnimationValueInterfaceBase*)mpRotValue}) {
        v->mName = kAbsoluteNode;
        v->mFlags = kMoverTarget;
        AddAnimatedValue(v);
    }
    mLength = 1.0f;
}

PathMover::~PathMover() {
    SetPath(nullptr);
    mpForwardController = nullptr;   // released without its callbacks
    mpController = nullptr;
    mpForwardAnimation = nullptr;
    mpAgent = nullptr;
}

PathMover* PathMover::Get(Agent* agent, bool create) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<PathMover>(Symbol::EmptySymbol, create) : nullptr;
}

void PathMover::SetAgent(Ptr<Agent> agent) {
    if (agent == mpAgent) return;
    mpAgent = agent;
    mpWalkAnimator = nullptr;
    mpPathTo = nullptr;
    if (!agent) return;
    AnimationManager::GetManager(agent, true);
    mpWalkAnimator = WalkAnimator::Get(agent);
    mpPathTo = PathTo::Get(agent);
}

Ptr<PlaybackController> PathMover::PathToPos(const Vector3& target) {
    const bool hadPath = mpPath != nullptr;
    SetPath(nullptr);
    if (!mpAgent || !mpAgent->GetNode()) return nullptr;
    Handle<WalkBoxes> boxes;
    if (PropertySet* props = mpAgent->GetPropertySet())
        props->GetKeyValue<Handle<WalkBoxes>>(WalkAnimator::kWalkBoxesName, boxes, PropertySet::eSearchParents);
    if (!boxes.GetObject() && mpAgent->GetScene()) boxes = mpAgent->GetScene()->GetWalkBoxes();
    WalkBoxes* wb = boxes.GetObject();
    if (!wb) return nullptr;
    WalkPath* path = new WalkPath();
    path->mhWalkBoxes = boxes;
    if (mpPathTo) {
        mMaxDistanceToTravel = mpPathTo->mMaxPathLength;
        if (!mpPathTo->mEnablePathing) {
            delete path;
            return nullptr;
        }
    }
    const Vector3 start = mpAgent->GetNode()->GetWorldPosition();
    if (!wb->FindPath(start, target, 0.0f, *path, true) || !(path->GetLength() > 0.0f)) {
        ConsoleMessage(0) << "PathToPos" << "Failed to find path...\n";
        delete path;
        return nullptr;
    }
    Ptr<PlaybackController> c = new PlaybackController();
    c->SetName(Symbol(mpAgent->GetName() + " - Path mover controller"));
    c->SetScene(mpAgent->GetScene());
    c->mFlags |= PlaybackController::eDrift;
    c->SetPriority(WalkAnimator::kForwardPriority);
    mpController = c;
    if (AnimationManager* m = AnimationManager::GetManager(mpAgent, true)) m->ApplyAnimation(c, this, -1);
    SetPath(path);
    ComputeCurrentPosAndQuat();
    c->SetLength(1.0f);
    c->mFlags |= PlaybackController::eLooping;
    c->Play();
    if (hadPath) PeriodicCall();
    // The walk's controller, even when that call has already ended the walk.
    return c;
}

void PathMover::SetPath(WalkPath* path) {
    if (mpPath) {
        if (mpPathTo && mDistanceAlongPath > 0.0f && mpAgent)
            if (PropertySet* props = mpAgent->GetPropertySet())
                props->SetKeyValue(PathTo::kDistanceTraveled, mpPathTo->mDistanceTraveled + mDistanceAlongPath);
        WalkPath* old = mpPath.get();
        mpPath = nullptr;
        delete old;
        if (mpController) mpController->Stop();
    }
    mpPath = path;
    if (path) {
        mDistanceAlongPath = 0.0f;
    } else if (mpController) {
        Ptr<PlaybackController> keep = mpController;
        mpController = nullptr;
        keep->DoPlaybackEnd();
        keep->DoPlaybackCompleted();
    }
}

void PathMover::SetForwardAnimation(Animation* anim) {
    if (anim == mpForwardAnimation) return;
    if (mpForwardController) {
        Ptr<PlaybackController> keep = mpForwardController;
        mpForwardController = nullptr;
        keep->DoPlaybackEnd();
        keep->DoPlaybackCompleted();
    }
    mpForwardVelocity = nullptr;
    mpForwardAnimation = anim;
    if (!anim) return;
    Ptr<PlaybackController> c = new PlaybackController();
    c->SetName(Symbol((mpAgent ? mpAgent->GetName() : String()) + " - Path mover forward velocity controller"));
    c->mFlags |= PlaybackController::eLooping;
    c->SetLength(anim->mLength);
    c->Play();
    if (mpAgent) c->SetScene(mpAgent->GetScene());
    mpForwardController = c;
    mpForwardVelocity =
        anim->FindAnimatedValue(kRelativeNode, MetaClassDescription_Typed<Vector3>::GetMetaClassDescription(), 0, false);
}

void PathMover::PeriodicCall() {
    Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
    const float s = scene ? scene->GetTimeScale() : 1.0f;
    const float dt = Metrics::mFrameTime;
    if (mpWalkAnimator) SetForwardAnimation(mpWalkAnimator->GetForwardAnimation());
    if (!mpPath) return;
    if (mDistanceAlongPath >= mpPath->GetLength() || mDistanceAlongPath >= mMaxDistanceToTravel) {
        SetPath(nullptr);
        return;
    }
    const float d = s * dt;
    if (!mpForwardVelocity || !mpForwardController) {
        mSpeed = 1.0f;
    } else {
        PlaybackController* fc = mpForwardController;
        fc->SetTime(fc->mTime + d);
        if (mpWalkAnimator) mpWalkAnimator->EnableQueryWalkForward(true);
        const Vector3 v = mpForwardVelocity->GetComputedValue<Vector3>(fc->mTime);
        mSpeed = v.z * (mpController ? mpController->GetTimeScale() : 1.0f);
        if (mpWalkAnimator) mpWalkAnimator->EnableQueryWalkForward(false);
    }
    mDistanceAlongPath += d * mSpeed * mScale;
    if (mDistanceAlongPath > mMaxDistanceToTravel) mDistanceAlongPath = mMaxDistanceToTravel;
    if (mDistanceAlongPath < 0.0f) mDistanceAlongPath = 0.0f;
    ComputeCurrentPosAndQuat();
}

void PathMover::ComputeCurrentPosAndQuat() {
    if (!mpPath || !mpAgent || !mpAgent->GetNode()) return;
    const Vector3 p = mpPath->GetPosition(mDistanceAlongPath);
    const Vector3 a = mpPath->GetPosition(mDistanceAlongPath + kLookAhead);
    Vector3 dir = a - p;
    if (!mbVerticalLook) dir.y = 0.0f;
    dir.Normalize();
    // The normalised vector's own length: any non-zero direction turns the walker.
    if (dir.Length() > 0.01f) mTargetRotation.SetDirection(dir);
    const Quaternion q = mpAgent->GetNode()->GetWorldQuaternion();
    const float rate = mpWalkAnimator ? mpWalkAnimator->GetTurnDampen() : kDefaultTurnRate;
    const float t = std::fmin(rate * Metrics::mFrameTime, 1.0f);
    q.Slerp(mTargetRotation, t, mpRotValue->mValue);
    mpPosValue->mValue = p;
}

MetaClassDescription* PathMover::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<PathMover>::GetMetaClassDescription();
}

void PathMover::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, PathMover, Animation);
    META_MEMBER(pDesc, PathMover, mpAgent);
    META_MEMBER(pDesc, PathMover, mpPath);
    META_MEMBER(pDesc, PathMover, mpController);
    META_MEMBER(pDesc, PathMover, mbRun);
    META_MEMBER(pDesc, PathMover, mScale);
    META_MEMBER(pDesc, PathMover, mSpeed);
    META_MEMBER(pDesc, PathMover, mDistanceAlongPath);
    META_MEMBER(pDesc, PathMover, mMaxDistanceToTravel);
}
