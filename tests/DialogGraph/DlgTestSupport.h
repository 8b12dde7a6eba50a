// Dialog-graph test support: stand-ins for the rule and note-collection
// types (registered under their real names), stream helpers over memory, and
// a dialog that holds every node kind with non-default members.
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

// A rule as the dialog graph sees one: a value that streams itself.
struct FakeRule {
    String mConditions;
    int mActions = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        META_MEMBER(pDesc, FakeRule, mConditions);
        META_MEMBER(pDesc, FakeRule, mActions);
    }
};

struct FakeNotes {
    Map<int, String> mNotes;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        META_MEMBER(pDesc, FakeNotes, mNotes);
    }
};

}  // namespace dlgtest

META_TYPE_NAME(dlgtest::FakeRule, "Rule")
META_TYPE_NAME(dlgtest::FakeNotes, "NoteCollection")

namespace dlgtest {

inline void RegisterStandIns() {
    DialogGraph_RegisterTypes();
    MetaClassDescription_Typed<FakeRule>::GetMetaClassDescription();
    MetaClassDescription_Typed<FakeNotes>::GetMetaClassDescription();
    DlgGraphServices& s = GetDlgGraphServices();
    s.RuleIsEmpty = [](const void* r) {
        const auto* rule = static_cast<const FakeRule*>(r);
        return rule->mConditions.empty() && rule->mActions == 0;
    };
    s.NoteCount = [](const void* n) { return (int)static_cast<const FakeNotes*>(n)->mNotes.size(); };
    s.HasNote = [](const void* n, int id) { return static_cast<const FakeNotes*>(n)->mNotes.count(id) != 0; };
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
