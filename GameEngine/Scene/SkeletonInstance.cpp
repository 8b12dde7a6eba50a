// SkeletonInstance: joint and additional nodes, routing of joint values into
// their mixers, the per-frame pose and the skinning matrices.
#include "Scene/SkeletonInstance.h"

#include <algorithm>
#include <utility>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Scene.h"
#include "Scene/SceneServices.h"

// What this file needs of the layers above it.
static SkeletonInstance::Services& Above() { return GetSceneServices().mSkeleton; }

// ---- Node data

SkeletonInstance::SklNodeData::SklNodeData(const SklNodeData& o)
    : mNode(o.mNode), mRestXform(o.mRestXform), mBoneLength(o.mBoneLength), mBoneOffset(o.mBoneOffset),
      mHomogeneousRot(o.mHomogeneousRot), mFlags(o.mFlags) {}

SkeletonInstance::SklNodeData& SkeletonInstance::SklNodeData::operator=(const SklNodeData& o) {
    if (this == &o) return *this;
    ReleaseMixer();
    mNode = o.mNode;
    mRestXform = o.mRestXform;
    mBoneLength = o.mBoneLength;
    mBoneOffset = o.mBoneOffset;
    mHomogeneousRot = o.mHomogeneousRot;
    mFlags = o.mFlags;
    return *this;
}

SkeletonInstance::SklNodeData::SklNodeData(SklNodeData&& o) noexcept
    : mNode(std::move(o.mNode)), mRestXform(o.mRestXform), mBoneLength(o.mBoneLength), mBoneOffset(o.mBoneOffset),
      mHomogeneousRot(o.mHomogeneousRot), mpMixer(std::exchange(o.mpMixer, nullptr)),
      mMixerFlags(std::exchange(o.mMixerFlags, 0)), mFlags(o.mFlags) {}

SkeletonInstance::SklNodeData& SkeletonInstance::SklNodeData::operator=(SklNodeData&& o) noexcept {
    if (this == &o) return *this;
    ReleaseMixer();
    mNode = std::move(o.mNode);
    mRestXform = o.mRestXform;
    mBoneLength = o.mBoneLength;
    mBoneOffset = o.mBoneOffset;
    mHomogeneousRot = o.mHomogeneousRot;
    mpMixer = std::exchange(o.mpMixer, nullptr);
    mMixerFlags = std::exchange(o.mMixerFlags, 0);
    mFlags = o.mFlags;
    return *this;
}

SkeletonInstance::SklNodeData::~SklNodeData() { ReleaseMixer(); }

void SkeletonInstance::SklNodeData::ReleaseMixer() {
    if (mpMixer) Above().mDeleteMixer(mpMixer);
    mpMixer = nullptr;
    mMixerFlags = 0;
}

AnimationMixerBase* SkeletonInstance::SklNodeData::GetMixer() {
    if (!mpMixer) mpMixer = Above().mNewMixer();
    return mpMixer;
}

void SkeletonInstance::SklNodeData::InitializeMixers(SkeletonInstance*, Skeleton::Entry* entry) {
    if (entry && entry->mFlags.Test(Skeleton::Entry::eAnimatedOnQuantizedFrames)) mFlags |= eAnimatedOnQuantizedFrames;
}

void SkeletonInstance::SklNodeData::Update(bool quantized, const Vector3& scale) {
    if (quantized && !(mFlags & eAnimatedOnQuantizedFrames)) return;
    Node* node = mNode;
    if (!node) return;
    const Transform base = (mFlags & eFromEntry) ? node->mLocalTransform : Transform::kIdentity;
    Transform t = Transform::kZero;
    float c[2] = {0.0f, 0.0f};
    if (mpMixer) Above().mComputeValue(mpMixer, &t, c);
    if (c[0] > 0.0f) {
        if (mMixerFlags & eMixHomogenized) {
            if (mBoneLength > 0.000001f) t.mTrans = (t.mTrans * mBoneLength) * mHomogeneousRot;
        } else {
            t.mTrans = Vector3(t.mTrans.x * scale.x, t.mTrans.y * scale.y, t.mTrans.z * scale.z);
        }
        node->mLocalTransform.mTrans = base.mTrans + (t.mTrans - base.mTrans) * c[0];
    }
    if (c[1] > 0.999999f) {
        node->mLocalTransform.mRot = t.mRot;
    } else {
        Quaternion q;
        base.mRot.NLerp(t.mRot, c[1], q);
        node->mLocalTransform.mRot = q;
    }
    node->Invalidate();
}

