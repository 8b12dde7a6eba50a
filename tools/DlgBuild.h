// Node-based dialogs built in code, for the content tool and the tests: a
// node added under its id and name, and two nodes chained.
#pragma once

#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgNode.h"

// A new node of type T, initialized, added to the dialog and its look-ups.
template <class T>
T* AddDlgNode(Dlg& dlg, const char* id) {
    T* n = new T();
    n->GetID() = DlgObjID(String(id));
    n->mName = Symbol(id);
    n->Initialize();
    dlg.AddNode(n);
    dlg.AddNodeToLookupMaps(n);
    return n;
}

// a's next is b and b's previous is a, in the chain context 1.
inline void LinkDlgNodes(DlgNode* a, DlgNode* b) {
    a->mNext = DlgNodeLink(b->GetID(), 1);
    b->mPrev = DlgNodeLink(a->GetID(), 1);
}
