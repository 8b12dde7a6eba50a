// The Choices node: choices offered to the player, with at most one
// pre-choice and one post-choice chain around the one taken.
#pragma once

#include "DialogGraph/DlgCondition.h"
#include "DialogGraph/DlgNodeKind.h"

class PropertySet;

class DlgChoice : public DlgConditionSet, public DlgChild {
    DLG_CHILD_KIND(DlgChoice)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class DlgChoicesChildPre : public DlgChild {
    DLG_CHILD_KIND(DlgChoicesChildPre)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class DlgChoicesChildPost : public DlgChild {
    DLG_CHILD_KIND(DlgChoicesChildPost)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

template <class Child>
class DlgChildSetOf : public DlgChildSet {
public:
    MetaClassDescription* GetChildDesc() const override {
        return MetaClassDescription_Typed<Child>::GetMetaClassDescription();
    }
    MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescription_Typed<DlgChildSetOf>::GetMetaClassDescription();
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        META_BASECLASS(pDesc, DlgChildSetOf, DlgChildSet);
    }
};

using DlgChildSetChoice = DlgChildSetOf<DlgChoice>;
using DlgChildSetChoicesChildPre = DlgChildSetOf<DlgChoicesChildPre>;
using DlgChildSetChoicesChildPost = DlgChildSetOf<DlgChoicesChildPost>;
META_TYPE_NAME(DlgChildSetChoice, "DlgChildSetChoice")
META_TYPE_NAME(DlgChildSetChoicesChildPre, "DlgChildSetChoicesChildPre")
META_TYPE_NAME(DlgChildSetChoicesChildPost, "DlgChildSetChoicesChildPost")

class DlgNodeChoices : public DlgNode {
    DLG_NODE_KIND(DlgNodeChoices)
    static const Symbol msChildKeyChoices;      // "choices"
    static const Symbol msChildKeyPreChoice;    // "pre-choices"
    static const Symbol msChildKeyPostChoice;   // "post-choices"

    DlgNodeChoices();
    DlgNodeChoices(const DlgNodeChoices& other);

    int GetOrderedChildSets(std::vector<DlgChildSet*>& out) const override;
    DlgChildSet* GetPrimaryChildSet() const override { return const_cast<DlgChildSetChoice*>(&mChoices); }
    // The first child of the set, or null.
    DlgChoicesChildPre* GetPreChoice() const;
    DlgChoicesChildPost* GetPostChoice() const;

    // "module_dlg_choice_presentation.prop" (possibly not loaded).
    static Handle<PropertySet> GetProjectPresentationProps();
    // Hooks the preference's set in as the presentation set's only parent.
    static void HookUpPresentationPropsParent();
    static void OnProjectPresentationPropsChanged(Handle<PropertySet> props);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgChildSetChoice mChoices;
    DlgChildSetChoicesChildPre mPreChoice;
    DlgChildSetChoicesChildPost mPostChoice;
};
