// Items and exchanges: their children, editor names, visibility, the item
// state defaults and the playback-mode names.
#include "ClassicDialog/DialogItem.h"

#include "ClassicDialog/ClassicDialogServices.h"
#include "ClassicDialog/DialogItemInstance.h"
#include "ClassicDialog/DialogResource.h"
#include "Containers/DCArray.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

Handle<PropertySet> ClassicDialogMakeDefaultProps(const char* name);
Handle<PropertySet> ClassicDialogFindDefaultProps(const char* name);

const char* const DialogItem::DefaultPropsName = "Default_Dialog_Item.prop";
const char* const DialogItem::VisibleKey = "dlg visible";
const char* const DialogItem::CurrentExchangeKey = "dlg current exchange index";
const char* const DialogItem::VisitedKey = "dlg visited";
const char* const DialogItem::UsedExchangeIDsKey = "dlg used exchange IDs";
const char* const DialogExchange::DefaultPropsName = "Default_Dialog_Exchange.prop";

static const char* const kPlaybackModeNames[] = {
    "sequential_looping", "sequential_repeat_final", "sequential_die_off", "shuffle_repeat_all",
    "shuffle_repeat_final", "shuffle_die_off", "first_then_shuffle_repeat_remaining"};

const char* DialogItem::EnumPlaybackMode::Name(int value) {
    return value >= 0 && value <= 6 ? kPlaybackModeNames[value] : nullptr;
}

bool DialogItem::EnumPlaybackMode::FromString(const String& text, int& value) {
    for (int i = 0; i <= 6; ++i)
        if (text == kPlaybackModeNames[i]) {
            value = i;
            return true;
        }
    ConsoleMessage(0) << "MetaOperation_FromString: " << "EnumPlaybackMode" << " - Enum value \"" << text
                      << "\" not found!\n";
    return false;
}

bool DialogItem::EnumPlaybackMode::ToString(int value, String& text) {
    if (const char* name = Name(value)) {
        text = name;
        return true;
    }
    ConsoleMessage(0) << "MetaOperation_Totring: " << "EnumPlaybackMode" << " - Value \"" << value
                      << "\" not found!\n";
    return false;
}

// The meta operations: an int converts by value, texts by the names above.
static MetaOpResult PlaybackModeConvertFrom(void* pObj, const MetaClassDescription* pDesc,
                                            const MetaMemberDescription* pContext, void* pUserData) {
    const auto* from = static_cast<const Meta::ConvertFromInfo*>(pUserData);
    if (from && from->mpFromObject &&
        from->mpFromObjDescription == MetaClassDescription_Typed<int>::GetMetaClassDescription()) {
        static_cast<DialogItem::EnumPlaybackMode*>(pObj)->mVal = *static_cast<const int*>(from->mpFromObject);
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(pObj, pDesc, pContext, pUserData);
}

static MetaOpResult PlaybackModeFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                           void* pUserData) {
    const String text = pUserData ? *static_cast<const String*>(pUserData) : String();
    return DialogItem::EnumPlaybackMode::FromString(text, static_cast<DialogItem::EnumPlaybackMode*>(pObj)->mVal)
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}

static MetaOpResult PlaybackModeToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                         void* pUserData) {
    if (!pUserData) return eMetaOp_Fail;
    return DialogItem::EnumPlaybackMode::ToString(static_cast<const DialogItem::EnumPlaybackMode*>(pObj)->mVal,
                                                  *static_cast<String*>(pUserData))
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}

void DialogItem::EnumPlaybackMode::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_EnumType | MetaFlag_ValueTypeData;
    MetaMemberDescription* val = META_MEMBER_FLAGS(pDesc, EnumPlaybackMode, mVal, MetaMemberFlag_EnumIntType);
    for (int i = 0; i <= 6; ++i) val->AddEnumValue(kPlaybackModeNames[i], i);
    MetaAddBaseClass<EnumPlaybackMode, EnumBase>(pDesc, MetaMemberFlag_NotSerialized);
    pDesc->InstallSpecializedMetaOperation(eMetaOpConvertFrom, &PlaybackModeConvertFrom);
    pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &PlaybackModeFromString);
    pDesc->InstallSpecializedMetaOperation(eMetaOpToString, &PlaybackModeToString);
}

