// The rule holder: a rule made, copied, compared and streamed through the
// registered rule type.
#include "DialogGraph/DlgRuleHolder.h"

#include "DialogGraph/DlgGraphServices.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

static const char* const kRuleTypeName = "Rule";

DlgGraphServices& GetDlgGraphServices() {
    static DlgGraphServices sServices;
    return sServices;
}

DlgRuleHolder::DlgRuleHolder(const DlgRuleHolder& other) { CopyFrom(other); }

DlgRuleHolder& DlgRuleHolder::operator=(const DlgRuleHolder& other) {
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

void DlgRuleHolder::CopyFrom(const DlgRuleHolder& other) {
    if (!other.mpObj || !other.mpDesc || !other.mpDesc->mGlue.CopyConstruct) return;
    void* obj = other.mpDesc->New();
    if (!obj) return;
    // Made with New so that Delete matches; its value replaced in place.
    other.mpDesc->Destroy(obj);
    other.mpDesc->CopyConstruct(obj, other.mpObj);
    mpObj = obj;
    mpDesc = other.mpDesc;
}

const MetaClassDescription* DlgRuleHolder::GetRuleType() {
    return MetaClassDescription::FindMetaClassDescription(Symbol(kRuleTypeName));
}

void* DlgRuleHolder::Get(bool create) {
    if (!mpObj && create)
        if (const MetaClassDescription* type = GetRuleType()) {
            mpObj = type->New();
            if (mpObj) mpDesc = type;
        }
    return mpObj;
}

void DlgRuleHolder::Clear() {
    if (mpObj) mpDesc->Delete(mpObj);
    mpObj = nullptr;
    mpDesc = nullptr;
}

bool DlgRuleHolder::IsEmpty() const {
    if (!mpObj) return true;
    const DlgGraphServices& s = GetDlgGraphServices();
    if (s.RuleIsEmpty) return s.RuleIsEmpty(mpObj);
    void* fresh = mpDesc->New();
    if (!fresh) return false;
    const bool equal = PerformMeta_Equivalence(mpDesc, mpObj, fresh);
    mpDesc->Delete(fresh);
    return equal;
}

bool DlgRuleHolder::Serialize(MetaStream* stream) {
    void* obj = Get(stream->IsRead());
    if (!obj) return true;   // the rule type is not here: an empty body
    return PerformMetaSerialize(stream, obj, mpDesc);
}

static MetaOpResult RuleHolderSerialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                        void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<DlgRuleHolder*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult RuleHolderEquivalence(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                          void* pUserData) {
    auto* eq = static_cast<Meta::Equivalence*>(pUserData);
    const auto* a = static_cast<const DlgRuleHolder*>(pObj);
    const auto* b = static_cast<const DlgRuleHolder*>(eq->mpOther);
    if (!a->HasObject() || !b->HasObject()) eq->mbEqual = !a->HasObject() && !b->HasObject();
    else eq->mbEqual = PerformMeta_Equivalence(DlgRuleHolder::GetRuleType(), a->Get(), b->Get());
    return eMetaOp_Succeed;
}

void DlgRuleHolder::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    // Already in the registry under the holder's own name; from here on
    // streams and layout records name it a Rule.
    pDesc->mpTypeInfoName = kRuleTypeName;
    pDesc->mHash = Symbol(kRuleTypeName).GetCRC();
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &RuleHolderSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &RuleHolderEquivalence);
}
