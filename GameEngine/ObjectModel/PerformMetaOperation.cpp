// Dispatch of meta operations and the typed helpers.
#include "ObjectModel/PerformMetaOperation.h"

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"

MetaOpResult PerformMetaOperation(void* pObj, const MetaClassDescription* pClassDesc,
                                  const MetaMemberDescription* pContextDesc, int id,
                                  MetaOperation defaultFn, void* pUserData) {
    if (!pClassDesc) return eMetaOp_Fail;
    MetaOperation fn = pClassDesc->GetOperationSpecialization(id);
    if (!fn) fn = defaultFn;
    if (!fn) return eMetaOp_NotHandled;
    return fn(pObj, pClassDesc, pContextDesc, pUserData);
}

MetaOpResult PerformMetaOperationOnMembers(void* pObj, const MetaClassDescription* pClassDesc,
                                           const MetaMemberDescription*, int id, MetaOperation defaultFn,
                                           void* pUserData) {
    MetaOpResult result = eMetaOp_Succeed;
    for (const MetaMemberDescription* m = pClassDesc->mpFirstMember; m; m = m->mpNextMember) {
        void* member = static_cast<char*>(pObj) + m->mOffset;
        if (PerformMetaOperation(member, m->GetMemberClassDescription(), m, id, defaultFn, pUserData) ==
            eMetaOp_Fail)
            result = eMetaOp_Fail;
    }
    return result;
}

bool PerformMetaSerialize(MetaStream* pStream, void* pObj, const MetaClassDescription* pDesc,
                          const MetaMemberDescription* pContextDesc) {
    if (!pStream || !pDesc) return false;
    // A damaged stream reads nothing more: this also bounds the work a hostile
    // stored layout (types that contain themselves) can cause.
    if (pStream->IsRead() && pStream->GetErrorBits()) return false;
    if (!pStream->EnterNesting()) return false;
    const bool ok = PerformMetaOperation(pObj, pDesc, pContextDesc, eMetaOpSerialize, Meta::MetaOperation_Serialize,
                                         pStream) == eMetaOp_Succeed;
    pStream->LeaveNesting();
    if (!ok && pStream->IsRead() && pStream->GetNesting() == 0)
        ConsoleMessage(0) << "PerformMetaSerialize: could not read \"" << pDesc->GetToolDescriptionName()
                          << "\" from \"" << pStream->GetName() << "\"\n";
    return ok;
}

bool PerformMeta_Equivalence(const MetaClassDescription* pDesc, const void* pA, const void* pB) {
    Meta::Equivalence eq;
    eq.mpOther = pB;
    PerformMetaOperation(const_cast<void*>(pA), pDesc, nullptr, eMetaOpEquivalence,
                         Meta::MetaOperation_Equivalence, &eq);
    return eq.mbEqual;
}

bool PerformMeta_ToString(const void* pObj, const MetaClassDescription* pDesc, String& out) {
    return PerformMetaOperation(const_cast<void*>(pObj), pDesc, nullptr, eMetaOpToString, nullptr, &out) ==
           eMetaOp_Succeed;
}

bool PerformMeta_FromString(void* pObj, const MetaClassDescription* pDesc, const String& text) {
    return PerformMetaOperation(pObj, pDesc, nullptr, eMetaOpFromString, nullptr,
                                const_cast<String*>(&text)) == eMetaOp_Succeed;
}

static MetaOpResult LoadDependentResourcesOfMembers(void* pObj, const MetaClassDescription* pDesc,
                                                    const MetaMemberDescription* pContext, void* pUserData) {
    return PerformMetaOperationOnMembers(pObj, pDesc, pContext, eMetaOpLoadDependentResources,
                                         LoadDependentResourcesOfMembers, pUserData);
}

bool PerformMeta_LoadDependantResources(void* pObj, const MetaClassDescription* pDesc) {
    if (PerformMetaOperation(pObj, pDesc, nullptr, eMetaOpLoadDependentResources,
                             LoadDependentResourcesOfMembers, nullptr) != eMetaOp_Fail)
        return true;
    // Only an object that can name itself is reported here; the others report
    // through their own operation or their owner.
    String name;
    if (PerformMetaOperation(pObj, pDesc, nullptr, eMetaOpGetObjectName, nullptr, &name) == eMetaOp_Succeed)
        ConsoleMessage(0) << "\"" << name << "\": Failed to load all dependant resources.\n";
    return false;
}