static MetaOpResult AddToPanelNothing(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

// ---- DialogItem

void DialogItem::CreateDefaultProps() {
    Handle<PropertySet> h = ClassicDialogMakeDefaultProps(DefaultPropsName);
    if (PropertySet* set = h.GetObject()) {
        set->SetKeyValue(Symbol(VisibleKey), true);
        set->SetKeyValue(Symbol(CurrentExchangeKey), 0);
        set->SetKeyValue(Symbol(VisitedKey), false);
        set->SetKeyValue(Symbol(UsedExchangeIDsKey), DCArray<unsigned long>());
    }
}
Handle<PropertySet> DialogItem::GetDefaultProps() { return ClassicDialogFindDefaultProps(DefaultPropsName); }

void DialogItem::GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) {
    if (!linesOnly && mDispTextProxy.HasValidLangRes()) ids.Push_Back(mDispTextProxy.mLangID);
    if (!recurse || !mpResource) return;
    for (int id : mExchanges)
        if (DialogExchange* e = mpResource->GetRes<DialogExchange>(id)) e->GetLangIDs(ids, linesOnly, true);
}

void DialogItem::GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) {
    if (!linesOnly && mDispTextProxy.HasValidLangRes()) ++counts[mDispTextProxy.mLangID];
    if (!recurse || !mpResource) return;
    for (int id : mExchanges)
        if (DialogExchange* e = mpResource->GetRes<DialogExchange>(id)) e->GetLangIDCounts(counts, linesOnly, true);
}

// "item " followed by a digit 1 to 9, in any case: a name the editor made up.
static bool IsGenericItemName(String name) {
    name.ToLower();
    for (size_t at = name.find("item "); at != String::npos; at = name.find("item ", at + 1))
        if (at + 5 < name.size() && name[at + 5] >= '1' && name[at + 5] <= '9') return true;
    return false;
}

String DialogItem::GetEditorName(bool refresh) {
    if (!mName.empty() && !IsGenericItemName(mName)) return mName;
    String text = mDispTextProxy.GetText(refresh);
    if (!text.empty()) return text;
    DialogExchange* first = GetExchangeAt(0);
    if (!first) return mName;
    text = first->mDispTextProxy.GetText(refresh);
    if (!text.empty()) return text;
    DialogLine* line = first->GetLineAt(0);
    return line ? line->mLangResProxy.GetText(refresh) : mName;
}

void DialogItem::CalculateActorStyles(const ActorStyleMap& inherited) {
    ActorStyleMap own;
    if (mpStyleGuideRefs) UpdateActorStyleOverrides(inherited, own);
    else own = inherited;
    if (!mpResource) return;
    for (int id : mExchanges)
        if (DialogExchange* e = mpResource->GetRes<DialogExchange>(id)) e->CalculateActorStyles(own);
}

bool DialogItem::IsInstanceVisible() {
    DialogItemInstance probe(this, String(), -1, 0);
    return probe.IsVisible();
}

bool DialogItem::EnsureHasUniqueIDs() {
    bool ok = mUID != 0;
    if (mpResource)
        for (int id : mExchanges)
            if (DialogExchange* e = mpResource->GetRes<DialogExchange>(id)) ok = e->EnsureHasUniqueIDs() && ok;
    return ok;
}

bool DialogItem::ShiftSubElem(int id, ShiftDir dir) {
    if (!HasElemWithID(id) || !mpResource) return false;
    ShiftExchange(mpResource->GetRes<DialogExchange>(id), dir);
    return true;
}

int DialogItem::ToResourceID() { return mpResource ? mpResource->ToID(this) : 0; }

void DialogItem::SetupChildren() const {
    if (!mpResource) return;
    for (int id : mExchanges)
        if (DialogExchange* e = mpResource->GetRes<DialogExchange>(id)) {
            e->mParentUID = mUID;
            e->SetupChildren();
        }
}

DialogExchange* DialogItem::GetExchangeAt(int index) const {
    return mpResource && index >= 0 && index < mExchanges.size()
               ? mpResource->GetRes<DialogExchange>(mExchanges[index])
               : nullptr;
}

int DialogItem::GetExchangeIndex(const DialogExchange* exchange) const {
    for (int i = 0; i < mExchanges.size(); ++i)
        if (exchange && GetExchangeAt(i) == exchange) return i;
    return -1;
}

bool DialogItem::ShiftExchange(const DialogExchange* exchange, ShiftDir dir) {
    const int i = GetExchangeIndex(exchange);
    const int j = dir == eShiftDown ? i + 1 : i - 1;
    if (i < 0 || j < 0 || j >= mExchanges.size()) return false;
    mExchanges.Swap(i, j);
    return true;
}

void DialogItem::RemoveExchange(int index) {
    const int id = mExchanges[index];
    mExchanges.Remove(index);
    if (mpResource) mpResource->RemoveResExchange(id);
}

