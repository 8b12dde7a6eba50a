// Conditions a dialog waits on (input, time, rule) and the owned,
// polymorphic condition set of choices and wait nodes.
#pragma once

#include <vector>

#include "Containers/Ptr.h"
#include "DialogGraph/DlgRuleHolder.h"
#include "DialogGraph/DlgObjID.h"

class DlgConditionInstance;
class MetaStream;

class DlgCondition : public WeakPointerID, public DlgObjIDOwner {
public:
    ~DlgCondition() override = default;
    // The run-time instance; made by dialog execution.
    virtual DlgConditionInstance* CreateInstance() { return nullptr; }
    MetaClassDescription* GetMetaClassDescription() const override = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class DlgConditionInput : public DlgCondition {
public:
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class DlgConditionTime : public DlgCondition {
public:
    enum DurationClass { eTimed = 1, eIndefinitely = 2 };
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    int mDurationClass = eTimed;
    float mSeconds = 1.0f;
};

class DlgConditionRule : public DlgCondition {
public:
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgRuleHolder mRule;
};

// Owns its conditions; a copy copies them.
class DlgConditionSet {
public:
    DlgConditionSet() = default;
    DlgConditionSet(const DlgConditionSet& other);
    DlgConditionSet& operator=(const DlgConditionSet& other);
    virtual ~DlgConditionSet() { Clear(); }
    virtual MetaClassDescription* GetMetaClassDescription() const;

    void Clear();
    // Takes ownership.
    void AddCondition(DlgCondition* condition) { mConditions.push_back(condition); }
    const std::vector<DlgCondition*>& GetConditions() const { return mConditions; }

    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

private:
    std::vector<DlgCondition*> mConditions;
};
