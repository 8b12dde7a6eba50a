// Exchange nodes: entries, collections made on demand, their stream form
// (collections present exactly when flagged, empty ones dropped) and the
// shared agent remap.
#include "DialogGraph/DlgNodeExchange.h"

#include <algorithm>

#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

DLG_NODE_KIND_IMPL(DlgNodeExchange, Exchange, 4, "Exchange", 0x51)

void DlgNodeExchange::Entry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Entry, mID);
    META_MEMBER_FLAGS(pDesc, Entry, mType, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eLine", eLine)
        .AddEnumValue("eNote", eNote);
}

DlgNodeExchange::DlgNodeExchange(const DlgNodeExchange& other)
    : DlgNode(other), mhChore(other.mhChore), mEntries(other.mEntries) {
    if (other.mpLines) mpLines = std::make_unique<DlgLineCollection>(*other.mpLines);
    if (other.mpNotes) {
        // Notes are owned by their collection: each is copied.
        mpNotes = std::make_unique<NoteCollection>();
        static_cast<UID::Generator&>(*mpNotes) = *other.mpNotes;
        for (const auto& [id, note] : other.mpNotes->mNotes) mpNotes->mNotes[id] = Ptr<Note>(new Note(*note));
    }
}

DlgLineCollection* DlgNodeExchange::GetLineCollection() {
    if (!mpLines) {
        mpLines = std::make_unique<DlgLineCollection>();
        mFlags.Set(eHasLines);
    }
    return mpLines.get();
}

NoteCollection* DlgNodeExchange::GetNoteCollection() {
    if (!mpNotes) {
        mpNotes = std::make_unique<NoteCollection>();
        mFlags.Set(eHasNotes);
    }
    return mpNotes.get();
}

DlgLine* DlgNodeExchange::GetLine(int id) { return GetLineCollection()->GetLine(id); }

int DlgNodeExchange::GetEntryIDs(EntryType type, DCArray<int>& ids) const {
    int n = 0;
    for (const Entry& e : mEntries)
        if (e.mType == type) {
            ids.Push_Back(e.mID);
            ++n;
        }
    return n;
}

void DlgNodeExchange::ClearLineCollection(bool destroy) {
    if (mpLines) {
        if (destroy) mpLines.reset();
        else mpLines->Clear();
    }
    CleanupEntries();
    if (destroy) mFlags.Clear(eHasLines);
}

void DlgNodeExchange::ClearNoteCollection(bool destroy) {
    if (mpNotes) {
        if (destroy) mpNotes.reset();
        else mpNotes->Clear();
    }
    CleanupEntries();
    if (destroy) mFlags.Clear(eHasNotes);
}

bool DlgNodeExchange::NoteExists(int id) const { return mpNotes && mpNotes->GetNote(id); }

void DlgNodeExchange::CleanupEntries() {
    auto gone = [this](const Entry& e) {
        if (e.mType == eLine) return !mpLines || !mpLines->GetLine(e.mID);
        if (e.mType == eNote) return !NoteExists(e.mID);
        return false;
    };
    DCArray<Entry> kept;
    for (const Entry& e : mEntries)
        if (!gone(e)) kept.Push_Back(e);
    mEntries = kept;
}

bool DlgNodeExchange::CollectLanguage(std::vector<const LanguageResProxy*>& out) const {
    if (!mpLines) return false;
    for (const auto& [number, line] : mpLines->mLines) out.push_back(&line.mLangResProxy);
    return !mpLines->mLines.empty();
}

Map<String, String> DlgNodeExchange::msAgentRemapMap;

void DlgNodeExchange::SetAgentRemap(const Map<String, String>& map) { msAgentRemapMap = map; }

void DlgNodeExchange::ClearAgentRemap() { msAgentRemapMap.clear(); }

bool DlgNodeExchange::Serialize(MetaStream* stream) {
    const bool reading = stream->IsRead();
    if (reading) {
        ClearNoteCollection(true);
        ClearLineCollection(true);
    } else {
        // Empty collections are deleted for good before writing.
        if (mpNotes && mpNotes->mNotes.empty()) ClearNoteCollection(true);
        if (mpLines && mpLines->mLines.empty()) ClearLineCollection(true);
    }
    bool ok = Meta::MetaOperation_Serialize(this, MetaClassDescription_Typed<DlgNodeExchange>::GetMetaClassDescription(),
                                            nullptr, stream) == eMetaOp_Succeed;
    if (ok && mFlags.Test(eHasNotes))
        ok = PerformMetaSerialize(stream, GetNoteCollection()) && !stream->GetErrorBits();
    if (ok && mFlags.Test(eHasLines)) {
        DlgLineCollection* lines = GetLineCollection();
        ok = PerformMetaSerialize(stream, lines) && !stream->GetErrorBits();
    }
    return ok;
}

static MetaOpResult ExchangeSerialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                      void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<DlgNodeExchange*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

// The described members, then the collections that exist.
static MetaOpResult ExchangeCollectTyped(void* pObj, const MetaClassDescription* pDesc,
                                         const MetaMemberDescription* pCtx, void* pUserData) {
    auto* x = static_cast<DlgNodeExchange*>(pObj);
    Meta::MetaOperation_CollectTyped(pObj, pDesc, pCtx, pUserData);
    if (x->HasNoteCollection()) {
        PerformMetaOperation(x->GetNoteCollection(),
                             MetaClassDescription_Typed<NoteCollection>::GetMetaClassDescription(), nullptr,
                             eMetaOpCollectTyped, Meta::MetaOperation_CollectTyped, pUserData);
    }
    // Line by line: the map of lines has no collection pass of its own.
    if (x->HasLineCollection()) {
        MetaClassDescription* lineDesc = MetaClassDescription_Typed<DlgLine>::GetMetaClassDescription();
        for (auto& [number, line] : x->GetLineCollection()->mLines)
            PerformMetaOperation(&line, lineDesc, nullptr, eMetaOpCollectTyped, Meta::MetaOperation_CollectTyped,
                                 pUserData);
    }
    return eMetaOp_Succeed;
}

void DlgNodeExchange::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_MEMBER(pDesc, DlgNodeExchange, mhChore);
    META_BASECLASS(pDesc, DlgNodeExchange, DlgNode);
    META_MEMBER(pDesc, DlgNodeExchange, mEntries);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &ExchangeSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCollectTyped, &ExchangeCollectTyped);
}
