// Chain contexts: which node kinds may start, continue or fill an action
// chain, a data chain, or a chain whose context comes from its nodes. Used to
// check and build chains; execution does not consult them. A null dialog
// stands for one that is not loaded.
#pragma once

#include <map>

#include "DialogGraph/DlgNodeCriteria.h"
#include "DialogGraph/DlgObjID.h"

class Dlg;
class DlgNode;

class DlgNodeChainContext {
public:
    virtual ~DlgNodeChainContext() = default;
    virtual int GetChainContextTypeID() const = 0;
    virtual bool IsValidNodeChain(Dlg* dlg, const DlgObjID& id) const = 0;
    virtual void GetCriteriaStartNode(DlgNodeCriteria& criteria, Dlg* dlg, const DlgObjID& id) const = 0;
    virtual void GetCriteriaAfter(Dlg* dlg, const DlgObjID& id, DlgNodeCriteria& criteria) const = 0;
    virtual void GetCriteriaBefore(Dlg* dlg, const DlgObjID& id, DlgNodeCriteria& criteria) const = 0;
    virtual bool IsValidStartNode(Dlg* dlg, const DlgObjID& id) const = 0;
    virtual bool IsValidNodeAfter(Dlg* dlg, const DlgObjID& id, const DlgObjID& candidate) const = 0;
    virtual bool IsValidNodeBefore(Dlg* dlg, const DlgObjID& id, const DlgObjID& candidate) const = 0;

    static void Initialize();
    // Null for an id not in the map.
    static DlgNodeChainContext* ContextByID(int id);
    // The node of the chain holding id that begins it, walking back.
    static bool GetFirstInChain(Dlg* dlg, const DlgObjID& id, DlgNode*& out);

    static std::map<int, DlgNodeChainContext*> msChainContextMap;

protected:
    // Empties the criteria and sets the class flags with test required, any,
    // any, default not pass.
    static void SetStartCriteria(DlgNodeCriteria& criteria, unsigned classFlags);
};

class DlgNodeChainContextUnspecified : public DlgNodeChainContext {
public:
    int GetChainContextTypeID() const override { return 1; }
    bool IsValidNodeChain(Dlg* dlg, const DlgObjID& id) const override;
    void GetCriteriaStartNode(DlgNodeCriteria& criteria, Dlg* dlg, const DlgObjID& id) const override;
    void GetCriteriaAfter(Dlg* dlg, const DlgObjID& id, DlgNodeCriteria& criteria) const override;
    void GetCriteriaBefore(Dlg* dlg, const DlgObjID& id, DlgNodeCriteria& criteria) const override;
    bool IsValidStartNode(Dlg* dlg, const DlgObjID& id) const override;
    bool IsValidNodeAfter(Dlg* dlg, const DlgObjID& id, const DlgObjID& candidate) const override;
    bool IsValidNodeBefore(Dlg* dlg, const DlgObjID& id, const DlgObjID& candidate) const override;

    // The context that the chain holding id really runs in, or null.
    const DlgNodeChainContext* GetCC(int flavour) const;
    static int ChainFlavour(Dlg* dlg, const DlgObjID& id);

    static DlgNodeChainContextUnspecified msChainContext;
};

template <unsigned C>
class DlgNodeChainContextCatTyped : public DlgNodeChainContext {
public:
    bool IsValidNodeChain(Dlg* dlg, const DlgObjID& id) const override;
    void GetCriteriaStartNode(DlgNodeCriteria& criteria, Dlg* dlg, const DlgObjID& id) const override;
    void GetCriteriaAfter(Dlg* dlg, const DlgObjID& id, DlgNodeCriteria& criteria) const override;
    void GetCriteriaBefore(Dlg* dlg, const DlgObjID& id, DlgNodeCriteria& criteria) const override;
    bool IsValidStartNode(Dlg* dlg, const DlgObjID& id) const override;
    bool IsValidNodeAfter(Dlg* dlg, const DlgObjID& id, const DlgObjID& candidate) const override;
    bool IsValidNodeBefore(Dlg* dlg, const DlgObjID& id, const DlgObjID& candidate) const override;

protected:
    bool Acceptable(const DlgNode* node) const;
    virtual unsigned StartMask() const = 0;
};

class DlgNodeChainContextAction : public DlgNodeChainContextCatTyped<1> {
public:
    int GetChainContextTypeID() const override { return 2; }
    static DlgNodeChainContextAction msChainContext;

protected:
    unsigned StartMask() const override { return 0xB; }
};

class DlgNodeChainContextData : public DlgNodeChainContextCatTyped<4> {
public:
    int GetChainContextTypeID() const override { return 3; }
    static DlgNodeChainContextData msChainContext;

protected:
    unsigned StartMask() const override { return 0xE; }
};
