// The classic dialog resource: its stream form, lookups, reordering, removal
// and the sweep of unreferenced elements.
#include "ClassicDialog/DialogResource.h"

#include <unordered_set>

#include "Containers/DCArray.h"

#include "Foundation/ConsoleBase.h"
#include "Foundation/Range.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

const char* const DialogResource::msHiddenBeginID = "<<";
const char* const DialogResource::msHiddenEndID = ">>";
const char* const DialogResource::msActingCommandBegin = "{";
const char* const DialogResource::msActingCommandEnd = "}";
const char* const DialogResource::msDirectorCommentBegin = "[";
const char* const DialogResource::msDirectorCommentEnd = "]";
const char* const DialogResource::msAssetIDKey = "id";
const char* const DialogResource::msItemPBModeDefKey = "Default Item Playback Mode";
const char* const DialogResource::msPostfixSoloKey = "Dialog - Postfix Solo Items";
const char* const DialogResource::msPostfixTextKey = "Dialog - Postfix Text Items";
const char* const DialogResource::msCutPasteBetweenEditorsWarningKey = "Cut/Paste Between Editors Warning On";
const char* const DialogResource::msBranchBGChorePersistDefKey = "Default Branch Background Chore Persist Across Jumps";
const char* const DialogResource::msSuppressPostLocalizationEditsWarningKey = "Suppress post-localization edit warning";

void DialogResource::Initialize() {
    DialogDialog::CreateDefaultProps();
    DialogBranch::CreateDefaultProps();
    DialogItem::CreateDefaultProps();
    DialogExchange::CreateDefaultProps();
    DialogLine::CreateDefaultProps();
    DialogText::CreateDefaultProps();
}

DialogBase* DialogResource::GetDialogBaseByUniqueID(uint32_t uid) const {
    if (DialogBase* e = GetResByUniqueID<DialogDialog>(uid)) return e;
    if (DialogBase* e = GetResByUniqueID<DialogBranch>(uid)) return e;
    if (DialogBase* e = GetResByUniqueID<DialogItem>(uid)) return e;
    if (DialogBase* e = GetResByUniqueID<DialogExchange>(uid)) return e;
    if (DialogBase* e = GetResByUniqueID<DialogLine>(uid)) return e;
    return GetResByUniqueID<DialogText>(uid);
}

DialogDialog* DialogResource::GetDialog(const String& name) const {
    for (int id : mDialogs)
        if (DialogDialog* d = GetRes<DialogDialog>(id); d && d->mName.IsEquivalentTo(name)) return d;
    return nullptr;
}

DialogItem* DialogResource::GetSoloItem(const String& name, bool visibleOnly) const {
    for (int id : mSoloItems)
        if (DialogItem* i = GetRes<DialogItem>(id); i && i->mName.IsEquivalentTo(name))
            if (!visibleOnly || i->IsInstanceVisible()) return i;
    return nullptr;
}

DialogText* DialogResource::GetText(const String& name) const {
    for (int id : mTexts)
        if (DialogText* t = GetRes<DialogText>(id); t && t->mName.IsEquivalentTo(name)) return t;
    return nullptr;
}

bool DialogResource::ShiftIn(DArray<int>& list, int id, DialogBase::ShiftDir dir) {
    if (id == 0) return false;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i] != id) continue;
        const int j = dir == DialogBase::eShiftDown ? i + 1 : i - 1;
        if (j < 0 || j >= list.size()) return false;
        list.Swap(i, j);
        return true;
    }
    return false;
}

bool DialogResource::ShiftByUniqueId(uint32_t uid, DialogBase::ShiftDir dir) {
    if (DialogDialog* d = GetResByUniqueID<DialogDialog>(uid)) return ShiftDialog(d, dir);
    if (DialogItem* i = GetResByUniqueID<DialogItem>(uid)) return ShiftSoloItem(i, dir);
    if (DialogText* t = GetResByUniqueID<DialogText>(uid)) return ShiftText(t, dir);
    return false;
}

static void RemoveAllOf(DArray<int>& list, int id) {
    for (int i = list.size(); i-- > 0;)
        if (list[i] == id) list.Remove(i);
}

