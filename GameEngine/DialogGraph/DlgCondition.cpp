// Condition kinds and the condition set's stream form: a count, then each
// condition's class symbol and members.
#include "DialogGraph/DlgCondition.h"

#include "DialogGraph/DlgNode.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

void DlgCondition::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgCondition, DlgObjIDOwner);
}

MetaClassDescription* DlgConditionInput::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgConditionInput>::GetMetaClassDescription();
}
void DlgConditionInput::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgConditionInput, DlgCondition);
}

MetaClassDescription* DlgConditionTime::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgConditionTime>::GetMetaClassDescription();
}
void DlgConditionTime::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgConditionTime, DlgCondition);
    META_MEMBER_FLAGS(pDesc, DlgConditionTime, mDurationClass, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eTimed", eTimed)
        .AddEnumValue("eIndefinitely", eIndefinitely);
    META_MEMBER(pDesc, DlgConditionTime, mSeconds);
}

MetaClassDescription* DlgConditionRule::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgConditionRule>::GetMetaClassDescription();
}
void DlgConditionRule::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgConditionRule, DlgCondition);
    META_MEMBER(pDesc, DlgConditionRule, mRule);
}

DlgConditionSet::DlgConditionSet(const DlgConditionSet& other) { *this = other; }

DlgConditionSet& DlgConditionSet::operator=(const DlgConditionSet& other) {
    if (this == &other) return *this;
    Clear();
    // Copies get conditions of their own: a set deletes what it holds.
    for (DlgCondition* c : other.mConditions) {
        const MetaClassDescription* desc = c->GetMetaClassDescription();
        void* copy = desc->New();
        if (!copy) continue;
        desc->Destroy(copy);
        desc->CopyConstruct(copy, dynamic_cast<void*>(c));
        mConditions.push_back(static_cast<DlgCondition*>(
            desc->CastToBase(copy, MetaClassDescription_Typed<DlgCondition>::GetMetaClassDescription())));
    }
    return *this;
}

MetaClassDescription* DlgConditionSet::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgConditionSet>::GetMetaClassDescription();
}

void DlgConditionSet::Clear() {
    for (DlgCondition* c : mConditions) delete c;
    mConditions.clear();
}

bool DlgConditionSet::Serialize(MetaStream* stream) {
    const MetaClassDescription* base = MetaClassDescription_Typed<DlgCondition>::GetMetaClassDescription();
    int count = (int)mConditions.size();
    stream->serialize_int(count);
    if (stream->IsWrite()) {
        bool ok = true;
        for (DlgCondition* c : mConditions)
            ok = DlgWritePolymorphic(stream, dynamic_cast<void*>(c), c->GetMetaClassDescription()) && ok;
        return ok;
    }
    Clear();
    if (!stream->CheckCount(count, 8, "DlgConditionSet")) return false;
    for (int i = 0; i < count; ++i) {
        const MetaClassDescription* desc = nullptr;
        void* obj = DlgReadPolymorphic(stream, base, "DlgConditionSet::Serialize", &desc);
        if (!obj) return false;
        mConditions.push_back(static_cast<DlgCondition*>(desc->CastToBase(obj, base)));
    }
    return true;
}

static MetaOpResult SetSerialize(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                 void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    auto* set = static_cast<DlgConditionSet*>(
        pDesc->CastToBase(pObj, MetaClassDescription_Typed<DlgConditionSet>::GetMetaClassDescription()));
    return stream && set && set->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult SetGenerateID(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                  void* pUserData) {
    auto* set = static_cast<DlgConditionSet*>(
        pDesc->CastToBase(pObj, MetaClassDescription_Typed<DlgConditionSet>::GetMetaClassDescription()));
    if (!set) return eMetaOp_Fail;
    MetaOpResult result = eMetaOp_Succeed;
    for (DlgCondition* c : set->GetConditions())
        if (PerformMetaOperation(dynamic_cast<void*>(c), c->GetMetaClassDescription(), nullptr, eMetaOpGenerateID,
                                 Meta::MetaOperation_GenerateID, pUserData) == eMetaOp_Fail)
            result = eMetaOp_Fail;
    return result;
}

// Typed collection and object state reach each condition with its own class.
template <int Op, MetaOperation Default, bool AllMustSucceed>
static MetaOpResult SetOverConditions(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                      void* pUserData) {
    auto* set = static_cast<DlgConditionSet*>(
        pDesc->CastToBase(pObj, MetaClassDescription_Typed<DlgConditionSet>::GetMetaClassDescription()));
    if (!set) return eMetaOp_Fail;
    bool ok = true;
    for (DlgCondition* c : set->GetConditions())
        ok = PerformMetaOperation(dynamic_cast<void*>(c), c->GetMetaClassDescription(), nullptr, Op, Default,
                                  pUserData) != eMetaOp_Fail && ok;
    return ok || !AllMustSucceed ? eMetaOp_Succeed : eMetaOp_Fail;
}

void DlgConditionSet::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &SetSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGenerateID, &SetGenerateID);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpObjectState, &SetOverConditions<eMetaOpObjectState, Meta::MetaOperation_ObjectState, true>);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpCollectTyped, &SetOverConditions<eMetaOpCollectTyped, Meta::MetaOperation_CollectTyped, false>);
}
