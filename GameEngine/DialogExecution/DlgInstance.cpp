// The dialog instance's loop: visibility skipping, advancing, pending nodes
// and the events it takes.
#include "DialogExecution/DlgInstance.h"

#include "DialogExecution/DlgContextVisitor.h"

void PtrModifyRefCount(DlgInstance* obj, int delta) { obj->ModifyRefCount(delta); }

DlgInstance::DlgInstance(DlgContext* context, const Handle<Dlg>& dlg, const DlgObjID& start)
    : DlgContext(*context, dlg) {
    if (Dlg* d = GetDlg()) mpStartNode = d->FindNode(start);
}

DlgInstance::~DlgInstance() = default;

void DlgInstance::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor) visitor->VisitDlgInstance(this);
}

void DlgInstance::Init() {
    if (DlgNode* start = mpStartNode.get()) {
        if (MayCreateNode()) mpCurNodeInstance = DlgCreateNodeInstance(start, this, Handle<Dlg>());
    }
    mpStartNode = nullptr;
    if (!mpCurNodeInstance) InstantiatePending();
}

int DlgInstance::Update() {
    VisitSelfOnce();
    while (mpCurNodeInstance) {
        Ptr<DlgNodeInstance> cur = mpCurNodeInstance;
        if (cur->GetState() == DlgNodeInstance::eNew) {
            if (!cur->IsNodeVisible()) {
                if (mbStopAfterNode) {
                    StopAndPostExit();
                    return mStatus;
                }
                Advance();
                continue;
            }
            cur->PreExecute();
        }
        const int result = cur->Update();
        if (result == DlgNodeInstance::eRunning) {
            mStatus = eYielded;
            return mStatus;
        }
        if (result == DlgNodeInstance::eDone) {
            cur->PostExecute();
            if (mbStopAfterNode) {
                StopAndPostExit();
                return mStatus;
            }
            // A node may have replaced itself (a jump taken inside its update).
            if (mpCurNodeInstance == cur) Advance();
            continue;
        }
        if (result == DlgNodeInstance::eReleased) {
            if (mpCurNodeInstance == cur) ReleaseCurNodeInstance();
            continue;
        }
    }
    mStatus = eFinished;
    return mStatus;
}

void DlgInstance::Advance() {
    DlgNode* node = nullptr;
    Handle<Dlg> dlg = mhDlg;
    if (mpCurNodeInstance) {
        node = mpCurNodeInstance->GetDlgNode();
        dlg = mpCurNodeInstance->GetDlgHandle();
        if (mMode == eModeRun && node) mpCurNodeInstance->OnExecute(*node, mpCurNodeInstance.get());
        ReleaseCurNodeInstance();
    }
    if (IsHalted()) return;
    Dlg* d = dlg.GetObject();
    // Each node of the dialog is passed at most once per move: a cycle of
    // invisible nodes ends the chain instead of spinning.
    for (int steps = d ? d->GetNumNodes() : 0; node && d && steps > 0; --steps) {
        node = d->FindNode(node->mNext.GetID());
        if (!node) break;
        if (!MayCreateNode()) break;
        Ptr<DlgNodeInstance> next = DlgCreateNodeInstance(node, this, dlg);
        if (!next) break;
        if (next->IsNodeVisible()) {
            mpCurNodeInstance = next;
            break;
        }
    }
    if (!mpCurNodeInstance) InstantiatePending();
}

void DlgInstance::InstantiatePending() {
    ReleaseCurNodeInstance();
    if (mPending.empty()) return;
    DlgObjIDAndDlg entry = mPending.front();
    mPending.pop_front();
    Dlg* d = entry.mhDlg.GetObject();
    DlgNode* node = d ? d->FindNode(entry.mID) : nullptr;
    if (node && MayCreateNode()) mpCurNodeInstance = DlgCreateNodeInstance(node, this, entry.mhDlg);
}

void DlgInstance::JumpToNode(const Handle<Dlg>& dlg, const DlgObjID& id, const std::vector<DlgObjIDAndDlg>* pending) {
    StopCurNodeInstance();
    Dlg* d = dlg.GetObject();
    DlgNode* node = d ? d->FindNode(id) : nullptr;
    if (node && MayCreateNode()) mpCurNodeInstance = DlgCreateNodeInstance(node, this, dlg);
    mPending.clear();
    if (pending) mPending.insert(mPending.end(), pending->begin(), pending->end());
}

void DlgInstance::StopCurNodeInstance() {
    if (Ptr<DlgNodeInstance> cur = mpCurNodeInstance) {
        cur->OnForceStop();
        ReleaseCurNodeInstance();
    }
}

void DlgInstance::StopAndPostExit() {
    PostExitEvent(DlgEvent::msDefExitPri);
    mbStopAfterNode = false;
    mStatus = eStopped;
    ReleaseCurNodeInstance();
}

void DlgInstance::PauseCurNodeInstance() {
    if (mpCurNodeInstance) mpCurNodeInstance->Pause();
}

void DlgInstance::ResumeCurNodeInstance() {
    if (mpCurNodeInstance) mpCurNodeInstance->Resume();
}

DlgInstance* DlgInstance::GetLeafInstance() {
    DlgInstance* leaf = this;
    for (int depth = 0; depth < 1000 && leaf->mpCurNodeInstance; ++depth) {
        Ptr<DlgInstance> owned = leaf->mpCurNodeInstance->GetOwnedDlgInstance();
        if (!owned) break;
        leaf = owned.get();
    }
    return leaf;
}

void DlgInstance::SetStopAfterNodeCompletes(bool stop) { GetLeafInstance()->mbStopAfterNode = stop; }

bool DlgInstance::ProcessEvents(const Flags& eventFlags) {
    DlgEventQueue* queue = GetEventQueueIfExists();
    DlgEvent* event = queue ? queue->GetFrontEvent() : nullptr;
    if (!event) return false;
    switch (event->mKind) {
    case DlgEvent::eExit:
        if (!(eventFlags.mFlags & 2)) return false;
        ReleaseCurNodeInstance();
        queue->Clear();
        return true;
    case DlgEvent::eJump: {
        if (!(eventFlags.mFlags & 1)) return false;
        const DlgObjID target = event->mJumpToNodeID;
        const Handle<Dlg> dlg = event->mhJumpToDlg;
        const bool hasPending = event->mbHasPending;
        const std::vector<DlgObjIDAndDlg> pending = event->mPending;
        // The queue is cleared before the jump: stopping the current node
        // may post nothing that survives.
        queue->Clear();
        JumpToNode(dlg, target, hasPending ? &pending : nullptr);
        queue->Clear();
        return true;
    }
    case DlgEvent::eReturn:
        if (!(eventFlags.mFlags & 4)) return false;
        ReleaseCurNodeInstance();
        queue->Clear();
        return true;
    default:
        return false;
    }
}