void DialogResource::RemoveResDialog(int id) {
    RemoveBasic<DialogDialog>(id);
    RemoveAllOf(mDialogs, id);
}

void DialogResource::RemoveResItem(int id) {
    RemoveBasic<DialogItem>(id);
    RemoveAllOf(mSoloItems, id);
}

void DialogResource::RemoveResText(int id) {
    RemoveBasic<DialogText>(id);
    RemoveAllOf(mTexts, id);
}

void DialogResource::CleanUp() {
    CleanUp<DialogDialog>();
    CleanUp<DialogBranch>();
    CleanUp<DialogItem>();
    CleanUp<DialogExchange>();
    CleanUp<DialogLine>();
    CleanUp<DialogText>();
}

// The keys of the map that are not in the referenced set, ascending.
template <class T>
static std::vector<int> Unreferenced(const Map<int, Ptr<T>>& candidates, const std::unordered_set<int>& referenced) {
    std::vector<int> out;
    for (const auto& [id, e] : candidates)
        if (!referenced.count(id)) out.push_back(id);
    return out;
}

static std::unordered_set<int> SetOf(const DArray<int>& list) { return std::unordered_set<int>(list.begin(), list.end()); }

// Each pass gathers what the parents reference once, so the sweep stays near
// linear in the number of elements however many parents there are.
void DialogResource::RemoveUnusedElems() {
    auto log = [this](const char* what, const String& name) {
        ConsoleMessage(0, "Dialog System") << "Removing unreferenced " << what << name << " from resource "
                                           << mObjectName << "\n";
    };
    for (int id : Unreferenced(mResDialogs, SetOf(mDialogs))) {
        if (DialogDialog* d = GetRes<DialogDialog>(id)) log("dialog ", d->mName);
        RemoveResDialog(id);
    }
    std::unordered_set<int> refs;
    for (const auto& [id, d] : mResDialogs) refs.insert(d->mBranches.begin(), d->mBranches.end());
    for (int id : Unreferenced(mResBranches, refs)) {
        if (DialogBranch* b = GetRes<DialogBranch>(id)) log("dialog branch ", b->mName);
        RemoveResBranch(id);
    }
    refs = SetOf(mSoloItems);
    for (const auto& [id, b] : mResBranches)
        for (const DArray<int>* list : {&b->mItems, &b->mEnterItems, &b->mExitItems})
            refs.insert(list->begin(), list->end());
    for (int id : Unreferenced(mResItems, refs)) {
        if (DialogItem* i = GetRes<DialogItem>(id)) log("dialog item ", i->mName);
        RemoveResItem(id);
    }
    refs.clear();
    for (const auto& [id, i] : mResItems) refs.insert(i->mExchanges.begin(), i->mExchanges.end());
    for (int id : Unreferenced(mResExchanges, refs)) {
        if (mResExchanges.count(id))
            ConsoleMessage(0, "Dialog System") << "Removing unreferenced dialog exchange from resource " << mObjectName
                                               << "\n";
        RemoveResExchange(id);
    }
    refs.clear();
    for (const auto& [id, e] : mResExchanges)
        for (const DialogExchange::ExchangeElem& el : e->mElems.mElems)
            if (el.mType == DialogExchange::eElemLine) refs.insert(el.mID);
    for (int id : Unreferenced(mResLines, refs)) {
        if (DialogLine* l = GetRes<DialogLine>(id)) log("dialog line ", l->mLangResProxy.GetText(true));
        RemoveResLine(id);
    }
    for (int id : Unreferenced(mResTexts, SetOf(mTexts))) {
        if (DialogText* t = GetRes<DialogText>(id)) log("text ", t->mName);
        RemoveResText(id);
    }
}

void DialogResource::CalculateActorStyles() {
    for (int id : mDialogs)
        if (DialogDialog* d = GetRes<DialogDialog>(id)) d->CalculateActorStyles(ActorStyleMap());
    for (int id : mSoloItems)
        if (DialogItem* i = GetRes<DialogItem>(id)) i->CalculateActorStyles(ActorStyleMap());
}

