// Authors' notes on dialog content: dated entries by author and category,
// notes in collections, and the registry of note categories.
#pragma once

#include <cstdint>
#include <ctime>

#include "Containers/DCArray.h"
#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "Containers/Set.h"
#include "Foundation/Color.h"
#include "Foundation/String.h"
#include "Foundation/UID.h"
#include "ObjectModel/MetaOperationDescription.h"

class MetaClassDescription;

class DateStamp {
public:
    DateStamp();   // now, local time
    explicit DateStamp(const std::tm& t) { Set(t); }
    void Set(const std::tm& t);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    uint8_t  mSec = 0, mMin = 0, mHour = 0, mMday = 0, mMon = 0, mYear = 0, mWday = 0;
    uint16_t mYday = 0;
    uint8_t  mIsdst = 0;
};

class Note : public UID::Generator, public UID::Owner {
public:
    class Entry : public UID::Owner {
    public:
        Entry() = default;
        virtual ~Entry() = default;
        virtual MetaClassDescription* GetMetaClassDescription() const;
        virtual void* GetMetaClassObjPointer() const { return const_cast<Entry*>(this); }
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

        String    mAuthor;
        DateStamp mStamp;
        String    mCategory;
        String    mText;
    };

    Note() = default;
    Note(const Note& other);
    Note& operator=(const Note& other);
    virtual ~Note() { Clear(); }

    void Clear();
    virtual MetaClassDescription* GetMetaClassDescription() const;
    virtual void* GetMetaClassObjPointer() const { return const_cast<Note*>(this); }
    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                                void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DCArray<Ptr<Entry>> mEntries;   // owned
    String              mName;
};

class NoteCollection : public UID::Generator {
public:
    NoteCollection() = default;
    NoteCollection(const NoteCollection&) = delete;
    NoteCollection& operator=(const NoteCollection&) = delete;
    virtual ~NoteCollection() { Clear(); }

    Ptr<Note> GetNote(int id) const;
    void GetNoteIDs(Set<int>& out, bool clearFirst) const;
    void Clear();
    virtual MetaClassDescription* GetMetaClassDescription() const;
    virtual void* GetMetaClassObjPointer() const { return const_cast<NoteCollection*>(this); }
    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                                void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Map<int, Ptr<Note>> mNotes;   // owned
};

// Notes and entries are owned by their holders: a Ptr never frees them.
inline void PtrModifyRefCount(Note*, int) {}
inline void PtrModifyRefCount(Note::Entry*, int) {}
inline void PtrModifyRefCount(NoteCollection*, int) {}
