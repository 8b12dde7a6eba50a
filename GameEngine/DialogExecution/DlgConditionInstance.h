// Run-time conditions: input (satisfied from outside through a table of
// ids), time (scaled game time, sampled only when evaluated) and rule.
#pragma once

#include <cstdint>
#include <vector>

#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "DialogGraph/DlgCondition.h"
#include "Foundation/UID.h"

class DlgContext;

class DlgConditionInstance {
public:
    explicit DlgConditionInstance(DlgCondition* condition) : mpCondition(condition) {}
    virtual ~DlgConditionInstance() = default;
    virtual bool Evaluate(DlgContext* context) = 0;
    virtual void Activate(bool on) { mbActive = on; }
    virtual void Pause() {}
    virtual void Resume() {}
    template <class T>
    T* GetDlgConditionAs() const { return dynamic_cast<T*>(mpCondition.get()); }

protected:
    bool mbActive = true;
    WeakPtr<DlgCondition> mpCondition;
};

class DlgConditionInstanceInput : public DlgConditionInstance, public UID::Owner {
public:
    explicit DlgConditionInstanceInput(DlgCondition* condition);
    ~DlgConditionInstanceInput() override;
    bool Evaluate(DlgContext* context) override;
    int GetID() const { return miUniqueID; }

    static void SetSatisfied(int id, bool satisfied);
    static UID::Generator msUIDGenerator;
    static Map<int, bool> msInputSatisfiedMap;
};

class DlgConditionInstanceTime : public DlgConditionInstance {
public:
    // The clock the time conditions read: cycles and seconds per cycle.
    // Tests put a clock of their own here.
    static uint64_t (*msReadCycles)();
    static double (*msSecondsPerCycle)();

    explicit DlgConditionInstanceTime(DlgCondition* condition);
    bool Evaluate(DlgContext* context) override;
    void Activate(bool on) override;
    void Pause() override;
    void Resume() override;
    float GetElapsed() const { return mElapsed; }

private:
    uint64_t mLastSample = 0;
    float mElapsed = 0.0f;
    bool mbPaused = false;
};

class DlgConditionInstanceRule : public DlgConditionInstance {
public:
    using DlgConditionInstance::DlgConditionInstance;
    bool Evaluate(DlgContext* context) override;
};

class DlgConditionSetInstance {
public:
    explicit DlgConditionSetInstance(const DlgConditionSet* set);
    DlgConditionSetInstance(const DlgConditionSetInstance&) = delete;
    DlgConditionSetInstance& operator=(const DlgConditionSetInstance&) = delete;
    virtual ~DlgConditionSetInstance() { Clear(); }

    void Clear();
    bool EvaluateConditions(DlgContext* context);
    void PauseAllConditions();
    void ResumeAllConditions();
    bool HasConditionInstanceInput(int& id) const;
    int GetNumConditionInstances() const { return (int)mInstances.size(); }

private:
    std::vector<DlgConditionInstance*> mInstances;
};

// The run-time instance of a condition of the graph.
DlgConditionInstance* DlgCreateConditionInstance(DlgCondition* condition);
