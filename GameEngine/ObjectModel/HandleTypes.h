// Type registration of the handle families: every Handle<T> carries class flags
// 0x20004 and ten operations, every HandleLock<T> flag 0x4 and six. A handle is
// stored as its resource name.
#pragma once

#include "Foundation/Service.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"

// The operations shared by every handle type; objDesc is the resource type.
namespace HandleMeta {
MetaOpResult Serialize(HandleBase* h, MetaClassDescription* objDesc, void* stream);
MetaOpResult ToString(const HandleBase* h, void* outString);
MetaOpResult FromString(HandleBase* h, MetaClassDescription* objDesc, const void* text);
MetaOpResult Equivalence(const HandleBase* h, void* info);
MetaOpResult ConvertFrom(HandleBase* h, MetaClassDescription* objDesc, const MetaClassDescription* desc,
                         const MetaMemberDescription* member, void* info);
MetaOpResult LoadDependentResources(const HandleBase* h);
MetaOpResult ObjectState(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);

// Animation mixers of handle values come from the animation system, through
// these services (ConnectServices); until it is built the operations fail.
struct Services {
    Service<MetaOpResult(const MetaClassDescription* handleDesc, void* userData)> mCreateAnimMixer;
    Service<MetaOpResult(const MetaClassDescription* handleDesc, void* userData)> mCreateAnimAdditiveMixer;
};
// The services' two operations; eMetaOp_Fail while unset.
MetaOpResult CreateAnimMixer(const MetaClassDescription* handleDesc, void* userData);
MetaOpResult CreateAnimAdditiveMixer(const MetaClassDescription* handleDesc, void* userData);
}  // namespace HandleMeta

template <class T>
struct HandleFamily {
    static MetaClassDescription* ObjDesc() { return Handle<T>::GetTypeDescription(); }
    static HandleBase* H(void* p) { return static_cast<HandleBase*>(static_cast<Handle<T>*>(p)); }

    static MetaOpResult ToString(void* p, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
        return HandleMeta::ToString(H(p), ud);
    }
    static MetaOpResult FromString(void* p, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
        return HandleMeta::FromString(H(p), ObjDesc(), ud);
    }
    static MetaOpResult Equivalence(void* p, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
        return HandleMeta::Equivalence(H(p), ud);
    }
    static MetaOpResult ConvertFrom(void* p, const MetaClassDescription* d, const MetaMemberDescription* m, void* ud) {
        return HandleMeta::ConvertFrom(H(p), ObjDesc(), d, m, ud);
    }
    static MetaOpResult LoadDependentResources(void* p, const MetaClassDescription*, const MetaMemberDescription*,
                                               void*) {
        return HandleMeta::LoadDependentResources(H(p));
    }
    static MetaOpResult GetObjectName(void* p, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
        return HandleMeta::ToString(H(p), ud);
    }

    static void DescribeHandle(MetaClassDescription* pDesc) {
        pDesc->mFlags |= MetaFlag_HandleType | MetaFlag_ValueType;
        pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &Handle<T>::MetaOperation_Serialize);
        pDesc->InstallSpecializedMetaOperation(eMetaOpObjectState, &HandleMeta::ObjectState);
        pDesc->InstallSpecializedMetaOperation(eMetaOpToString, &ToString);
        pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &FromString);
        pDesc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &Equivalence);
        pDesc->InstallSpecializedMetaOperation(eMetaOpConvertFrom, &ConvertFrom);
        pDesc->InstallSpecializedMetaOperation(eMetaOpLoadDependentResources, &LoadDependentResources);
        pDesc->InstallSpecializedMetaOperation(eMetaOpCreateAnimMixer, &Handle<T>::MetaOperation_CreateAnimMixer);
        pDesc->InstallSpecializedMetaOperation(eMetaOpCreateAnimAdditiveMixer,
                                               &Handle<T>::MetaOperation_CreateAnimAdditiveMixer);
        pDesc->InstallSpecializedMetaOperation(eMetaOpGetObjectName, &GetObjectName);
    }
    // A HandleLock reads like a handle; its lock follows the record it is pointed at.
    static void DescribeHandleLock(MetaClassDescription* pDesc) {
        pDesc->mFlags |= MetaFlag_ValueType;
        pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &Handle<T>::MetaOperation_Serialize);
        pDesc->InstallSpecializedMetaOperation(eMetaOpObjectState, &HandleMeta::ObjectState);
        pDesc->InstallSpecializedMetaOperation(eMetaOpToString, &ToString);
        pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &FromString);
        pDesc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &Equivalence);
        pDesc->InstallSpecializedMetaOperation(eMetaOpConvertFrom, &ConvertFrom);
    }
};

template <class T>
struct MetaClassDescriber<Handle<T>> {
    static void Describe(MetaClassDescription* pDesc) { HandleFamily<T>::DescribeHandle(pDesc); }
};

template <class T>
struct MetaClassDescriber<HandleLock<T>> {
    static void Describe(MetaClassDescription* pDesc) { HandleFamily<T>::DescribeHandleLock(pDesc); }
};

template <class T>
MetaClassDescription* Handle<T>::GetTypeDescription() {
    return MetaClassDescription_Typed<T>::GetMetaClassDescription();
}

template <class T>
MetaOpResult Handle<T>::MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                                void* pUserData) {
    return HandleMeta::Serialize(HandleFamily<T>::H(pObj), GetTypeDescription(), pUserData);
}

template <class T>
MetaOpResult Handle<T>::MetaOperation_CreateAnimMixer(void*, const MetaClassDescription* pDesc,
                                                      const MetaMemberDescription*, void* pUserData) {
    return HandleMeta::CreateAnimMixer(pDesc, pUserData);
}

template <class T>
MetaOpResult Handle<T>::MetaOperation_CreateAnimAdditiveMixer(void*, const MetaClassDescription* pDesc,
                                                              const MetaMemberDescription*, void* pUserData) {
    return HandleMeta::CreateAnimAdditiveMixer(pDesc, pUserData);
}