void SkeletonInstance::SklNodeData::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, SklNodeData, mNode);
}

// ---- Instance

SkeletonInstance::~SkeletonInstance() {
    mAdditionalNodes.clear_and_delete();
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    mNodes.Clear();
    mhSkeleton.Clear();
    if (mpRootNode) mpRootNode->UnAttach(false);
    mpRootNode = nullptr;
    mpAgent = nullptr;
}

SkeletonInstance* SkeletonInstance::Get(const Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<SkeletonInstance>(Symbol::EmptySymbol, false) : nullptr;
}

SkeletonInstance::SklNodeData* SkeletonInstance::GetNode(const Symbol& name) {
    for (SklNodeData& d : mNodes)
        if (d.mNode && d.mNode->mName == name) return &d;
    return nullptr;
}

SkeletonInstance::SklNodeData* SkeletonInstance::GetAddAdditionalNode(const Symbol& name, bool create) {
    for (SklNodeAdditionalData* d : mAdditionalNodes)
        if (d->mNode && d->mNode->mName == name) return d;
    if (!create) return nullptr;
    auto* d = new SklNodeAdditionalData();
    mAdditionalNodes.push_back(d);
    d->mNode = Node::Allocate();
    d->mNode->SetAgent(mpAgent);
    d->mNode->mName = name;
    return d;
}

SkeletonInstance::SklNodeAdditionalData* SkeletonInstance::GetAdditionalNode(int i) {
    SklNodeAdditionalData* d = i >= 0 ? mAdditionalNodes.head() : nullptr;
    for (; d && i > 0; --i) d = mAdditionalNodes.next(d);
    return d;
}

// An ancestor found after one of its descendants goes to the front. Each move
// puts a node ahead of every node it is an ancestor of, so the passes end;
// the bound only guards against a hierarchy changed by a listener meanwhile.
void SkeletonInstance::SortAdditionalNodes() {
    const size_t n = (size_t)mAdditionalNodes.size();
    for (size_t pass = 0; pass <= n * n; ++pass) {
        SklNodeAdditionalData* moved = nullptr;
        for (SklNodeAdditionalData* p = mAdditionalNodes.head(); p && !moved; p = mAdditionalNodes.next(p)) {
            for (SklNodeAdditionalData* q = mAdditionalNodes.next(p); q; q = mAdditionalNodes.next(q)) {
                Node* qn = q->mNode;
                if (!qn || !qn->IsMyChild(p->mNode)) continue;
                moved = q;
                break;
            }
        }
        if (!moved) return;
        mAdditionalNodes.remove(moved);
        mAdditionalNodes.push_front(moved);
    }
}

bool SkeletonInstance::AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value) {
    if (!value || !controller) return false;
    const ValueInfo info = Above().mDescribeValue(value);
    SklNodeData* target = nullptr;
    if (Skeleton* s = mhSkeleton.GetObject()) {
        const int i = s->FindEntryIndex(info.mName);
        if (i >= 0 && i < mNodes.GetSize()) target = &mNodes[i];
    }
    if (!target)
        for (SklNodeAdditionalData* d = mAdditionalNodes.tail(); d && !target; d = mAdditionalNodes.prev(d))
            if (d->mNode && d->mNode->mName == info.mName) target = d;
    if (!target) return false;
    switch (info.mKind) {
    case ValueInfo::eTransform:
    case ValueInfo::eVector3: {
        const int kind = info.mbHomogenized ? SklNodeData::eMixHomogenized : SklNodeData::eMixPlain;
        const int held = target->mMixerFlags & (SklNodeData::eMixPlain | SklNodeData::eMixHomogenized);
        if (held && held != kind) {
            ConsoleMessage(2) << "Can't mix homogenized and non-homogonized animation data!\n";
            return false;
        }
        AnimationMixerBase* mixer = target->GetMixer();
        if (!mixer) return false;
        target->mMixerFlags |= kind;
        Above().mAddValue(mixer, controller, value);
        return true;
    }
    case ValueInfo::eQuaternion: {
        AnimationMixerBase* mixer = target->GetMixer();
        if (!mixer) return false;
        Above().mAddValue(mixer, controller, value);
        return true;
    }
    default:
        return false;
    }
}

