// HandleBase: sharing, releasing and querying a handle record.

#include "ObjectModel/Handle.h"

#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"

// What this file needs of the layers above it.
static HandleMeta::Services& Above() { return GetObjectModelServices().mHandle; }

HandleObjectInfo* HandleBase::MakeNotFoundRecord() {
    static HandleObjectInfo record(String(), nullptr);
    record.mbIsNotFoundRecord = true;
    record.mFlags = HandleObjectInfo::eLoadFailed;
    return &record;
}

const HandleBase HandleBase::kEmptyHandle;
HandleObjectInfo* const HandleBase::kNotFound = MakeNotFoundRecord();

HandleBase::HandleBase(const HandleBase& other) { SetObject(other.mpHandleObjectInfo); }

HandleBase::HandleBase(const String& name, MetaClassDescription* desc) {
    if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) SetObject(cache->RetrieveObject(name, desc));
    else if (!name.empty()) SetObject(kNotFound);
}

HandleBase::HandleBase(HandleObjectInfo* info) { SetObject(info); }

HandleObjectInfo* HandleBase::RecordOfType(const HandleBase& other, MetaClassDescription* desc) {
    HandleObjectInfo* info = other.mpHandleObjectInfo;
    if (!info || info == kNotFound || !info->mpObjectDescription || info->mpObjectDescription == desc) return info;
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    return cache ? cache->RetrieveObject(info->GetObjectName(), desc) : kNotFound;
}

HandleBase::~HandleBase() { SetObject(nullptr); }

HandleBase& HandleBase::operator=(const HandleBase& other) {
    SetObject(other.mpHandleObjectInfo);
    return *this;
}

void HandleBase::SetObject(HandleObjectInfo* info) {
    HandleObjectInfo* old = mpHandleObjectInfo;
    if (info == old) return;
    // Take the new record before letting the old one go: the old may own the new.
    if (info) {
        info->ModifyHandleCount(1);
        if (mbHoldsLock) info->ModifyLockCount(1);
    }
    mpHandleObjectInfo = info;
    if (old) {
        if (mbHoldsLock) old->ModifyLockCount(-1);
        old->ModifyHandleCount(-1);
    }
}

const String& HandleBase::GetObjectName() const {
    return mpHandleObjectInfo ? mpHandleObjectInfo->GetObjectName() : String::EmptyString;
}

MetaClassDescription* HandleBase::GetHandleMetaClassDescription() const {
    return mpHandleObjectInfo ? mpHandleObjectInfo->mpObjectDescription : nullptr;
}

bool HandleBase::Loaded() const { return mpHandleObjectInfo && mpHandleObjectInfo->mpObject; }

bool HandleBase::LoadFailed() const { return mpHandleObjectInfo && mpHandleObjectInfo->LoadFailed(); }

bool HandleBase::HasObject() const { return mpHandleObjectInfo && mpHandleObjectInfo->HasObject(); }

bool HandleBase::QuickSave() const { return mpHandleObjectInfo && mpHandleObjectInfo->QuickSave(); }

void* HandleBase::GetHandleObjectPointer() const {
    return mpHandleObjectInfo ? mpHandleObjectInfo->GetHandleObjectPointer() : nullptr;
}

// The handle families' operations


MetaOpResult HandleMeta::CreateAnimMixer(const MetaClassDescription* handleDesc, void* userData) {
    return Above().mCreateAnimMixer(handleDesc, userData);
}

MetaOpResult HandleMeta::CreateAnimAdditiveMixer(const MetaClassDescription* handleDesc, void* userData) {
    return Above().mCreateAnimAdditiveMixer(handleDesc, userData);
}

static void PointAtName(HandleBase* h, MetaClassDescription* objDesc, const String& name) {
    if (name.empty()) h->Clear();
    else *h = HandleBase(name, objDesc);
}

MetaOpResult HandleMeta::Serialize(HandleBase* h, MetaClassDescription* objDesc, void* userData) {
    MetaStream* stream = static_cast<MetaStream*>(userData);
    String name = h->GetObjectName();
    stream->serialize_String(name);
    if (stream->IsRead()) {
        if (stream->GetErrorBits()) return eMetaOp_Fail;
        PointAtName(h, objDesc, name);
    }
    return eMetaOp_Succeed;
}

MetaOpResult HandleMeta::ToString(const HandleBase* h, void* outString) {
    *static_cast<String*>(outString) = h->GetObjectName();
    return eMetaOp_Succeed;
}

MetaOpResult HandleMeta::FromString(HandleBase* h, MetaClassDescription* objDesc, const void* text) {
    PointAtName(h, objDesc, *static_cast<const String*>(text));
    return eMetaOp_Succeed;
}

MetaOpResult HandleMeta::Equivalence(const HandleBase* h, void* info) {
    Meta::Equivalence* eq = static_cast<Meta::Equivalence*>(info);
    eq->mbEqual = h->EqualTo(*static_cast<const HandleBase*>(eq->mpOther));
    return eMetaOp_Succeed;
}

MetaOpResult HandleMeta::ConvertFrom(HandleBase* h, MetaClassDescription* objDesc, const MetaClassDescription* desc,
                                     const MetaMemberDescription* member, void* info) {
    const Meta::ConvertFromInfo* from = static_cast<const Meta::ConvertFromInfo*>(info);
    if (from->mpFromObjDescription == MetaClassDescription_Typed<String>::GetMetaClassDescription()) {
        PointAtName(h, objDesc, *static_cast<const String*>(from->mpFromObject));
        return eMetaOp_Succeed;
    }
    if (from->mpFromObjDescription && (from->mpFromObjDescription->mFlags & MetaFlag_HandleType)) {
        PointAtName(h, objDesc, static_cast<const HandleBase*>(from->mpFromObject)->GetObjectName());
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(h, desc, member, info);
}

MetaOpResult HandleMeta::LoadDependentResources(const HandleBase* h) {
    return h->IsEmpty() || h->GetHandleObjectPointer() ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult HandleMeta::ObjectState(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}
