// Dialogs and branches: their children by resource id, lookups, reordering,
// removal with sub-trees, and the upgrade of the older single enter and exit
// item fields of a branch.
#include "ClassicDialog/DialogDialog.h"

#include "ClassicDialog/DialogResource.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

const char* const DialogDialog::DefaultPropsName = "Default_Dialog_Dialog.prop";
const char* const DialogBranch::DefaultPropsName = "Default_Dialog_Branch.prop";
const char* const DialogBranch::msEnterItemText = "Enter";
const char* const DialogBranch::msExitItemText = "Exit";

// Swaps the entry at index with its neighbour in the direction; false past either end.
static bool SwapNeighbour(DArray<int>& list, int index, DialogBase::ShiftDir dir) {
    const int other = dir == DialogBase::eShiftDown ? index + 1 : index - 1;
    if (index < 0 || other < 0 || other >= list.size()) return false;
    list.Swap(index, other);
    return true;
}

// Creates the named default set in the object cache, locked as not unloadable.
Handle<PropertySet> ClassicDialogMakeDefaultProps(const char* name) {
    if (!ObjCacheMgr::spGlobalObjCache) return Handle<PropertySet>();
    HandleObjectInfo* info = ObjCacheMgr::spGlobalObjCache->FindCachedObject(name);
    if (!info) info = ObjCacheMgr::spGlobalObjCache->AddCachedObject(name, new PropertySet());
    if (info) info->LockAsNotUnloadable(true);
    return Handle<PropertySet>(info);
}

Handle<PropertySet> ClassicDialogFindDefaultProps(const char* name) {
    if (!ObjCacheMgr::spGlobalObjCache) return Handle<PropertySet>();
    return Handle<PropertySet>(ObjCacheMgr::spGlobalObjCache->FindCachedObject(name));
}

// ---- DialogDialog

void DialogDialog::CreateDefaultProps() { ClassicDialogMakeDefaultProps(DefaultPropsName); }
Handle<PropertySet> DialogDialog::GetDefaultProps() { return ClassicDialogFindDefaultProps(DefaultPropsName); }

void DialogDialog::RemoveAll() { while (RemoveLastBranch()) {} }

void DialogDialog::GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) {
    if (!recurse || !mpResource) return;
    for (int id : mBranches)
        if (DialogBranch* b = mpResource->GetRes<DialogBranch>(id)) b->GetLangIDs(ids, linesOnly, true);
}

void DialogDialog::GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) {
    if (!recurse || !mpResource) return;
    for (int id : mBranches)
        if (DialogBranch* b = mpResource->GetRes<DialogBranch>(id)) b->GetLangIDCounts(counts, linesOnly, true);
}

void DialogDialog::GenerateExchangeChores(bool calculateStyles) {
    DialogBase::GenerateExchangeChores(calculateStyles);
    if (!mpResource) return;
    for (int id : mBranches)
        if (DialogBranch* b = mpResource->GetRes<DialogBranch>(id)) b->GenerateExchangeChores(false);
}

void DialogDialog::CalculateActorStyles(const ActorStyleMap& inherited) {
    ActorStyleMap own;
    if (mpStyleGuideRefs) UpdateActorStyleOverrides(inherited, own);
    else own = inherited;
    if (!mpResource) return;
    for (int id : mBranches)
        if (DialogBranch* b = mpResource->GetRes<DialogBranch>(id)) b->CalculateActorStyles(own);
}

bool DialogDialog::EnsureHasUniqueIDs() {
    bool ok = mUID != 0;
    if (mpResource)
        for (int id : mBranches)
            if (DialogBranch* b = mpResource->GetRes<DialogBranch>(id)) ok = b->EnsureHasUniqueIDs() && ok;
    return ok;
}

bool DialogDialog::ShiftSubElem(int id, ShiftDir dir) {
    if (!HasElemWithID(id) || !mpResource) return false;
    ShiftBranch(mpResource->GetRes<DialogBranch>(id), dir);
    return true;
}

int DialogDialog::ToResourceID() { return mpResource ? mpResource->ToID(this) : 0; }

void DialogDialog::SetupChildren() const {
    if (!mpResource) return;
    for (int id : mBranches)
        if (DialogBranch* b = mpResource->GetRes<DialogBranch>(id)) {
            b->mParentUID = mUID;
            b->SetupChildren();
        }
}

void DialogDialog::RemoveBranch(int index) {
    const int id = mBranches[index];
    mBranches.Remove(index);
    if (mpResource) mpResource->RemoveResBranch(id);
}

