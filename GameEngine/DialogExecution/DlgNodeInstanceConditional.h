// The run-time side of a Conditional node: the first visible case's chain
// runs nested.
#pragma once

#include "DialogExecution/DlgNodeInstance.h"
#include "DialogGraph/DlgNodeSequence.h"

class DlgConditionalCaseInstance : public DlgChildInstance {
public:
    using DlgChildInstance::DlgChildInstance;
};

class DlgNodeInstanceConditional : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    using DlgNodeInstance::DlgNodeInstance;
    ~DlgNodeInstanceConditional() override;

    void Init() override;
    int Update() override;
    Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& id) override;
    void OnForceStop() override;
    Ptr<DlgInstance> GetOwnedDlgInstance() override;
    bool GetNextChildID(DlgObjID& id) override;
    DlgObjID ResolveToNode(DlgContext::Mode mode, DlgObjID& childID, bool visit, bool execute, Handle<Dlg>* dlg) override;
    bool EvaluateOptionConditions(const DlgObjID& id);
    void CreateOptionInstances();

private:
    std::map<DlgObjID, Ptr<DlgChildInstance>, DlgObjIDLess> mCases;
};