uint32_t DialogResource::NextUID() {
    // Script numbers are single floats: ids handed out stay below 2^24.
    if (mUIDCounter == 0) {
        auto scan = [this](const auto& m) {
            for (const auto& [id, e] : m)
                if (e->mUID < (1u << 24)) mUIDCounter = std::max(mUIDCounter, (uint32_t)e->mUID);
        };
        scan(mResDialogs), scan(mResBranches), scan(mResItems), scan(mResExchanges), scan(mResLines), scan(mResTexts);
    }
    if (++mUIDCounter >= (1u << 24)) mUIDCounter = 1;
    return mUIDCounter;
}

template <class T>
void DialogResource::WriteElems(MetaStream* stream) {
    auto& m = GetResMap<T>();
    for (auto& [id, e] : m) {
        int key = id;
        stream->serialize_int(key);
    }
    for (auto& [id, e] : m) PerformMetaSerialize(stream, e->GetMetaClassObjPointer(), e->GetMetaClassDescription());
}

template <class T>
bool DialogResource::ReadElems(MetaStream* stream, int count) {
    // An element is at least its id and a few framed members.
    if (!stream->CheckCount(count, 8, MetaTypeName<T>::Get().c_str())) return false;
    std::vector<int> ids((size_t)count);
    for (int& id : ids) stream->serialize_int(id);
    if (stream->GetErrorBits()) return false;
    auto& m = GetResMap<T>();
    for (int i = 0; i < count; ++i) {
        T* e = new T();
        e->mpResource = this;
        if (!PerformMetaSerialize(stream, e, MetaClassDescription_Typed<T>::GetMetaClassDescription()) ||
            stream->GetErrorBits()) {
            ConsoleMessage(0, "Dialog System") << "DialogResource::Serialize: \"" << mObjectName << "\": "
                                               << MetaTypeName<T>::Get() << " " << ids[(size_t)i]
                                               << " does not read\n";
            // The stream's state keeps the error for whoever reads on from it.
            if (!stream->GetErrorBits()) stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
            delete e;
            return false;
        }
        // An id stored twice: the later element wins and the earlier is freed.
        auto [it, fresh] = m.emplace(ids[(size_t)i], e);
        if (!fresh) {
            delete it->second;
            it->second = e;
        }
    }
    return true;
}

bool DialogResource::Serialize(MetaStream* stream) {
    const bool reading = stream->IsRead();
    if (!reading) RemoveUnusedElems();
    mObjectName = stream->GetName().FileName();
    if (reading) {
        CleanUp();
        mUIDCounter = 0;
    }
    if (Meta::MetaOperation_Serialize(this, MetaClassDescription_Typed<DialogResource>::GetMetaClassDescription(),
                                      nullptr, stream) != eMetaOp_Succeed ||
        stream->GetErrorBits()) {
        if (!stream->GetErrorBits()) stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return false;
    }
    int counts[6] = {(int)mResDialogs.size(), (int)mResBranches.size(), (int)mResItems.size(),
                     (int)mResExchanges.size(), (int)mResLines.size(), (int)mResTexts.size()};
    for (int& c : counts) stream->serialize_int(c);
    if (!reading) {
        // Lines are always written without rules.
        for (auto& [id, line] : mResLines)
            if (line->mFlags.Test(DialogBase::eHasRule)) line->ClearRule();
        WriteElems<DialogDialog>(stream);
        WriteElems<DialogBranch>(stream);
        WriteElems<DialogItem>(stream);
        WriteElems<DialogExchange>(stream);
        WriteElems<DialogLine>(stream);
        WriteElems<DialogText>(stream);
        return !stream->GetErrorBits();
    }
    if (stream->GetErrorBits() || !ReadElems<DialogDialog>(stream, counts[0]) ||
        !ReadElems<DialogBranch>(stream, counts[1]) || !ReadElems<DialogItem>(stream, counts[2]) ||
        !ReadElems<DialogExchange>(stream, counts[3]) || !ReadElems<DialogLine>(stream, counts[4]) ||
        !ReadElems<DialogText>(stream, counts[5])) {
        CleanUp();
        return false;
    }
    RemoveUnusedElems();
    for (int id : mDialogs)
        if (DialogDialog* d = GetRes<DialogDialog>(id)) d->SetupChildren();
    for (int id : mSoloItems)
        if (DialogItem* i = GetRes<DialogItem>(id)) i->SetupChildren();
    auto names = [](auto& m) {
        for (auto& [id, e] : m)
            if (e->mFlags.Test(DialogBase::eHasRule)) e->SetRuleName();
    };
    names(mResDialogs), names(mResBranches), names(mResItems), names(mResExchanges), names(mResLines), names(mResTexts);
    return true;
}