bool DialogDialog::RemoveLastBranch() {
    if (mBranches.IsEmpty()) return false;
    RemoveBranch(mBranches.size() - 1);
    return true;
}

DialogBranch* DialogDialog::GetBranchAt(int index) const {
    return mpResource && index >= 0 && index < mBranches.size() ? mpResource->GetRes<DialogBranch>(mBranches[index])
                                                                 : nullptr;
}

int DialogDialog::GetBranchIndex(const DialogBranch* branch) const {
    for (int i = 0; i < mBranches.size(); ++i)
        if (branch && GetBranchAt(i) == branch) return i;
    return -1;
}

DialogBranch* DialogDialog::GetBranch(const String& name) const {
    for (int i = 0; i < mBranches.size(); ++i)
        if (DialogBranch* b = GetBranchAt(i); b && b->mName.IsEquivalentTo(name)) return b;
    return nullptr;
}

bool DialogDialog::ShiftBranch(const DialogBranch* branch, ShiftDir dir) {
    return SwapNeighbour(mBranches, GetBranchIndex(branch), dir);
}

MetaClassDescription* DialogDialog::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DialogDialog>::GetMetaClassDescription();
}

static MetaOpResult AddToPanelNothing(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

// Children are collected only when the request asks for recursion.
static bool FollowsChildren(void* pUserData) {
    const auto* info = static_cast<const Meta::CollectTypedInfo*>(pUserData);
    return info && (info->mFlags & Meta::CollectTypedInfo::eFollowChildren);
}

static MetaOpResult DialogCollectTyped(void* pObj, const MetaClassDescription* pDesc,
                                       const MetaMemberDescription* pCtx, void* pUserData) {
    Meta::MetaOperation_CollectTyped(pObj, pDesc, pCtx, pUserData);
    if (!FollowsChildren(pUserData)) return eMetaOp_Succeed;
    auto* d = static_cast<DialogDialog*>(pObj);
    for (int i = 0; i < d->mBranches.size(); ++i)
        if (DialogBranch* b = d->GetBranchAt(i))
            PerformMetaOperation(b, b->GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                                 Meta::MetaOperation_CollectTyped, pUserData);
    return eMetaOp_Succeed;
}

void DialogDialog::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DialogDialog, DialogBase);
    META_MEMBER(pDesc, DialogDialog, mName);
    META_MEMBER(pDesc, DialogDialog, mBranches);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &AddToPanelNothing);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCollectTyped, &DialogCollectTyped);
}

// ---- DialogBranch

void DialogBranch::CreateDefaultProps() { ClassicDialogMakeDefaultProps(DefaultPropsName); }
Handle<PropertySet> DialogBranch::GetDefaultProps() { return ClassicDialogFindDefaultProps(DefaultPropsName); }

void DialogBranch::RemoveAll() {
    while (RemoveLastItem()) {}
    while (RemoveLastEnterItem()) {}
    while (RemoveLastExitItem()) {}
}

void DialogBranch::GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) {
    if (!recurse || !mpResource) return;
    for (const DArray<int>* list : {&mEnterItems, &mExitItems, &mItems})
        for (int id : *list)
            if (DialogItem* i = mpResource->GetRes<DialogItem>(id)) i->GetLangIDs(ids, linesOnly, true);
}

void DialogBranch::GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) {
    if (!recurse || !mpResource) return;
    for (const DArray<int>* list : {&mEnterItems, &mExitItems, &mItems})
        for (int id : *list)
            if (DialogItem* i = mpResource->GetRes<DialogItem>(id)) i->GetLangIDCounts(counts, linesOnly, true);
}

void DialogBranch::GenerateExchangeChores(bool calculateStyles) {
    DialogBase::GenerateExchangeChores(calculateStyles);
    if (!mpResource) return;
    for (const DArray<int>* list : {&mEnterItems, &mExitItems, &mItems})
        for (int id : *list)
            if (DialogItem* i = mpResource->GetRes<DialogItem>(id)) i->GenerateExchangeChores(false);
}

void DialogBranch::CalculateActorStyles(const ActorStyleMap& inherited) {
    ActorStyleMap own;
    if (mpStyleGuideRefs) UpdateActorStyleOverrides(inherited, own);
    else own = inherited;
    if (!mpResource) return;
    for (const DArray<int>* list : {&mEnterItems, &mExitItems, &mItems})
        for (int id : *list)
            if (DialogItem* i = mpResource->GetRes<DialogItem>(id)) i->CalculateActorStyles(own);
}

