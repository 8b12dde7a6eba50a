// Visibility records: the stream form (the rule only when flagged and not
// empty) and the downstream test's set-up.
#include "DialogGraph/DlgVisibilityConditions.h"

#include "DialogGraph/DlgGraphServices.h"
#include "DialogGraph/DlgNode.h"
#include "DialogGraph/DlgNodeCriteria.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"

unsigned DlgDownstreamVisibilityConditions::msNodeIDToFlagMap[DlgConstants::kMaxNodeTypes];

void DlgDownstreamVisibilityConditions::Initialize() {
    for (int i = 0; i < DlgConstants::kMaxNodeTypes; ++i)
        msNodeIDToFlagMap[i] = (i >= 1 && i <= 15) ? 1u << (i - 1) : 0u;
}

bool DlgDownstreamVisibilityConditions::TestConditions(DlgContext* context, int& budget, const DlgNode* node,
                                                       const DlgChild* child) const {
    if (mNodeTypeFlags.mFlags == 0) return true;
    if (!context || (!node && !child)) return false;
    DlgNodeCriteria criteria;
    criteria.mTestType.mVal = DlgNodeCriteria::eRequired;
    criteria.mFlagsThreshold.mVal = DlgNodeCriteria::eAny;
    criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::eAny;
    criteria.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
    for (int i = 0; i < DlgConstants::kMaxNodeTypes; ++i)
        if (msNodeIDToFlagMap[i] & mNodeTypeFlags.mFlags) criteria.AddClassID(i);
    if (!node) return false;
    const DlgObjID start = child ? child->mLink.GetID() : node->mNext.GetID();
    // The evaluation itself belongs to dialog execution.
    return GetDlgGraphServices().EvaluateDownstream(context, budget, criteria, start);
}

void DlgDownstreamVisibilityConditions::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DlgDownstreamVisibilityConditions, mNodeTypeFlags);
    META_MEMBER(pDesc, DlgDownstreamVisibilityConditions, mMaxNumNodeEvals);
}

bool DlgVisibilityConditions::HasVisRule(bool full) const {
    if (!mFlags.Test(eHasVisRule)) return false;
    return !full || (mVisRule.HasObject() && !mVisRule.IsEmpty());
}

void* DlgVisibilityConditions::GetVisRule() {
    if (!mVisRule.HasObject()) {
        void* rule = mVisRule.Get(true);
        if (!rule) return nullptr;
        GetDlgGraphServices().PrepareVisibilityRule(rule);
    }
    mFlags.Set(eHasVisRule);
    return mVisRule.Get(false);
}

void DlgVisibilityConditions::ClearVisRule() {
    mVisRule.Clear();
    mFlags.Clear(eHasVisRule);
}

bool DlgVisibilityConditions::Serialize(MetaStream* stream) {
    const bool reading = stream->IsRead();
    const Flags savedFlags = mFlags;
    // An empty rule is left out of the stream and kept in memory.
    const bool dropRule = !reading && mFlags.Test(eHasVisRule) && mVisRule.IsEmpty();
    if (dropRule) mFlags.Clear(eHasVisRule);
    if (reading) ClearVisRule();
    const bool ok = Meta::MetaOperation_Serialize(
                        this, MetaClassDescription_Typed<DlgVisibilityConditions>::GetMetaClassDescription(), nullptr,
                        stream) == eMetaOp_Succeed;
    if (ok && mFlags.Test(eHasVisRule)) {
        if (reading) {
            GetVisRule();
            mVisRule.Serialize(stream);
        } else {
            mVisRule.Serialize(stream);
        }
    }
    if (!reading) mFlags = savedFlags;
    return ok;
}

static MetaOpResult VisSerialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                 void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<DlgVisibilityConditions*>(pObj)->Serialize(stream) ? eMetaOp_Succeed
                                                                                    : eMetaOp_Fail;
}

static MetaOpResult NothingToShow(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void DlgVisibilityConditions::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DlgVisibilityConditions, mbDiesOff);
    META_MEMBER(pDesc, DlgVisibilityConditions, mFlags);
    META_MEMBER(pDesc, DlgVisibilityConditions, mDownstreamVisCond);
    META_MEMBER(pDesc, DlgVisibilityConditions, mScriptVisCond);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &VisSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &NothingToShow);
}

void DlgVisibilityConditionsOwner::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DlgVisibilityConditionsOwner, mVisCond);
}
