// Choices nodes and their children: members, registration and the project
// presentation property set.
#include "DialogGraph/DlgNodeChoices.h"

#include "Game/GameEngine.h"
#include "ObjectModel/PropertySet.h"

const Symbol DlgNodeChoices::msChildKeyChoices("choices");
const Symbol DlgNodeChoices::msChildKeyPreChoice("pre-choices");
const Symbol DlgNodeChoices::msChildKeyPostChoice("post-choices");

DLG_CHILD_KIND_IMPL(DlgChoice, 100, "Choice", 1, DlgConstants::strKeywordChoice)
DLG_CHILD_KIND_IMPL(DlgChoicesChildPre, 101, "Pre-Choice", 1, DlgConstants::strKeywordPreChoice)
DLG_CHILD_KIND_IMPL(DlgChoicesChildPost, 102, "Post-Choice", 1, DlgConstants::strKeywordPostChoice)
DLG_NODE_KIND_IMPL(DlgNodeChoices, Choices, 1, "Choices", 0x61)

void DlgChoice::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgChoice, DlgChild);
    META_BASECLASS(pDesc, DlgChoice, DlgConditionSet);
}

void DlgChoicesChildPre::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgChoicesChildPre, DlgChild);
}

void DlgChoicesChildPost::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgChoicesChildPost, DlgChild);
}

DlgNodeChoices::DlgNodeChoices() {
    RegisterChildSet(msChildKeyChoices, &mChoices);
    RegisterChildSet(msChildKeyPreChoice, &mPreChoice);
    RegisterChildSet(msChildKeyPostChoice, &mPostChoice);
}

DlgNodeChoices::DlgNodeChoices(const DlgNodeChoices& other)
    : DlgNode(other), mChoices(other.mChoices), mPreChoice(other.mPreChoice), mPostChoice(other.mPostChoice) {
    RegisterChildSet(msChildKeyChoices, &mChoices);
    RegisterChildSet(msChildKeyPreChoice, &mPreChoice);
    RegisterChildSet(msChildKeyPostChoice, &mPostChoice);
}

int DlgNodeChoices::GetOrderedChildSets(std::vector<DlgChildSet*>& out) const {
    out.push_back(const_cast<DlgChildSetChoicesChildPre*>(&mPreChoice));
    out.push_back(const_cast<DlgChildSetChoice*>(&mChoices));
    out.push_back(const_cast<DlgChildSetChoicesChildPost*>(&mPostChoice));
    return 3;
}

DlgChoicesChildPre* DlgNodeChoices::GetPreChoice() const { return mPreChoice.GetChild<DlgChoicesChildPre>(0); }
DlgChoicesChildPost* DlgNodeChoices::GetPostChoice() const { return mPostChoice.GetChild<DlgChoicesChildPost>(0); }

Handle<PropertySet> DlgNodeChoices::GetProjectPresentationProps() {
    return Handle<PropertySet>("module_dlg_choice_presentation.prop");
}

void DlgNodeChoices::HookUpPresentationPropsParent() {
    Handle<PropertySet> parent;
    Handle<PropertySet>& prefs = GameEngine::GetPreferences();
    if (PropertySet* p = prefs.GetObject())
        p->GetKeyValue(DlgConstants::strKeyChoicePresentationProps, parent, PropertySet::eSearchParents);
    if (!parent.GetObject()) return;
    Handle<PropertySet> presentation = GetProjectPresentationProps();
    PropertySet* set = presentation.GetObject();
    if (!set) return;
    set->ClearParents();
    set->AddParent(parent, false);
}

void DlgNodeChoices::OnProjectPresentationPropsChanged(Handle<PropertySet>) { HookUpPresentationPropsParent(); }

void DlgNodeChoices::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeChoices, DlgNode);
    META_MEMBER_FLAGS(pDesc, DlgNodeChoices, mChoices, MetaMemberFlag_0x20);
    META_MEMBER_FLAGS(pDesc, DlgNodeChoices, mPreChoice, MetaMemberFlag_0x20);
    META_MEMBER_FLAGS(pDesc, DlgNodeChoices, mPostChoice, MetaMemberFlag_0x20);
}