void SkeletonInstance::RemoveAnimation(PlaybackController* controller) {
    if (!controller) return;
    for (SklNodeData& d : mNodes)
        if (d.mpMixer) Above().mRemoveValue(d.mpMixer, controller);
    for (SklNodeAdditionalData* d : mAdditionalNodes)
        if (d->mpMixer) Above().mRemoveValue(d->mpMixer, controller);
}

void SkeletonInstance::UpdateAnimation() {
    if (mLastUpdateFrame == Metrics::mFrameNum) return;
    // Marked first: a carrier chain can then never come back here in this frame.
    mLastUpdateFrame = Metrics::mFrameNum;
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    if (Node* up = node ? node->GetParent() : nullptr)
        if (SkeletonInstance* carrier = Get(up->GetAgent()))
            if (carrier != this) carrier->UpdateAnimation();
    Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
    const bool quantized = Metrics::mbQuantizedFrame && scene && (scene->GetFlags() & Scene::eStopMotion);
    Skeleton* skeleton = mhSkeleton.GetObject();
    const int n = skeleton ? std::min(mNodes.GetSize(), skeleton->mEntries.GetSize()) : 0;
    for (int i = 0; i < n; ++i) mNodes[i].Update(quantized, skeleton->mEntries[i].mAnimTranslationScale);
    const Vector3 one(1.0f, 1.0f, 1.0f);
    for (SklNodeAdditionalData* d : mAdditionalNodes) d->Update(quantized, one);
}

bool SkeletonInstance::PrepareLinearBoneArray(Matrix4* out, int capacity) {
    const int n = mNodes.GetSize();
    if (!out || capacity <= 0) return n == 0;
    if (n > capacity) {
        ConsoleMessage(0) << "PrepareLinearBoneArray: \"" << (mhSkeleton.IsEmpty() ? String() : mhSkeleton.GetObjectName())
                          << "\" has " << n << " joints, more than the " << capacity
                          << " bone matrices; drawn unposed\n";
        for (int i = 0; i < capacity; ++i) out[i].Identity();
        return false;
    }
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    const Transform root = node ? node->GetGlobalTransform() : Transform::kIdentity;
    for (int i = 0; i < n; ++i) {
        const SklNodeData& d = mNodes[i];
        const Transform rel = d.mNode->GetGlobalTransform() / root;
        const Transform bone = rel * ~d.mRestXform;
        MatrixTransformation(&out[i], 1.0f, bone.mRot, bone.mTrans);
    }
    return true;
}

int SkeletonInstance::PreparePaletteMatrices(const std::vector<int>& palette, const Vector3& scale, Matrix4* out,
                                             int max) {
    if (!out || max <= 0) return 0;
    const int count = std::min((int)palette.size(), max);
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    const Transform root = node ? node->GetGlobalTransform() : Transform::kIdentity;
    for (int i = 0; i < count; ++i) {
        const int b = palette[(size_t)i];
        if (b < 0 || b >= mNodes.GetSize() || !mNodes[b].mNode) {
            MatrixTransformation(&out[i], scale, Quaternion::kIdentity, Vector3(0.0f, 0.0f, 0.0f));
            continue;
        }
        const Transform bone = (mNodes[b].mNode->GetGlobalTransform() / root) * ~mNodes[b].mRestXform;
        MatrixTransformation(&out[i], scale, bone.mRot, bone.mTrans);
    }
    return count;
}

void SkeletonInstance::ResetHomogenousInfo(Handle<Skeleton> handle) {
    Skeleton* skeleton = handle.IsEmpty() ? nullptr : handle.GetObject();
    if (!skeleton) return;
    skeleton->ComputeRestTransforms();
    for (Skeleton::Entry& e : skeleton->mEntries) {
        SklNodeData* d = GetNode(e.mJointName);
        if (!d) continue;
        d->mRestXform = e.mRestXform;
        d->mBoneLength = e.mBoneLength;
        d->mBoneOffset = e.mBoneOffset;
        d->mHomogeneousRot = e.mHomogeneousRot;
        // The entry's flag word, but the node stays one built from an entry:
        // dropping that bit would blend a joint from the identity instead.
        d->mFlags = (int)e.mFlags.mFlags | SklNodeData::eFromEntry;
    }
}

void SkeletonInstance::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, SkeletonInstance, mpAgent);
    META_MEMBER(pDesc, SkeletonInstance, mhSkeleton);
    META_MEMBER(pDesc, SkeletonInstance, mNodes);
}
