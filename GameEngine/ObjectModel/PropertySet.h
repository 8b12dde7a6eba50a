// Named-key value sets with parent sets, key callbacks and change tracking: the
// carrier of preferences, agent properties and saved state ("prop" resources).
// Lookups try the set, then its loaded parents in list order, depth first,
// visiting each set once per lookup.
#pragma once

#include <cstdint>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "Containers/Function1.h"
#include "Containers/FunctionBase.h"
#include "Containers/Method1.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/MetaOperationDescription.h"
#include "ObjectModel/PropertyValue.h"

class MetaStream;

class PropertySet {
public:
    enum eParentSearchMode { eSearchLocal = 0, eSearchParents = 1 };
    // RemoveParent: 0 keeps the local keys; 1 and 2 remove those the parent introduces.
    enum PropertyLocalKeyOptions { eKeepLocalKeys = 0, eRemoveIntroducedKeys = 1, eRemoveIntroducedKeysDefault = 2 };

    // mPropertyFlags bits named by the engine.
    enum : uint32_t {
        eSceneProperties = 0x1,
        eStandsForParents = 0x2,     // as an agent's class set, the set stands for its parents
        eRuntimeProperties = 0x10,   // saved in save games
        eLogicItem = 0x20,
        eActorMap = 0x40,
        eChangedByScript = 0x100,
        eNeverSaved = 0x200,
        eNoGenericSerialize = 0x800,
        eAgentRecordSerialized = 0x8000,
        ePersistentFlags = eStandsForParents,   // the bits a "prop" file keeps
    };
    // Modification bits (a word of their own).
    enum : uint32_t {
        eModCallbacksPending = 0x10,
        eModKeyCreated = 0x20,
        eModKeyRemoved = 0x40,
        eModParentsChanged = 0x200,
    };
    static constexpr int kMaxCallbackPasses = 10;
    static constexpr int kPropVersion = 2;
    // Parent files loading parent files: deeper chains are cut with a message.
    static constexpr int kMaxParentLoadDepth = 256;

    // One key: flags, value (none for a key that only carries callbacks) and callbacks.
    struct KeyInfo {
        enum : uint32_t { eContainerHandedToScript = 0x2, eRemoved = 0x10000 };
        // Records come from the pool "PropertySet::KeyInfo".
        static void* operator new(size_t size);
        static void operator delete(void* p);

        bool HasValue() const { return mValue.HasValue() && !(mFlags & eRemoved); }

        Symbol                      mKeyName;
        uint32_t                    mFlags = 0;
        PropertyValue               mValue;
        std::vector<FunctionBase*>  mCallbacks;   // owned
    };

