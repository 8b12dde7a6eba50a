// The context every run-time dialog object carries: dialog, mode, saved
// state set, and the instance set and event queue that all copies share;
// plus the events and the queue that orders them by priority.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgObjID.h"
#include "Foundation/UID.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/PropertySet.h"

class DlgChoiceInstance;
class DlgContextVisitor;
class DlgContextVisitorFactory;

// Counted through their RefCountObj_DebugPtr base; declared here so that
// pointers to them can live where the classes are not complete.
void PtrModifyRefCount(DlgContextVisitor* obj, int delta);
void PtrModifyRefCount(DlgChoiceInstance* obj, int delta);

using DlgExecutionCountMap = Map<DlgObjID, int, DlgObjIDLess>;
META_TYPE_NAME(DlgExecutionCountMap, "Map<DlgObjID,int,DlgObjIDLess>")

// A counted holder shared by the copies of a context; the object is made on
// first use.
template <class T>
class ManagedObj : public RefCountObj_DebugPtr {
public:
    T* Pointer() {
        if (!mpObj) mpObj = std::make_unique<T>();
        return mpObj.get();
    }
    T* Existing() const { return mpObj.get(); }

private:
    std::unique_ptr<T> mpObj;
};

class DlgEvent {
public:
    enum EventT { eJump = 1, eReturn = 2, eExit = 3, eHalt = 4 };
    static constexpr int msDefJumpPri = 500;
    static constexpr int msDefExitPri = 1000;
    static constexpr int msDefHaltPri = 2000;
    static const Symbol msKeyJumpToNodeID;        // "jump to node id"
    static const Symbol msKeyJumpToDlg;           // "jump to node dlg"
    static const Symbol msKeyJumpPendingNodeIDs;  // "pending nodes post jump"

    EventT mKind = eJump;
    int mPriority = 0;
    // The jump's data, under the three keys above; events are never saved,
    // so they are held as values rather than in a property set.
    DlgObjID mJumpToNodeID;
    Handle<Dlg> mhJumpToDlg;
    bool mbHasPending = false;
    std::vector<DlgObjIDAndDlg> mPending;
};

// Descending priority; first come first among equals.
class DlgEventQueue {
public:
    DlgEventQueue() = default;
    DlgEventQueue(const DlgEventQueue& other) { *this = other; }
    DlgEventQueue& operator=(const DlgEventQueue& other);

    DlgEvent* PostEvent(DlgEvent::EventT kind, int priority);
    DlgEvent* GetFrontEvent() { return mEvents.empty() ? nullptr : mEvents.front().get(); }
    bool PopFrontEvent();
    void Clear() { mEvents.clear(); }
    int GetCount() const { return (int)mEvents.size(); }
    const DlgEvent* GetEvent(int i) const { return mEvents[(size_t)i].get(); }

private:
    std::vector<std::unique_ptr<DlgEvent>> mEvents;
};

struct ContextSavedState {
    bool mbHadQueue = false;
    DlgEventQueue mQueue;
};

// The run-time data of one running dialog, shared by all its objects and
// never saved: a property set ("is_paused", "node_count_remaining",
// "post_exit_script_calls") and the standing choices by Choices node id.
struct DlgInstanceSet {
    using ChoiceArray = std::vector<Ptr<DlgChoiceInstance>>;
    PropertySet mProps;
    std::map<Symbol, ChoiceArray> mActiveChoices;
    std::map<Symbol, ChoiceArray> mPendingChoices;
};

class DlgContext : public RefCountObj_DebugPtr, public UID::Owner {
public:
    enum Mode { eModeRun = 1, eModeEvaluate = 2, eModeTextRender = 3 };
    static constexpr int msInfiniteNodeCountRemaining = -999;

    // A null generator means the manager's; a null state set means
    // "all_dlg_state.prop". Both are written back.
    DlgContext(const Handle<Dlg>& dlg, Mode mode, UID::Generator*& generator, PropertySet*& stateSet);
    DlgContext(const Handle<Dlg>& dlg, Mode mode);
    // A copy on another dialog when the handle is not empty.
    DlgContext(const DlgContext& other, const Handle<Dlg>& dlg);
    // Copies start with a count of their own (the base's copy gives 0).
    DlgContext(const DlgContext& other) = default;
    DlgContext& operator=(const DlgContext& other);
    ~DlgContext() override = default;

    virtual void Accept(const Ptr<DlgContextVisitor>& visitor);

    int GetID() const { return miUniqueID; }
    Mode GetMode() const { return mMode; }
    void SetMode(Mode mode) { mMode = mode; }
    const Handle<Dlg>& GetDlgHandle() const { return mhDlg; }
    void SetDlgHandle(const Handle<Dlg>& dlg) { mhDlg = dlg; }
    Dlg* GetDlg() const { return mhDlg.GetObject(); }
    PropertySet* GetStateSet() const { return mpStateSet; }
    DlgInstanceSet* GetInstanceSet() const { return mpInstSet ? mpInstSet->Pointer() : nullptr; }
    PropertySet* GetInstanceProps() const { return mpInstSet ? &mpInstSet->Pointer()->mProps : nullptr; }
    DlgEventQueue* GetEventQueue() const { return mpEventQueue ? mpEventQueue->Pointer() : nullptr; }
    DlgEventQueue* GetEventQueueIfExists() const { return mpEventQueue ? mpEventQueue->Existing() : nullptr; }

    Symbol GetUniqueContextSymbol() const;

    Ptr<DlgContextVisitor> AddVisitor(DlgContextVisitorFactory& factory);
    template <class T>
    T* AddVisitor(DlgContextVisitorFactory& factory) { return dynamic_cast<T*>(AddVisitor(factory).get()); }
    void AddVisitor(const Ptr<DlgContextVisitor>& visitor);
    void Visit(DlgContext* target);
    void VisitSelf();
    void VisitSelfOnce();
    bool IsVisited() const { return mbVisited; }

    void SetRemainingNodesCount(int count);
    int GetRemainingNodesCount() const;
    int DecrementRemainingNodesCount();

    void AddPostExitScript(const String& text);
    void GetPostExitScripts(std::vector<String>& out) const;

    void PostExitEvent(int priority);
    bool IsHalted() const;
    ContextSavedState* SaveContextState() const;
    void RestoreContextState(ContextSavedState* state);
    static void FreeContextState(ContextSavedState* state) { delete state; }

    static DlgExecutionCountMap* GetExecutionCountMap(PropertySet& set, bool create);
    DlgExecutionCountMap* GetStateExecutionCountMap(bool create) const;
    int GetIDExecutionCount(const DlgObjID& id) const;
    void IncrementIDExecutionCount(const DlgObjID& id);

    static void Initialize() {}
    static void Shutdown() {}

protected:
    PropertySet* mpStateSet = nullptr;
    Ptr<ManagedObj<DlgInstanceSet>> mpInstSet;
    Ptr<ManagedObj<DlgEventQueue>> mpEventQueue;
    Mode mMode = eModeRun;
    Handle<Dlg> mhDlg;
    bool mbVisited = false;
    std::vector<Ptr<DlgContextVisitor>> mVisitors;   // ordered by address

private:
    void Construct(const Handle<Dlg>& dlg, Mode mode, UID::Generator*& generator, PropertySet*& stateSet);
};

// The pairing records as property values; registered so the state set can
// hold them.
void DialogExecution_RegisterTypes();
