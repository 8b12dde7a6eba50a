// The manager's start-up and shutdown as far as the dialog graph goes: the
// chain contexts, the downstream table and the kind registries. Running
// dialogs comes with dialog execution.
#include "DialogExecution/DlgManager.h"

#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgNodeChainContext.h"
#include "DialogGraph/DlgVisibilityConditions.h"

void DlgManager::Initialize() {
    DlgNodeChainContext::Initialize();
    DlgDownstreamVisibilityConditions::Initialize();
    DlgNode::Shutdown();
    DlgChild::Shutdown();
    DialogGraph_RegisterClasses();
}

void DlgManager::Shutdown() {
    DlgNode::Shutdown();
    DlgChild::Shutdown();
}