bool DialogItem::RemoveLastExchange() {
    if (mExchanges.IsEmpty()) return false;
    RemoveExchange(mExchanges.size() - 1);
    return true;
}

MetaClassDescription* DialogItem::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DialogItem>::GetMetaClassDescription();
}

// Children are collected only when the request asks for recursion.
static bool FollowsChildren(void* pUserData) {
    const auto* info = static_cast<const Meta::CollectTypedInfo*>(pUserData);
    return info && (info->mFlags & Meta::CollectTypedInfo::eFollowChildren);
}

static MetaOpResult ItemCollectTyped(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* pCtx,
                                     void* pUserData) {
    Meta::MetaOperation_CollectTyped(pObj, pDesc, pCtx, pUserData);
    if (!FollowsChildren(pUserData)) return eMetaOp_Succeed;
    auto* item = static_cast<DialogItem*>(pObj);
    for (int i = 0; i < item->mExchanges.size(); ++i)
        if (DialogExchange* e = item->GetExchangeAt(i))
            PerformMetaOperation(e, e->GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                                 Meta::MetaOperation_CollectTyped, pUserData);
    return eMetaOp_Succeed;
}

void DialogItem::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DialogItem, DialogBase);
    META_MEMBER(pDesc, DialogItem, mExchanges);
    META_MEMBER(pDesc, DialogItem, mName);
    META_MEMBER(pDesc, DialogItem, mDispTextProxy);
    META_MEMBER(pDesc, DialogItem, mPlaybackMode);
    META_MEMBER(pDesc, DialogItem, mEnterScript);
    META_MEMBER(pDesc, DialogItem, mExitScript);
    META_MEMBER(pDesc, DialogItem, mExitTrigger);
    META_MEMBER(pDesc, DialogItem, mBranchLink);
    META_MEMBER(pDesc, DialogItem, mbSpoken);
    META_MEMBER(pDesc, DialogItem, mbFallbackModeOn);
    META_MEMBER(pDesc, DialogItem, mFallbackInput);
    META_MEMBER(pDesc, DialogItem, mbResetCurExchangeOnBranchReEntry);
    META_MEMBER(pDesc, DialogItem, mbAllowAutoActing);
    META_MEMBER(pDesc, DialogItem, mbCutscene);
    META_MEMBER(pDesc, DialogItem, mhTexture);
    META_MEMBER(pDesc, DialogItem, mUserData);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &AddToPanelNothing);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCollectTyped, &ItemCollectTyped);
}

// ---- DialogExchange

MetaOpResult DialogExchange::ElemList::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                               const MetaMemberDescription*, void* pUserData) {
    auto& list = static_cast<ElemList*>(pObj)->mElems;
    auto* stream = static_cast<MetaStream*>(pUserData);
    int count = (int)list.size();
    stream->serialize_int(count);
    if (stream->IsRead()) {
        // Bounded by what remains, reserved once and appended once.
        if (!stream->CheckCount(count, 8, "DialogExchange::ExchangeElem")) return eMetaOp_Fail;
        list.clear();
        list.reserve((size_t)count);
        for (int i = 0; i < count; ++i) {
            ExchangeElem e;
            stream->serialize_int(e.mID);
            stream->serialize_int(e.mType);
            list.push_back(e);
        }
    } else {
        for (ExchangeElem& e : list) {
            stream->serialize_int(e.mID);
            stream->serialize_int(e.mType);
        }
    }
    return stream->GetErrorBits() ? eMetaOp_Fail : eMetaOp_Succeed;
}

void DialogExchange::ExchangeElem::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, ExchangeElem, mID);
    META_MEMBER(pDesc, ExchangeElem, mType);
}

void DialogExchange::ElemList::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &ElemList::MetaOperation_Serialize);
    // The element record is listed with the list, though the list writes its words itself.
    MetaClassDescription_Typed<ExchangeElem>::GetMetaClassDescription();
}

void DialogExchange::CreateDefaultProps() { ClassicDialogMakeDefaultProps(DefaultPropsName); }
Handle<PropertySet> DialogExchange::GetDefaultProps() { return ClassicDialogFindDefaultProps(DefaultPropsName); }

void DialogExchange::RemoveAll() {
    while (RemoveLastLine()) {}
    mElems.mElems.clear();
    mNotes.Clear();
}

void DialogExchange::GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) {
    if (!linesOnly && mDispTextProxy.HasValidLangRes()) ids.Push_Back(mDispTextProxy.mLangID);
    if (!recurse) return;
    for (int i = 0; i < GetNumLines(); ++i)
        if (DialogLine* l = GetLineAt(i)) l->GetLangIDs(ids, linesOnly, true);
}

