// The dialog resource: its stream form (members, folders, nodes by class
// symbol), lookup maps, language switching and the guarded chain walks.
#include "DialogGraph/Dlg.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgNodeChainContext.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgNodeJump.h"
#include "DialogGraph/DlgNodeSequence.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgSystemSettings.h"
#include "Containers/Callbacks.h"
#include "Containers/DCArray.h"
#include "Containers/Set.h"
#include "Foundation/ConsoleBase.h"
#include "Localization/LanguageDB.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

LinkedListBase<Dlg, 0> Dlg::msDlgList;

// ---- folders

const DlgChildClassInfo* DlgFolderChild::GetClassInfo() const {
    static const DlgChildClassInfo sInfo{};
    return &sInfo;
}

MetaClassDescription* DlgFolderChild::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgFolderChild>::GetMetaClassDescription();
}

void DlgFolderChild::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgFolderChild, DlgChild);
}

MetaClassDescription* DlgFolder::GetChildDesc() const {
    return MetaClassDescription_Typed<DlgFolderChild>::GetMetaClassDescription();
}

MetaClassDescription* DlgFolder::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgFolder>::GetMetaClassDescription();
}

void DlgFolder::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgFolder, DlgObjIDOwner);
    META_BASECLASS(pDesc, DlgFolder, DlgChildSet);
    META_BASECLASS(pDesc, DlgFolder, TaskOwner);
    META_MEMBER(pDesc, DlgFolder, mName);
}

// ---- life cycle and language

// A new dialog is in no list yet; removal unlinks it wherever it lies.
Dlg::Dlg() { msDlgList.push_back(this); }

Dlg::~Dlg() {
    Clear(false);
    msDlgList.remove(this);
}

MetaClassDescription* Dlg::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<Dlg>::GetMetaClassDescription();
}

void Dlg::Clear(bool clearLangDB) {
    mNameMap.clear();
    mIDMap.clear();
    mIDTable.Clear();
    mChildMap.clear();
    for (DlgNode* n : mNodes) delete n;
    mNodes.clear();
    for (DlgFolder* f : mFolders) delete f;
    mFolders.clear();
    if (clearLangDB) GetLangDB()->Clear();
}

LanguageDB* Dlg::GetLangDB() {
    if (mFlags.Test(ePerLanguageDB) && mhLangDB.Loaded()) return mhLangDB.GetObject();
    return &mLangDB;
}

Dlg* Dlg::FindDlgByLanguageDB(const LanguageDB* langDB) {
    if (!langDB) return nullptr;
    for (Dlg* d : msDlgList)
        if (d->GetLangDB() == langDB) return d;
    return nullptr;
}

String Dlg::CreateFilenameForLanguage(const String& dlgName, const String& language) {
    // Only a known language may shape a resource name.
    if (!LanguageDB::IsLanguageName(language)) return String();
    return LanguageDB::CreateFilenameForLanguage(dlgName, language);
}

