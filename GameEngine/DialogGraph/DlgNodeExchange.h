// The Exchange node: an ordered list of line and note entries, the lines and
// notes it owns, an optional authored chore, and the agent remap shared by
// every exchange.
#pragma once

#include <memory>

#include "Animation/Chore.h"
#include "Containers/DCArray.h"
#include "DialogGraph/DlgLine.h"
#include "DialogGraph/DlgNodeKind.h"
#include "Localization/Note.h"

class DlgNodeExchange : public DlgNode {
    DLG_NODE_KIND(DlgNodeExchange)
    enum EntryType { eLine = 1, eNote = 2 };
    enum { eHasNotes = 0x1, eHasLines = 0x2 };

    struct Entry {
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
        int mID = 0;
        int mType = 0;
    };

    DlgNodeExchange() = default;
    // The copy gets collections of its own.
    DlgNodeExchange(const DlgNodeExchange& other);

    DlgLineCollection* GetLineCollection();
    NoteCollection* GetNoteCollection();
    bool HasLineCollection() const { return mpLines != nullptr; }
    bool HasNoteCollection() const { return mpNotes != nullptr; }
    // Makes the line collection when missing.
    DlgLine* GetLine(int id);
    int GetEntryIDs(EntryType type, DCArray<int>& ids) const;
    void ClearLineCollection(bool destroy);
    void ClearNoteCollection(bool destroy);
    // Drops entries whose line or note no longer exists.
    void CleanupEntries();
    bool CollectLanguage(std::vector<const LanguageResProxy*>& out) const override;

    // Chore-agent name to the agent that performs it, shared by every exchange.
    static Map<String, String> msAgentRemapMap;
    static Map<String, String>& GetAgentRemap() { return msAgentRemapMap; }
    static void SetAgentRemap(const Map<String, String>& map);
    static void ClearAgentRemap();

    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Handle<Chore> mhChore;
    DCArray<Entry> mEntries;

private:
    bool NoteExists(int id) const;

    std::unique_ptr<DlgLineCollection> mpLines;
    std::unique_ptr<NoteCollection> mpNotes;
};

META_TYPE_NAME(DlgNodeExchange::Entry, "DlgNodeExchange::Entry")
