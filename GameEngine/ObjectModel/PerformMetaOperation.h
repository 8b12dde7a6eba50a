// Dispatch of meta operations: a type's installed operation for an id, else
// the caller's default; and the typed helpers built on it.
#pragma once

#include "Foundation/String.h"
#include "ObjectModel/MetaClassDescription.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"

class MetaStream;

// Runs the operation the type installed for the id, else the default (not
// handled when there is none).
MetaOpResult PerformMetaOperation(void* pObj, const MetaClassDescription* pClassDesc,
                                  const MetaMemberDescription* pContextDesc, int id,
                                  MetaOperation defaultFn, void* pUserData);

// Runs the operation on every registered member, each with its own type's description. Succeeds only when every member succeeded; every
// member is visited after a failure.
MetaOpResult PerformMetaOperationOnMembers(void* pObj, const MetaClassDescription* pClassDesc,
                                           const MetaMemberDescription* pContextDesc, int id,
                                           MetaOperation defaultFn, void* pUserData);

// Serialize (20), else the generic member walk, on one object.
bool PerformMetaSerialize(MetaStream* pStream, void* pObj, const MetaClassDescription* pDesc,
                          const MetaMemberDescription* pContextDesc = nullptr);
template <class T>
bool PerformMetaSerialize(MetaStream* pStream, T* pObj) {
    return PerformMetaSerialize(pStream, pObj, MetaClassDescription_Typed<T>::GetMetaClassDescription());
}

// Equivalence (9) of two values of the described type.
bool PerformMeta_Equivalence(const MetaClassDescription* pDesc, const void* pA, const void* pB);

// ToString (23) and FromString (10).
bool PerformMeta_ToString(const void* pObj, const MetaClassDescription* pDesc, String& out);
bool PerformMeta_FromString(void* pObj, const MetaClassDescription* pDesc, const String& text);
template <class T>
String PerformMeta_ToString(const T& value) {
    String out;
    PerformMeta_ToString(&value, MetaClassDescription_Typed<T>::GetMetaClassDescription(), out);
    return out;
}
template <class T>
bool PerformMeta_FromString(T& value, const String& text) {
    return PerformMeta_FromString(&value, MetaClassDescription_Typed<T>::GetMetaClassDescription(), text);
}

// LoadDependentResources (13); on failure logs the object's name (24).
bool PerformMeta_LoadDependantResources(void* pObj, const MetaClassDescription* pDesc);
template <class T>
bool PerformMeta_LoadDependantResources(T* pObj) {
    return PerformMeta_LoadDependantResources(pObj, MetaClassDescription_Typed<T>::GetMetaClassDescription());
}
