// The bases of the dialog graph: links, chain heads, nodes, children and
// child sets, and the registry of node and child kinds.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "Containers/Set.h"
#include "DialogGraph/DlgConstants.h"
#include "DialogGraph/DlgObjID.h"
#include "DialogGraph/DlgObjectProps.h"
#include "DialogGraph/DlgVisibilityConditions.h"
#include "Foundation/TaskOwner.h"
#include "ObjectModel/Handle.h"

class Dlg;
class DlgChild;
class DlgChildInstance;
class DlgChildSet;
class DlgContext;
class DlgNode;
class DlgNodeInstance;
class LanguageResProxy;
class MetaClassDescription;
class MetaStream;

// A link names its target by the target's id; it has no identity of its own.
class DlgNodeLink : public DlgObjIDOwner {
public:
    DlgNodeLink() = default;
    DlgNodeLink(const DlgObjID& target, int requiredCCType) : DlgObjIDOwner(target), mRequiredCCType(requiredCCType) {}
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    int mRequiredCCType = DlgConstants::eCCUnspecified;
};

class DlgChainHead : public DlgObjIDOwner {
public:
    // With generate, the head gets a new id.
    explicit DlgChainHead(bool generate = false);
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgNodeLink mLink;
};

// Saved-state keys of an object, cached by the run time; never streamed.
class DlgStatePropKeyOwner {
public:
    virtual ~DlgStatePropKeyOwner() = default;
    // The first key stored for an index stays.
    void AddPropKey(int index, const Symbol& key) { mStateKeys.emplace(index, key); }
    const Symbol* GetPropKey(int index) const;

    std::map<int, Symbol> mStateKeys;
};

class DlgNodeFactory {
public:
    virtual ~DlgNodeFactory() = default;
    virtual DlgNode* CreateNode() const = 0;
};

struct DlgNodeClassInfo {
    Symbol mName;
    int mClassID = 0;
    unsigned mClassFlags = 0;
    const DlgNodeFactory* mpFactory = nullptr;
    const DlgNode* mpExampleNode = nullptr;
};

struct DlgChildClassInfo {
    const DlgChild* mpExampleChild = nullptr;
    Symbol mName;
    int mClassID = 0;
    int mOwningNodeClassID = 0;
};

class DlgNode : public WeakPointerID,
                public DlgObjIDOwner,
                public DlgObjectPropsOwner,
                public DlgVisibilityConditionsOwner,
                public DlgStatePropKeyOwner,
                public TaskOwner {
public:
    enum { eBeginsChain = 0x4 };

    explicit DlgNode(int chainContext = DlgConstants::eCCUnspecified);
    // Child sets are members of the kinds: a copy registers its own.
    DlgNode(const DlgNode& other);
    DlgNode& operator=(const DlgNode&) = delete;
    ~DlgNode() override = default;

    // Settles an unspecified context from the class flags and refreshes the
    // system parents of the property sets.
    virtual void Initialize();
    // Adds the language resources the node carries; false when none.
    virtual bool CollectLanguage(std::vector<const LanguageResProxy*>& out) const;
    // The run-time instance of the node; dialog execution makes them, the
    // graph answers none.
    virtual DlgNodeInstance* CreateInstance(DlgContext* context, const Handle<Dlg>& dlg);
    virtual unsigned GetClassFlags() const = 0;
    virtual int GetClassID() const = 0;
    virtual const DlgNodeClassInfo* GetClassInfo() const = 0;
    void GetSystemParentMatches(DlgObjectProps::PropsTypeT type, std::set<Handle<PropertySet>>& out) override;
    // Appends the child sets in the kind's order; answers the array's size.
    virtual int GetOrderedChildSets(std::vector<DlgChildSet*>& out) const;
    virtual DlgChildSet* GetPrimaryChildSet() const { return nullptr; }
    MetaClassDescription* GetMetaClassDescription() const override = 0;

    void RegisterChildSet(const Symbol& name, DlgChildSet* set) { mChildSets[name] = set; }
    DlgChildSet* FindChildSet(const Symbol& name) const;
    DlgChild* FindChild(const Symbol& name) const;
    DlgChild* FindChild(const DlgObjID& id) const;
    // Adds every child of every set, ordered by address; whether any was new.
    bool FindChildren(Set<Ptr<DlgChild>>& out) const;
    DlgChildSet* FindChildSetWithChild(const DlgObjID& id, Symbol& setName, int* position) const;
    // Appends the targets this node leads to (children's chains, then next).
    int GetLinks(std::vector<DlgObjID>& out) const;
    DlgObjID GetPrevChainHeadID() const;
    const std::map<Symbol, DlgChildSet*>& GetChildSets() const { return mChildSets; }

    static void Shutdown();
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static std::vector<const DlgNodeClassInfo*> msNodeClasses;

    DlgNodeLink mPrev;
    DlgNodeLink mNext;
    Symbol mName;
    Flags mFlags;
    int mChainContextTypeID;

private:
    std::map<Symbol, DlgChildSet*> mChildSets;   // not owned: members of the kind
};

