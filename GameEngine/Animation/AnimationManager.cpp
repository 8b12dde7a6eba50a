// Routing of animated values to an agent's targets, and the per-frame pull of
// animated property keys.
#include "Animation/AnimationManager.h"

#include <cstring>

#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/AnimationServices.h"
#include "Animation/MeshAnimatedValues.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Node.h"
#include "Scene/SceneServices.h"
#include "Scene/SkeletonInstance.h"

// What this file needs of the layers above it.
static AnimationManager::Services& Above() { return GetAnimationServices().mManager; }

AnimationManager::List AnimationManager::msAnimationManagerList;

AnimationManager::AnimatedPropertyValue::~AnimatedPropertyValue() {
    delete mpKeyFunction;
    delete mpMixer;
    mpKeyFunction = nullptr;
    mpMixer = nullptr;
}

AnimationManager::AnimationManager() { msAnimationManagerList.push_back(this); }

AnimationManager::~AnimationManager() {
    msAnimationManagerList.remove(this);
    RemoveAll();
    for (auto& [key, record] : mAnimatedProperties) delete record;
    mAnimatedProperties.clear();
    mpAgent = nullptr;
}

AnimationManager* AnimationManager::GetManager(Agent* agent, bool create) {
    Node* node = agent ? agent->GetNode() : nullptr;
    if (!node) return nullptr;
    AnimationManager* m = node->GetObjData<AnimationManager>(Symbol::EmptySymbol, create);
    if (m) m->mpAgent = agent;
    return m;
}

void AnimationManager::GetAnimationSetAnimations(PlaybackController* controller, Ptr<Animation> animation,
                                                 Set<Ptr<Animation>>& animations) {
    if (!animation) return;
    animations.insert(animation);
    HandleObjectInfo* info = animation->GetHandleObjectInfo();
    if (!info || mAnimationSet.empty()) return;
    const String name = info->GetObjectName();
    const size_t underscore = name.find('_');
    const String suffix = underscore == String::npos ? name : String(name.substr(underscore));
    for (const String& prefix : mAnimationSet) {
        const String candidate = prefix + suffix;
        if (Symbol(candidate) == animation->mName) continue;
        Handle<Animation> variant(candidate);
        if (Animation* a = variant.GetObject()) {
            if (controller) controller->LockResource(variant.GetHandleObjectInfo());
            animations.insert(a);
        }
    }
}

void AnimationManager::AddPropertyValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                        PropertySet* props) {
    const Symbol key = value->mName;
    if (!props || !props->ExistKey(key, true)) return;
    props->PromoteKeyToLocal(key);
    MetaClassDescription* type = value->GetValueClassDescription();
    auto it = mAnimatedProperties.find(key);
    if (it == mAnimatedProperties.end()) {
        AnimationMixerBase* mixer = nullptr;
        PerformMetaOperation(nullptr, type, nullptr, eMetaOpCreateAnimAdditiveMixer, nullptr, &mixer);
        if (!mixer) return;   // a type that cannot be mixed
        auto* record = new AnimatedPropertyValue();
        record->mKeyName = key;
        record->mpMixer = mixer;
        record->mpKeyFunction = props->AllocateKeyFunction(key);
        mixer->mName = key;
        it = mAnimatedProperties.emplace(key, record).first;
    }
    // One key, one type: a value of another type cannot join the key's mixer.
    AnimationMixerBase* mixer = it->second->mpMixer;
    if (mixer->GetValueClassDescription() != type) {
        ConsoleMessage(0) << "AnimationManager::ApplyAnimation: \"" << key << "\" is animated as another type\n";
        return;
    }
    mixer->mFlags |= AnimationValueInterfaceBase::eAlwaysWriteProperty;
    mixer->AddValue(controller, value, 1.0f, nullptr, -3.4028235e38f, 3.4028235e38f);
}

