// One walk through a dialog: the node instance running now, the move to
// the next visible node, the taking of jump, return and exit events, and
// the nodes still to run after a jumped-to chain.
#pragma once

#include <deque>

#include "DialogExecution/DlgNodeInstance.h"
#include "ObjectModel/ObjOwner.h"

class DlgInstance : public DlgContext, public ObjOwner {
public:
    enum Status { eFinished = 1, eYielded = 2, eNotStarted = 3, eStopped = 4 };

    DlgInstance(DlgContext* context, const Handle<Dlg>& dlg, const DlgObjID& start);
    ~DlgInstance() override;

    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    void Init();
    int Update();
    bool ProcessEvents(const Flags& eventFlags);
    void Advance();
    void InstantiatePending();
    void JumpToNode(const Handle<Dlg>& dlg, const DlgObjID& node, const std::vector<DlgObjIDAndDlg>* pending);
    void StopCurNodeInstance();
    void ReleaseCurNodeInstance() { mpCurNodeInstance = nullptr; }
    void StopAndPostExit();
    void PauseCurNodeInstance();
    void ResumeCurNodeInstance();
    DlgInstance* GetLeafInstance();
    void SetStopAfterNodeCompletes(bool stop);

    DlgNodeInstance* GetCurNodeInstance() const { return mpCurNodeInstance.get(); }
    int GetStatus() const { return mStatus; }
    bool GetStopAfterNodeCompletes() const { return mbStopAfterNode; }
    size_t GetNumPending() const { return mPending.size(); }

private:
    bool MayCreateNode() { const int c = DecrementRemainingNodesCount(); return c == msInfiniteNodeCountRemaining || c >= 0; }

    Ptr<DlgNodeInstance> mpCurNodeInstance;
    WeakPtr<DlgNode> mpStartNode;
    std::deque<DlgObjIDAndDlg> mPending;
    bool mbStopAfterNode = false;
    int mStatus = eNotStarted;
};
