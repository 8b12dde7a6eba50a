// Sequence and Conditional nodes: members and registration.
#include "DialogGraph/DlgNodeSequence.h"

const Symbol DlgNodeSequence::msChildKeyElems("elements");
const Symbol DlgNodeConditional::msChildKeyCases("cases");

DLG_NODE_KIND_IMPL(DlgNodeSequence, Sequence, 10, "Sequence", 0x62)
DLG_CHILD_KIND_IMPL(DlgNodeSequence::Element, 103, "Element", 10, DlgConstants::strKeywordElement)
DLG_NODE_KIND_IMPL(DlgNodeConditional, Conditional, 2, "Conditional", 0x62)
DLG_CHILD_KIND_IMPL(DlgConditionalCase, 104, "Case", 2, DlgConstants::strKeywordCase)

DlgNodeSequence::DlgNodeSequence() { RegisterChildSet(msChildKeyElems, &mElements); }

DlgNodeSequence::DlgNodeSequence(const DlgNodeSequence& other)
    : DlgNode(other), mElements(other.mElements), mPlaybackMode(other.mPlaybackMode),
      mLifetimeMode(other.mLifetimeMode), mElemUseCriteria(other.mElemUseCriteria) {
    RegisterChildSet(msChildKeyElems, &mElements);
}

int DlgNodeSequence::GetOrderedChildSets(std::vector<DlgChildSet*>& out) const {
    out.push_back(const_cast<DlgChildSetElement*>(&mElements));
    return 1;
}

void DlgNodeSequence::Element::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, Element, DlgChild);
    META_MEMBER_FLAGS(pDesc, Element, mRepeat, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eOne", eOne)
        .AddEnumValue("eTwo", eTwo)
        .AddEnumValue("eThree", eThree)
        .AddEnumValue("eFour", eFour)
        .AddEnumValue("eFive", eFive)
        .AddEnumValue("eSix", eSix)
        .AddEnumValue("eIndefinitely", eIndefinitely)
        .AddEnumValue("eMaxPlusOne", eMaxPlusOne, 0x20);
    META_MEMBER_FLAGS(pDesc, Element, mPlayPosition, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eUnspecified", eUnspecified)
        .AddEnumValue("eFirst", eFirst)
        .AddEnumValue("eLast", eLast);
}

void DlgNodeSequence::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeSequence, DlgNode);
    META_MEMBER_FLAGS(pDesc, DlgNodeSequence, mElements, MetaMemberFlag_0x20);
    META_MEMBER_FLAGS(pDesc, DlgNodeSequence, mPlaybackMode, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eSequential", eSequential)
        .AddEnumValue("eShuffle", eShuffle);
    META_MEMBER_FLAGS(pDesc, DlgNodeSequence, mLifetimeMode, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eLooping", eLooping)
        .AddEnumValue("eSingleSequence", eSingleSequence)
        .AddEnumValue("eSingleSequenceRepeatFinal", eSingleSequenceRepeatFinal);
    META_MEMBER_FLAGS(pDesc, DlgNodeSequence, mElemUseCriteria, MetaMemberFlag_0x20);
}

DlgNodeConditional::DlgNodeConditional() { RegisterChildSet(msChildKeyCases, &mCases); }

DlgNodeConditional::DlgNodeConditional(const DlgNodeConditional& other) : DlgNode(other), mCases(other.mCases) {
    RegisterChildSet(msChildKeyCases, &mCases);
}

int DlgNodeConditional::GetOrderedChildSets(std::vector<DlgChildSet*>& out) const {
    out.push_back(const_cast<DlgChildSetConditionalCase*>(&mCases));
    return 1;
}

void DlgConditionalCase::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgConditionalCase, DlgChild);
}

void DlgNodeConditional::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeConditional, DlgNode);
    META_MEMBER_FLAGS(pDesc, DlgNodeConditional, mCases, MetaMemberFlag_0x20);
}