static MetaOpResult ResourceSerialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                      void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<DialogResource*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult ResourceSetObjectName(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                          void* pUserData) {
    if (pUserData) static_cast<DialogResource*>(pObj)->mObjectName = *static_cast<const String*>(pUserData);
    return eMetaOp_Succeed;
}

static MetaOpResult NothingToDo(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void DialogResource::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "dlg";
    META_MEMBER(pDesc, DialogResource, miNextDialogID);
    META_MEMBER(pDesc, DialogResource, miNextBranchID);
    META_MEMBER(pDesc, DialogResource, miNextItemID);
    META_MEMBER(pDesc, DialogResource, miNextExchangeID);
    META_MEMBER(pDesc, DialogResource, miNextLineID);
    META_MEMBER(pDesc, DialogResource, miNextTextID);
    META_MEMBER(pDesc, DialogResource, miNextChoreID);
    META_MEMBER(pDesc, DialogResource, mDialogs);
    META_MEMBER(pDesc, DialogResource, mSoloItems);
    META_MEMBER(pDesc, DialogResource, mTexts);
    META_MEMBER(pDesc, DialogResource, mProjectID);
    META_MEMBER(pDesc, DialogResource, mResourcePath);
    META_MEMBER(pDesc, DialogResource, mTaskID);
    // Listed for the layout; the elements follow the members in the resource's own form.
    META_MEMBER_FLAGS(pDesc, DialogResource, mResDialogs, MetaMemberFlag_NotSerialized);
    META_MEMBER_FLAGS(pDesc, DialogResource, mResBranches, MetaMemberFlag_NotSerialized);
    META_MEMBER_FLAGS(pDesc, DialogResource, mResItems, MetaMemberFlag_NotSerialized);
    META_MEMBER_FLAGS(pDesc, DialogResource, mResExchanges, MetaMemberFlag_NotSerialized);
    META_MEMBER_FLAGS(pDesc, DialogResource, mResLines, MetaMemberFlag_NotSerialized);
    META_MEMBER_FLAGS(pDesc, DialogResource, mResTexts, MetaMemberFlag_NotSerialized);
    pDesc->InstallSpecializedMetaOperation(16, &NothingToDo);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &ResourceSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &ResourceSetObjectName);
}

void ClassicDialog_RegisterTypes() {
    static int sGeneration = -1;
    if (sGeneration == MetaClassDescription::GetGeneration()) return;
    MetaClassDescription_Typed<DialogResource>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<DialogResource>>::GetMetaClassDescription();
    MetaClassDescription_Typed<DialogDialog>::GetMetaClassDescription();
    MetaClassDescription_Typed<DialogBranch>::GetMetaClassDescription();
    MetaClassDescription_Typed<DialogItem>::GetMetaClassDescription();
    MetaClassDescription_Typed<DialogExchange>::GetMetaClassDescription();
    MetaClassDescription_Typed<DialogLine>::GetMetaClassDescription();
    MetaClassDescription_Typed<DialogText>::GetMetaClassDescription();
    MetaClassDescription_Typed<DCArray<unsigned long>>::GetMetaClassDescription();
    MetaClassDescription_Typed<Range>::GetMetaClassDescription();
    MetaClassDescription_Typed<DCArray<Range>>::GetMetaClassDescription();
    sGeneration = MetaClassDescription::GetGeneration();
}
