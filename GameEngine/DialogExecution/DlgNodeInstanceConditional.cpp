// Conditional cases: the first visible one is taken.
#include "DialogExecution/DlgNodeInstanceConditional.h"

#include "DialogExecution/DlgInstance.h"

DlgNodeInstanceConditional::~DlgNodeInstanceConditional() = default;

void DlgNodeInstanceConditional::Init() {
    DlgNodeInstance::Init();
    CreateOptionInstances();
}

void DlgNodeInstanceConditional::CreateOptionInstances() {
    mCases.clear();
    auto* node = GetDlgNodeAs<DlgNodeConditional>();
    if (!node) return;
    for (DlgChild* c : node->mCases.GetChildren())
        mCases[c->GetID()] = DlgCreateChildInstance(c, this, Handle<Dlg>(), node, c->GetID());
}

Ptr<DlgChildInstance> DlgNodeInstanceConditional::CreateChildInstance(const DlgObjID& id) {
    DlgNode* node = GetDlgNode();
    if (!node) return nullptr;
    Ptr<DlgChildInstance> c = new DlgConditionalCaseInstance(this, Handle<Dlg>(), node, id);
    c->Init();
    return c;
}

int DlgNodeInstanceConditional::Update() {
    if (!GetDlgNode() || IsNodeVisible()) VisitSelfOnce();
    ProcessStopRequest();
    if (mState == eReleased) return mState;
    return OrganizerUpdate(this);
}

DlgObjID DlgNodeInstanceConditional::ResolveToNode(DlgContext::Mode, DlgObjID& childID, bool visit, bool execute,
                                                   Handle<Dlg>* dlg) {
    childID = DlgObjID::msNULL;
    auto* node = GetDlgNodeAs<DlgNodeConditional>();
    if (!node) return DlgObjID::msNULL;
    if (dlg) *dlg = mhDlg;
    for (DlgChild* c : node->mCases.GetChildren()) {
        auto it = mCases.find(c->GetID());
        if (it == mCases.end() || !it->second) continue;
        DlgChildInstance* ci = it->second.get();
        if (!ci->IsVisible(*c, ci)) continue;
        if (visit) ci->VisitSelf();
        if (execute) ci->OnExecute(*c, ci);
        childID = c->GetID();
        return c->mLink.GetID();
    }
    return DlgObjID::msNULL;
}

bool DlgNodeInstanceConditional::EvaluateOptionConditions(const DlgObjID& id) {
    auto* node = GetDlgNodeAs<DlgNodeConditional>();
    DlgChild* c = node ? node->mCases.FindChild(id) : nullptr;
    auto it = mCases.find(id);
    if (!c || it == mCases.end() || !it->second) return true;
    return it->second->IsVisible(*c, it->second.get());
}

bool DlgNodeInstanceConditional::GetNextChildID(DlgObjID& id) {
    return ResolveToNode(eModeEvaluate, id, false, false, nullptr) != DlgObjID::msNULL;
}

void DlgNodeInstanceConditional::OnForceStop() {
    mExecutor.StopAllDlgs(true);
    StopActivity();
}

Ptr<DlgInstance> DlgNodeInstanceConditional::GetOwnedDlgInstance() { return mExecutor.GetSingleActiveInstance(); }