void AnimationManager::ApplyAnimation(Ptr<PlaybackController>& controller, Ptr<Animation> animation, int flags,
                                      const String*, const String*) {
    if (!controller || !animation) return;
    Agent* agent = mpAgent;
    if (agent && !controller->GetScene()) controller->SetScene(agent->GetScene());
    Set<Ptr<Animation>> animations;
    GetAnimationSetAnimations(controller, animation, animations);
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    SkeletonInstance* skeleton = (flags & eSkeleton) ? SkeletonInstance::Get(agent) : nullptr;
    RenderObject_Mesh* mesh = (flags & eMesh) ? GetMesh() : nullptr;
    for (const Ptr<Animation>& a : animations) {
        ++mNumAnimations;
        mpControllers.insert(controller);
        if (HandleObjectInfo* info = a->GetHandleObjectInfo()) controller->LockResource(info);
        for (int i = 0; i < a->GetNumValues(); ++i) {
            AnimationValueInterfaceBase* v = a->GetValue(i);
            if (skeleton && v->GetTargetType() == AnimationValueInterfaceBase::eTargetSkeleton)
                skeleton->AddAnimatedValue(controller, v);
            if (mesh) {
                const uint32_t t = v->GetTargetType();
                if (t >= eTargetTextureFirst && t <= eTargetTextureLast) mesh->AddAnimatedTextureValue(controller, v);
                else if (t >= eTargetVertexFirst && t <= eTargetVertexLast) mesh->AddAnimatedVertexValue(controller, v);
            }
            if (v->mFlags & AnimationValueInterfaceBase::eStyle) Above().mAddStyleValue(agent, controller, v);
            if ((flags & eProperties) && (v->mFlags & AnimationValueInterfaceBase::ePropertyKey))
                AddPropertyValue(controller, v, props);
        }
    }
    if (flags & eMover)
        for (const Ptr<Animation>& a : animations) Above().mRouteToMover(agent, controller, a.get());
    controller->mPlaybackCompletedCallbacks.AddCallback(this, &AnimationManager::RemoveAnimation);
}

void AnimationManager::RemoveAnimation(PlaybackController* controller) {
    if (!controller) return;
    Ptr<PlaybackController> keep(controller);
    --mNumAnimations;
    mpControllers.erase(keep);
    if (SkeletonInstance* skeleton = SkeletonInstance::Get(mpAgent)) skeleton->RemoveAnimation(controller);
    if (RenderObject_Mesh* mesh = GetMesh()) mesh->RemoveAnimation(controller);
    Above().mRemoveStyleAnimation(mpAgent, controller);
    for (auto& [key, record] : mAnimatedProperties) record->mpMixer->RemoveValue(controller);
    controller->mPlaybackCompletedCallbacks.RemoveCallback(this, &AnimationManager::RemoveAnimation);
}

// Every pass completes one controller, whose callback takes it out; a pass
// that takes nothing out is counted, so a controller that stays cannot hang it.
void AnimationManager::RemoveAll() {
    int stuck = 0;
    while (!mpControllers.empty()) {
        const size_t before = mpControllers.size();
        Ptr<PlaybackController> c = *mpControllers.begin();
        c->Stop();
        c->DoPlaybackEnd();
        c->DoPlaybackCompleted();
        if (mpControllers.size() < before) continue;
        if (++stuck > 10) {
            ConsoleMessage(0) << "Can't remove all animations!\n";
            break;
        }
    }
}

