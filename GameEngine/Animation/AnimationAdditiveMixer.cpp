// Additive mixers, and the operations that make mixers from a value type.
#include "Animation/AnimationAdditiveMixer.h"

#include "Animation/AnimOrChore.h"
#include "Containers/MetaInitialize.h"
#include "ObjectModel/HandleTypes.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Script/ScriptEnum.h"
#include "Script/ScriptServices.h"

AnimationAdditiveMixerBase::~AnimationAdditiveMixerBase() {
    delete mpAdditiveMixer;
    mpAdditiveMixer = nullptr;
}

void AnimationAdditiveMixerBase::AddValue(PlaybackController* controller, Ptr<AnimationValueInterfaceBase> value,
                                          float contribution, Ptr<TransitionRemapper> remapper, float minTime,
                                          float maxTime) {
    if (!value || !(value->mFlags & eAdditive)) {
        AnimationMixerBase::AddValue(controller, value, contribution, remapper, minTime, maxTime);
        return;
    }
    if (!mpAdditiveMixer) {
        AnimationMixerBase* child = nullptr;
        PerformMetaOperation(nullptr, GetValueClassDescription(), nullptr, eMetaOpCreateAnimMixer,
                             nullptr, &child);
        if (!child) return;   // a type without mixers: the value cannot be mixed
        child->mName = mName;
        child->mFlags |= GetSharedFlags() | eAdditive;
        mpAdditiveMixer = child;
    }
    mpAdditiveMixer->AddValue(controller, value, contribution, remapper, minTime, maxTime);
}

void AnimationAdditiveMixerBase::RemoveValue(PlaybackController* controller) {
    AnimationMixerBase::RemoveValue(controller);
    if (mpAdditiveMixer) mpAdditiveMixer->RemoveValue(controller);
}

namespace {

template <class M>
MetaOpResult Make(void* pUserData, M* mixer) {
    AnimationMixerBase** slot = static_cast<AnimationMixerBase**>(pUserData);
    if (!slot) { delete mixer; return eMetaOp_Fail; }
    *slot = mixer;
    return eMetaOp_Succeed;
}

template <class T>
MetaOpResult CreateMixer(void*, const MetaClassDescription*, const MetaMemberDescription*, void* pUserData) {
    return Make(pUserData, new AnimationMixer<T, 0>());
}

template <class T>
MetaOpResult CreateAdditiveMixer(void*, const MetaClassDescription*, const MetaMemberDescription*, void* pUserData) {
    return Make(pUserData, new AnimationAdditiveMixer<T, 0>());
}

MetaOpResult CreateHandleMixer(const MetaClassDescription* handleDesc, void* pUserData) {
    return Make(pUserData, new AnimationHandleMixer(const_cast<MetaClassDescription*>(handleDesc)));
}

MetaOpResult CreateAdditiveHandleMixer(const MetaClassDescription* handleDesc, void* pUserData) {
    return Make(pUserData, new AnimationAdditiveHandleMixer(const_cast<MetaClassDescription*>(handleDesc)));
}

template <class T>
void InstallBoth() {
    MetaClassDescription* desc = MetaClassDescription_Typed<T>::GetMetaClassDescription();
    desc->InstallSpecializedMetaOperation(eMetaOpCreateAnimMixer, &CreateMixer<T>);
    desc->InstallSpecializedMetaOperation(eMetaOpCreateAnimAdditiveMixer, &CreateAdditiveMixer<T>);
}

void InstallIntrinsics() {
    InstallBoth<Vector3>();
    InstallBoth<Quaternion>();
    InstallBoth<Transform>();
    InstallBoth<float>();
    InstallBoth<int>();
    InstallBoth<bool>();
    InstallBoth<String>();
    InstallBoth<Color>();
    InstallBoth<AnimOrChore>();
}

// A script enum type mixes as its names do.
MetaOpResult CreateScriptEnumMixer(void* p, const MetaClassDescription* d, const MetaMemberDescription* m, void* ud) {
    return CreateMixer<ScriptEnum>(p, d, m, ud);
}
MetaOpResult CreateScriptEnumAdditiveMixer(void* p, const MetaClassDescription* d, const MetaMemberDescription* m,
                                           void* ud) {
    return CreateAdditiveMixer<ScriptEnum>(p, d, m, ud);
}

}  // namespace

void Meta_RegisterAnimMixerOperations() {
    static bool sRegistered = false;
    GetObjectModelServices().mHandle.mCreateAnimMixer = &CreateHandleMixer;
    GetObjectModelServices().mHandle.mCreateAnimAdditiveMixer = &CreateAdditiveHandleMixer;
    GetScriptServices().mEnum.mCreateAnimMixer = &CreateScriptEnumMixer;
    GetScriptServices().mEnum.mCreateAnimAdditiveMixer = &CreateScriptEnumAdditiveMixer;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddIntrinsicInstaller(Meta::eInstall_CreateAnimMixer, &InstallIntrinsics);
    InstallIntrinsics();   // installing twice keeps the first record
}
