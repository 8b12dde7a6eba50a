// Notes: date stamps from the local time, deep copies, and their own stream
// layout (the entries follow the note's members as a count and records).
#include "Localization/Note.h"

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

DateStamp::DateStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    Set(t);
}

void DateStamp::Set(const std::tm& t) {
    mSec = uint8_t(t.tm_sec);
    mMin = uint8_t(t.tm_min);
    mHour = uint8_t(t.tm_hour);
    mMday = uint8_t(t.tm_mday);
    mMon = uint8_t(t.tm_mon);
    mYear = uint8_t(t.tm_year);
    mWday = uint8_t(t.tm_wday);
    mYday = uint16_t(t.tm_yday);
    mIsdst = uint8_t(t.tm_isdst);
}

void DateStamp::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DateStamp, mSec);
    META_MEMBER(pDesc, DateStamp, mMin);
    META_MEMBER(pDesc, DateStamp, mHour);
    META_MEMBER(pDesc, DateStamp, mMday);
    META_MEMBER(pDesc, DateStamp, mMon);
    META_MEMBER(pDesc, DateStamp, mYear);
    META_MEMBER(pDesc, DateStamp, mWday);
    META_MEMBER(pDesc, DateStamp, mYday);
    META_MEMBER(pDesc, DateStamp, mIsdst);
}

MetaClassDescription* Note::Entry::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<Note::Entry>::GetMetaClassDescription();
}

void Note::Entry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<Note::Entry, UID::Owner>(pDesc);
    META_MEMBER(pDesc, Entry, mAuthor);
    META_MEMBER(pDesc, Entry, mStamp);
    META_MEMBER(pDesc, Entry, mCategory);
    META_MEMBER(pDesc, Entry, mText);
}

// ---- Note

Note::Note(const Note& other) : UID::Generator(other), UID::Owner(other) { *this = other; }

Note& Note::operator=(const Note& other) {
    if (this == &other) return *this;
    Clear();
    mName = other.mName;
    for (int i = 0; i < other.mEntries.GetSize(); ++i) mEntries.Push_Back(Ptr<Entry>(new Entry(*other.mEntries[i])));
    miNextUniqueID = other.miNextUniqueID;
    miUniqueID = other.miUniqueID;
    return *this;
}

void Note::Clear() {
    for (int i = 0; i < mEntries.GetSize(); ++i) delete mEntries[i].get();
    mEntries.Clear();
}

MetaClassDescription* Note::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<Note>::GetMetaClassDescription();
}

static MetaClassDescription* EntryDesc() { return MetaClassDescription_Typed<Note::Entry>::GetMetaClassDescription(); }

MetaOpResult Note::MetaOperation_Serialize(void* pObj, const MetaClassDescription* desc,
                                           const MetaMemberDescription* member, void* ud) {
    Note* note = static_cast<Note*>(pObj);
    MetaStream* stream = static_cast<MetaStream*>(ud);
    if (!note || !stream) return eMetaOp_Fail;
    bool ok = Meta::MetaOperation_Serialize(pObj, desc, member, ud) == eMetaOp_Succeed;
    int count = note->mEntries.GetSize();
    stream->serialize_int(count);
    if (stream->IsWrite()) {
        for (int i = 0; i < count; ++i)
            ok = PerformMetaSerialize(stream, note->mEntries[i].get(), EntryDesc()) && ok;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    note->Clear();
    // Each entry needs at least its id and four empty strings.
    if (!stream->CheckCount(count, 4, "Note::Entry")) return eMetaOp_Fail;
    const int counter = note->miNextUniqueID;
    for (int i = 0; i < count; ++i) {
        Entry* entry = new Entry();
        entry->miUniqueID = note->GetNextUniqueID(true);
        note->mEntries.Push_Back(Ptr<Entry>(entry));
        // A failed entry does not stop the others: every stored entry is read
        // (the count was checked against the bytes left, so this ends).
        ok = PerformMetaSerialize(stream, entry, EntryDesc()) && ok;
    }
    note->miNextUniqueID = counter;
    // A note file whose internal name differs from its file name takes the
    // file name; it is not written back.
    String name = stream->GetName().FileName();
    const String ext = name.Extention();
    name.RemoveExtention();
    if (ext.IsEquivalentTo("note") && !name.IsEquivalentTo(note->mName)) {
        ConsoleMessage(0) << "Warning, serialized note \"" << stream->GetName()
                          << "\" has incorrect internal name.  Updating... \n";
        note->mName = name;
        stream->SetWriteback();
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

void Note::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "note";
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &Note::MetaOperation_Serialize);
    const MetaOperation succeed = [](void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
        return eMetaOp_Succeed;
    };
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, succeed);
    pDesc->InstallSpecializedMetaOperation(32, succeed);   // SendToTextTarget
    MetaAddBaseClass<Note, UID::Generator>(pDesc);
    MetaAddBaseClass<Note, UID::Owner>(pDesc);
    META_MEMBER_FLAGS(pDesc, Note, mEntries, MetaMemberFlag_NotSerialized);
    META_MEMBER(pDesc, Note, mName);
}

// ---- NoteCollection

Ptr<Note> NoteCollection::GetNote(int id) const {
    const Ptr<Note>* note = mNotes.ValueAtKey(id);
    return note ? *note : Ptr<Note>();
}

void NoteCollection::GetNoteIDs(Set<int>& out, bool clearFirst) const {
    if (clearFirst) out.clear();
    for (const auto& [id, note] : mNotes) out.insert(id);
}

void NoteCollection::Clear() {
    for (auto& [id, note] : mNotes) delete note.get();
    mNotes.clear();
    Reset();
}

MetaClassDescription* NoteCollection::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<NoteCollection>::GetMetaClassDescription();
}

MetaOpResult NoteCollection::MetaOperation_Serialize(void* pObj, const MetaClassDescription* desc,
                                                     const MetaMemberDescription* member, void* ud) {
    NoteCollection* notes = static_cast<NoteCollection*>(pObj);
    MetaStream* stream = static_cast<MetaStream*>(ud);
    if (!notes || !stream) return eMetaOp_Fail;
    bool ok = Meta::MetaOperation_Serialize(pObj, desc, member, ud) == eMetaOp_Succeed;
    int count = int(notes->mNotes.size());
    stream->serialize_int(count);
    MetaClassDescription* noteDesc = MetaClassDescription_Typed<Note>::GetMetaClassDescription();
    if (stream->IsWrite()) {
        for (auto& [id, note] : notes->mNotes) ok = PerformMetaSerialize(stream, note.get(), noteDesc) && ok;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    if (!stream->CheckCount(count, 16, "Note")) return eMetaOp_Fail;
    for (int i = 0; i < count; ++i) {
        // As with entries, a failed note does not stop the rest; it is kept as read.
        Note* note = new Note();
        ok = PerformMetaSerialize(stream, note, noteDesc) && ok;
        // A second note of one id replaces the first.
        if (Ptr<Note>* old = notes->mNotes.ValueAtKey(note->miUniqueID)) delete old->get();
        notes->mNotes[note->miUniqueID] = Ptr<Note>(note);
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

void NoteCollection::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &NoteCollection::MetaOperation_Serialize);
    MetaAddBaseClass<NoteCollection, UID::Generator>(pDesc);
    META_MEMBER_FLAGS(pDesc, NoteCollection, mNotes, MetaMemberFlag_NotSerialized);
}
