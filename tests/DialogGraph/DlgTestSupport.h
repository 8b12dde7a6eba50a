// Dialog-graph test support: a stand-in for the rule type (registered under
// its real name: rules live above the dialog graph), stream helpers over
// memory, and small builders of dialogs.
#pragma once

#include <string>

#include "Containers/Map.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgGraphServices.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgNodeJump.h"
#include "DialogGraph/DlgNodeSequence.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

namespace dlgtest {

// A rule as the dialog graph sees one: a value that streams itself, with a
// set-up that is not streamed.
struct FakeRule {
    String mConditions;
    int mActions = 0;
    bool mPrepared = false;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        META_MEMBER(pDesc, FakeRule, mConditions);
        META_MEMBER(pDesc, FakeRule, mActions);
    }
};

}  // namespace dlgtest

META_TYPE_NAME(dlgtest::FakeRule, "Rule")

namespace dlgtest {

inline void RegisterStandIns() {
    DialogGraph_RegisterTypes();
    MetaClassDescription_Typed<FakeRule>::GetMetaClassDescription();
    DlgGraphServices& s = GetDlgGraphServices();
    s.RuleIsEmpty = [](const void* r) {
        const auto* rule = static_cast<const FakeRule*>(r);
        return rule->mConditions.empty() && rule->mActions == 0;
    };
    s.PrepareVisibilityRule = [](void* r) { static_cast<FakeRule*>(r)->mPrepared = true; };
}

// A note of one entry; its collection keys it by its own id.
inline void AddNote(NoteCollection& notes, int id, const char* text) {
    auto* note = new Note();
    note->miUniqueID = id;
    auto* entry = new Note::Entry();
    entry->mText = text;
    note->mEntries.Push_Back(Ptr<Note::Entry>(entry));
    notes.mNotes[id] = Ptr<Note>(note);
}

inline String NoteText(const NoteCollection& notes, int id) {
    Ptr<Note> note = notes.GetNote(id);
    return note && note->mEntries.GetSize() ? note->mEntries[0]->mText : String("<none>");
}

inline std::string Bytes(FileMemory& file) {
    file.Seek(0, eSeek_Begin);
    std::string bytes((size_t)file.FileSize(), '\0');
    file.Read(bytes.data(), (int)bytes.size());
    return bytes;
}

template <class T>
std::string Write(T& obj) {
    FileMemory file;
    {
        MetaStream s;
        s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&s, &obj);
        s.Close();
    }
    return Bytes(file);
}

template <class T>
bool Read(const std::string& bytes, T& obj, bool* writeback = nullptr) {
    FileMemory file;
    file.Write(bytes.data(), (int)bytes.size());
    file.SetFilename("test.dlog");
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
    const bool ok = PerformMetaSerialize(&s, &obj) && !s.GetErrorBits();
    if (writeback) *writeback = s.IsWriteback();
    return ok;
}

inline DlgObjID Id(const char* text) { return DlgObjID(String(text)); }

template <class T>
T* AddNode(Dlg& dlg, const char* id, const char* name) {
    T* n = new T();
    n->GetID() = Id(id);
    n->mName = Symbol(name);
    dlg.AddNode(n);
    dlg.AddNodeToLookupMaps(n);
    return n;
}

template <class C>
C* AddChild(DlgChildSet& set, const char* id, const char* name, const DlgObjID& link) {
    C* c = new C();
    c->GetID() = Id(id);
    c->mName = Symbol(name);
    c->mLink = DlgNodeLink(link, 1);
    set.AddChild(c);
    return c;
}

// Links a into b: a's next is b, b's previous is a.
inline void Chain(DlgNode* a, DlgNode* b) {
    a->mNext = DlgNodeLink(b->GetID(), a->mChainContextTypeID);
    b->mPrev = DlgNodeLink(a->GetID(), b->mChainContextTypeID);
}

// b begins the chain that hangs from the child.
inline void Hang(DlgChild* head, DlgNode* b) {
    head->mLink = DlgNodeLink(b->GetID(), 1);
    b->mPrev = DlgNodeLink(head->GetID(), b->mChainContextTypeID);
    b->mFlags.Set(DlgNode::eBeginsChain);
}

inline DlgFolder* AddFolder(Dlg& dlg, const char* id, const char* name) {
    auto* f = new DlgFolder();
    f->GetID() = Id(id);
    f->mName = Symbol(name);
    dlg.AddFolder(f);
    return f;
}

}  // namespace dlgtest