void DialogExchange::GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) {
    if (!linesOnly && mDispTextProxy.HasValidLangRes()) ++counts[mDispTextProxy.mLangID];
    if (!recurse) return;
    for (int i = 0; i < GetNumLines(); ++i)
        if (DialogLine* l = GetLineAt(i)) l->GetLangIDCounts(counts, linesOnly, true);
}

String DialogExchange::GetEditorName(bool refresh) {
    String text = mDispTextProxy.GetText(refresh);
    if (!text.empty()) return text;
    DialogLine* line = GetLineAt(0);
    return line ? line->mLangResProxy.GetText(refresh) : String();
}

void DialogExchange::CalculateActorStyles(const ActorStyleMap& inherited) {
    ActorStyleMap own;
    if (mpStyleGuideRefs) UpdateActorStyleOverrides(inherited, own);
    else own = inherited;
    mActorStyles = own;
}

bool DialogExchange::IsInstanceVisible() {
    if (!mFlags.Test(eHasRule)) return true;
    void* rule = GetRuleIfAny();
    return !rule || GetClassicDialogServices().RuleTestConditions(rule);
}

bool DialogExchange::EnsureHasUniqueIDs() {
    bool ok = mUID != 0;
    for (int i = 0; i < GetNumLines(); ++i)
        if (DialogLine* l = GetLineAt(i)) ok = l->EnsureHasUniqueIDs() && ok;
    return ok;
}

int DialogExchange::ToResourceID() { return mpResource ? mpResource->ToID(this) : 0; }

void DialogExchange::SetupChildren() const {
    for (int i = 0; i < GetNumLines(); ++i)
        if (DialogLine* l = GetLineAt(i)) l->mParentUID = mUID;
}

int DialogExchange::GetNumLines() const {
    int n = 0;
    for (const ExchangeElem& e : mElems.mElems) n += e.mType == eElemLine;
    return n;
}

DialogLine* DialogExchange::GetLineAt(int index) const {
    if (!mpResource || index < 0) return nullptr;
    for (const ExchangeElem& e : mElems.mElems)
        if (e.mType == eElemLine && index-- == 0) return mpResource->GetRes<DialogLine>(e.mID);
    return nullptr;
}

void DialogExchange::FilterElems(int type, DArray<int>& out) const {
    out.Clear();
    for (const ExchangeElem& e : mElems.mElems)
        if (e.mType == type) out.Push_Back(e.mID);
}

bool DialogExchange::HasElemWithID(int id) const {
    for (const ExchangeElem& e : mElems.mElems)
        if (e.mType == eElemLine && e.mID == id) return true;
    return false;
}

bool DialogExchange::RemoveLastLine() {
    auto& elems = mElems.mElems;
    for (size_t i = elems.size(); i-- > 0;)
        if (elems[i].mType == eElemLine) {
            const int id = elems[i].mID;
            elems.erase(elems.begin() + (long)i);
            if (mpResource) mpResource->RemoveResLine(id);
            return true;
        }
    return false;
}

MetaClassDescription* DialogExchange::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DialogExchange>::GetMetaClassDescription();
}

static MetaOpResult ExchangeCollectTyped(void* pObj, const MetaClassDescription* pDesc,
                                         const MetaMemberDescription* pCtx, void* pUserData) {
    Meta::MetaOperation_CollectTyped(pObj, pDesc, pCtx, pUserData);
    if (!FollowsChildren(pUserData)) return eMetaOp_Succeed;
    auto* e = static_cast<DialogExchange*>(pObj);
    for (int i = 0; i < e->GetNumLines(); ++i)
        if (DialogLine* l = e->GetLineAt(i))
            PerformMetaOperation(l, l->GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                                 Meta::MetaOperation_CollectTyped, pUserData);
    return eMetaOp_Succeed;
}

void DialogExchange::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DialogExchange, DialogBase);
    META_MEMBER(pDesc, DialogExchange, mElems);
    META_MEMBER(pDesc, DialogExchange, mBranchLink);
    META_MEMBER(pDesc, DialogExchange, mEnterScript);
    META_MEMBER(pDesc, DialogExchange, mExitScript);
    META_MEMBER(pDesc, DialogExchange, mDispTextProxy);
    META_MEMBER(pDesc, DialogExchange, mExitTrigger);
    META_MEMBER(pDesc, DialogExchange, mhChore);
    META_MEMBER(pDesc, DialogExchange, mhTexture);
    META_MEMBER(pDesc, DialogExchange, mNotes);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &AddToPanelNothing);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCollectTyped, &ExchangeCollectTyped);
}
