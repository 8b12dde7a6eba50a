// The run-time side of a Jump node: a jump event, a nested run that comes
// back, or a return event.
#pragma once

#include "DialogExecution/DlgNodeInstance.h"
#include "DialogGraph/DlgNodeJump.h"

class DlgNodeInstanceJump : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    DlgNodeInstanceJump(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node);
    ~DlgNodeInstanceJump() override;

    int Update() override;
    // Stopping the jump stops the run it started.
    void OnForceStop() override;
    DlgObjID GetTargetID();
    Handle<Dlg> DetermineTargetDlg();
    static bool CanJumpToObject(const Handle<Dlg>& dlg, const DlgObjID& id, DlgContext* context);
    DlgObjID ResolveToNode(DlgContext::Mode mode, DlgObjID& childID, bool visit, bool execute, Handle<Dlg>* dlg) override;
};
