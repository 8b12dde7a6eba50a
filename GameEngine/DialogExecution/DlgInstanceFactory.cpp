// Which instance class runs each node and child kind, and the types the
// saved dialog state holds.
#include "DialogExecution/DlgActionNodeInstances.h"
#include "DialogExecution/DlgNodeInstanceChoices.h"
#include "DialogExecution/DlgNodeInstanceConditional.h"
#include "DialogExecution/DlgNodeInstanceExchange.h"
#include "DialogExecution/DlgNodeInstanceJump.h"
#include "DialogExecution/DlgNodeInstanceSequence.h"

using namespace DlgConstants;

Ptr<DlgNodeInstance> DlgCreateNodeInstance(DlgNode* node, DlgContext* context, const Handle<Dlg>& dlg) {
    if (!node || !context) return nullptr;
    Ptr<DlgNodeInstance> i;
    switch (node->GetClassID()) {
    case eDlgNodeChoices: i = new DlgNodeInstanceChoices(context, dlg, node); break;
    case eDlgNodeConditional: i = new DlgNodeInstanceConditional(context, dlg, node); break;
    case eDlgNodeChore: i = new DlgNodeInstanceChore(context, dlg, node); break;
    case eDlgNodeExchange: i = new DlgNodeInstanceExchange(context, dlg, node); break;
    case eDlgNodeExit: i = new DlgNodeInstanceExit(context, dlg, node); break;
    case eDlgNodeIdle: i = new DlgNodeInstanceIdle(context, dlg, node); break;
    case eDlgNodeJump: i = new DlgNodeInstanceJump(context, dlg, node); break;
    case eDlgNodeLogic: i = new DlgNodeInstanceLogic(context, dlg, node); break;
    case eDlgNodeScript: i = new DlgNodeInstanceScript(context, dlg, node); break;
    case eDlgNodeSequence: i = new DlgNodeInstanceSequence(context, dlg, node); break;
    case eDlgNodeStart: i = new DlgNodeInstanceStart(context, dlg, node); break;
    case eDlgNodeText: i = new DlgNodeInstanceText(context, dlg, node); break;
    case eDlgNodeWait: i = new DlgNodeInstanceWait(context, dlg, node); break;
    case eDlgNodeNotes: i = new DlgNodeInstanceNotes(context, dlg, node); break;
    case eDlgNodeCancelChoices: i = new DlgNodeInstanceCancelChoices(context, dlg, node); break;
    default: return nullptr;
    }
    i->Init();
    return i;
}

Ptr<DlgChildInstance> DlgCreateChildInstance(DlgChild* child, DlgContext* context, const Handle<Dlg>& dlg,
                                             DlgNode* node, const DlgObjID& id) {
    if (!child || !context) return nullptr;
    Ptr<DlgChildInstance> i;
    switch (child->GetClassID()) {
    case eDlgChildChoice:
        i = new DlgChoiceInstance(context, dlg, node, id, *static_cast<DlgChoice*>(child));
        break;
    case eDlgChildCase: i = new DlgConditionalCaseInstance(context, dlg, node, id); break;
    case eDlgChildElement: i = new DlgNodeInstanceSequence::ElemInstance(context, node, id); break;
    default: i = new DlgChildInstance(context, dlg, node, id); break;
    }
    i->Init();
    return i;
}

void DialogExecution_RegisterTypes() {
    MetaClassDescription_Typed<DlgExecutionCountMap>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeInstanceSequence::ElemInstanceData>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgSequenceElemDataArray>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgObjID>::GetMetaClassDescription();
}