    // Sets come from the pool "PropertySet".
    static void* operator new(size_t size);
    static void operator delete(void* p);
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}

    PropertySet();
    PropertySet(const PropertySet& other);
    PropertySet& operator=(const PropertySet& other);
    ~PropertySet();

    // Reads. A value is copied only when the first set of the chain holding the
    // key holds exactly a T; otherwise false and the output stays unchanged.
    template <class T>
    bool GetKeyValue(const Symbol& key, T& out, eParentSearchMode mode) const {
        const KeyInfo* info = FindKeyInfo(key, mode == eSearchParents);
        const T* value = info ? info->mValue.CastValue<T>() : nullptr;
        if (!value) return false;
        out = *value;
        return true;
    }
    template <class T>
    T* GetKeyValuePtr(const Symbol& key, eParentSearchMode mode) const {
        const KeyInfo* info = FindKeyInfo(key, mode == eSearchParents);
        return info ? info->mValue.CastValue<T>() : nullptr;
    }
    void* GetBlindKeyValue(const Symbol& key, bool searchParents = true) const;
    MetaClassDescription* GetKeyMetaClassDescription(const Symbol& key) const;
    // The record holding the key's value (else a local record without one);
    // with create, a local record is made when there is none. The value keeps
    // its type through the record: retype it with SetKeyValue or CreateKey.
    KeyInfo* GetKeyInfo(const Symbol& key, bool create, bool searchParents);
    bool ExistKey(const Symbol& key, bool searchParents = true) const;
    void GetKeys(std::set<Symbol>& keys, bool withAncestors) const;
    int  GetNumKeys() const;   // local keys with a value

    // Writes. With local true the key is set here (created when missing, retyped
    // to T); with false only when no set of the chain has the key.
    template <class T>
        requires(!std::is_pointer_v<T>)
    void SetKeyValue(const Symbol& key, const T& value, bool local = true) {
        if (!local && ExistKey(key, true)) return;
        SetKeyValue(key, &value, MetaClassDescription_Typed<T>::GetMetaClassDescription());
    }
    void SetKeyValue(const Symbol& key, const void* value, MetaClassDescription* desc);
    KeyInfo* CreateKey(const Symbol& key, MetaClassDescription* desc);
    // Marks a local key removed; it is freed when modifications are processed.
    void RemoveKey(const Symbol& key);
    void UnRemoveKey(const Symbol& key);
    // Copies an inherited value into a local key; false when not inherited.
    bool PromoteKeyToLocal(const Symbol& key);
    void RemoveRedundantKeys();
    void ClearKeys(bool withCallbacks);
    void Clear();
    static void MarkKeyModified(const PropertySet* set, const Symbol& key);

    // Parents. AddParent loads the parent, refuses an existing ancestor and,
    // with a message, the set itself and anything that would make a loop.
    bool AddParent(const Handle<PropertySet>& parent, bool markKeys);
    void RemoveParent(const Handle<PropertySet>& parent, PropertyLocalKeyOptions option);
    void ClearParents();
    void GetParents(std::set<Handle<PropertySet>>& parents, bool recursive) const;
    const std::vector<HandleLock<PropertySet>>& GetParentList() const { return mParentList; }
    // True for the set itself too.
    bool IsMyParent(const Handle<PropertySet>& set, bool recursive) const;
    Handle<PropertySet> GetPropertySetKeyIsRetrievedFrom(const Symbol& key);
    Handle<PropertySet> GetPropertySetKeyIsIntroducedFrom(const Symbol& key);
    void ImportKeysValuesAndParents(const PropertySet& source, bool withAncestors, bool importParents,
                                    const Handle<PropertySet>& filter);
    // The source's local keys set here as ImportKeysValuesAndParents(source,
    // false, false, none) sets them, the records moved rather than copied when
    // this set holds none; the source is left without values.
    void MoveKeysFrom(PropertySet& source);
    // A handle naming this set; an uncached set gets a record of its own.
    Handle<PropertySet> GetHandle();

    // Key callbacks (owned by the set once added).
    bool AddCallback(const Symbol& key, FunctionBase* callback);
    // A callback calling obj's setter with the key's value (of type T).
    template <class T, class C>
    bool AddCallback(const Symbol& key, C* obj, void (C::*method)(T)) {
        return AddCallback(key, new Method1<C, T>(obj, method));
    }
    template <class T, class C>
    bool AddCallback(const Symbol& key, C* obj, void (C::*method)(const T&)) {
        return AddCallback(key, new Method1<C, T>(obj, method));
    }
    template <class T, class C>
    bool AddCallback(const Symbol& key, C* obj, void (C::*method)(T&)) {
        return AddCallback(key, new Method1<C, T>(obj, method));
    }
    // A callback calling a plain function with the key's value (of type T).
    template <class T>
    bool AddCallback(const Symbol& key, void (*fn)(T)) {
        return AddCallback(key, new Function1<T>(fn));
    }
    template <class T>
    bool AddCallback(const Symbol& key, void (*fn)(const T&)) {
        return AddCallback(key, new Function1<T>(fn));
    }
    bool RemoveCallback(const Symbol& key, FunctionBase* callback);
    template <class T>
    bool RemoveCallback(const Symbol& key, void (*fn)(T)) {
        Function1<T> probe(fn);
        return RemoveCallback(key, &probe);
    }
    template <class T>
    bool RemoveCallback(const Symbol& key, void (*fn)(const T&)) {
        Function1<T> probe(fn);
        return RemoveCallback(key, &probe);
    }
    bool HasCallback(const Symbol& key) const;
    bool HasCallback(const Symbol& key, const FunctionBase* callback) const;
    void RemoveAllCallbacks(void* obj);
    // Calls the callbacks (of every object, or of one) with the current values,
    // then again for keys they changed, at most kMaxCallbackPasses passes.
    void CallAllCallbacks();
    void CallAllCallbacks(void* obj);
    // A callable that sets the key from (value, type); the caller owns it.
    FunctionBase* AllocateKeyFunction(const Symbol& key);

    // Change tracking.
    void SetModified(uint32_t bits);
    uint32_t GetModifiedFlags() const { return mModifiedFlags; }
    void ProcessModifications(bool passToChildren);
    static void UpdatePropertyChanges();

    // Parent links of sets read while delayed are made at the matching Complete.
    static void DelayPostLoadOperations();
    static void CompletePostLoadOperations();

    // Reads a whole "prop" file into the set: junk after the body is reported.
    static bool ReadFile(MetaStream* stream, PropertySet* set);

    // A stored set as it lies in a file's bytes, when reading it cannot fail
    // and names nothing else: version and flags in range, no parents, keys in
    // strictly ascending order, each of a type whose bytes are its value (bool,
    // int, unsigned int, float, double, String, Symbol, the float vectors,
    // Quaternion, Color) in a well-formed block. Any other set is read through
    // the stream.
    struct PlainRecord {
        int         mVersion = 0;
        uint32_t    mFlags = 0;
        int         mNumKeys = 0;
        const char* mpKeys = nullptr;   // the first key record
        const char* mpEnd = nullptr;    // just past the set
        bool        mbDebugStrings = true;
        size_t      mFirstKey = 0;      // in the scan's list of keys
    };
    // One key of a scanned record, where its value lies.
    struct PlainKey {
        uint64_t    mKey;
        const void* mpType;       // the reader's own entry for the value's type
        const char* mpValue;      // the value's bytes (its block's content)
        const char* mpValueEnd;
    };
    // The record at the start of the bytes (a blocked stream's body, with or
    // without debug strings); false when the set is not a plain one. With
    // keys, the record's keys are appended there (from mFirstKey on), so the
    // fill needs not read the bytes again.
    static bool ScanPlainRecord(const char* bytes, const char* end, bool debugStrings, PlainRecord& out,
                                std::vector<PlainKey>* keys = nullptr);
    // The record's keys set here as MoveKeysFrom sets those of a set read from
    // it (each key marked in ascending order), the values made in place; the
    // version and flags are the caller's. The bytes must be those scanned, and
    // keys the list the scan appended to, if any.
    void FillPlainRecord(const PlainRecord& record, const std::vector<PlainKey>* keys = nullptr);
    // Clears the keys and callbacks as ClearKeys(true), keeping the records of
    // plain values aside (out of every lookup) for the next FillPlainRecord:
    // a set refilled with the keys it had makes no record and, for a String
    // that fits, no allocation. Other values are released at once. A set that
    // never held anything but plain values and no callback only moves its
    // table aside.
    void ParkKeys();
    // Frees what ParkKeys kept aside, of every set.
    static void DropParkedKeys();

    // Type glue: the "prop" resource with its own Serialize.
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                                void* pUserData);
    static MetaOpResult MetaOperation_Load(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                           void* pUserData);
    static MetaOpResult MetaOperation_AddToCache(void* pObj, const MetaClassDescription*,
                                                 const MetaMemberDescription*, void* pUserData);
    static MetaOpResult MetaOperation_Equivalence(void* pObj, const MetaClassDescription*,
                                                  const MetaMemberDescription*, void* pUserData);

    int      mPropVersion = kPropVersion;
    uint32_t mPropertyFlags = 0;

