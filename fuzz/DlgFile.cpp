// Reads arbitrary bytes as a "dlog" dialog: once as a whole file, and once
// spliced into the body of a dialog the engine wrote (holding every node
// kind), so that the bytes land past a valid header. Any input must load or
// be refused cleanly; what loads is searched, walked, checked and written.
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
#include "Foundation/ConsoleBase.h"
#include "FuzzStreamFile.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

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
    FuzzStreamFile file("seed.dlog");
    {
        MetaStream s;
        s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&s, &dlg);
        s.Close();
    }
    return file.Bytes();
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
        std::set<DlgChild*> children;
        n->FindChildren(children);
        for (DlgChild* c : children) {
            dlg.FindChild(c->GetID());
            dlg.FindIDParentObj(c->GetID());
        }
    }
    FuzzStreamFile out("again.dlog");
    {
        MetaStream s;
        s.Open(Ptr<FileInterface>(&out), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&s, &dlg);
        s.Close();
    }
    Dlg again;
    FuzzStreamFile copy("again.dlog");   // outlives the stream over it
    MetaStream in;
    if (FuzzOpenForRead(in, copy, out.Bytes())) PerformMetaSerialize(&in, &again);
}

void ReadAndExercise(const std::vector<char>& bytes) {
    FuzzStreamFile file("fuzz.dlog");
    MetaStream in;
    if (!FuzzOpenForRead(in, file, bytes)) return;
    Dlg dlg;
    if (PerformMetaSerialize(&in, &dlg) && !in.GetErrorBits()) Exercise(dlg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<char> sSeed = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        DialogGraph_RegisterTypes();
        DlgNodeChainContext::Initialize();
        return Seed();
    }();
    static const size_t sHeader = FuzzStreamHeaderSize("seed.dlog", sSeed);
    ReadAndExercise(std::vector<char>(data, data + size));
    // Splice: two bytes choose a body position, the rest overwrites from there.
    if (size >= 2 && sSeed.size() > sHeader) {
        const size_t body = sSeed.size() - sHeader;
        const size_t at = sHeader + ((size_t)data[0] | (size_t)data[1] << 8) % body;
        std::vector<char> spliced(sSeed.begin(), sSeed.begin() + (long)at);
        spliced.insert(spliced.end(), data + 2, data + size);
        if (spliced.size() < sSeed.size() && (size & 1))
            spliced.insert(spliced.end(), sSeed.begin() + (long)spliced.size(), sSeed.end());
        ReadAndExercise(spliced);
    }
    return 0;
}
