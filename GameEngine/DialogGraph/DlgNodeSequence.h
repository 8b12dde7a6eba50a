// The Sequence node: elements played one per pass, in order or shuffled,
// with their repeat counts and fixed places.
#pragma once

#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgNodeCriteria.h"

class DlgNodeSequence : public DlgNode {
    DLG_NODE_KIND(DlgNodeSequence)
    enum PlaybackModeT { eSequential = 1, eShuffle = 2 };
    enum LifetimeModeT { eLooping = 1, eSingleSequence = 2, eSingleSequenceRepeatFinal = 3 };

    class Element : public DlgChild {
        DLG_CHILD_KIND(Element)
        enum RepeatT { eIndefinitely = 1, eOne = 2, eTwo = 3, eThree = 4, eFour = 5, eFive = 6, eSix = 7, eMaxPlusOne = 8 };
        enum PlayPositionT { eUnspecified = 1, eFirst = 2, eLast = 3 };
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

        int mRepeat = eOne;
        int mPlayPosition = eUnspecified;
    };
    using DlgChildSetElement = DlgChildSetOf<Element>;

    static const Symbol msChildKeyElems;   // "elements"

    DlgNodeSequence();
    DlgNodeSequence(const DlgNodeSequence& other);

    int GetOrderedChildSets(std::vector<DlgChildSet*>& out) const override;
    DlgChildSet* GetPrimaryChildSet() const override { return const_cast<DlgChildSetElement*>(&mElements); }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgChildSetElement mElements;
    int mPlaybackMode = eSequential;
    int mLifetimeMode = eSingleSequenceRepeatFinal;
    DlgNodeCriteria mElemUseCriteria;
};

META_TYPE_NAME(DlgNodeSequence::DlgChildSetElement, "DlgNodeSequence::DlgChildSetElement")

// The Conditional node: ordered cases, the first whose visibility holds is taken.
class DlgConditionalCase : public DlgChild {
    DLG_CHILD_KIND(DlgConditionalCase)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

using DlgChildSetConditionalCase = DlgChildSetOf<DlgConditionalCase>;
META_TYPE_NAME(DlgChildSetConditionalCase, "DlgChildSetConditionalCase")

class DlgNodeConditional : public DlgNode {
    DLG_NODE_KIND(DlgNodeConditional)
    static const Symbol msChildKeyCases;   // "cases"

    DlgNodeConditional();
    DlgNodeConditional(const DlgNodeConditional& other);

    int GetOrderedChildSets(std::vector<DlgChildSet*>& out) const override;
    DlgChildSet* GetPrimaryChildSet() const override { return const_cast<DlgChildSetConditionalCase*>(&mCases); }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgChildSetConditionalCase mCases;
};