void AnimationManager::UpdateAnimation(int flags) {
    if ((flags & eSkeleton) && mpAgent && !mpAgent->IsHidden())
        if (SkeletonInstance* skeleton = SkeletonInstance::Get(mpAgent)) skeleton->UpdateAnimation();
    if (flags & eMesh)
        if (RenderObject_Mesh* mesh = GetMesh()) mesh->UpdateAnimation();
    if (!(flags & eProperties) || mAnimatedProperties.empty()) return;
    PropertySet* props = mpAgent ? mpAgent->GetPropertySet() : nullptr;
    if (!props) return;
    for (auto& [key, record] : mAnimatedProperties) {
        const void* current = props->GetBlindKeyValue(key, true);
        MetaClassDescription* type = record->mpMixer->GetValueClassDescription();
        // The key must still hold the mixer's type before it is read as one.
        if (!current || !type || props->GetKeyMetaClassDescription(key) != type) continue;
        const size_t size = ((size_t)type->mClassSize + 15) & ~(size_t)15;
        AnimScratch scratch(2 * size);
        void* fresh = scratch.As<unsigned char>();
        void* old = scratch.As<unsigned char>() + size;
        type->Construct(fresh);
        type->CopyConstruct(old, current);
        float c[2] = {0.0f, 0.0f};
        record->mpMixer->ComputeValue(fresh, c, 0.0f, 1.0f);
        if (c[0] > 0.000001f && ((record->mpMixer->mFlags & AnimationValueInterfaceBase::eAlwaysWriteProperty) ||
                                 !PerformMeta_Equivalence(type, fresh, old))) {
            if (record->mpKeyFunction) record->mpKeyFunction->Call(fresh, type);
            record->mpMixer->mFlags &= ~AnimationValueInterfaceBase::eAlwaysWriteProperty;
        }
        type->Destroy(fresh);
        type->Destroy(old);
    }
}

void AnimationManager::UpdateAnimationManagers(int flags) {
    for (AnimationManager* m = msAnimationManagerList.head(); m;) {
        AnimationManager* next = msAnimationManagerList.next(m);
        m->UpdateAnimation(flags);
        m = next;
    }
}

RenderObject_Mesh* AnimationManager::GetMesh() const {
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    return node ? node->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false) : nullptr;
}

Ptr<PlaybackController> AnimationManager::FindAnimation(const Symbol& name) const {
    for (const Ptr<PlaybackController>& c : mpControllers)
        if (c->mName == name) return c;
    return nullptr;
}

void AnimationManager::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, AnimationManager, mpAgent);
    META_MEMBER(pDesc, AnimationManager, mNumAnimations);
    META_MEMBER(pDesc, AnimationManager, mpControllers);
}

void AnimationManager::ConnectSkeletonMixers() {
    SkeletonInstance::Services& s = GetSceneServices().mSkeleton;
    s.mNewMixer = []() -> AnimationMixerBase* { return new AnimationAdditiveMixer<Transform, 0>(); };
    s.mDeleteMixer = [](AnimationMixerBase* m) { delete m; };
    s.mAddValue = [](AnimationMixerBase* m, PlaybackController* c, AnimationValueInterfaceBase* v) {
        m->AddValue(c, v, 1.0f, nullptr, -3.4028235e38f, 3.4028235e38f);
    };
    s.mRemoveValue = [](AnimationMixerBase* m, PlaybackController* c) { m->RemoveValue(c); };
    s.mComputeValue = [](AnimationMixerBase* m, Transform* t, float* c) { m->ComputeValue(t, c, 0.0f, 1.0f); };
    s.mDescribeValue = [](AnimationValueInterfaceBase* v) {
        constexpr uint32_t kHomogenized = 0x200;
        SkeletonInstance::ValueInfo info;
        info.mName = v->mName;
        info.mbHomogenized = (v->mFlags & kHomogenized) != 0;
        const MetaClassDescription* type = v->GetValueClassDescription();
        if (type == MetaClassDescription_Typed<Transform>::GetMetaClassDescription())
            info.mKind = SkeletonInstance::ValueInfo::eTransform;
        else if (type == MetaClassDescription_Typed<Vector3>::GetMetaClassDescription())
            info.mKind = SkeletonInstance::ValueInfo::eVector3;
        else if (type == MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription())
            info.mKind = SkeletonInstance::ValueInfo::eQuaternion;
        return info;
    };
}
