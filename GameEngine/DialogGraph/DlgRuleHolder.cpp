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

const MetaClassDescription* DlgRuleHolder::GetRuleType() {
    return MetaClassDescription::FindMetaClassDescription(Symbol(kRuleTypeName));
}

bool DlgRuleHolder::IsEmpty() const {
    const void* rule = mRule.Get();
    if (!rule) return true;
    const DlgGraphServices& s = GetDlgGraphServices();
    if (s.RuleIsEmpty) return s.RuleIsEmpty(rule);
    const MetaClassDescription* type = mRule.GetDescription();
    void* fresh = type->New();
    if (!fresh) return false;
    const bool equal = PerformMeta_Equivalence(type, rule, fresh);
    type->Delete(fresh);
    return equal;
}

bool DlgRuleHolder::Serialize(MetaStream* stream) {
    void* obj = Get(stream->IsRead());
    if (!obj) return true;   // the rule type is not here: an empty body
    return PerformMetaSerialize(stream, obj, mRule.GetDescription());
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
