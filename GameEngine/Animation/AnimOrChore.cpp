// Animation-or-chore references: lock bookkeeping and the type glue.
#include "Animation/AnimOrChore.h"

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"

AnimOrChore::AnimOrChore(const AnimOrChore& other) : mhAnim(other.mhAnim), mhChore(other.mhChore) {
    if (other.mbLocked) Lock();
}

AnimOrChore& AnimOrChore::operator=(const AnimOrChore& other) {
    if (this == &other) return *this;
    Clear();
    mhAnim = other.mhAnim;
    mhChore = other.mhChore;
    if (other.mbLocked) Lock();
    return *this;
}

void AnimOrChore::ModifyLocks(int delta) {
    if (HandleObjectInfo* a = mhAnim.GetHandleObjectInfo()) a->ModifyLockCount(delta);
    if (HandleObjectInfo* c = mhChore.GetHandleObjectInfo()) c->ModifyLockCount(delta);
}

void AnimOrChore::SetAnimation(const Handle<Animation>& anim) {
    if (mbLocked) ModifyLocks(-1);
    mhChore.Clear();
    mhAnim = anim;
    if (mbLocked) ModifyLocks(1);
}

void AnimOrChore::SetChore(const Handle<Chore>& chore) {
    if (mbLocked) ModifyLocks(-1);
    mhAnim.Clear();
    mhChore = chore;
    if (mbLocked) ModifyLocks(1);
}

bool AnimOrChore::SetFileName(const String& name) {
    Clear();
    const size_t dot = name.find_last_of('.');
    const String ext = dot == String::npos ? String() : String(name.substr(dot + 1));
    const char* choreExt = MetaClassDescription_Typed<Chore>::GetMetaClassDescription()->mpExt;
    const char* anmExt = MetaClassDescription_Typed<Animation>::GetMetaClassDescription()->mpExt;
    if (ext == choreExt) mhChore = Handle<Chore>(name);
    else if (ext == anmExt) mhAnim = Handle<Animation>(name);
    else return false;
    return true;
}

String AnimOrChore::GetName() const {
    if (!mhAnim.IsEmpty()) return mhAnim.GetObjectName();
    if (!mhChore.IsEmpty()) return mhChore.GetObjectName();
    return String();
}

void* AnimOrChore::GetObjectPointer() const {
    if (void* a = mhAnim.IsEmpty() ? nullptr : mhAnim.GetHandleObjectPointer()) return a;
    return mhChore.IsEmpty() ? nullptr : mhChore.GetHandleObjectPointer();
}

MetaClassDescription* AnimOrChore::GetObjectMetaClassDescription() const {
    if (!mhAnim.IsEmpty() && mhAnim.GetHandleObjectPointer())
        return MetaClassDescription_Typed<Animation>::GetMetaClassDescription();
    return MetaClassDescription_Typed<Chore>::GetMetaClassDescription();
}

// A record can promise an object that then fails to load: only a loaded
// object is read.
float AnimOrChore::GetLength() const {
    if (!mhAnim.IsEmpty() && mhAnim.HasObject())
        if (const Animation* a = mhAnim.GetObject()) return a->mLength;
    if (!mhChore.IsEmpty() && mhChore.HasObject())
        if (const Chore* c = mhChore.GetObject()) return c->mLength;
    return 0.0f;
}

AnimOrChore::operator bool() const {
    return (!mhAnim.IsEmpty() && mhAnim.HasObject()) || (!mhChore.IsEmpty() && mhChore.HasObject());
}

void AnimOrChore::Lock() {
    if (mbLocked) return;
    ModifyLocks(1);
    mbLocked = true;
}

void AnimOrChore::Clear() {
    if (mbLocked) {
        ModifyLocks(-1);
        mbLocked = false;
    }
    mhAnim.Clear();
    mhChore.Clear();
}

// ---- Type glue

static MetaOpResult AnimOrChoreToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                        void* pUserData) {
    if (String* out = static_cast<String*>(pUserData)) *out = static_cast<AnimOrChore*>(pObj)->GetName();
    return eMetaOp_Succeed;
}

static MetaOpResult AnimOrChoreFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                          void* pUserData) {
    const String* text = static_cast<const String*>(pUserData);
    return text && static_cast<AnimOrChore*>(pObj)->SetFileName(*text) ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult AnimOrChoreEquivalence(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                           void* pUserData) {
    auto* eq = static_cast<Meta::Equivalence*>(pUserData);
    eq->mbEqual = *static_cast<AnimOrChore*>(pObj) == *static_cast<const AnimOrChore*>(eq->mpOther);
    return eMetaOp_Succeed;
}

static MetaOpResult AnimOrChoreConvertFrom(void* pObj, const MetaClassDescription* pDesc,
                                           const MetaMemberDescription* pMember, void* pUserData) {
    auto* info = static_cast<Meta::ConvertFromInfo*>(pUserData);
    AnimOrChore* self = static_cast<AnimOrChore*>(pObj);
    if (info && info->mpFromObjDescription == MetaClassDescription_Typed<Handle<Animation>>::GetMetaClassDescription()) {
        self->SetAnimation(*static_cast<const Handle<Animation>*>(info->mpFromObject));
        return eMetaOp_Succeed;
    }
    if (info && info->mpFromObjDescription == MetaClassDescription_Typed<Handle<Chore>>::GetMetaClassDescription()) {
        self->SetChore(*static_cast<const Handle<Chore>*>(info->mpFromObject));
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(pObj, pDesc, pMember, pUserData);
}

static MetaOpResult AnimOrChoreLoadDependentResources(void* pObj, const MetaClassDescription*,
                                                      const MetaMemberDescription*, void*) {
    AnimOrChore* self = static_cast<AnimOrChore*>(pObj);
    HandleBase* h = !self->mhAnim.GetObjectName().empty()    ? static_cast<HandleBase*>(&self->mhAnim)
                    : !self->mhChore.GetObjectName().empty() ? static_cast<HandleBase*>(&self->mhChore)
                                                             : nullptr;
    if (!h) return eMetaOp_Succeed;
    MetaClassDescription* desc = h == &self->mhAnim ? MetaClassDescription_Typed<Handle<Animation>>::GetMetaClassDescription()
                                                    : MetaClassDescription_Typed<Handle<Chore>>::GetMetaClassDescription();
    if (PerformMetaOperation(h, desc, nullptr, eMetaOpLoadDependentResources, nullptr, nullptr) != eMetaOp_Fail)
        return eMetaOp_Succeed;
    ConsoleMessage(0) << "\"" << h->GetObjectName() << "\": Failed to load all dependant resources.\n";
    return eMetaOp_Fail;
}

void AnimOrChore::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueType;
    META_MEMBER(pDesc, AnimOrChore, mhAnim);
    META_MEMBER(pDesc, AnimOrChore, mhChore);
    pDesc->InstallSpecializedMetaOperation(eMetaOpConvertFrom, &AnimOrChoreConvertFrom);
    pDesc->InstallSpecializedMetaOperation(eMetaOpToString, &AnimOrChoreToString);
    pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &AnimOrChoreFromString);
    pDesc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &AnimOrChoreEquivalence);
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoadDependentResources, &AnimOrChoreLoadDependentResources);
}
