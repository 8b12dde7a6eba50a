// The single entry point of the classic dialog run time: numbered instances
// of dialogs and solo items, requests queued until a fixed point of the
// frame, the per-frame update, the end callbacks, the compatibility
// switches, the chore agent remap and the saved element state
// ("runtime_dialog_logic.prop"). It stands still while node dialogs are on.
#pragma once

#include <map>
#include <vector>

#include "ClassicDialog/DialogInstance.h"

class DialogManager {
public:
    struct Pending {
        DialogInstance* mpInstance = nullptr;
        String          mName;
        String          mBranchName;
    };
    enum : uint32_t {
        eBCEnterItem = 0x1, eBCItemExecute = 0x2, eBGChoreVersion2 = 0x4, eDispTextForEmptyExchanges = 0x8
    };
    static constexpr int kDialogChorePriority = 9900;
    static const char* const kRuntimDlgLogicName;   // "runtime_dialog_logic.prop"
    // Ids handed out stay in 1..kMaxInstanceID (script numbers are single floats).
    static constexpr int kMaxInstanceID = (1 << 24) - 1;

    static DialogManager msDialogManager;

    // The engine's start-up, per-frame and shutdown entry points.
    static void Initialize() { msDialogManager.DoInitialize(); }
    static void PeriodicCall() { msDialogManager.DoPeriodicCall(); }
    static void DeleteAll() { msDialogManager.DoDeleteAll(); }
    static void Shutdown() { msDialogManager.DoShutdown(); }

    DialogManager() = default;
    ~DialogManager();

    int RunDialog(const Handle<DialogResource>& resource, const String& name, const String& branch);
    bool ContinueDialog(int id, const String& name, const String& branch);
    bool StopDialog(int id);
    void StopAll();
    void DoDeleteAll();
    void DoPeriodicCall();
    void ExecutePeriodic();
    void DoInitialize();
    void DoShutdown();
    PropertySet* GetAllDlgState();
    void ClearAllDlgState();

    DialogInstance* GetDialogInstance(int id) const;
    int GetInstanceID(const DialogInstance* instance) const;
    bool IsInstanceActive() const;
    bool IsPendingSoloItemInstance(int id) const { return mPendingSoloItems.count(id) != 0; }
    DialogItem* GetPendingSoloItem(int id) const;
    int GetNumSoloInstanceIDs() const;
    void GetAllSoloInstanceIDs(std::vector<int>& out) const;
    int GetCurrentSingleDialogInstanceID() const;
    DialogInstance* GetCurrentDialog() const;
    int GetCurrentDialogID() const { return mCurrentDialogID; }
    void AdvanceInstanceCurrentLine(int id);
    void AdvanceAllInstancesCurrentLine();
    void SetChoreAgentRemap(const std::map<String, String>& remap);
    const Map<String, String>& GetChoreAgentRemap() const { return mChoreAgentRemap; }
    void SetExchangeRepeatedCallback(const String& name) { mExchangeRepeatedCallback = name; }
    void DoExchangeRepeatedCallback(uint32_t uid);
    void AddPendingPropRemoval(const String& name) { mPendingPropRemovals.push_back(name); }

    uint32_t GetBehaviorFlags() const { return mBehaviorFlags; }
    void SetBehaviorFlag(uint32_t bit) { mBehaviorFlags |= bit; }
    void SetBehaviorFlags(uint32_t flags) { mBehaviorFlags = flags; }   // tools and tests
    int  GetChoreCreationInstanceID() const { return mChoreCreationInstanceID; }
    void SetChoreCreationInstanceID(int id) { mChoreCreationInstanceID = id; }
    void SetNextInstanceID(int id) { mNextInstanceID = id; }
    // The threads that waited for an instance being destroyed; they wake at the
    // next update, outside whatever destroyed it.
    void AddGoneWaiters(int id, const std::vector<WeakPtr<ScriptObject>>& threads);

    // While the manager or an instance runs scripts, deletions and branch or
    // choice replacements wait for the end of that operation.
    class BusyScope {
    public:
        BusyScope() { ++msDialogManager.mBusy; }
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
    };
    bool IsBusy() const { return mBusy > 0; }

private:
    int GenerateNextInstanceID();
    void DestroyPending(Pending& p);
    // Drops the pending dialog (only forgotten when it continues a running one)
    // and the pending solo items.
    void DropAllPending();
    void FlushDeferred();
    void WakeGoneWaiters();

    std::map<int, DialogInstance*> mInstances;
    std::map<int, Pending>         mPendingSoloItems;
    std::vector<String>            mPendingPropRemovals;
    int                            mPendingDialogID = -1;
    Pending                        mPendingDialog;
    bool                           mbPendingIsContinue = false;
    uint32_t                       mBehaviorFlags = 0;
    int                            mCurrentDialogID = -1;
    int                            mNextInstanceID = 1;
    int                            mChoreCreationInstanceID = -1;
    Map<String, String>            mChoreAgentRemap;
    String                         mExchangeRepeatedCallback;
    int                            mBusy = 0;
    bool                           mbDeleteAllDeferred = false;
    bool                           mbFlushing = false;
    std::vector<std::pair<int, WeakPtr<ScriptObject>>> mGoneWaiters;
};
