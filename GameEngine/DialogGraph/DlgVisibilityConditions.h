// When a node or child is visible: die-off, a rule, a script condition, and
// whether nodes of wanted kinds can still be reached downstream.
#pragma once

#include "Containers/Ptr.h"
#include "DialogGraph/DlgConstants.h"
#include "DialogGraph/DlgRuleHolder.h"
#include "Foundation/String.h"
#include "ObjectModel/Flags.h"

class DlgChild;
class DlgContext;
class DlgNode;
class MetaClassDescription;
class MetaStream;

class DlgDownstreamVisibilityConditions {
public:
    // Entry i is 1 << (i - 1) for the node class ids 1 to 15, else 0.
    static void Initialize();
    static unsigned msNodeIDToFlagMap[DlgConstants::kMaxNodeTypes];

    // True without a downstream condition; else whether dialog execution
    // reaches a node of a wanted kind from the child's chain or the node's
    // next node within the budget, which it lowers.
    bool TestConditions(DlgContext* context, int& budget, const DlgNode* node, const DlgChild* child) const;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Flags mNodeTypeFlags;
    int mMaxNumNodeEvals = -999;
};

class DlgVisibilityConditions : public WeakPointerID {
public:
    enum { eHasVisRule = 0x1 };

    DlgVisibilityConditions() = default;
    DlgVisibilityConditions(const DlgVisibilityConditions& other) = default;
    DlgVisibilityConditions& operator=(const DlgVisibilityConditions& other) = default;

    // With full, also that the rule exists and is not empty.
    bool HasVisRule(bool full) const;
    // The rule, made on first use (which sets the rule bit); null while the
    // rules' type is not registered.
    void* GetVisRule();
    const DlgRuleHolder& GetVisRuleHolder() const { return mVisRule; }
    void ClearVisRule();

    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    bool mbDiesOff = false;
    Flags mFlags;
    DlgDownstreamVisibilityConditions mDownstreamVisCond;
    String mScriptVisCond;

private:
    DlgRuleHolder mVisRule;
};

class DlgVisibilityConditionsOwner {
public:
    virtual ~DlgVisibilityConditionsOwner() = default;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgVisibilityConditions mVisCond;
};
