// Ids of dialog objects (dialogs, folders, nodes, children, conditions): a
// case-insensitive Symbol whose null value is a fixed text, not zero; the
// owner base, the pairing records and the hashing and ordering that key the
// dialog containers.
#pragma once

#include <cstdint>

#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/Handle.h"

class MetaClassDescription;
class Dlg;
class DlgNode;

class DlgObjID {
public:
    // The Symbol of "_*_**_TheEnd_**_*_".
    static const DlgObjID msNULL;

    DlgObjID();
    explicit DlgObjID(const String& text) : mID(text) {}
    explicit DlgObjID(const Symbol& id) : mID(id) {}

    // A new id from the platform's GUID text.
    void Generate();
    bool IsNull() const;
    uint64_t GetCRC() const { return mID.GetCRC(); }

    friend bool operator==(const DlgObjID& a, const DlgObjID& b) { return a.mID == b.mID; }
    friend bool operator!=(const DlgObjID& a, const DlgObjID& b) { return a.mID != b.mID; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Symbol mID;

private:
    struct NullTag {};
    explicit DlgObjID(NullTag);
};

// The low 32 bits; a hash map takes them modulo its bucket count.
struct DlgNodeIDHash {
    size_t operator()(const DlgObjID& id) const { return (size_t)(uint32_t)id.GetCRC(); }
};
struct DlgNodeIDPredicate {
    bool operator()(const DlgObjID& a, const DlgObjID& b) const { return a == b; }
};
// Unsigned 64-bit order: high word first, then low word.
struct DlgObjIDLess {
    bool operator()(const DlgObjID& a, const DlgObjID& b) const { return a.GetCRC() < b.GetCRC(); }
};

class DlgObjIDOwner {
public:
    DlgObjIDOwner() = default;
    explicit DlgObjIDOwner(const DlgObjID& id) : mDlgObjID(id) {}
    virtual ~DlgObjIDOwner() = default;
    virtual MetaClassDescription* GetMetaClassDescription() const;

    DlgObjID& GetID() { return mDlgObjID; }
    const DlgObjID& GetID() const { return mDlgObjID; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgObjID mDlgObjID;
};

struct DlgObjIDAndDlg {
    DlgObjID    mID;
    Handle<Dlg> mhDlg;   // registered as "mDlg"
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

struct NodeAndDlg {
    DlgNode*    mpNode = nullptr;
    Handle<Dlg> mhDlg;
};