class DlgChild : public DlgChainHead,
                 public DlgObjectPropsOwner,
                 public DlgVisibilityConditionsOwner,
                 public DlgStatePropKeyOwner {
public:
    DlgChild() : DlgChainHead(false) {}
    ~DlgChild() override = default;

    MetaClassDescription* GetMetaClassDescription() const override = 0;
    // With generate, a new id; refreshes the system parents.
    virtual void Initialize(bool generate);
    virtual int GetClassID() const = 0;
    virtual const DlgChildClassInfo* GetClassInfo() const = 0;
    void GetSystemParentMatches(DlgObjectProps::PropsTypeT type, std::set<Handle<PropertySet>>& out) override;
    // The run-time instance; made by dialog execution.
    virtual DlgChildInstance* CreateInstance(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node,
                                             const DlgObjID& id);
    virtual const char* GetTypeKeyword() const = 0;

    static void Shutdown();
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static std::vector<const DlgChildClassInfo*> msChildClasses;

    Symbol mName;
};

// An ordered group of children, which it owns. Copies copy the children.
class DlgChildSet {
public:
    DlgChildSet() = default;
    DlgChildSet(const DlgChildSet& other);
    DlgChildSet& operator=(const DlgChildSet& other);
    virtual ~DlgChildSet() { Clear(); }

    // The class description of the children the set holds.
    virtual MetaClassDescription* GetChildDesc() const = 0;
    virtual MetaClassDescription* GetMetaClassDescription() const;

    int GetNumChildren() const { return (int)mChildren.size(); }
    // Null for an index out of range.
    DlgChild* GetChild(int index) const;
    DlgChild* FindChild(const DlgObjID& id, int* position = nullptr) const;
    template <class T>
    T* GetChild(int index) const { return dynamic_cast<T*>(GetChild(index)); }
    template <class T>
    T* FindChild(const DlgObjID& id) const { return dynamic_cast<T*>(FindChild(id)); }
    // Takes ownership.
    void AddChild(DlgChild* child) { mChildren.push_back(child); }
    void Clear();
    const std::vector<DlgChild*>& GetChildren() const { return mChildren; }

    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

private:
    std::vector<DlgChild*> mChildren;
};

// Polymorphic objects in dialog streams: the 8-byte class symbol, then the
// body. The class must be a kind of base; anything else fails the read.
void* DlgReadPolymorphic(MetaStream* stream, const MetaClassDescription* base, const char* reader,
                         const MetaClassDescription** outDesc);
bool DlgWritePolymorphic(MetaStream* stream, void* obj, const MetaClassDescription* desc);
// Whether desc is base or has it among its base classes.
bool DlgDescDerivesFrom(const MetaClassDescription* desc, const MetaClassDescription* base);

// Dialog objects and registry records are owned by their dialog, node, set or
// kind: a Ptr never frees them.
inline void PtrModifyRefCount(DlgNode*, int) {}
inline void PtrModifyRefCount(DlgChild*, int) {}
inline void PtrModifyRefCount(DlgChildSet*, int) {}
inline void PtrModifyRefCount(DlgNodeClassInfo*, int) {}
inline void PtrModifyRefCount(DlgChildClassInfo*, int) {}