bool DialogBranch::EnsureHasUniqueIDs() {
    bool ok = mUID != 0;
    if (mpResource)
        for (const DArray<int>* list : {&mEnterItems, &mExitItems, &mItems})
            for (int id : *list)
                if (DialogItem* i = mpResource->GetRes<DialogItem>(id)) ok = i->EnsureHasUniqueIDs() && ok;
    return ok;
}

bool DialogBranch::ShiftSubElem(int id, ShiftDir dir) {
    if (!HasElemWithID(id) || !mpResource) return false;
    ShiftItem(mpResource->GetRes<DialogItem>(id), dir);
    return true;
}

int DialogBranch::ToResourceID() { return mpResource ? mpResource->ToID(this) : 0; }

void DialogBranch::SetupChildren() const {
    if (!mpResource) return;
    for (const DArray<int>* list : {&mItems, &mEnterItems, &mExitItems})
        for (int id : *list)
            if (DialogItem* i = mpResource->GetRes<DialogItem>(id)) {
                i->mParentUID = mUID;
                i->SetupChildren();
            }
}

void DialogBranch::RemoveGeneralItem(DArray<int>& list, int index) {
    const int id = list[index];
    list.Remove(index);
    if (mpResource) mpResource->RemoveResItem(id);
}

bool DialogBranch::RemoveLastGeneralItem(DArray<int>& list) {
    if (list.IsEmpty()) return false;
    RemoveGeneralItem(list, list.size() - 1);
    return true;
}

DialogItem* DialogBranch::GetGeneralItemAt(const DArray<int>& list, int index) const {
    return mpResource && index >= 0 && index < list.size() ? mpResource->GetRes<DialogItem>(list[index]) : nullptr;
}

int DialogBranch::GetGeneralItemIndex(const DArray<int>& list, const DialogItem* item) const {
    for (int i = 0; i < list.size(); ++i)
        if (item && GetGeneralItemAt(list, i) == item) return i;
    return -1;
}

bool DialogBranch::ShiftItem(const DialogItem* item, ShiftDir dir) {
    for (DArray<int>* list : {&mItems, &mEnterItems, &mExitItems})
        if (SwapNeighbour(*list, GetGeneralItemIndex(*list, item), dir)) return true;
    return false;
}

MetaClassDescription* DialogBranch::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DialogBranch>::GetMetaClassDescription();
}

MetaOpResult DialogBranch::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                   const MetaMemberDescription* pCtx, void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    if (Meta::MetaOperation_Serialize(pObj, pDesc, pCtx, pUserData) != eMetaOp_Succeed) return eMetaOp_Fail;
    if (stream->IsWrite()) return eMetaOp_Succeed;
    auto* b = static_cast<DialogBranch*>(pObj);
    for (auto [field, list] : {std::pair{&b->mEnterItemID, &b->mEnterItems}, std::pair{&b->mExitItemID, &b->mExitItems}}) {
        if (*field == 0) continue;
        if (!list->Exists(*field)) list->Push_Back(*field);
        *field = 0;
        stream->SetWriteback();
    }
    return eMetaOp_Succeed;
}

static MetaOpResult BranchCollectTyped(void* pObj, const MetaClassDescription* pDesc,
                                       const MetaMemberDescription* pCtx, void* pUserData) {
    Meta::MetaOperation_CollectTyped(pObj, pDesc, pCtx, pUserData);
    if (!FollowsChildren(pUserData)) return eMetaOp_Succeed;
    auto* b = static_cast<DialogBranch*>(pObj);
    for (const DArray<int>* list : {&b->mItems, &b->mEnterItems, &b->mExitItems})
        for (int i = 0; i < list->size(); ++i)
            if (DialogItem* item = b->GetGeneralItemAt(*list, i))
                PerformMetaOperation(item, item->GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                                     Meta::MetaOperation_CollectTyped, pUserData);
    return eMetaOp_Succeed;
}

void DialogBranch::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DialogBranch, DialogBase);
    META_MEMBER(pDesc, DialogBranch, mName);
    META_MEMBER(pDesc, DialogBranch, mItems);
    META_MEMBER(pDesc, DialogBranch, mEnterItemID);
    META_MEMBER(pDesc, DialogBranch, mExitItemID);
    META_MEMBER(pDesc, DialogBranch, mEnterItems);
    META_MEMBER(pDesc, DialogBranch, mExitItems);
    META_MEMBER(pDesc, DialogBranch, mEnterScript);
    META_MEMBER(pDesc, DialogBranch, mExitScript);
    META_MEMBER(pDesc, DialogBranch, mPersistBGChore);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &AddToPanelNothing);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &DialogBranch::MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCollectTyped, &BranchCollectTyped);
}
