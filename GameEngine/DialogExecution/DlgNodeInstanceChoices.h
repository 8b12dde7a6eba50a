// The run-time side of a Choices node: offering its visible, playable
// choices with their presentation, and once per frame taking those whose
// conditions hold, through the pre- and post-choice chains.
#pragma once

#include "DialogExecution/DlgConditionInstance.h"
#include "DialogExecution/DlgNodeInstance.h"
#include "DialogGraph/DlgNodeChoices.h"

class DlgNodeExchange;

class DlgChoiceInstance : public DlgConditionSetInstance, public DlgChildInstance {
public:
    DlgChoiceInstance(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node, const DlgObjID& id,
                      const DlgConditionSet& conditions);

    void SetPresentation(PropertySet* props);
    DlgNodeChoices* GetChoicesNode() const;
    DlgChoice* GetChoice() const;
    String GetFirstLineText() const;
    const PropertySet& GetPresentation() const { return mPresentation; }
    // The input condition's id, the game's name for the offered choice.
    int GetInputID() const;

    Ptr<DlgContext> mpOwner;
    DlgObjID mChoicesNodeID;
    DlgObjID mChoiceID;
    PropertySet mPresentation;
};

class DlgNodeInstanceChoices : public DlgNodeInstance {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    using ChoiceArray = DlgInstanceSet::ChoiceArray;
    enum SetKey { eActive, ePending };
    static const Symbol msKeyActiveChoicesInstProps;    // "dlg active instance choices"
    static const Symbol msKeyPendingChoicesInstProps;   // "dlg pending instance choices"

    using DlgNodeInstance::DlgNodeInstance;

    int Update() override;
    Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& id) override;
    void GetVisibleChoices(std::vector<DlgObjID>& out);
    void ActivateChoices(const std::vector<DlgObjID>& ids);

    static std::map<Symbol, ChoiceArray>* GetInstChoicesProps(DlgContext* context, SetKey key);
    static void ClearInstChoicesProps(DlgContext* context, SetKey key);
    static void RemoveInstChoicesProps(DlgContext* context, SetKey key);
    static void RemoveNodeChoices(std::map<Symbol, ChoiceArray>* set, const Symbol& node);
    static void GetActiveChoices(DlgContext* context, ChoiceArray& out);
    static void ClearAllInstChoices(DlgContext* context);
    static void OnInstanceEnding(DlgContext* context);
    static void PeriodicCallPerInstance(DlgContext* context);

private:
    DlgExecutor mExecutor;   // evaluations started from this node only
};