static bool EquivalentNoCase(const String& a, const String& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

void Dlg::OnGameLanguageChanged(const String& language) {
    if (!mFlags.Test(ePerLanguageDB)) return;
    const String file = CreateFilenameForLanguage(mName, language);
    if (file.empty()) {
        ConsoleMessage(0) << "Dlg::OnGameLanguageChanged: \"" << language << "\" is not a language; \"" << mName
                          << "\" keeps its database\n";
        return;
    }
    if (mhLangDB.HasObject() && EquivalentNoCase(mhLangDB.GetObjectName(), file)) return;
    mhLangDB = Handle<LanguageDB>(file);
    if (HandleObjectInfo* info = mhLangDB.GetHandleObjectInfo())
        if (mhLangDB.HasObject() && !info->mpObject) info->Load();
}

void Dlg::SetGameLanguage(const String& language) {
    for (Dlg* d : msDlgList) d->OnGameLanguageChanged(language);
}

// ---- lookups

DlgFolder* Dlg::GetFolder(int index) const {
    return index >= 0 && index < (int)mFolders.size() ? mFolders[(size_t)index] : nullptr;
}

DlgNode* Dlg::GetNode(int index) const {
    return index >= 0 && index < (int)mNodes.size() ? mNodes[(size_t)index] : nullptr;
}

DlgFolder* Dlg::FindFolder(const DlgObjID& id, int* position) const {
    for (size_t i = 0; i < mFolders.size(); ++i)
        if (mFolders[i]->GetID() == id) {
            if (position) *position = (int)i;
            return mFolders[i];
        }
    return nullptr;
}

DlgNode* Dlg::FindNode(const DlgObjID& id) const {
    return mIDTable.Find(id.GetCRC());
}

DlgNode* Dlg::FindNode(const Symbol& name) const {
    const DCArray<Ptr<DlgNode>>* list = mNameMap.ValueAtKey(name);
    if (!list || list->empty()) return nullptr;
    if (list->size() > 1)
        ConsoleMessage(0) << "Warning, found > 1 dialog node with name \"" << name.GetToolString() << "\"\n";
    return (*list)[0];
}

bool Dlg::FindChildOwner(const DlgObjID& childID, DlgNode*& node, DlgFolder*& folder) const {
    node = nullptr;
    folder = nullptr;
    const DlgObjID* owner = mChildMap.ValueAtKey(childID);
    if (!owner) return false;
    node = FindNode(*owner);
    if (!node) folder = FindFolder(*owner);
    return node || folder;
}

DlgChild* Dlg::FindChild(const DlgObjID& id) const {
    DlgNode* node;
    DlgFolder* folder;
    if (!FindChildOwner(id, node, folder)) return nullptr;
    if (node) return node->FindChild(id);
    return folder->FindChild(id);
}

DlgChild* Dlg::FindChild(const Symbol& name) const {
    for (DlgNode* n : mNodes)
        if (n->GetClassFlags() & DlgConstants::eClassHasChildSets)
            if (DlgChild* c = n->FindChild(name)) return c;
    return nullptr;
}

DlgObjID Dlg::FindIDPreviousObj(const DlgObjID& id) const {
    const DlgNode* n = FindNode(id);
    return n ? n->mPrev.GetID() : DlgObjID::msNULL;
}

DlgObjID Dlg::FindIDParentObj(const DlgObjID& id) const {
    DlgNode* node;
    DlgFolder* folder;
    if (FindChildOwner(id, node, folder) && node) return node->GetID();
    return DlgObjID::msNULL;
}

void Dlg::AddNodeToLookupMaps(DlgNode* node) {
    if (!node) return;
    mIDMap[node->GetID()] = node;
    mIDTable.Set(node->GetID().GetCRC(), node);
    mNameMap[node->mName].Push_Back(node);
}

void Dlg::AddChildToLookupMap(const DlgObjID& child, const DlgObjID& owner) { mChildMap[child] = owner; }

void Dlg::UpdateChildLookupMap() {
    for (DlgFolder* f : mFolders)
        for (DlgChild* c : f->GetChildren()) AddChildToLookupMap(c->GetID(), f->GetID());
    for (DlgNode* n : mNodes) {
        if (!(n->GetClassFlags() & DlgConstants::eClassHasChildSets)) continue;
        Set<Ptr<DlgChild>> children;
        n->FindChildren(children);
        for (DlgChild* c : children) AddChildToLookupMap(c->GetID(), n->GetID());
    }
}

// ---- chain walks

void Dlg::IterateNodeChain(const DlgObjID& start, Callbacks<DlgObjID>& callbacks) const {
    std::vector<DlgNode*> stack;
    // Each node once: link graphs may share sub-graphs or form cycles.
    std::unordered_set<const DlgNode*> visited;
    if (DlgNode* n = FindNode(start)) stack.push_back(n);
    std::vector<DlgObjID> links;
    while (!stack.empty()) {
        DlgNode* node = stack.back();
        stack.pop_back();
        if (!visited.insert(node).second) continue;
        const DlgObjID id = node->GetID();
        callbacks(id);
        links.clear();
        node->GetLinks(links);
        for (auto it = links.rbegin(); it != links.rend(); ++it)
            if (DlgNode* next = FindNode(*it))
                if (!visited.count(next)) stack.push_back(next);
    }
}

void Dlg::FindCCTypeCB(const DlgObjID& id) {
    const DlgNode* n = FindNode(id);
    if (!n) return;
    const unsigned flags = n->GetClassFlags();
    if (flags & DlgConstants::eClassAction) mCCTypeScratch = DlgConstants::eCCAction;
    else if (flags & DlgConstants::eClassData) mCCTypeScratch = DlgConstants::eCCData;
}

int Dlg::FindNodeChainCCType(const DlgObjID& start) {
    mCCTypeScratch = DlgConstants::eCCUnspecified;
    Callbacks<DlgObjID> callbacks;
    callbacks.AddCallback(this, &Dlg::FindCCTypeCB);
    IterateNodeChain(start, callbacks);
    return mCCTypeScratch;
}

DlgNode* Dlg::FindChainFirstNode(const DlgObjID& id) const {
    static const char* const kError =
        "Error, node chain ended abruptly when traversing backwards in Dlg::FindChainFirstNode\n";
    DlgNode* node = FindNode(id);
    if (!node) {
        DlgNode* owner;
        DlgFolder* folder;
        FindChildOwner(id, owner, folder);
        node = owner;
    }
    // No node to start from answers null without a word; only a walk that
    // loses its chain on the way back is reported.
    std::unordered_set<const DlgNode*> visited;
    while (node) {
        // A cycle of back links never reaches a folder: no first node.
        if (!visited.insert(node).second) return nullptr;
        DlgNode* next;
        if (node->mFlags.Test(DlgNode::eBeginsChain)) {
            DlgFolder* folder;
            FindChildOwner(node->mPrev.GetID(), next, folder);
            if (folder) return node;
        } else {
            next = FindNode(node->mPrev.GetID());
        }
        if (!next) {
            ConsoleMessage(0) << kError;
            return nullptr;
        }
        node = next;
    }
    return nullptr;
}

// ---- stream form

bool Dlg::Serialize(MetaStream* stream) {
    DialogGraph_RegisterTypes();
    const bool reading = stream->IsRead();
    if (reading) Clear(true);
    const MetaOpResult members =
        Meta::MetaOperation_Serialize(this, MetaClassDescription_Typed<Dlg>::GetMetaClassDescription(), nullptr,
                                      stream);
    if (members != eMetaOp_Succeed || stream->GetErrorBits()) return false;

    MetaClassDescription* folderDesc = MetaClassDescription_Typed<DlgFolder>::GetMetaClassDescription();
    int folders = (int)mFolders.size();
    stream->serialize_int(folders);
    // A folder is at least its id, child count, task owner and name.
    if (reading && !stream->CheckCount(folders, 24, "DlgFolder")) return false;
    for (int i = 0; i < folders; ++i) {
        if (reading) mFolders.push_back(new DlgFolder());
        PerformMetaSerialize(stream, mFolders[(size_t)i], folderDesc);
        if (reading && stream->GetErrorBits()) {
            ConsoleMessage(0) << "Dlg::Serialize: \"" << stream->GetName() << "\": folder " << i
                              << " does not read\n";
            return false;
        }
    }

    const MetaClassDescription* nodeBase = MetaClassDescription_Typed<DlgNode>::GetMetaClassDescription();
    int nodes = (int)mNodes.size();
    stream->serialize_int(nodes);
    if (!reading) {
        for (DlgNode* n : mNodes) DlgWritePolymorphic(stream, dynamic_cast<void*>(n), n->GetMetaClassDescription());
        return true;
    }
    if (!stream->CheckCount(nodes, 8, "DlgNode")) return false;
    mNodes.reserve((size_t)nodes);
    for (int i = 0; i < nodes; ++i) {
        const MetaClassDescription* desc = nullptr;
        void* obj = DlgReadPolymorphic(stream, nodeBase, "Dlg::Serialize", &desc);
        if (!obj) {
            ConsoleMessage(0) << "Dlg::Serialize: \"" << stream->GetName() << "\": node " << i << " does not read\n";
            return false;
        }
        mNodes.push_back(static_cast<DlgNode*>(desc->CastToBase(obj, nodeBase)));
    }
    // The maps are filled in one pass after the nodes, so their entries lie together.
    mIDMap.reserve(mNodes.size());
    mIDTable.Reserve(mNodes.size());
    mNameMap.reserve(mNodes.size());
    for (DlgNode* node : mNodes) {
        mIDMap[node->GetID()] = node;
        mIDTable.Set(node->GetID().GetCRC(), node);
    }
    for (DlgNode* node : mNodes) mNameMap[node->mName].Push_Back(node);
    UpdateChildLookupMap();
    // With per-language databases the embedded one is no line's source any
    // more; the current language's database is loaded instead.
    if (mFlags.Test(ePerLanguageDB)) mLangDB.MarkAsUnused();
    OnGameLanguageChanged(LanguageDB::GetGameLanguage());
    return true;
}

static MetaOpResult DlgSerialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                 void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<Dlg*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult DlgSetObjectName(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                     void* pUserData) {
    if (pUserData) static_cast<Dlg*>(pObj)->mName = *static_cast<const String*>(pUserData);
    return eMetaOp_Succeed;
}

// Over the members, then every folder and every node with its own class.
static MetaOpResult DlgObjectState(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* pCtx,
                                   void* pUserData) {
    Dlg* dlg = static_cast<Dlg*>(pObj);
    bool ok = Meta::MetaOperation_ObjectState(pObj, pDesc, pCtx, pUserData) == eMetaOp_Succeed;
    MetaClassDescription* folderDesc = MetaClassDescription_Typed<DlgFolder>::GetMetaClassDescription();
    for (int i = 0; i < dlg->GetNumFolders(); ++i)
        ok = PerformMetaOperation(dlg->GetFolder(i), folderDesc, nullptr, eMetaOpObjectState,
                                  Meta::MetaOperation_ObjectState, pUserData) != eMetaOp_Fail && ok;
    for (int i = 0; i < dlg->GetNumNodes(); ++i) {
        DlgNode* n = dlg->GetNode(i);
        ok = PerformMetaOperation(dynamic_cast<void*>(n), n->GetMetaClassDescription(), nullptr, eMetaOpObjectState,
                                  Meta::MetaOperation_ObjectState, pUserData) != eMetaOp_Fail && ok;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult DlgCollectTyped(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* pCtx,
                                    void* pUserData) {
    Dlg* dlg = static_cast<Dlg*>(pObj);
    Meta::MetaOperation_CollectTyped(pObj, pDesc, pCtx, pUserData);
    for (int i = 0; i < dlg->GetNumNodes(); ++i) {
        DlgNode* n = dlg->GetNode(i);
        PerformMetaOperation(dynamic_cast<void*>(n), n->GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                             Meta::MetaOperation_CollectTyped, pUserData);
    }
    MetaClassDescription* folderDesc = MetaClassDescription_Typed<DlgFolder>::GetMetaClassDescription();
    for (int i = 0; i < dlg->GetNumFolders(); ++i)
        PerformMetaOperation(dlg->GetFolder(i), folderDesc, nullptr, eMetaOpCollectTyped,
                             Meta::MetaOperation_CollectTyped, pUserData);
    return eMetaOp_Succeed;
}

void Dlg::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "dlog";
    META_BASECLASS(pDesc, Dlg, DlgObjIDOwner);
    META_BASECLASS(pDesc, Dlg, TaskOwner);
    META_MEMBER(pDesc, Dlg, mName);
    META_MEMBER(pDesc, Dlg, mVersion);
    META_MEMBER(pDesc, Dlg, mDefFolderID);
    META_MEMBER(pDesc, Dlg, mLangDB);
    META_MEMBER(pDesc, Dlg, mProjectID);
    META_MEMBER(pDesc, Dlg, mResourcePath);
    META_MEMBER(pDesc, Dlg, mChronology);
    META_MEMBER(pDesc, Dlg, mFlags);
    META_MEMBER(pDesc, Dlg, mDependencies);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &DlgSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &DlgSetObjectName);
    pDesc->InstallSpecializedMetaOperation(eMetaOpObjectState, &DlgObjectState);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCollectTyped, &DlgCollectTyped);
}