private:
    // Open-addressing table of key records by symbol: lookups are the hot path.
    class KeyMap {
    public:
        KeyMap() = default;
        KeyMap(const KeyMap&) = delete;
        KeyMap& operator=(const KeyMap&) = delete;
        ~KeyMap();
        KeyInfo* Find(const Symbol& key) const {
            if (!mCount) return nullptr;
            const uint64_t crc = key.GetCRC();
            for (uint32_t i = Slot(crc);; i = (i + 1) & mMask) {
                const Entry& e = mpEntries[i];
                if (!e.mpInfo) return nullptr;
                if (e.mKey == crc) return e.mpInfo;
            }
        }
        KeyInfo* Insert(const Symbol& key);   // the key must be absent
        // Room for count more keys without growing on the way.
        void Reserve(uint32_t count);
        void Erase(const Symbol& key);        // deletes the record
        void Clear();
        // As Clear, each record handed to done before it goes (in one pass),
        // keeping a small table for the keys to come.
        template <class F>
        void Empty(F&& done) {
            constexpr uint32_t kKeptEntries = 64;
            for (uint32_t i = 0; mCount && i <= mMask; ++i) {
                if (KeyInfo* info = mpEntries[i].mpInfo) {
                    done(info);
                    delete info;
                    mpEntries[i] = {};
                }
            }
            mCount = 0;
            if (mpEntries && mMask + 1 > kKeptEntries) Clear();
        }
        void Swap(KeyMap& other) {
            std::swap(mpEntries, other.mpEntries);
            std::swap(mMask, other.mMask);
            std::swap(mShift, other.mShift);
            std::swap(mCount, other.mCount);
        }
        int  Size() const { return (int)mCount; }
        template <class F>
        void ForEach(F&& fn) const {
            for (uint32_t i = 0; mCount && i <= mMask; ++i)
                if (mpEntries[i].mpInfo) fn(mpEntries[i].mpInfo);
        }
        std::vector<KeyInfo*> Sorted() const;

    private:
        struct Entry {
            uint64_t mKey;
            KeyInfo* mpInfo;
        };
        uint32_t Slot(uint64_t crc) const { return (uint32_t)((crc * 0x9E3779B97F4A7C15ull) >> mShift) & mMask; }
        void Rehash(uint32_t size);

        Entry*   mpEntries = nullptr;
        uint32_t mMask = 0;
        uint32_t mShift = 64;
        uint32_t mCount = 0;
    };

    struct PendingParentLinks {
        PropertySet*        mpSet;
        std::vector<String> mNames;
    };

    enum class ParentResult { eAdded, eRefused, eLoop };

    // Visits this set and its loaded ancestors depth first in list order, each
    // once, until visit returns true; true then.
    template <class F>
    bool WalkSets(F&& visit) const;
    template <bool kNested, class F>
    bool WalkSetsWith(F& visit) const;
    const KeyInfo* FindKeyInfo(const Symbol& key, bool searchParents) const;
    const KeyInfo* FindInParents(const Symbol& key) const;
    bool ReachesSet(const PropertySet* set) const;
    ParentResult TryAddParent(const Handle<PropertySet>& parent, bool markKeys);
    void CollectAncestors(std::vector<Handle<PropertySet>>& out) const;
    String DisplayName() const;
    PropertySet* ParentSet(size_t i) const;
    KeyInfo* LocalRecord(const Symbol& key);
    void EraseKey(const Symbol& key);
    void MarkKeyPending(const Symbol& key);
    void FreeRemovedKeys();
    bool CallKeyCallbacks(const Symbol& key, void* obj);
    void DeliverPending(std::vector<Symbol>& delivered);
    void InheritChanges(const std::vector<Symbol>& keys, uint32_t bits);
    uint32_t ProcessOwnModifications(std::vector<Symbol>& delivered);
    void CollectPassOrder(uint32_t mark);
    void PassModificationsDown();
    void CallCallbacksFiltered(void* obj);
    void CopyFrom(const PropertySet& other);
    void DetachFromRelatives();
    void DropIfEmpty(KeyInfo* info);
    void LinkParentsByName(const std::vector<String>& names);
    bool Serialize(MetaStream* stream);
    bool SerializeKeys(MetaStream* stream);

    KeyMap                            mKeyMap;
    KeyMap                            mParked;    // records ParkKeys kept aside
    bool                              mbParkedListed = false;
    // The table may hold a value that is not its bytes, or a callback (set on
    // the way in, cleared when the table empties): ParkKeys then has to look.
    bool                              mbMixedKeys = false;
    std::vector<HandleLock<PropertySet>> mParentList;
    std::vector<PropertySet*>         mChildList;
    std::vector<Symbol>               mPendingKeys;
    uint32_t                          mModifiedFlags = 0;
    bool                              mbInModifiedList = false;
    HandleObjectInfo*                 mpHandleInfo = nullptr;
    bool                              mbHoldsOwnRecord = false;   // the record came from GetHandle
    uint32_t                          mUpdateStamp = 0;           // the update that last processed the set
    bool                              mbProcessing = false;       // ProcessModifications is running on it
    mutable uint64_t                  mWalkMark = 0;              // the walk that last visited the set
    uint32_t                          mPassMark = 0;              // the change pass that last reached the set

    static std::vector<PropertySet*>       sModifiedList;
    static std::vector<PropertySet*>       sParkedSets;   // the sets holding parked records
    static std::vector<PropertySet*>       sProcessing;   // the sets the running update works through
    static std::vector<PropertySet*>       sDeferred;     // processed already in the running update
    static std::vector<PropertySet*>       sPassOrder;    // the sets the running change passes work through
    static uint32_t                        sPassEpoch;
    static int                             sPostLoadDelay;
    static uint32_t                        sUpdateStamp;
    static std::vector<PendingParentLinks> sPendingParentLinks;
    static std::vector<PendingParentLinks> sLinksAwaitingRecord;   // loaded sets not yet attached
    static PropertySet*                    spLoadingResource;      // the set the Load operation reads
    static int                             sParentLoadDepth;
    static uint64_t                        sWalkEpoch;
    static int                             sWalkDepth;
};
