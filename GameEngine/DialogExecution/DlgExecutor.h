// Runs a set of dialog instances: starts them at a node or child, updates
// each once per pass (at most 25 event-taking updates), stops, pauses and
// evaluates them. The manager is the game's executor; Jump, Conditional
// and Sequence node instances own nested ones.
#pragma once

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "Containers/Ptr.h"
#include "DialogExecution/DlgContext.h"
#include "DialogGraph/DlgNodeCriteria.h"
#include "ObjectModel/Flags.h"

class DlgInstance;
void PtrModifyRefCount(DlgInstance* obj, int delta);
class DlgStatePropKeyOwner;
class DlgVisibilityConditionsOwnerInstance;

template <class T>
struct NodeAndDlgTyped {
    T* mpNode = nullptr;
    Handle<Dlg> mhDlg;
};

class DlgExecutor {
public:
    enum { eTakeJump = 1, eTakeExit = 2, eTakeReturn = 4 };
    static constexpr int kMaxUpdatesPerPass = 25;

    DlgExecutor() = default;
    DlgExecutor(const DlgExecutor&) = delete;
    DlgExecutor& operator=(const DlgExecutor&) = delete;
    virtual ~DlgExecutor();

    virtual void StopDlg(int id, bool now);
    virtual void InstanceBeginning(const Ptr<DlgInstance>&) {}
    virtual void InstanceEnding(const Ptr<DlgInstance>&) {}
    virtual bool CanBeginAtInstance(DlgVisibilityConditionsOwnerInstance*, DlgStatePropKeyOwner&,
                                    const Ptr<DlgContext>&) { return true; }
    virtual void OnDlgRun(const Ptr<DlgContext>&, const Symbol&, const DlgObjID&) {}

    int RunDlg(const Ptr<DlgContext>& context, const DlgObjID& node, bool runNow);
    int RunDlg(const Ptr<DlgContext>& context, const DlgObjID& node, const DlgObjID& child, bool runNow);
    Ptr<DlgInstance> FindDlg(int id) const;
    // The instance that follows `after` in the set's order (the first for
    // null). A pass walks the live set this way: an instance started during
    // the pass is reached when it lies ahead, and one that left is passed.
    Ptr<DlgInstance> NextInstance(const DlgInstance* after) const;
    Ptr<DlgInstance> GetSingleActiveInstance() const;
    void StopAllDlgs(bool now);
    void StopDlgAfterNodeCompletes(int id);
    void PauseDlg(int id);
    void ResumeDlg(int id);
    void RemoveDlg(int id);
    void RemoveAll();
    void UpdateInstances();
    // The event flags of the state mask, into the argument.
    void GetEventFlags(Flags& flags) const;
    int GetNumInstances() const { return (int)mInstances.size(); }
    const std::vector<Ptr<DlgInstance>>& GetInstances() const { return mInstances; }

    NodeAndDlg EvaluateDlg(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                           const DlgObjID& node, const DlgObjID& child, bool textMode);
    NodeAndDlg EvaluateDlg(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                           const DlgObjID& node, bool textMode);
    NodeAndDlg EvaluateDlg(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                           const Symbol& nodeName, bool textMode);
    void EvaluateAndCollectNodeIDs(std::vector<DlgObjIDAndDlg>& out, const Ptr<DlgContext>& context,
                                   const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria, const DlgObjID& node,
                                   const DlgObjID& child, bool textMode);
    template <class T>
    NodeAndDlgTyped<T> EvaluateDlgTyped(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                        const DlgObjID& node, const DlgObjID& child, bool textMode);
    // A query's memos of the nodes it walked.
    using NodeIDSet = std::set<DlgObjID, DlgObjIDLess>;
    using NodeDepthMap = std::map<DlgObjID, int, DlgObjIDLess>;
    bool LeadsToUnplayedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                             const DlgObjID& node, const DlgObjID& child, int depth, bool avoidRepeats);

    Flags mStateMask;

    // Evaluations run by LeadsToUnplayedNode since the program started: the
    // work a query does, which its bound is measured by.
    static long long msNodeInstancesEvaluated;

protected:
    void DoEvaluate(const Ptr<DlgContext>& context, const DlgObjID& node, const DlgObjID& child);
    bool DoLeadsToUnplayedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                               const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                               int depth, bool avoidRepeats, NodeIDSet& visited, NodeDepthMap& walked);
    Ptr<DlgContext> MakeEvaluationCopy(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, bool textMode);

    // Ordered by address; entries may come and go while a pass walks it.
    std::vector<Ptr<DlgInstance>> mInstances;
    std::vector<int> mPendingStops;

private:
    void Insert(const Ptr<DlgInstance>& instance);
    void Erase(const DlgInstance* instance);

    // The same instances by id, so finding or removing one does not walk the
    // whole set. Instances copy their context's id, so one id may have more.
    std::unordered_multimap<int, DlgInstance*> mByID;
    // One past the position NextInstance last answered: a pass asks for the
    // instance after that one, found without a search.
    mutable size_t mNextHint = 0;
};
