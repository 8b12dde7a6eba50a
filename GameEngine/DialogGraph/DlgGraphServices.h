// What the dialog graph asks of the layers above it (rules, dialog
// execution, classic dialogs). Filled by the engine's
// ConnectServices() and by tests; an unfilled service answers false, 0, null.
#pragma once

#include "Foundation/Service.h"

class DlgContext;
class DlgNodeCriteria;
class DlgObjID;

struct DlgGraphServices {
    // Rules (game rules layer): whether a rule is empty; prepare a new
    // visibility rule (the game logic's properties, its flags).
    Service<bool(const void* rule)> RuleIsEmpty;
    Service<void(void* rule)> PrepareVisibilityRule;
    // Dialog execution: evaluate the dialog of the context from start with a
    // fresh evaluation context; whether a node passing the criteria is
    // reached, lowering the budget by the nodes evaluated.
    Service<bool(DlgContext* context, int& budget, const DlgNodeCriteria& criteria, const DlgObjID& start)>
        EvaluateDownstream;
    // Node-based dialogs turned on at run time: the classic system stands down
    // as engine shutdown would do it (classic dialog layer), then the dialog
    // manager starts (dialog execution).
    Service<void()> StopClassicDialogs;
    Service<void()> InitializeDlgManager;
};

DlgGraphServices& GetDlgGraphServices();
