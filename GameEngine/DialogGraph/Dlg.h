// A node-based dialog ("dlog" resource): its folders and nodes, the language
// database of its text, lookups by id, name and child, and walks over its
// chains. Every live dialog is in Dlg::msDlgList.
#pragma once

#include <vector>

#include "Containers/Callbacks.h"
#include "Containers/DCArray.h"
#include "Containers/DependencyLoader.h"
#include "Containers/FlatKeyTable.h"
#include "Containers/HashMap.h"
#include "Containers/LinkedListBase.h"
#include "DialogGraph/DlgNode.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageLookupMap.h"
#include "ObjectModel/Handle.h"

class DlgFolderChild : public DlgChild {
public:
    // Folder children are not in the child-kind registry: an empty record.
    int GetClassID() const override { return DlgConstants::eDlgChildFolder; }
    const DlgChildClassInfo* GetClassInfo() const override;
    const char* GetTypeKeyword() const override { return DlgConstants::strKeywordChain; }
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class DlgFolder : public DlgObjIDOwner, public DlgChildSet, public TaskOwner {
public:
    MetaClassDescription* GetChildDesc() const override;
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Symbol mName;
};

class Dlg : public DlgObjIDOwner, public ListNode<Dlg, 0>, public TaskOwner {
public:
    enum { ePerLanguageDB = 0x4 };

    Dlg();
    Dlg(const Dlg&) = delete;
    Dlg& operator=(const Dlg&) = delete;
    ~Dlg() override;
    MetaClassDescription* GetMetaClassDescription() const override;

    // Deletes every node and folder and empties the maps; with true also
    // clears the language database's text.
    void Clear(bool clearLangDB);

    // The embedded database, or with the per-language flag the loaded
    // per-language one.
    LanguageDB* GetLangDB();
    static Dlg* FindDlgByLanguageDB(const LanguageDB* langDB);
    void OnGameLanguageChanged(const String& language);
    static void SetGameLanguage(const String& language);
    // The database's per-language file name; empty for a name that is not
    // one of the languages.
    static String CreateFilenameForLanguage(const String& dlgName, const String& language);
    const HandleBase& GetLanguageDBHandle() const { return mhLangDB; }

    int GetNumFolders() const { return (int)mFolders.size(); }
    // Null for an index out of range.
    DlgFolder* GetFolder(int index) const;
    DlgFolder* FindFolder(const DlgObjID& id, int* position = nullptr) const;
    // Takes ownership; the maps are not updated (AddNodeToLookupMaps, UpdateChildLookupMap).
    void AddFolder(DlgFolder* folder) { mFolders.push_back(folder); }
    void AddNode(DlgNode* node) { mNodes.push_back(node); }
    int GetNumNodes() const { return (int)mNodes.size(); }
    DlgNode* GetNode(int index) const;

    DlgNode* FindNode(const DlgObjID& id) const;
    DlgNode* FindNode(const Symbol& name) const;
    bool FindChildOwner(const DlgObjID& childID, DlgNode*& node, DlgFolder*& folder) const;
    DlgChild* FindChild(const DlgObjID& id) const;
    DlgChild* FindChild(const Symbol& name) const;
    DlgObjID FindIDPreviousObj(const DlgObjID& id) const;
    DlgObjID FindIDParentObj(const DlgObjID& id) const;
    void AddNodeToLookupMaps(DlgNode* node);
    void AddChildToLookupMap(const DlgObjID& child, const DlgObjID& owner);
    void UpdateChildLookupMap();

    // Depth first from start, every node reachable once; the callbacks get
    // each node's id in the order they were added, the first link visited next.
    void IterateNodeChain(const DlgObjID& start, Callbacks<DlgObjID>& callbacks) const;
    // The kind of the last action or data node the walk meets, else 1.
    int FindNodeChainCCType(const DlgObjID& start);
    // The first node of the chain that hangs from a folder, walking back.
    DlgNode* FindChainFirstNode(const DlgObjID& id) const;

    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static LinkedListBase<Dlg, 0> msDlgList;

    // Node name to every node bearing it, node id to node, child id to owner
    // id. The maps point at nodes the node list owns (a Ptr to a node never
    // frees it).
    using NameMap = HashMap<Symbol, DCArray<Ptr<DlgNode>>, Symbol::Hash>;
    using IDMap = HashMap<DlgObjID, Ptr<DlgNode>, DlgNodeIDHash, DlgNodeIDPredicate>;
    using ChildMap = HashMap<DlgObjID, DlgObjID, DlgNodeIDHash, DlgNodeIDPredicate>;

    String mName;
    int mVersion = 1;
    DlgObjID mDefFolderID;
    LanguageDB mLangDB;
    unsigned long mProjectID = 0;
    String mResourcePath;
    int mChronology = 0;
    Flags mFlags;
    DependencyLoader<1> mDependencies;

private:
    void FindCCTypeCB(const DlgObjID& id);

    std::vector<DlgFolder*> mFolders;
    std::vector<DlgNode*> mNodes;
    NameMap mNameMap;
    IDMap mIDMap;
    // The id map again as one flat table for FindNode: its lookups stay flat
    // as dialogs grow to many thousands of nodes.
    FlatKeyTable<DlgNode> mIDTable;
    ChildMap mChildMap;
    Handle<LanguageDB> mhLangDB;
    int mCCTypeScratch = DlgConstants::eCCUnspecified;
};

inline void PtrModifyRefCount(DlgFolder*, int) {}
inline void PtrModifyRefCount(Dlg*, int) {}

META_TYPE_NAME(Dlg::NameMap, "HashMap<Symbol,DCArray<Ptr<DlgNode>>,Symbol::Hash>")

// Builds every description of the dialog graph, so that streams find the
// kinds by their class symbols.
void DialogGraph_RegisterTypes();
// Enters the node and child kinds in the registries, in their order.
void DialogGraph_RegisterClasses();
