// The chain-context rules, with guarded walks over broken or cyclic chains.
#include "DialogGraph/DlgNodeChainContext.h"

#include <unordered_set>

#include "DialogGraph/Dlg.h"
#include "Foundation/ConsoleBase.h"

std::map<int, DlgNodeChainContext*> DlgNodeChainContext::msChainContextMap;
DlgNodeChainContextUnspecified DlgNodeChainContextUnspecified::msChainContext;
DlgNodeChainContextAction DlgNodeChainContextAction::msChainContext;
DlgNodeChainContextData DlgNodeChainContextData::msChainContext;

void DlgNodeChainContext::Initialize() {
    msChainContextMap.clear();
    msChainContextMap[1] = &DlgNodeChainContextUnspecified::msChainContext;
    msChainContextMap[2] = &DlgNodeChainContextAction::msChainContext;
    msChainContextMap[3] = &DlgNodeChainContextData::msChainContext;
}

DlgNodeChainContext* DlgNodeChainContext::ContextByID(int id) {
    auto it = msChainContextMap.find(id);
    return it == msChainContextMap.end() ? nullptr : it->second;
}

bool DlgNodeChainContext::GetFirstInChain(Dlg* dlg, const DlgObjID& id, DlgNode*& out) {
    out = nullptr;
    if (!dlg) return false;
    DlgNode* node = dlg->FindNode(id);
    if (!node) return false;
    std::unordered_set<const DlgNode*> visited;
    while (node && visited.insert(node).second) {
        if (node->mFlags.Test(DlgNode::eBeginsChain)) {
            out = node;
            return true;
        }
        node = dlg->FindNode(node->mPrev.GetID());
    }
    ConsoleMessage(0) << "Error in DlgNodeChainContext::GetFirstInChain - bad chain\n";
    return false;
}

void DlgNodeChainContext::SetStartCriteria(DlgNodeCriteria& criteria, unsigned classFlags) {
    criteria.Clear();
    criteria.mClassFlags = Flags(classFlags);
    criteria.mTestType.mVal = DlgNodeCriteria::eRequired;
    criteria.mFlagsThreshold.mVal = DlgNodeCriteria::eAny;
    criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::eAny;
    criteria.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
}

// ---- typed contexts

template <unsigned C>
bool DlgNodeChainContextCatTyped<C>::Acceptable(const DlgNode* node) const {
    const unsigned flags = node->GetClassFlags();
    if ((flags & (DlgConstants::eClassTakesChainContext | DlgConstants::eClassLikeTakesContext)) &&
        node->mChainContextTypeID == GetChainContextTypeID())
        return true;
    return (flags & C) != 0;
}

template <unsigned C>
bool DlgNodeChainContextCatTyped<C>::IsValidStartNode(Dlg* dlg, const DlgObjID& id) const {
    const DlgNode* node = dlg ? dlg->FindNode(id) : nullptr;
    if (!node) return false;
    const unsigned flags = node->GetClassFlags();
    if ((flags & (DlgConstants::eClassTakesChainContext | DlgConstants::eClassLikeTakesContext)) &&
        node->mChainContextTypeID == GetChainContextTypeID())
        return true;
    return node->mChainContextTypeID == DlgConstants::eCCUnspecified || (flags & C) != 0;
}

template <unsigned C>
bool DlgNodeChainContextCatTyped<C>::IsValidNodeAfter(Dlg* dlg, const DlgObjID&, const DlgObjID& candidate) const {
    return IsValidStartNode(dlg, candidate);
}

template <unsigned C>
bool DlgNodeChainContextCatTyped<C>::IsValidNodeBefore(Dlg* dlg, const DlgObjID&, const DlgObjID& candidate) const {
    return IsValidStartNode(dlg, candidate);
}

template <unsigned C>
bool DlgNodeChainContextCatTyped<C>::IsValidNodeChain(Dlg* dlg, const DlgObjID& id) const {
    DlgNode* node = nullptr;
    if (!dlg || !GetFirstInChain(dlg, id, node)) return false;
    std::unordered_set<const DlgNode*> visited;
    bool any = false;
    while (node && visited.insert(node).second) {
        if (!Acceptable(node)) return false;
        any = true;
        node = dlg->FindNode(node->mNext.GetID());
    }
    return any;
}

