// Reads arbitrary bytes as a "dlog" dialog, whole and spliced into a dialog
// the engine wrote holding every node kind. Any input must load or be refused
// cleanly; what loads is searched, walked, checked and written.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgNodeChainContext.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgNodeJump.h"
#include "DialogGraph/DlgNodeSequence.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogFuzz.h"

namespace {

void RegisterTypes() {
    DialogGraph_RegisterTypes();
    DlgNodeChainContext::Initialize();
}

template <class T>
T* Add(Dlg& dlg, const char* id, DlgNode*& prev) {
    T* n = new T();
    n->GetID() = DlgObjID(String(id));
    n->mName = Symbol(id);
    n->Initialize();
    if (prev) {
        prev->mNext = DlgNodeLink(n->GetID(), 1);
        n->mPrev = DlgNodeLink(prev->GetID(), 1);
    }
    prev = n;
    dlg.AddNode(n);
    return n;
}

std::vector<char> Seed() {
    Dlg dlg;
    auto* folder = new DlgFolder();
    folder->GetID() = DlgObjID(String("folder"));
    auto* head = new DlgFolderChild();
    head->GetID() = DlgObjID(String("head"));
    folder->AddChild(head);
    dlg.AddFolder(folder);
    DlgNode* prev = nullptr;
    auto* start = Add<DlgNodeStart>(dlg, "start", prev);
    start->mFlags.Set(DlgNode::eBeginsChain);
    start->mPrev = DlgNodeLink(head->GetID(), 1);
    head->mLink = DlgNodeLink(start->GetID(), 1);
    auto* choices = Add<DlgNodeChoices>(dlg, "choices", prev);
    auto* choice = new DlgChoice();
    choice->GetID() = DlgObjID(String("choice"));
    choice->AddCondition(new DlgConditionTime());
    choice->AddCondition(new DlgConditionInput());
    choices->mChoices.AddChild(choice);
    auto* exchange = Add<DlgNodeExchange>(dlg, "exchange", prev);
    exchange->GetLineCollection()->mLines[1].mLangResProxy.mID = 5;
    exchange->mEntries.Push_Back({1, DlgNodeExchange::eLine});
    choice->mLink = DlgNodeLink(exchange->GetID(), 1);
    auto* cond = Add<DlgNodeConditional>(dlg, "cond", prev);
    cond->mCases.AddChild(new DlgConditionalCase());
    auto* seq = Add<DlgNodeSequence>(dlg, "seq", prev);
    seq->mElements.AddChild(new DlgNodeSequence::Element());
    seq->mElemUseCriteria.AddClassID(3);
    Add<DlgNodeChore>(dlg, "chore", prev);
    Add<DlgNodeIdle>(dlg, "idle", prev);
    Add<DlgNodeLogic>(dlg, "logic", prev);
    Add<DlgNodeScript>(dlg, "script", prev)->mScriptText = "x = 1";
    Add<DlgNodeWait>(dlg, "wait", prev)->AddCondition(new DlgConditionRule());
    Add<DlgNodeJump>(dlg, "jump", prev);
    Add<DlgNodeText>(dlg, "text", prev)->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("k"), 1);
    Add<DlgNodeNotes>(dlg, "notes", prev)->mNoteText = "n";
    Add<DlgNodeCancelChoices>(dlg, "cancel", prev);
    Add<DlgNodeExit>(dlg, "exit", prev);
    return FuzzWriteObject(dlg, "seed.dlog");
}

void Exercise(Dlg& dlg) {
    std::vector<DlgObjID> links;
    for (int i = 0; i < dlg.GetNumNodes(); ++i) {
        DlgNode* n = dlg.GetNode(i);
        links.clear();
        n->GetLinks(links);
        dlg.FindNode(n->mName);
        dlg.FindChainFirstNode(n->GetID());
        dlg.FindNodeChainCCType(n->GetID());
        DlgNodeChainContextAction::msChainContext.IsValidNodeChain(&dlg, n->GetID());
        DlgNodeChainContextUnspecified::msChainContext.IsValidNodeChain(&dlg, n->GetID());
        Set<Ptr<DlgChild>> children;
        n->FindChildren(children);
        for (DlgChild* c : children) {
            dlg.FindChild(c->GetID());
            dlg.FindIDParentObj(c->GetID());
        }
    }
    DialogFuzzWriteAndReadBack(dlg, "again.dlog");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return DialogFuzzOne<Dlg>(data, size, "fuzz.dlog", RegisterTypes, Seed, Exercise);
}