// ---- registration

void DialogGraph_RegisterTypes() {
    static int sGeneration = -1;
    if (sGeneration == MetaClassDescription::GetGeneration()) return;
    MetaClassDescription_Typed<Dlg>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<Dlg>>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgObjID>::GetMetaClassDescription();
    MetaClassDescription_Typed<DCArray<DlgObjID>>::GetMetaClassDescription();
    MetaClassDescription_Typed<Set<DlgObjID, DlgObjIDLess>>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgFolder>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgFolderChild>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeChoices>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgChoice>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgChoicesChildPre>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgChoicesChildPost>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeConditional>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgConditionalCase>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeSequence>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeSequence::Element>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeExchange>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeJump>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeChore>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeIdle>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeLogic>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeScript>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeWait>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeStart>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeExit>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeNotes>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeText>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeCancelChoices>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgConditionInput>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgConditionTime>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgConditionRule>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgConditionSet>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgLineCollection>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgSystemSettings>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<DlgSystemSettings>>::GetMetaClassDescription();
    // The bases, links and the containers the graph's records are kept in.
    MetaClassDescription_Typed<DlgNode>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgChild>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgChildSet>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeLink>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgChainHead>::GetMetaClassDescription();
    MetaClassDescription_Typed<DCArray<Ptr<DlgNode>>>::GetMetaClassDescription();
    MetaClassDescription_Typed<DCArray<Ptr<DlgFolder>>>::GetMetaClassDescription();
    MetaClassDescription_Typed<DCArray<Ptr<DlgChild>>>::GetMetaClassDescription();
    MetaClassDescription_Typed<DCArray<Ptr<DlgChildSet>>>::GetMetaClassDescription();
    MetaClassDescription_Typed<DCArray<Ptr<DlgNodeClassInfo>>>::GetMetaClassDescription();
    MetaClassDescription_Typed<DCArray<Ptr<DlgChildClassInfo>>>::GetMetaClassDescription();
    MetaClassDescription_Typed<Map<Symbol, Ptr<DlgChildSet>>>::GetMetaClassDescription();
    MetaClassDescription_Typed<Map<int, Symbol>>::GetMetaClassDescription();
    MetaClassDescription_Typed<Set<Ptr<DlgChild>>>::GetMetaClassDescription();
    MetaClassDescription_Typed<Dlg::NameMap>::GetMetaClassDescription();
    MetaClassDescription_Typed<Dlg::IDMap>::GetMetaClassDescription();
    MetaClassDescription_Typed<Dlg::ChildMap>::GetMetaClassDescription();
    MetaClassDescription_Typed<LinkedListBase<Dlg, 0>>::GetMetaClassDescription();
    MetaClassDescription_Typed<Callbacks<DlgObjID>>::GetMetaClassDescription();
    MetaClassDescription_Typed<Method1<Dlg, DlgObjID, Ptr<Dlg>>>::GetMetaClassDescription();
    MetaClassDescription_Typed<DlgNodeCriteria>::GetMetaClassDescription();
    MetaClassDescription_Typed<Set<int>>::GetMetaClassDescription();
    MetaClassDescription_Typed<WeakPtr<DlgVisibilityConditions>>::GetMetaClassDescription();
    sGeneration = MetaClassDescription::GetGeneration();
}

void DialogGraph_RegisterClasses() {
    DlgNodeCancelChoices::RegisterClass();
    DlgNodeChoices::RegisterClass();
    DlgNodeConditional::RegisterClass();
    DlgNodeChore::RegisterClass();
    DlgNodeExchange::RegisterClass();
    DlgNodeExit::RegisterClass();
    DlgNodeIdle::RegisterClass();
    DlgNodeJump::RegisterClass();
    DlgNodeLogic::RegisterClass();
    DlgNodeNotes::RegisterClass();
    DlgNodeScript::RegisterClass();
    DlgNodeSequence::RegisterClass();
    DlgNodeStart::RegisterClass();
    DlgNodeText::RegisterClass();
    DlgNodeWait::RegisterClass();
    DlgChoice::RegisterClass();
    DlgChoicesChildPre::RegisterClass();
    DlgChoicesChildPost::RegisterClass();
    DlgConditionalCase::RegisterClass();
    DlgNodeSequence::Element::RegisterClass();
}