template <unsigned C>
void DlgNodeChainContextCatTyped<C>::GetCriteriaStartNode(DlgNodeCriteria& criteria, Dlg*, const DlgObjID&) const {
    SetStartCriteria(criteria, StartMask());
}

template <unsigned C>
void DlgNodeChainContextCatTyped<C>::GetCriteriaAfter(Dlg*, const DlgObjID&, DlgNodeCriteria& criteria) const {
    GetCriteriaStartNode(criteria, nullptr, DlgObjID::msNULL);
}

template <unsigned C>
void DlgNodeChainContextCatTyped<C>::GetCriteriaBefore(Dlg*, const DlgObjID&, DlgNodeCriteria& criteria) const {
    GetCriteriaStartNode(criteria, nullptr, DlgObjID::msNULL);
}

template class DlgNodeChainContextCatTyped<1>;
template class DlgNodeChainContextCatTyped<4>;

// ---- the unspecified context

int DlgNodeChainContextUnspecified::ChainFlavour(Dlg* dlg, const DlgObjID& id) {
    if (!dlg) return DlgConstants::eCCUnspecified;
    DlgNode* first = dlg->FindChainFirstNode(id);
    if (!first) return DlgConstants::eCCUnspecified;
    return dlg->FindNodeChainCCType(first->GetID());
}

const DlgNodeChainContext* DlgNodeChainContextUnspecified::GetCC(int flavour) const {
    if (flavour == GetChainContextTypeID()) return nullptr;
    return ContextByID(flavour);
}

bool DlgNodeChainContextUnspecified::IsValidNodeChain(Dlg* dlg, const DlgObjID& id) const {
    const DlgNodeChainContext* cc = GetCC(ChainFlavour(dlg, id));
    return cc ? cc->IsValidNodeChain(dlg, id) : true;
}

bool DlgNodeChainContextUnspecified::IsValidNodeAfter(Dlg* dlg, const DlgObjID& id, const DlgObjID& candidate) const {
    const DlgNodeChainContext* cc = GetCC(ChainFlavour(dlg, id));
    return cc ? cc->IsValidNodeAfter(dlg, id, candidate) : true;
}

bool DlgNodeChainContextUnspecified::IsValidNodeBefore(Dlg* dlg, const DlgObjID& id,
                                                       const DlgObjID& candidate) const {
    const DlgNodeChainContext* cc = GetCC(ChainFlavour(dlg, id));
    return cc ? cc->IsValidNodeBefore(dlg, id, candidate) : true;
}

bool DlgNodeChainContextUnspecified::IsValidStartNode(Dlg* dlg, const DlgObjID& id) const {
    return dlg && dlg->FindNode(id);
}

void DlgNodeChainContextUnspecified::GetCriteriaAfter(Dlg* dlg, const DlgObjID& id, DlgNodeCriteria& criteria) const {
    if (const DlgNodeChainContext* cc = GetCC(ChainFlavour(dlg, id))) cc->GetCriteriaAfter(dlg, id, criteria);
    else GetCriteriaStartNode(criteria, nullptr, DlgObjID::msNULL);
}

void DlgNodeChainContextUnspecified::GetCriteriaBefore(Dlg* dlg, const DlgObjID& id,
                                                       DlgNodeCriteria& criteria) const {
    if (const DlgNodeChainContext* cc = GetCC(ChainFlavour(dlg, id))) cc->GetCriteriaBefore(dlg, id, criteria);
    else GetCriteriaStartNode(criteria, nullptr, DlgObjID::msNULL);
}

void DlgNodeChainContextUnspecified::GetCriteriaStartNode(DlgNodeCriteria& criteria, Dlg* dlg,
                                                          const DlgObjID& id) const {
    if (dlg && !id.IsNull())
        if (const DlgNodeChainContext* cc = GetCC(ChainFlavour(dlg, id))) {
            cc->GetCriteriaStartNode(criteria, nullptr, DlgObjID::msNULL);
            return;
        }
    SetStartCriteria(criteria, 0xF);
}
