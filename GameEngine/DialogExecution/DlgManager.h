// The game's dialog executor: one, while node-based dialogs are enabled;
// called once per frame, hands out the ids of dialog contexts, and adds the
// script callbacks, the withdrawal of standing choices, idles and post-exit
// scripts at the start and end of a dialog.
#pragma once

#include <vector>

#include "DialogExecution/DlgExecutor.h"
#include "Foundation/Periodic.h"
#include "Foundation/UID.h"

class DlgManager : public DlgExecutor, public UID::Generator, public Periodic {
public:
    struct StopCommand {
        int mInstanceID = -1;
        bool mbStopNow = false;
    };
    enum { eBehaviorAllowEndlessLangAliasChain = 0x1 };

    DlgManager();
    ~DlgManager() override;

    // Creates the manager when node-based dialogs are on and none exists;
    // the graph's tables and kind registries are set up in any case.
    static void Initialize();
    static void Shutdown();
    static DlgManager* GetManager() { return mspManager; }
    // "all_dlg_state.prop", the saved state of every node-based dialog.
    static Handle<PropertySet> GetAllDlgState();
    // Stops every dialog and clears the exchanges' agent remap: scene
    // changes and save-game loads.
    static void OnChangeScenes();
    // The manager's generator, or one of its own while there is no manager.
    static UID::Generator& GetIDGenerator();
    // The downstream-visibility evaluation the graph asks for.
    static bool EvaluateDownstream(DlgContext* context, int& budget, const DlgNodeCriteria& criteria,
                                   const DlgObjID& start);

    void PeriodicCall() override;
    void StopDlg(int id, bool now) override;
    void InstanceBeginning(const Ptr<DlgInstance>& instance) override;
    void InstanceEnding(const Ptr<DlgInstance>& instance) override;
    bool CanBeginAtInstance(DlgVisibilityConditionsOwnerInstance*, DlgStatePropKeyOwner&,
                            const Ptr<DlgContext>&) override { return true; }
    void OnDlgRun(const Ptr<DlgContext>&, const Symbol&, const DlgObjID&) override {}

    bool IsInPeriodic() const { return mbInPeriodic; }

    static DlgManager* mspManager;
    static const char* const kAllDlgStateLogicKey;

    int mCurChoreInstanceID = UID::Generator::UninitUID();
    int mBehaviorFlags = 0;

private:
    bool mbInitialized = false;
    bool mbInPeriodic = false;
    std::vector<StopCommand> mStopCommands;
};
