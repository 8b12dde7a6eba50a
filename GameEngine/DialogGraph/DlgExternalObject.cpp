// The external-type holders: made, copied, compared and streamed through the
// registered description of their type.
#include "DialogGraph/DlgExternalObject.h"

#include "DialogGraph/DlgGraphServices.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

DlgGraphServices& GetDlgGraphServices() {
    static DlgGraphServices sServices;
    return sServices;
}

DlgExternalObject::DlgExternalObject(const DlgExternalObject& other) : mpTypeName(other.mpTypeName) {
    CopyFrom(other);
}

DlgExternalObject& DlgExternalObject::operator=(const DlgExternalObject& other) {
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

void DlgExternalObject::CopyFrom(const DlgExternalObject& other) {
    if (!other.mpObj || !other.mpDesc || !other.mpDesc->mGlue.CopyConstruct) return;
    void* obj = other.mpDesc->New();
    if (!obj) return;
    // Made with New so that Delete matches; its value replaced in place.
    other.mpDesc->Destroy(obj);
    other.mpDesc->CopyConstruct(obj, other.mpObj);
    mpObj = obj;
    mpDesc = other.mpDesc;
}

const MetaClassDescription* DlgExternalObject::GetType() const {
    if (mpDesc) return mpDesc;
    return MetaClassDescription::FindMetaClassDescription(Symbol(mpTypeName));
}

void* DlgExternalObject::Get(bool create) {
    if (!mpObj && create) {
        if (const MetaClassDescription* type = GetType()) {
            mpObj = type->New();
            if (mpObj) mpDesc = type;
        }
    }
    return mpObj;
}

void DlgExternalObject::Clear() {
    if (mpObj) mpDesc->Delete(mpObj);
    mpObj = nullptr;
    mpDesc = nullptr;
}

bool DlgExternalObject::Serialize(MetaStream* stream) {
    if (stream->IsRead()) Clear();
    void* obj = Get(stream->IsRead());
    if (!obj) return true;   // the type is not here: an empty body
    return PerformMetaSerialize(stream, obj, mpDesc);
}

MetaOpResult DlgExternalObject::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                        const MetaMemberDescription*, void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<DlgExternalObject*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult DlgExternalObject::MetaOperation_Equivalence(void* pObj, const MetaClassDescription*,
                                                          const MetaMemberDescription*, void* pUserData) {
    auto* eq = static_cast<Meta::Equivalence*>(pUserData);
    const auto* a = static_cast<const DlgExternalObject*>(pObj);
    const auto* b = static_cast<const DlgExternalObject*>(eq->mpOther);
    if (!a->mpObj || !b->mpObj) eq->mbEqual = !a->mpObj && !b->mpObj;
    else eq->mbEqual = a->mpDesc == b->mpDesc && PerformMeta_Equivalence(a->mpDesc, a->mpObj, b->mpObj);
    return eMetaOp_Succeed;
}

void DlgExternalObject::Describe(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &MetaOperation_Equivalence);
}

bool DlgRuleIsEmpty(const DlgRule& rule) {
    const void* obj = rule.Get();
    if (!obj) return true;
    const DlgGraphServices& s = GetDlgGraphServices();
    if (s.RuleIsEmpty) return s.RuleIsEmpty(obj);
    return rule.EqualsNew();
}

bool DlgExternalObject::EqualsNew() const {
    if (!mpObj) return true;
    void* fresh = mpDesc->New();
    if (!fresh) return false;
    const bool equal = PerformMeta_Equivalence(mpDesc, mpObj, fresh);
    mpDesc->Delete(fresh);
    return equal;
}
