// Jump targets and the three behaviours.
#include "DialogExecution/DlgNodeInstanceJump.h"

#include "DialogExecution/DlgInstance.h"
#include "Foundation/ConsoleBase.h"

DlgNodeInstanceJump::DlgNodeInstanceJump(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstance(context, dlg, node) {
    mExecutor.mStateMask.mFlags |= 2;
}

DlgNodeInstanceJump::~DlgNodeInstanceJump() = default;

void DlgNodeInstanceJump::OnForceStop() {
    mExecutor.StopAllDlgs(true);
    StopActivity();
}

Handle<Dlg> DlgNodeInstanceJump::DetermineTargetDlg() {
    auto* node = GetDlgNodeAs<DlgNodeJump>();
    if (node && node->mhJumpToDlg) return node->mhJumpToDlg;
    return mhDlg;
}

bool DlgNodeInstanceJump::CanJumpToObject(const Handle<Dlg>& dlg, const DlgObjID& id, DlgContext* context) {
    Dlg* d = dlg.GetObject();
    return d && context && d->FindNode(id);
}

DlgObjID DlgNodeInstanceJump::GetTargetID() {
    auto* node = GetDlgNodeAs<DlgNodeJump>();
    if (!node) return DlgObjID::msNULL;
    if (node->mJumpTargetClass == DlgNodeJump::eToParent) {
        Dlg* d = mhDlg.GetObject();
        if (!d) return DlgObjID::msNULL;
        DlgObjID cur = node->GetID();
        // Each step goes one node back; a chain is no longer than the dialog.
        for (int steps = d->GetNumNodes() + 1; steps > 0; --steps) {
            const DlgObjID prev = d->FindIDPreviousObj(cur);
            if (prev == DlgObjID::msNULL) break;
            cur = prev;
        }
        const DlgObjID parent = d->FindIDParentObj(cur);
        if (parent == DlgObjID::msNULL)
            ConsoleMessage(0) << "Error attempting to jump to parent of node with id \"" << node->GetID().mID
                              << "\" - parent not found\n";
        return parent;
    }
    if (node->mJumpTargetClass == DlgNodeJump::eToName) {
        if (node->mJumpToName == Symbol()) {
            ConsoleMessage(0) << "Warning, jumping did not specify target name, terminating...\n";
            return DlgObjID::msNULL;
        }
        const Handle<Dlg> target = DetermineTargetDlg();
        Dlg* d = target.GetObject();
        DlgNode* n = d ? d->FindNode(node->mJumpToName) : nullptr;
        return n ? n->GetID() : DlgObjID::msNULL;
    }
    return DlgObjID::msNULL;
}

DlgObjID DlgNodeInstanceJump::ResolveToNode(DlgContext::Mode, DlgObjID& childID, bool, bool, Handle<Dlg>* dlg) {
    childID = DlgObjID::msNULL;
    if (dlg) *dlg = DetermineTargetDlg();
    return GetTargetID();
}

int DlgNodeInstanceJump::Update() {
    if (!GetDlgNode() || IsNodeVisible()) VisitSelfOnce();
    ProcessStopRequest();
    if (mState == eReleased) return mState;
    auto* node = GetDlgNodeAs<DlgNodeJump>();
    if (!node) {
        mState = eDone;
        return mState;
    }
    if (node->mJumpBehavior == DlgNodeJump::eJumpExecuteAndReturn) return OrganizerUpdate(this);
    if (mState == eNew) {
        // Evaluations count nothing; the events still go out in every mode.
        if (mMode == eModeRun || mMode == eModeTextRender) CountExecution();
        if (node->mJumpBehavior == DlgNodeJump::eReturn) {
            if (DlgEventQueue* q = GetEventQueue()) q->PostEvent(DlgEvent::eReturn, DlgEvent::msDefJumpPri);
        } else if (node->mJumpBehavior == DlgNodeJump::eJumpAndExecute) {
            const DlgObjID target = GetTargetID();
            if (target != DlgObjID::msNULL) {
                const Handle<Dlg> dlg = DetermineTargetDlg();
                if (!CanJumpToObject(dlg, target, this)) {
                    mState = eDone;
                    return mState;
                }
                if (DlgEventQueue* q = GetEventQueue()) {
                    DlgEvent* e = q->PostEvent(DlgEvent::eJump, DlgEvent::msDefJumpPri);
                    e->mJumpToNodeID = target;
                    e->mhJumpToDlg = dlg;
                }
            }
        }
        mState = eRunning;
        return mState;
    }
    if (mState == eRunning && node->mJumpBehavior == DlgNodeJump::eReturn) {
        DlgEventQueue* q = GetEventQueueIfExists();
        DlgEvent* front = q ? q->GetFrontEvent() : nullptr;
        if (front && front->mKind == DlgEvent::eReturn) {
            q->PopFrontEvent();
            mState = eDone;
        }
    }
    return mState;
}
