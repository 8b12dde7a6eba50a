// The lines of one node-based dialog, keyed by id, with the localization
// registry their variants use. Every live database sits in one global list,
// searched for a line id and kept in most-recently-used order. The class also
// keeps the game language and the per-language database file names.
#pragma once

#include "Containers/DCArray.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Foundation/UID.h"
#include "Localization/LanguageRes.h"
#include "Localization/LocalizeInfo.h"
#include "ObjectModel/Flags.h"

class ProjectDatabaseIDPair {
public:
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    unsigned long mProjectID = 0;
    int           mDBID = -1;
};

class LanguageDB : public UID::Owner, public UID::Generator, public ListNode<LanguageDB, 0> {
public:
    enum : uint32_t { eExcluded = 0x1 };
    static constexpr int kNumLanguages = 15;

    LanguageDB();
    LanguageDB(const LanguageDB& other);   // not in the global list
    LanguageDB& operator=(const LanguageDB& other);
    virtual ~LanguageDB();

    LanguageRes* FindResource(unsigned long id);
    bool IsIDWithinLanguageIDRanges(unsigned long id) const;
    // Rebuilt from the engine's state on every call.
    const LocalizeInfo& GetActiveLocalizations();
    void Clear();
    void MarkAsUnused();
    bool IsInGlobalList() const { return mbInList; }

    // The line of that id, searched in the lookup map's dialog, then the
    // database of its numbers, its id ranges, then every database. With a
    // place for the database, the serving one moves to the head of the list.
    static LanguageRes* FindResourceGlobal(unsigned long id, LanguageDB** outDB, bool followAlias);
    static void FindLoadedDBsContainingID(unsigned long id, DCArray<Ptr<LanguageDB>>& out, bool skipExcluded);

    static String GetGameLanguage();
    static void SetGameLanguage(const String& name);
    static String GetActiveLanguage();
    static bool IsLanguageName(const String& name);
    // The language of that number (1 to 15), else the empty string.
    static const String& LanguageName(int number);
    static String CreateFilenameForLanguage(const String& base, const String& language);

    static LinkedListBase<LanguageDB, 0>& GetList() { return msLanguageDBList; }
    // The project number new databases take (set by scripts).
    static unsigned long smCurrentProjectID;

    virtual MetaClassDescription* GetMetaClassDescription() const;
    virtual void* GetMetaClassObjPointer() const { return const_cast<LanguageDB*>(this); }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static const String msEnglish, msGerman, msFrench, msItalian, msJapanese, msKorean, msPolish, msRussian,
        msCzech, msSpanish, msPortuguese, msDutch, msHungarian, msSimpleChinese, msTraditionalChinese;

    Map<unsigned long, LanguageRes>  mLanguageResources;
    LocalizationRegistry             mRegistry;
    Flags                            mFlags;
    unsigned long                    mProjectID = 0;
    DCArray<ProjectDatabaseIDPair>   mExpandedIDRanges;

private:
    static LanguageRes* FindGlobal(unsigned long id, LanguageDB** outDB, bool followAlias, int depth,
                                   DCArray<unsigned long>& chain);

    static LinkedListBase<LanguageDB, 0> msLanguageDBList;
    LocalizeInfo mActive;
    bool         mbInList = false;
};

// A database carries no count: a Ptr never frees it.
inline void PtrModifyRefCount(LanguageDB*, int) {}
inline void PtrModifyRefCount(LanguageRes*, int) {}
