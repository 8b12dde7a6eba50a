// PropertySet: keys, parents, callbacks and change processing.
// Key changes queue the set once in a global list; UpdatePropertyChanges
// delivers them to the callbacks and on to the children that inherit them.

#include "ObjectModel/PropertySet.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>
#include <unordered_set>

#include "Foundation/Color.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/GPool.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Vector.h"
#include "ObjectModel/IntrinsicTypes.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/SpanReader.h"
#include "ObjectModel/SpanWriter.h"

std::vector<PropertySet*> PropertySet::sModifiedList;
std::vector<PropertySet*> PropertySet::sParkedSets;
std::vector<PropertySet*> PropertySet::sProcessing;
std::vector<PropertySet*> PropertySet::sDeferred;
std::vector<PropertySet*> PropertySet::sPassOrder;
uint32_t PropertySet::sPassEpoch = 0;
int PropertySet::sPostLoadDelay = 0;
uint32_t PropertySet::sUpdateStamp = 0;
std::vector<PropertySet::PendingParentLinks> PropertySet::sPendingParentLinks;
std::vector<PropertySet::PendingParentLinks> PropertySet::sLinksAwaitingRecord;
PropertySet* PropertySet::spLoadingResource = nullptr;
int PropertySet::sParentLoadDepth = 0;
uint64_t PropertySet::sWalkEpoch = 0;
int PropertySet::sWalkDepth = 0;

namespace {
// Whether values of the type are their bytes (see the plain records below).
bool IsPlainType(const MetaClassDescription* desc);
}  // namespace

// KeyMap

PropertySet::KeyMap::~KeyMap() { Clear(); }

void PropertySet::KeyMap::Clear() {
    if (!mpEntries) return;
    for (uint32_t i = 0; i <= mMask; ++i) delete mpEntries[i].mpInfo;
    delete[] mpEntries;
    mpEntries = nullptr;
    mMask = 0;
    mShift = 64;
    mCount = 0;
}

static GPool* KeyInfoPool() {
    // Never destroyed, as the sets' pool.
    static GPool* sPool = new GPool(false, "PropertySet::KeyInfo", (int)sizeof(PropertySet::KeyInfo), 1024, 1024);
    return sPool;
}

void* PropertySet::KeyInfo::operator new(size_t size) { return KeyInfoPool()->Alloc((int)size, "KeyInfo"); }

void PropertySet::KeyInfo::operator delete(void* p) { KeyInfoPool()->Free(p); }

void PropertySet::KeyMap::Reserve(uint32_t count) {
    const uint64_t want = 2 * ((uint64_t)mCount + count);
    const uint32_t size = mpEntries ? mMask + 1 : 0;
    if (want <= size) return;
    uint32_t grown = size ? size : 8;
    while (grown < want && grown < (1u << 30)) grown *= 2;
    Rehash(grown);
}

void PropertySet::KeyMap::Rehash(uint32_t size) {
    Entry* old = mpEntries;
    const uint32_t oldSize = old ? mMask + 1 : 0;
    mpEntries = new Entry[size]();
    mMask = size - 1;
    mShift = 64 - (uint32_t)__builtin_ctz(size);
    for (uint32_t i = 0; i < oldSize; ++i) {
        if (!old[i].mpInfo) continue;
        uint32_t j = Slot(old[i].mKey);
        while (mpEntries[j].mpInfo) j = (j + 1) & mMask;
        mpEntries[j] = old[i];
    }
    delete[] old;
}

PropertySet::KeyInfo* PropertySet::KeyMap::Insert(const Symbol& key) {
    assert(!Find(key));
    // Kept at most half full, so probes stay short.
    if (!mpEntries || (mCount + 1) * 2 > mMask + 1) Rehash(mpEntries ? (mMask + 1) * 2 : 8);
    uint32_t i = Slot(key.GetCRC());
    while (mpEntries[i].mpInfo) i = (i + 1) & mMask;
    KeyInfo* info = new KeyInfo();
    info->mKeyName = key;
    mpEntries[i] = {key.GetCRC(), info};
    ++mCount;
    return info;
}

void PropertySet::KeyMap::Erase(const Symbol& key) {
    if (!mCount) return;
    uint32_t i = Slot(key.GetCRC());
    while (mpEntries[i].mpInfo && mpEntries[i].mKey != key.GetCRC()) i = (i + 1) & mMask;
    if (!mpEntries[i].mpInfo) return;
    delete mpEntries[i].mpInfo;
    mpEntries[i] = {};
    --mCount;
    // Backward-shift the entries that probed past the hole.
    for (uint32_t j = (i + 1) & mMask; mpEntries[j].mpInfo; j = (j + 1) & mMask) {
        const uint32_t home = Slot(mpEntries[j].mKey);
        if (((j - home) & mMask) >= ((j - i) & mMask)) {
            mpEntries[i] = mpEntries[j];
            mpEntries[j] = {};
            i = j;
        }
    }
}

std::vector<PropertySet::KeyInfo*> PropertySet::KeyMap::Sorted() const {
    std::vector<KeyInfo*> infos;
    infos.reserve(mCount);
    ForEach([&](KeyInfo* info) { infos.push_back(info); });
    std::sort(infos.begin(), infos.end(), [](const KeyInfo* a, const KeyInfo* b) { return a->mKeyName < b->mKeyName; });
    return infos;
}

// Life cycle

static GPool* PropertySetPool() {
    // Never destroyed: sets may be freed during static teardown.
    static GPool* sPool = new GPool(true, "PropertySet", (int)sizeof(PropertySet), 256, 256);
    return sPool;
}

void* PropertySet::operator new(size_t size) { return PropertySetPool()->Alloc((int)size, "PropertySet"); }

void PropertySet::operator delete(void* p) { PropertySetPool()->Free(p); }

PropertySet::PropertySet() = default;

PropertySet::PropertySet(const PropertySet& other) { CopyFrom(other); }

PropertySet& PropertySet::operator=(const PropertySet& other) {
    if (this != &other) {
        ClearKeys(false);
        ClearParents();
        CopyFrom(other);
    }
    return *this;
}

// Keys, values, flags and parents are copied; callbacks and the record are not.
void PropertySet::CopyFrom(const PropertySet& other) {
    mPropVersion = other.mPropVersion;
    mPropertyFlags = other.mPropertyFlags;
    mbMixedKeys = mbMixedKeys || other.mbMixedKeys;
    other.mKeyMap.ForEach([&](const KeyInfo* info) {
        if (!info->HasValue()) return;
        KeyInfo* mine = LocalRecord(info->mKeyName);
        mine->mFlags = info->mFlags;
        mine->mValue.SetValue(info->mValue.GetValue(), info->mValue.GetDescription());
    });
    for (const HandleLock<PropertySet>& parent : other.mParentList) {
        mParentList.push_back(parent);
        if (PropertySet* p = ParentSet(mParentList.size() - 1)) p->mChildList.push_back(this);
    }
}

PropertySet::~PropertySet() {
    if (mbInModifiedList) {
        // A set going is most often one of the last modified.
        auto it = std::find(sModifiedList.rbegin(), sModifiedList.rend(), this);
        if (it != sModifiedList.rend()) sModifiedList.erase(std::next(it).base());
    }
    if (mbParkedListed) std::erase(sParkedSets, this);
    std::replace(sProcessing.begin(), sProcessing.end(), this, (PropertySet*)nullptr);
    std::erase(sDeferred, this);
    std::replace(sPassOrder.begin(), sPassOrder.end(), this, (PropertySet*)nullptr);
    std::erase_if(sPendingParentLinks, [this](const PendingParentLinks& p) { return p.mpSet == this; });
    std::erase_if(sLinksAwaitingRecord, [this](const PendingParentLinks& p) { return p.mpSet == this; });
    DetachFromRelatives();
    ClearKeys(true);
    if (mpHandleInfo) {
        HandleObjectInfo* info = mpHandleInfo;
        mpHandleInfo = nullptr;
        if (info->mpObject == this) {
            info->mpObject = nullptr;
            info->mFlags &= ~HandleObjectInfo::eLoaded;
        }
        if (mbHoldsOwnRecord) info->ModifyHandleCount(-1);
    }
}

void PropertySet::DetachFromRelatives() {
    for (size_t i = 0; i < mParentList.size(); ++i)
        if (PropertySet* p = ParentSet(i)) std::erase(p->mChildList, this);
    mParentList.clear();
    for (PropertySet* child : std::vector<PropertySet*>(mChildList))
        std::erase_if(child->mParentList, [this](const HandleBase& h) {
            return h.GetHandleObjectInfo() && h.GetHandleObjectInfo()->mpObject == this;
        });
    mChildList.clear();
}

// Lookups

PropertySet* PropertySet::ParentSet(size_t i) const {
    const HandleObjectInfo* info = mParentList[i].GetHandleObjectInfo();
    return info ? static_cast<PropertySet*>(info->mpObject) : nullptr;
}

// Iterative, so that deep chains cannot exhaust the stack; the marks make a
// lattice cost one visit per set and a loop that slipped in harmless. The
// first unvisited parent is visited next and the others are stacked in
// reverse, which gives the preorder of the recursive search.
template <class F>
bool PropertySet::WalkSets(F&& visit) const {
    // A walk started from a visit cannot share the marks of the running one.
    ++sWalkDepth;
    const bool found = sWalkDepth > 1 ? WalkSetsWith<true>(visit) : WalkSetsWith<false>(visit);
    --sWalkDepth;
    return found;
}

template <bool kNested, class F>
bool PropertySet::WalkSetsWith(F& visit) const {
    static std::vector<const PropertySet*> sStack;
    std::vector<const PropertySet*> nestedSeen;
    const uint64_t epoch = kNested ? 0 : ++sWalkEpoch;
    const auto seen = [&](const PropertySet* s) {
        if constexpr (kNested) return std::find(nestedSeen.begin(), nestedSeen.end(), s) != nestedSeen.end();
        else return s->mWalkMark == epoch;
    };
    const size_t base = sStack.size();
    bool found = false;
    for (const PropertySet* s = this; s;) {
        if constexpr (kNested) nestedSeen.push_back(s);
        else s->mWalkMark = epoch;
        if (visit(s)) {
            found = true;
            break;
        }
        const PropertySet* next = nullptr;
        for (size_t i = s->mParentList.size(); i-- > 0;) {
            const PropertySet* p = s->ParentSet(i);
            if (!p || seen(p)) continue;
            if (next) sStack.push_back(next);
            next = p;
        }
        while (!next && sStack.size() > base) {
            next = sStack.back();
            sStack.pop_back();
            if (seen(next)) next = nullptr;
        }
        s = next;
    }
    sStack.resize(base);
    return found;
}

const PropertySet::KeyInfo* PropertySet::FindKeyInfo(const Symbol& key, bool searchParents) const {
    const KeyInfo* info = mKeyMap.Find(key);
    if (info && info->HasValue()) return info;
    return searchParents && !mParentList.empty() ? FindInParents(key) : nullptr;
}

const PropertySet::KeyInfo* PropertySet::FindInParents(const Symbol& key) const {
    // The common single-parent chain first, a bounded number of steps (a loop
    // of single parents ends up in the marked walk).
    const PropertySet* from = this;
    for (int step = 0; step < 64 && from->mParentList.size() == 1; ++step) {
        const PropertySet* p = from->ParentSet(0);
        if (!p) return nullptr;
        const KeyInfo* info = p->mKeyMap.Find(key);
        if (info && info->HasValue()) return info;
        from = p;
    }
    if (from->mParentList.empty()) return nullptr;
    const KeyInfo* found = nullptr;
    from->WalkSets([&](const PropertySet* s) {
        if (s == from) return false;
        const KeyInfo* info = s->mKeyMap.Find(key);
        if (!info || !info->HasValue()) return false;
        found = info;
        return true;
    });
    return found;
}

void* PropertySet::GetBlindKeyValue(const Symbol& key, bool searchParents) const {
    const KeyInfo* info = FindKeyInfo(key, searchParents);
    return info ? info->mValue.GetValue() : nullptr;
}

MetaClassDescription* PropertySet::GetKeyMetaClassDescription(const Symbol& key) const {
    const KeyInfo* info = FindKeyInfo(key, true);
    return info ? info->mValue.GetDescription() : nullptr;
}

PropertySet::KeyInfo* PropertySet::GetKeyInfo(const Symbol& key, bool create, bool searchParents) {
    if (const KeyInfo* found = FindKeyInfo(key, searchParents)) return const_cast<KeyInfo*>(found);
    KeyInfo* local = mKeyMap.Find(key);
    if (!local && create) {
        local = mKeyMap.Insert(key);
        mbMixedKeys = true;   // a record without a value
    }
    return local;
}

bool PropertySet::ExistKey(const Symbol& key, bool searchParents) const {
    return FindKeyInfo(key, searchParents) != nullptr;
}

void PropertySet::GetKeys(std::set<Symbol>& keys, bool withAncestors) const {
    mKeyMap.ForEach([&](const KeyInfo* info) {
        if (info->HasValue()) keys.insert(info->mKeyName);
    });
    if (!withAncestors) return;
    WalkSets([&](const PropertySet* s) {
        if (s != this)
            s->mKeyMap.ForEach([&](const KeyInfo* info) {
                if (info->HasValue()) keys.insert(info->mKeyName);
            });
        return false;
    });
}

int PropertySet::GetNumKeys() const {
    int n = 0;
    mKeyMap.ForEach([&](const KeyInfo* info) { n += info->HasValue() ? 1 : 0; });
    return n;
}

// Writes

PropertySet::KeyInfo* PropertySet::LocalRecord(const Symbol& key) {
    KeyInfo* info = mKeyMap.Find(key);
    return info ? info : mKeyMap.Insert(key);
}

void PropertySet::SetKeyValue(const Symbol& key, const void* value, MetaClassDescription* desc) {
    if (!value || !desc || !desc->mGlue.CopyConstruct) return;
    KeyInfo* info = LocalRecord(key);
    if (!info->HasValue()) SetModified(eModKeyCreated);
    info->mFlags &= ~KeyInfo::eRemoved;
    info->mValue.SetValue(value, desc);
    if (!IsPlainType(desc)) mbMixedKeys = true;
    MarkKeyPending(key);
}

PropertySet::KeyInfo* PropertySet::CreateKey(const Symbol& key, MetaClassDescription* desc) {
    if (!desc || !desc->CanConstruct()) return nullptr;
    KeyInfo* info = LocalRecord(key);
    info->mFlags &= ~KeyInfo::eRemoved;
    info->mValue.SetDefault(desc);
    if (!IsPlainType(desc)) mbMixedKeys = true;
    SetModified(eModKeyCreated);
    MarkKeyPending(key);
    return info;
}

void PropertySet::RemoveKey(const Symbol& key) {
    KeyInfo* info = mKeyMap.Find(key);
    if (!info || !info->HasValue()) return;
    info->mFlags |= KeyInfo::eRemoved;
    SetModified(eModKeyRemoved);
}

void PropertySet::UnRemoveKey(const Symbol& key) {
    if (KeyInfo* info = mKeyMap.Find(key)) info->mFlags &= ~KeyInfo::eRemoved;
}

bool PropertySet::PromoteKeyToLocal(const Symbol& key) {
    const KeyInfo* local = mKeyMap.Find(key);
    if (local && local->HasValue()) return false;
    const KeyInfo* inherited = FindInParents(key);
    if (!inherited) return false;
    KeyInfo* info = LocalRecord(key);
    info->mFlags &= ~KeyInfo::eRemoved;
    info->mValue.SetValue(inherited->mValue.GetValue(), inherited->mValue.GetDescription());
    if (!IsPlainType(inherited->mValue.GetDescription())) mbMixedKeys = true;
    SetModified(eModKeyCreated);
    return true;
}

void PropertySet::RemoveRedundantKeys() {
    if (mParentList.empty()) return;   // nothing is inherited
    std::vector<Symbol> redundant;
    mKeyMap.ForEach([&](const KeyInfo* info) {
        if (!info->HasValue()) return;
        const KeyInfo* inherited = FindInParents(info->mKeyName);
        if (inherited && inherited->mValue.GetDescription() == info->mValue.GetDescription() &&
            PerformMeta_Equivalence(info->mValue.GetDescription(), info->mValue.GetValue(),
                                    inherited->mValue.GetValue()))
            redundant.push_back(info->mKeyName);
    });
    for (const Symbol& key : redundant) EraseKey(key);
}

// Drops the value; the record stays while callbacks hang on it.
void PropertySet::EraseKey(const Symbol& key) {
    KeyInfo* info = mKeyMap.Find(key);
    if (!info) return;
    info->mValue.Clear();
    info->mFlags &= ~KeyInfo::eRemoved;
    DropIfEmpty(info);
}

void PropertySet::DropIfEmpty(KeyInfo* info) {
    if (!info->mValue.HasValue() && info->mCallbacks.empty()) mKeyMap.Erase(info->mKeyName);
}

void PropertySet::ClearKeys(bool withCallbacks) {
    bool keepsRecords = false;
    if (!withCallbacks)
        mKeyMap.ForEach([&](const KeyInfo* info) { keepsRecords = keepsRecords || !info->mCallbacks.empty(); });
    // No record outlives the clear: the table goes at once.
    if (!keepsRecords) {
        mKeyMap.Empty([](KeyInfo* info) {
            info->mValue.Clear();
            for (FunctionBase* cb : info->mCallbacks) delete cb;
            info->mCallbacks.clear();
        });
        mbMixedKeys = false;
        return;
    }
    // Records holding callbacks stay, without values.
    std::vector<Symbol> keys;
    mKeyMap.ForEach([&](KeyInfo* info) {
        info->mValue.Clear();
        info->mFlags = 0;
        if (info->mCallbacks.empty()) keys.push_back(info->mKeyName);
    });
    for (const Symbol& key : keys) mKeyMap.Erase(key);
}

void PropertySet::Clear() {
    ClearKeys(false);
    DetachFromRelatives();
}

void PropertySet::MarkKeyModified(const PropertySet* set, const Symbol& key) {
    if (set) const_cast<PropertySet*>(set)->MarkKeyPending(key);
}

// Parents

// Whether the set is this one or one of its ancestors, by object or by record.
bool PropertySet::ReachesSet(const PropertySet* set) const {
    const HandleObjectInfo* record = set->mpHandleInfo;
    return WalkSets([&](const PropertySet* s) {
        if (s == set) return true;
        if (!record) return false;
        for (const HandleLock<PropertySet>& h : s->mParentList)
            if (h.GetHandleObjectInfo() == record) return true;
        return false;
    });
}

String PropertySet::DisplayName() const {
    return mpHandleInfo && !mpHandleInfo->GetObjectName().empty() ? mpHandleInfo->GetObjectName()
                                                                  : String("<unnamed>");
}

PropertySet::ParentResult PropertySet::TryAddParent(const Handle<PropertySet>& parent, bool markKeys) {
    HandleObjectInfo* info = parent.GetHandleObjectInfo();
    if (!info || info == HandleBase::kNotFound) return ParentResult::eRefused;
    PropertySet* p = parent.GetObject();   // adding a parent loads it
    if (p == this || (mpHandleInfo && info == mpHandleInfo)) return ParentResult::eLoop;
    if (IsMyParent(parent, true)) return ParentResult::eRefused;
    if (p && p->ReachesSet(this)) return ParentResult::eLoop;
    mParentList.emplace_back(parent);
    if (p) p->mChildList.push_back(this);
    if (markKeys && p) {
        std::set<Symbol> keys;
        p->GetKeys(keys, true);
        for (const Symbol& key : keys) MarkKeyPending(key);
    }
    return ParentResult::eAdded;
}

bool PropertySet::AddParent(const Handle<PropertySet>& parent, bool markKeys) {
    const ParentResult result = TryAddParent(parent, markKeys);
    if (result == ParentResult::eLoop)
        ConsoleMessage(0) << "PropertySet::AddParent: \"" << parent.GetObjectName() << "\" is not made a parent of \""
                          << DisplayName() << "\": that would make a loop\n";
    return result == ParentResult::eAdded;
}

void PropertySet::RemoveParent(const Handle<PropertySet>& parent, PropertyLocalKeyOptions option) {
    HandleObjectInfo* info = parent.GetHandleObjectInfo();
    auto it = std::find_if(mParentList.begin(), mParentList.end(),
                           [info](const HandleBase& h) { return info && h.GetHandleObjectInfo() == info; });
    if (it == mParentList.end()) return;
    if (option != eKeepLocalKeys) {
        std::vector<Symbol> introduced;
        mKeyMap.ForEach([&](const KeyInfo* k) {
            if (k->HasValue() && GetPropertySetKeyIsIntroducedFrom(k->mKeyName).GetHandleObjectInfo() == info)
                introduced.push_back(k->mKeyName);
        });
        for (const Symbol& key : introduced) {
            EraseKey(key);
            MarkKeyPending(key);
        }
    }
    if (PropertySet* p = static_cast<PropertySet*>(info->mpObject)) std::erase(p->mChildList, this);
    mParentList.erase(it);
    SetModified(eModParentsChanged);
}

void PropertySet::ClearParents() {
    for (size_t i = 0; i < mParentList.size(); ++i)
        if (PropertySet* p = ParentSet(i)) std::erase(p->mChildList, this);
    if (!mParentList.empty()) SetModified(eModParentsChanged);
    mParentList.clear();
}

void PropertySet::GetParents(std::set<Handle<PropertySet>>& parents, bool recursive) const {
    if (!recursive) {
        for (const HandleLock<PropertySet>& h : mParentList) parents.insert(Handle<PropertySet>(h));
        return;
    }
    WalkSets([&](const PropertySet* s) {
        for (const HandleLock<PropertySet>& h : s->mParentList) parents.insert(Handle<PropertySet>(h));
        return false;
    });
}

bool PropertySet::IsMyParent(const Handle<PropertySet>& set, bool recursive) const {
    const HandleObjectInfo* info = set.GetHandleObjectInfo();
    if (!info || info == HandleBase::kNotFound) return false;
    if (info == mpHandleInfo || info->mpObject == this) return true;
    const auto listed = [info](const PropertySet* s) {
        for (const HandleLock<PropertySet>& h : s->mParentList)
            if (h.GetHandleObjectInfo() == info) return true;
        return false;
    };
    return recursive ? WalkSets(listed) : listed(this);
}

// Every ancestor once, depth first in list order (unloaded parents included).
void PropertySet::CollectAncestors(std::vector<Handle<PropertySet>>& out) const {
    std::vector<std::pair<const PropertySet*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        const PropertySet* s = stack.back().first;
        const size_t i = stack.back().second++;
        if (i == s->mParentList.size()) {
            stack.pop_back();
            continue;
        }
        if (std::find(out.begin(), out.end(), s->mParentList[i]) != out.end()) continue;
        out.emplace_back(s->mParentList[i]);
        if (const PropertySet* p = s->ParentSet(i)) stack.emplace_back(p, 0);
    }
}

Handle<PropertySet> PropertySet::GetPropertySetKeyIsRetrievedFrom(const Symbol& key) {
    const PropertySet* from = nullptr;
    WalkSets([&](const PropertySet* s) {
        const KeyInfo* info = s->mKeyMap.Find(key);
        if (!info || !info->HasValue()) return false;
        from = s;
        return true;
    });
    return from ? const_cast<PropertySet*>(from)->GetHandle() : Handle<PropertySet>();
}

// Follows the first parent that has the key down to the set of that line whose
// own parents lack it. A set met twice (a loop) is not followed again; the
// answer is then the last set of the line that holds the key itself.
Handle<PropertySet> PropertySet::GetPropertySetKeyIsIntroducedFrom(const Symbol& key) {
    std::vector<PropertySet*> line{this};
    for (PropertySet* cur = this; cur;) {
        PropertySet* next = nullptr;
        for (size_t i = 0; i < cur->mParentList.size() && !next; ++i)
            if (PropertySet* p = cur->ParentSet(i))
                if (std::find(line.begin(), line.end(), p) == line.end() && p->ExistKey(key, true)) next = p;
        if (!next) break;
        line.push_back(next);
        cur = next;
    }
    for (size_t i = line.size(); i-- > 0;) {
        const KeyInfo* local = line[i]->mKeyMap.Find(key);
        if (local && local->HasValue()) return line[i]->GetHandle();
    }
    return Handle<PropertySet>();
}

void PropertySet::ImportKeysValuesAndParents(const PropertySet& source, bool withAncestors, bool importParents,
                                             const Handle<PropertySet>& filter) {
    const HandleObjectInfo* filterInfo = filter.GetHandleObjectInfo();
    const PropertySet* filterSet = filterInfo ? static_cast<const PropertySet*>(filterInfo->mpObject) : nullptr;
    std::set<Symbol> keys;
    source.GetKeys(keys, withAncestors);
    for (const Symbol& key : keys) {
        if (filterSet && !filterSet->ExistKey(key, true)) continue;
        if (const KeyInfo* info = source.FindKeyInfo(key, withAncestors))
            SetKeyValue(key, info->mValue.GetValue(), info->mValue.GetDescription());
    }
    if (!importParents) return;
    // In search order, so that the imported parents answer lookups as they did
    // for the source.
    std::vector<Handle<PropertySet>> parents;
    if (withAncestors) source.CollectAncestors(parents);
    else parents.assign(source.mParentList.begin(), source.mParentList.end());
    for (const Handle<PropertySet>& parent : parents) {
        if (filterSet && parent.GetHandleObjectInfo() != filterInfo) continue;
        if (!IsMyParent(parent, true)) AddParent(parent, false);
    }
}

void PropertySet::MoveKeysFrom(PropertySet& source) {
    bool movable = &source != this && mKeyMap.Size() == 0;
    source.mKeyMap.ForEach([&](const KeyInfo* info) {
        movable = movable && info->HasValue() && info->mCallbacks.empty();
    });
    if (!movable) {
        if (&source == this) return;
        ImportKeysValuesAndParents(source, false, false, Handle<PropertySet>());
        source.ClearKeys(false);
        return;
    }
    mKeyMap.Swap(source.mKeyMap);
    mbMixedKeys = mbMixedKeys || source.mbMixedKeys;
    // As the import would: fresh records, each key marked in ascending order.
    constexpr int kFewKeys = 64;
    KeyInfo* few[kFewKeys];
    std::vector<KeyInfo*> many;
    KeyInfo** infos = few;
    const int count = mKeyMap.Size();
    if (count > kFewKeys) {
        many = mKeyMap.Sorted();
        infos = many.data();
    } else {
        int n = 0;
        mKeyMap.ForEach([&](KeyInfo* info) { few[n++] = info; });
        std::sort(few, few + n, [](const KeyInfo* a, const KeyInfo* b) { return a->mKeyName < b->mKeyName; });
    }
    if (count > 0) SetModified(eModKeyCreated);
    for (int i = 0; i < count; ++i) {
        infos[i]->mFlags = 0;
        MarkKeyPending(infos[i]->mKeyName);
    }
}

Handle<PropertySet> PropertySet::GetHandle() {
    if (!mpHandleInfo) {
        mpHandleInfo = HandleObjectInfo::Alloc(String(), MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription(), this);
        mpHandleInfo->ModifyHandleCount(1);
        mbHoldsOwnRecord = true;
    }
    return Handle<PropertySet>(mpHandleInfo);
}

// Callbacks

bool PropertySet::AddCallback(const Symbol& key, FunctionBase* callback) {
    if (!callback) return false;
    LocalRecord(key)->mCallbacks.push_back(callback);
    mbMixedKeys = true;
    return true;
}

bool PropertySet::RemoveCallback(const Symbol& key, FunctionBase* callback) {
    KeyInfo* info = mKeyMap.Find(key);
    if (!info || !callback) return false;
    auto it = std::find_if(info->mCallbacks.begin(), info->mCallbacks.end(),
                           [callback](const FunctionBase* cb) { return cb->GetID() == callback->GetID(); });
    if (it == info->mCallbacks.end()) return false;
    FunctionBase* removed = *it;
    info->mCallbacks.erase(it);
    delete removed;
    DropIfEmpty(info);
    return true;
}

bool PropertySet::HasCallback(const Symbol& key) const {
    const KeyInfo* info = mKeyMap.Find(key);
    return info && !info->mCallbacks.empty();
}

bool PropertySet::HasCallback(const Symbol& key, const FunctionBase* callback) const {
    const KeyInfo* info = mKeyMap.Find(key);
    return info && std::find(info->mCallbacks.begin(), info->mCallbacks.end(), callback) != info->mCallbacks.end();
}

void PropertySet::RemoveAllCallbacks(void* obj) {
    std::vector<KeyInfo*> emptied;
    mKeyMap.ForEach([&](KeyInfo* info) {
        const size_t before = info->mCallbacks.size();
        std::erase_if(info->mCallbacks, [obj](FunctionBase* cb) {
            if (cb->GetMethodObj() != obj) return false;
            delete cb;
            return true;
        });
        if (info->mCallbacks.size() != before) emptied.push_back(info);
    });
    for (KeyInfo* info : emptied) DropIfEmpty(info);
}

// Calls the key's local callbacks (of obj only, when given) with the value the
// chain holds now. Callbacks may add or remove callbacks, so each one is looked
// up again before it is called.
bool PropertySet::CallKeyCallbacks(const Symbol& key, void* obj) {
    const KeyInfo* local = mKeyMap.Find(key);
    if (!local || local->mCallbacks.empty()) return false;
    const std::vector<FunctionBase*> snapshot = local->mCallbacks;
    bool fired = false;
    for (FunctionBase* cb : snapshot) {
        local = mKeyMap.Find(key);
        if (!local || std::find(local->mCallbacks.begin(), local->mCallbacks.end(), cb) == local->mCallbacks.end())
            continue;
        if (obj && cb->GetMethodObj() != obj) continue;
        const KeyInfo* value = FindKeyInfo(key, true);
        if (!value) break;
        cb->Call(value->mValue.GetValue(), value->mValue.GetDescription());
        fired = true;
    }
    return fired;
}

FunctionBase* PropertySet::AllocateKeyFunction(const Symbol& key) {
    class PropertyKeyFunction : public FunctionBase {
    public:
        PropertyKeyFunction(PropertySet* set, const Symbol& key) : mpSet(set), mKey(key) {}
        void* GetMethodObj() const override { return mpSet; }
        unsigned long GetID() const override { return (unsigned long)(uintptr_t)mpSet ^ (unsigned long)mKey.GetCRC(); }
        void ResetMethodObjectPointer() override { mpSet = nullptr; }
        void Call(void* value, MetaClassDescription* desc) override {
            if (mpSet) mpSet->SetKeyValue(mKey, value, desc);
        }

    private:
        PropertySet* mpSet;
        Symbol       mKey;
    };
    return new PropertyKeyFunction(this, key);
}

void PropertySet::CallAllCallbacks() { CallCallbacksFiltered(nullptr); }

void PropertySet::CallAllCallbacks(void* obj) { CallCallbacksFiltered(obj); }

// Pass 1 calls every callback once; each later pass calls those of the keys
// that the previous pass changed. The changes stay pending for the next update.
void PropertySet::CallCallbacksFiltered(void* obj) {
    std::vector<Symbol> keys;
    mKeyMap.ForEach([&](const KeyInfo* info) {
        if (!info->mCallbacks.empty()) keys.push_back(info->mKeyName);
    });
    std::sort(keys.begin(), keys.end());
    for (int pass = 0; pass < kMaxCallbackPasses && !keys.empty(); ++pass) {
        const size_t mark = mPendingKeys.size();
        bool fired = false;
        for (const Symbol& key : keys) fired |= CallKeyCallbacks(key, obj);
        if (!fired || mPendingKeys.size() < mark) break;
        keys.assign(mPendingKeys.begin() + (long)mark, mPendingKeys.end());
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
}

// Change tracking

void PropertySet::MarkKeyPending(const Symbol& key) {
    mPendingKeys.push_back(key);
    SetModified(eModCallbacksPending);
}

void PropertySet::SetModified(uint32_t bits) {
    mModifiedFlags |= bits;
    if (!mbInModifiedList) {
        mbInModifiedList = true;
        sModifiedList.push_back(this);
    }
}

void PropertySet::FreeRemovedKeys() {
    std::vector<Symbol> removed;
    mKeyMap.ForEach([&](const KeyInfo* info) {
        if (info->mFlags & KeyInfo::eRemoved) removed.push_back(info->mKeyName);
    });
    for (const Symbol& key : removed) {
        EraseKey(key);
        mPendingKeys.push_back(key);   // the chain's value of the key changed
    }
}

// Delivers the pending keys pass by pass; keys changed by the callbacks of the
// last allowed pass stay pending for the next update.
void PropertySet::DeliverPending(std::vector<Symbol>& delivered) {
    for (int pass = 0; pass < kMaxCallbackPasses && !mPendingKeys.empty(); ++pass) {
        std::vector<Symbol> keys;
        keys.swap(mPendingKeys);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const Symbol& key : keys) CallKeyCallbacks(key, nullptr);
        delivered.insert(delivered.end(), keys.begin(), keys.end());
    }
}

// A change in a parent reaches a child only for keys the child does not hold itself.
void PropertySet::InheritChanges(const std::vector<Symbol>& keys, uint32_t bits) {
    for (const Symbol& key : keys) {
        const KeyInfo* local = mKeyMap.Find(key);
        if (!local || !local->HasValue()) mPendingKeys.push_back(key);
    }
    SetModified(bits | (mPendingKeys.empty() ? 0u : (uint32_t)eModCallbacksPending));
}

void PropertySet::ProcessModifications(bool passToChildren) {
    if (mbProcessing) return;   // reached again through a loop of parents: the running call delivers
    if (!passToChildren || mChildList.empty()) {
        std::vector<Symbol> delivered;
        ProcessOwnModifications(delivered);
        return;
    }
    PassModificationsDown();
}

// Delivers the set's own pending keys; `delivered` gets the keys whose
// callbacks ran, sorted and once each. Returns the bits the set was modified with.
uint32_t PropertySet::ProcessOwnModifications(std::vector<Symbol>& delivered) {
    mbProcessing = true;
    mUpdateStamp = sUpdateStamp;
    const uint32_t bits = mModifiedFlags;
    mModifiedFlags = 0;
    if (mbInModifiedList) {
        mbInModifiedList = false;
        std::erase(sModifiedList, this);
    }
    if (bits & eModKeyRemoved) FreeRemovedKeys();
    DeliverPending(delivered);
    if (!mPendingKeys.empty()) SetModified(eModCallbacksPending);
    std::sort(delivered.begin(), delivered.end());
    delivered.erase(std::unique(delivered.begin(), delivered.end()), delivered.end());
    mbProcessing = false;
    return bits;
}

// Appends the set and every set below it, each once, in an order where a set
// comes after every parent of it that the walk reached (reverse post-order).
void PropertySet::CollectPassOrder(uint32_t mark) {
    const size_t first = sPassOrder.size();
    // Children are walked last first, so that once reversed siblings keep their order.
    std::vector<std::pair<PropertySet*, size_t>> stack{{this, mChildList.size()}};
    mPassMark = mark;
    while (!stack.empty()) {
        auto& [set, left] = stack.back();
        if (left > 0) {
            PropertySet* child = set->mChildList[--left];
            if (child->mPassMark != mark) {
                child->mPassMark = mark;
                stack.emplace_back(child, child->mChildList.size());
            }
            continue;
        }
        sPassOrder.push_back(set);
        stack.pop_back();
    }
    std::reverse(sPassOrder.begin() + (std::ptrdiff_t)first, sPassOrder.end());
}

// Each set below gets the change once, after all of its parents that the
// change reaches, with every key and bit they pass on: a set reached along
// many paths is not processed once a path.
void PropertySet::PassModificationsDown() {
    const uint32_t mark = ++sPassEpoch;
    const size_t first = sPassOrder.size();
    CollectPassOrder(mark);
    std::vector<Symbol> delivered;
    // Sets that go during a callback are nulled in sPassOrder by their destructor.
    for (size_t i = first; i < sPassOrder.size(); ++i) {
        PropertySet* set = sPassOrder[i];
        if (!set || set->mbProcessing) continue;
        delivered.clear();
        const uint32_t bits = set->ProcessOwnModifications(delivered) & ~(uint32_t)eModCallbacksPending;
        for (PropertySet* child : std::vector<PropertySet*>(set->mChildList)) {
            if (std::find(set->mChildList.begin(), set->mChildList.end(), child) == set->mChildList.end()) continue;
            child->InheritChanges(delivered, bits);
            // A child linked by a callback joins the pass after the sets already in it.
            if (child->mPassMark != mark) child->CollectPassOrder(mark);
        }
    }
    sPassOrder.resize(first);
}

// Sets queued while this runs are processed in the same update, each set once;
// what a set's last allowed pass changed waits for the next update.
void PropertySet::UpdatePropertyChanges() {
    if (sModifiedList.empty()) return;
    assert(sProcessing.empty());
    const uint32_t stamp = ++sUpdateStamp;
    assert(sDeferred.empty());
    while (!sModifiedList.empty()) {
        sProcessing.swap(sModifiedList);
        for (PropertySet* set : sProcessing) set->mbInModifiedList = false;
        for (size_t i = 0; i < sProcessing.size(); ++i) {
            PropertySet* set = sProcessing[i];
            if (!set) continue;
            if (set->mUpdateStamp == stamp) sDeferred.push_back(set);
            else set->ProcessModifications(true);
        }
        sProcessing.clear();
    }
    for (PropertySet* set : sDeferred)
        if (!set->mbInModifiedList) {
            set->mbInModifiedList = true;
            sModifiedList.push_back(set);
        }
    sDeferred.clear();
}

// Post-load

void PropertySet::DelayPostLoadOperations() { ++sPostLoadDelay; }

void PropertySet::CompletePostLoadOperations() {
    if (sPostLoadDelay == 0 || --sPostLoadDelay > 0) return;
    std::vector<PendingParentLinks> pending;
    pending.swap(sPendingParentLinks);
    for (const PendingParentLinks& links : pending) links.mpSet->LinkParentsByName(links.mNames);
}

// Each level of parent files that load parent files nests here once.
void PropertySet::LinkParentsByName(const std::vector<String>& names) {
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    if (!cache || names.empty()) return;
    if (sParentLoadDepth >= kMaxParentLoadDepth) {
        ConsoleMessage(0) << "PropertySet: parents of \"" << DisplayName() << "\" are nested more than "
                          << kMaxParentLoadDepth << " deep; \"" << names.front() << "\" and the rest are not added\n";
        return;
    }
    ++sParentLoadDepth;
    for (const String& name : names) {
        Handle<PropertySet> parent(cache->RetrieveObject(name, MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription()));
        // A set read again keeps the parents it has.
        if (std::find(mParentList.begin(), mParentList.end(), parent) != mParentList.end()) continue;
        const ParentResult result = TryAddParent(parent, false);
        if (result == ParentResult::eLoop)
            ConsoleMessage(0) << "PropertySet: parent \"" << name << "\" of \"" << DisplayName()
                              << "\" is refused: that would make a loop\n";
        else if (result == ParentResult::eRefused)
            ConsoleMessage(0) << "PropertySet: parent \"" << name << "\" could not be added\n";
    }
    --sParentLoadDepth;
}

// The "prop" resource

void PropertySet::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "prop";
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoad, &MetaOperation_Load);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToCache, &MetaOperation_AddToCache);
    pDesc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &MetaOperation_Equivalence);
}

MetaOpResult PropertySet::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                  const MetaMemberDescription*, void* pUserData) {
    PropertySet* set = static_cast<PropertySet*>(pObj);
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    // A set read through the stream may get keys of any type.
    if (stream && stream->IsRead()) set->mbMixedKeys = true;
    return set->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

bool PropertySet::ReadFile(MetaStream* stream, PropertySet* set) {
    const bool ok = PerformMetaSerialize(stream, set) && !(stream->GetErrorBits() & MetaStream::eMetaStreamError_Corrupt);
    if (ok && stream->GetBytesRemaining() > 0)
        ConsoleMessage(0) << "PropertySet: \"" << stream->GetName() << "\" has " << stream->GetBytesRemaining()
                          << " bytes after its end; they are ignored\n";
    return ok;
}

// A "prop" resource is read with its stream closed before its parents load,
// and its parents are linked once the set knows its record (AddToCache), so
// that a file naming itself or a descendant is seen as a loop.
MetaOpResult PropertySet::MetaOperation_Load(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                             void* pUserData) {
    HandleObjectInfo::LoadInfo* load = static_cast<HandleObjectInfo::LoadInfo*>(pUserData);
    PropertySet* set = new PropertySet();
    PropertySet* outer = spLoadingResource;
    spLoadingResource = set;
    bool ok;
    {
        MetaStream stream;
        ok = stream.Open(load->mName, MetaStream::eMetaStream_Read) && ReadFile(&stream, set);
        stream.Close();
    }
    spLoadingResource = outer;
    if (!ok) {
        delete set;
        return eMetaOp_Fail;
    }
    load->mpObject = set;
    load->mbLoaded = false;
    return eMetaOp_Succeed;
}

MetaOpResult PropertySet::MetaOperation_AddToCache(void* pObj, const MetaClassDescription*,
                                                   const MetaMemberDescription*, void* pUserData) {
    PropertySet* set = static_cast<PropertySet*>(pObj);
    HandleObjectInfo* info = static_cast<HandleObjectInfo*>(pUserData);
    if (set->mpHandleInfo != info) {
        if (set->mbHoldsOwnRecord) set->mpHandleInfo->ModifyHandleCount(-1);
        set->mbHoldsOwnRecord = false;
        set->mpHandleInfo = info;
    }
    auto it = std::find_if(sLinksAwaitingRecord.begin(), sLinksAwaitingRecord.end(),
                           [set](const PendingParentLinks& p) { return p.mpSet == set; });
    if (it != sLinksAwaitingRecord.end()) {
        PendingParentLinks links = std::move(*it);
        sLinksAwaitingRecord.erase(it);
        if (sPostLoadDelay > 0) sPendingParentLinks.push_back(std::move(links));
        else set->LinkParentsByName(links.mNames);
    }
    return eMetaOp_Succeed;
}

// Equal when both hold the same local keys with equal values.
MetaOpResult PropertySet::MetaOperation_Equivalence(void* pObj, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void* pUserData) {
    const PropertySet& a = *static_cast<const PropertySet*>(pObj);
    Meta::Equivalence* eq = static_cast<Meta::Equivalence*>(pUserData);
    const PropertySet& b = *static_cast<const PropertySet*>(eq->mpOther);
    bool equal = a.GetNumKeys() == b.GetNumKeys();
    a.mKeyMap.ForEach([&](const KeyInfo* info) {
        if (!equal || !info->HasValue()) return;
        const KeyInfo* other = b.FindKeyInfo(info->mKeyName, false);
        equal = other && other->mValue.GetDescription() == info->mValue.GetDescription() &&
                PerformMeta_Equivalence(info->mValue.GetDescription(), info->mValue.GetValue(),
                                        other->mValue.GetValue());
    });
    eq->mbEqual = equal;
    return eMetaOp_Succeed;
}

// version, persistent flags, parents by name, then the keys in ascending order,
// each as key symbol, type symbol and a block holding the value.
bool PropertySet::Serialize(MetaStream* stream) {
    int version = kPropVersion;
    uint32_t flags = mPropertyFlags & ePersistentFlags;
    // Without parents (as a save writes its sets) the head is one piece:
    // version, flags and no parents; the keys follow.
    if (stream->IsWrite() && mParentList.empty()) {
        if (char* at = stream->WriteSpace(12)) {
            SpanWriter w(at);
            w.U32(uint32_t(version));
            w.U32(flags);
            w.U32(0);
            stream->Wrote(12);
            return SerializeKeys(stream);
        }
    }
    stream->serialize_int(version);
    stream->serialize_uint32(flags);
    std::vector<String> names;
    for (const HandleLock<PropertySet>& parent : mParentList)
        if (!parent.GetObjectName().empty()) names.push_back(parent.GetObjectName());
    int numParents = (int)names.size();
    stream->serialize_int(numParents);
    if (stream->IsWrite()) {
        for (String& name : names) stream->serialize_String(name);
        return SerializeKeys(stream);
    }
    if (stream->GetErrorBits()) return false;
    if (version < 0 || version > kPropVersion) {
        ConsoleMessage(0) << "PropertySet: unsupported version " << version << " in \"" << stream->GetName() << "\"\n";
        stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return false;
    }
    mPropVersion = version;
    mPropertyFlags |= flags & ePersistentFlags;
    if (numParents < 0 || !stream->CheckCount(numParents, 4, "PropertySet")) return false;
    names.resize((size_t)numParents);
    for (String& name : names) stream->serialize_String(name);
    if (stream->GetErrorBits()) return false;
    if (sPostLoadDelay > 0) sPendingParentLinks.push_back({this, names});
    else if (this == spLoadingResource) sLinksAwaitingRecord.push_back({this, names});
    else LinkParentsByName(names);
    return SerializeKeys(stream);
}

namespace {
bool WritePlainValue(MetaStream& stream, const MetaClassDescription* desc, void* value);
bool WritePlainKey(MetaStream& stream, const Symbol& key, const MetaClassDescription* desc, void* value);
}

bool PropertySet::SerializeKeys(MetaStream* stream) {
    if (stream->IsWrite()) {
        // A set of a few keys sorts them on the stack.
        constexpr int kFewKeys = 16;
        KeyInfo* few[kFewKeys];
        std::vector<KeyInfo*> many;
        KeyInfo** keys = few;
        int count = 0;
        if (mKeyMap.Size() > kFewKeys) {
            many.reserve(mKeyMap.Size());
            mKeyMap.ForEach([&](KeyInfo* info) { if (info->HasValue()) many.push_back(info); });
            keys = many.data();
            count = (int)many.size();
        } else {
            mKeyMap.ForEach([&](KeyInfo* info) { if (info->HasValue()) few[count++] = info; });
        }
        auto before = [](const KeyInfo* a, const KeyInfo* b) { return a->mKeyName < b->mKeyName; };
        if (count > kFewKeys) {
            std::sort(keys, keys + count, before);
        } else {
            // A few keys sort in place, without the library's calls.
            for (int i = 1; i < count; ++i) {
                KeyInfo* key = keys[i];
                int j = i;
                for (; j > 0 && before(key, keys[j - 1]); --j) keys[j] = keys[j - 1];
                keys[j] = key;
            }
        }
        stream->serialize_int(count);
        bool ok = true;
        for (KeyInfo* info : std::span<KeyInfo*>(keys, (size_t)count)) {
            if (WritePlainKey(*stream, info->mKeyName, info->mValue.GetDescription(), info->mValue.GetValue()))
                continue;
            Symbol key = info->mKeyName;
            Symbol type = info->mValue.GetDescription()->GetDescriptionSymbol();
            stream->serialize_Symbol(key);
            stream->serialize_Symbol(type);
            stream->BeginBlock();
            MetaClassDescription* desc = info->mValue.GetDescription();
            if (!WritePlainValue(*stream, desc, info->mValue.GetValue()))
                ok &= PerformMetaSerialize(stream, info->mValue.GetValue(), desc);
            stream->EndBlock(desc);
        }
        return ok && !stream->GetErrorBits();
    }
    int count = 0;
    stream->serialize_int(count);
    if (count < 0 || !stream->CheckCount(count, 16, "PropertySet")) return false;
    // The keys read so far: a short list is searched, a long one hashed, so a
    // set of many keys reads in time linear in their number.
    constexpr int kListedKeys = 32;
    Symbol seen[kListedKeys];
    int numSeen = 0;
    std::unordered_set<Symbol> seenMany;
    if (count > kListedKeys) seenMany.reserve((size_t)count);
    mPendingKeys.reserve(mPendingKeys.size() + (size_t)count);
    // Room for the keys up front, within reason: a file's count is only a claim.
    mKeyMap.Reserve((uint32_t)std::min(count, 4096));
    for (int i = 0; i < count; ++i) {
        Symbol key, type;
        stream->serialize_Symbol(key);
        stream->serialize_Symbol(type);
        if (stream->GetErrorBits()) return false;
        MetaClassDescription* desc = MetaClassDescription::FindMetaClassDescription(type);
        const bool duplicate = count > kListedKeys ? seenMany.count(key) != 0
                                                   : std::find(seen, seen + numSeen, key) != seen + numSeen;
        if (!desc)
            ConsoleMessage(0) << "PropertySet: unknown type for key " << key << " in \"" << stream->GetName() << "\"\n";
        else if (!desc->CanConstruct())
            ConsoleMessage(0) << "PropertySet: key " << key << " in \"" << stream->GetName() << "\" has type \""
                              << desc->GetToolDescriptionName() << "\", which cannot be made; the key is skipped\n";
        else if (duplicate)
            ConsoleMessage(0) << "PropertySet: key " << key << " is given twice in \"" << stream->GetName()
                              << "\"; the second value (\"" << desc->GetToolDescriptionName() << "\") is ignored\n";
        if (!desc || !desc->CanConstruct()) {
            if (!stream->HasBlocking()) {
                stream->SetErrorBits(MetaStream::eMetaStreamError_UnknownType | MetaStream::eMetaStreamError_Corrupt);
                return false;
            }
            stream->BeginBlock();
            stream->SkipToEndOfCurrentBlock();
            stream->EndBlock();
            continue;
        }
        if (!duplicate && !mKeyMap.Find(key)) {
            // A key the set lacks is read in place; a damaged value takes the record away again.
            KeyInfo* info = mKeyMap.Insert(key);
            info->mValue.SetDefault(desc);
            stream->BeginBlock();
            const bool ok = PerformMetaSerialize(stream, info->mValue.GetValue(), desc);
            const bool closed = stream->EndBlock(desc);
            if (!ok || !closed || stream->GetErrorBits()) {
                info->mValue.Clear();
                DropIfEmpty(info);
                return false;
            }
        } else {
            // The value is read aside, so that a damaged or repeated one leaves the key as it was.
            PropertyValue value;
            value.SetDefault(desc);
            stream->BeginBlock();
            const bool ok = PerformMetaSerialize(stream, value.GetValue(), desc);
            const bool closed = stream->EndBlock(desc);
            if (!ok || !closed || stream->GetErrorBits()) return false;
            if (duplicate) continue;
            KeyInfo* info = LocalRecord(key);
            info->mFlags &= ~KeyInfo::eRemoved;
            info->mValue.SetValue(value.GetValue(), desc);
        }
        if (count > kListedKeys) seenMany.insert(key);
        else seen[numSeen++] = key;
        MarkKeyPending(key);
    }
    return !stream->GetErrorBits();
}

// Plain records

namespace {

enum class PlainKind { eBool, eWord, eDouble, eString, eSymbol, eFloats };

struct PlainType {
    uint64_t              mSymbol;
    MetaClassDescription* mpDesc;
    PlainKind             mKind;
    int                   mFloats;
    uint32_t              mMinBytes;   // the least a value of the type takes
};

// The types whose stored bytes are the value, by stored type symbol, in a
// small table built once: looking a type up here takes no lock.
class PlainTypes {
public:
    // Out of line: the lookups below stay small enough to inline.
    [[gnu::noinline]] PlainTypes() {
        add(MetaClassDescription_Typed<bool>::GetMetaClassDescription(), PlainKind::eBool, 0);
        add(MetaClassDescription_Typed<int>::GetMetaClassDescription(), PlainKind::eWord, 0);
        add(MetaClassDescription_Typed<unsigned int>::GetMetaClassDescription(), PlainKind::eWord, 0);
        add(MetaClassDescription_Typed<float>::GetMetaClassDescription(), PlainKind::eWord, 0);
        add(MetaClassDescription_Typed<double>::GetMetaClassDescription(), PlainKind::eDouble, 0);
        add(MetaClassDescription_Typed<String>::GetMetaClassDescription(), PlainKind::eString, 0);
        add(MetaClassDescription_Typed<Symbol>::GetMetaClassDescription(), PlainKind::eSymbol, 0);
        add(MetaClassDescription_Typed<Vector2>::GetMetaClassDescription(), PlainKind::eFloats, 2);
        add(MetaClassDescription_Typed<Vector3>::GetMetaClassDescription(), PlainKind::eFloats, 3);
        add(MetaClassDescription_Typed<Vector4>::GetMetaClassDescription(), PlainKind::eFloats, 4);
        add(MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription(), PlainKind::eFloats, 4);
        add(MetaClassDescription_Typed<Color>::GetMetaClassDescription(), PlainKind::eFloats, 4);
    }
    static const PlainTypes& Get() {
        static const PlainTypes sTypes;
        return sTypes;
    }
    const PlainType* Find(uint64_t symbol) const {
        for (uint32_t i = Slot(symbol);; i = (i + 1) & (kSlots - 1)) {
            const PlainType& t = mSlots[i];
            if (!t.mpDesc) return nullptr;
            if (t.mSymbol == symbol) return &t;
        }
    }

private:
    static constexpr uint32_t kSlots = 64;   // at most a fifth full: most lookups probe once
    static uint32_t Slot(uint64_t symbol) { return uint32_t((symbol * 0x9E3779B97F4A7C15ull) >> 58); }
    void add(MetaClassDescription* desc, PlainKind kind, int floats) {
        uint32_t i = Slot(desc->mHash);
        while (mSlots[i].mpDesc) i = (i + 1) & (kSlots - 1);
        uint32_t least = 0;
        switch (kind) {
            case PlainKind::eBool: least = 1; break;
            case PlainKind::eWord: least = 4; break;
            case PlainKind::eDouble: least = 8; break;
            case PlainKind::eString: least = 4; break;
            case PlainKind::eSymbol: least = 8; break;
            case PlainKind::eFloats: least = uint32_t(floats) * 4; break;
        }
        mSlots[i] = {desc->mHash, desc, kind, floats, least};
    }
    PlainType mSlots[kSlots] = {};
};

inline const PlainType* FindPlainType(uint64_t symbol) { return PlainTypes::Get().Find(symbol); }

bool IsPlainType(const MetaClassDescription* desc) {
    const PlainType* type = desc ? FindPlainType(desc->mHash) : nullptr;
    return type && type->mpDesc == desc;
}

void ReadPlainValue(const PlainType& type, SpanReader value, bool debugStrings, void* out) {
    switch (type.mKind) {
        case PlainKind::eBool: *static_cast<bool*>(out) = value.RawBool(); break;
        case PlainKind::eWord: std::memcpy(out, value.Pos(), 4); break;
        case PlainKind::eDouble: std::memcpy(out, value.Pos(), 8); break;
        case PlainKind::eString: value.ReadString(*static_cast<String*>(out)); break;
        case PlainKind::eSymbol: static_cast<Symbol*>(out)->SetCRC(value.Symbol(debugStrings)); break;
        case PlainKind::eFloats: value.RawFloats(static_cast<float*>(out), type.mFloats); break;
    }
}

// A plain value written as its type's own serialize writes it, without the
// dispatch; false for any other type.
bool WritePlainValue(MetaStream& stream, const MetaClassDescription* desc, void* value) {
    const PlainType* type = FindPlainType(desc->mHash);
    if (!type || type->mpDesc != desc) return false;
    switch (type->mKind) {
        case PlainKind::eBool: stream.serialize_bool(*static_cast<bool*>(value)); break;
        case PlainKind::eWord: stream.serialize_uint32(*static_cast<uint32_t*>(value)); break;
        case PlainKind::eDouble: stream.serialize_double(*static_cast<double*>(value)); break;
        case PlainKind::eString: stream.serialize_String(*static_cast<String*>(value)); break;
        case PlainKind::eSymbol: stream.serialize_Symbol(*static_cast<Symbol*>(value)); break;
        case PlainKind::eFloats:
            for (int i = 0; i < type->mFloats; ++i) stream.serialize_float(static_cast<float*>(value)[i]);
            break;
    }
    return true;
}

// A key of a plain value in one piece of the stream's buffer: its symbol, its
// type's symbol and the value in its block, as written through the stream;
// false (nothing written) for any other type or a value too large for it.
bool WritePlainKey(MetaStream& stream, const Symbol& key, const MetaClassDescription* desc, void* value) {
    const PlainType* type = FindPlainType(desc->mHash);
    if (!type || type->mpDesc != desc) return false;
    const bool debug = stream.HasDebugStrings();
    const std::string_view keyText = debug ? key.GetToolStringView() : std::string_view();
    const std::string_view typeText = debug ? Symbol(desc->mHash).GetToolStringView() : std::string_view();
    std::string_view text;   // of a String or Symbol value
    size_t valueSize = 0;
    switch (type->mKind) {
        case PlainKind::eBool: valueSize = 1; break;
        case PlainKind::eWord: valueSize = 4; break;
        case PlainKind::eDouble: valueSize = 8; break;
        case PlainKind::eString:
            text = *static_cast<const String*>(value);
            valueSize = SpanWriter::StringSize(text.size());
            break;
        case PlainKind::eSymbol:
            if (debug) text = static_cast<const Symbol*>(value)->GetToolStringView();
            valueSize = SpanWriter::SymbolSize(text, debug);
            break;
        case PlainKind::eFloats: valueSize = size_t(type->mFloats) * 4; break;
    }
    const size_t size = SpanWriter::SymbolSize(keyText, debug) + SpanWriter::SymbolSize(typeText, debug) +
                        (stream.HasBlocking() ? 4 : 0) + valueSize;
    char* at = size <= size_t(INT32_MAX) ? stream.WriteSpace(int(size)) : nullptr;
    if (!at) return false;
    SpanWriter w(at);
    w.Symbol(key.GetCRC(), keyText, debug);
    w.Symbol(desc->mHash, typeText, debug);
    char* block = stream.HasBlocking() ? w.BeginBlock() : nullptr;
    switch (type->mKind) {
        case PlainKind::eBool: w.Bool(*static_cast<const bool*>(value)); break;
        case PlainKind::eWord: w.Bytes(value, 4); break;
        case PlainKind::eDouble: w.Bytes(value, 8); break;
        case PlainKind::eString: w.String(text); break;
        case PlainKind::eSymbol: w.Symbol(static_cast<const Symbol*>(value)->GetCRC(), text, debug); break;
        case PlainKind::eFloats: w.Floats(static_cast<const float*>(value), type->mFloats); break;
    }
    if (block) w.EndBlock(block);
    stream.Wrote(int(w.Written()));
    return true;
}

// Whether the block's content [value, end) reads as the type's own serialize
// reads it (a short value is left to the stream, which reports it).
template <bool kDebug>
inline bool PlainBytesFit(const PlainType& type, const char* value, const char* end) {
    const size_t n = size_t(end - value);
    if (n < type.mMinBytes) return false;
    if (type.mKind == PlainKind::eString) return SpanBytes::U32(value) <= n - 4;
    if (type.mKind == PlainKind::eSymbol) return SpanBytes::SymbolText<kDebug>(value + 8, end) != nullptr;
    return true;
}

// The key records of a plain record from p on, checked as the span reader
// would check them, with the debug-string test out of the loop; just past
// them, or null when one is not plain.
template <bool kDebug>
const char* ScanPlainKeys(const char* p, const char* end, int from, int to, uint64_t& previous,
                          PropertySet::PlainKey* keys) {
    const PlainTypes& types = PlainTypes::Get();
    for (int i = from; i < to; ++i) {
        if (end - p < 8) return nullptr;
        const uint64_t key = SpanBytes::U64(p);
        p = SpanBytes::SymbolText<kDebug>(p + 8, end);
        if (!p || end - p < 8) return nullptr;
        const uint64_t typeSymbol = SpanBytes::U64(p);
        p = SpanBytes::SymbolText<kDebug>(p + 8, end);
        const char* value = nullptr;
        if (!p || !(p = SpanBytes::Block(p, end, value))) return nullptr;
        if (i > 0 && key <= previous) return nullptr;
        const PlainType* type = types.Find(typeSymbol);
        if (!type || !PlainBytesFit<kDebug>(*type, value, p)) return nullptr;
        previous = key;
        if (keys) keys[i - from] = {key, type, value, p};
    }
    return p;
}

}  // namespace

bool PropertySet::ScanPlainRecord(const char* bytes, const char* end, bool debugStrings, PlainRecord& out,
                                  std::vector<PlainKey>* keys) {
    if (!bytes || end - bytes < 16) return false;
    const int version = (int)SpanBytes::U32(bytes);
    const uint32_t flags = SpanBytes::U32(bytes + 4);
    const int parents = (int)SpanBytes::U32(bytes + 8);
    const int count = (int)SpanBytes::U32(bytes + 12);
    const char* at = bytes + 16;
    if (version < 0 || version > kPropVersion || parents != 0 || count < 0 || (uint64_t)count * 16 > size_t(end - at))
        return false;
    out.mVersion = version;
    out.mFlags = flags;
    out.mNumKeys = count;
    out.mpKeys = at;
    out.mbDebugStrings = debugStrings;
    const size_t first = keys ? keys->size() : 0;
    out.mFirstKey = first;
    // The keys go to the list by runs, not one by one: a run is listed here
    // first, and only keys found plain are listed.
    constexpr int kRun = 64;
    PlainKey run[kRun];
    const char* past = at;
    uint64_t previous = 0;
    for (int done = 0; past && done < count; done += kRun) {
        const int to = std::min(count, done + kRun);
        past = debugStrings ? ScanPlainKeys<true>(past, end, done, to, previous, keys ? run : nullptr)
                            : ScanPlainKeys<false>(past, end, done, to, previous, keys ? run : nullptr);
        if (past && keys) keys->insert(keys->end(), run, run + (to - done));
    }
    if (!past) {
        if (keys) keys->resize(first);
        return false;
    }
    out.mpEnd = past;
    return true;
}

void PropertySet::FillPlainRecord(const PlainRecord& record, const std::vector<PlainKey>* keys) {
    SpanReader r(record.mpKeys, record.mpEnd);
    const bool debug = record.mbDebugStrings;
    const PlainKey* listed = keys && record.mFirstKey + record.mNumKeys <= keys->size()
                                 ? keys->data() + record.mFirstKey
                                 : nullptr;
    // Parked records come back in their table; those of keys the record
    // holds again are refilled in place.
    int parked = 0;
    if (mParked.Size() && mKeyMap.Size() == 0) {
        mKeyMap.Swap(mParked);
        parked = mKeyMap.Size();
    }
    mParked.Clear();
    if (record.mNumKeys > parked) mKeyMap.Reserve((uint32_t)std::min<int64_t>(record.mNumKeys - parked, 4096));
    if (record.mNumKeys > 0) SetModified(eModKeyCreated);
    int filled = 0;
    for (int i = 0; i < record.mNumKeys; ++i) {
        Symbol key;
        const PlainType* type;
        SpanReader value;
        if (listed) {
            key.SetCRC(listed[i].mKey);
            type = static_cast<const PlainType*>(listed[i].mpType);
            value = SpanReader(listed[i].mpValue, listed[i].mpValueEnd);
        } else {
            key.SetCRC(r.Symbol(debug));
            type = FindPlainType(r.Symbol(debug));
            value = r.Block();
            if (!type) continue;   // not a scanned record
        }
        KeyInfo* info = mKeyMap.Find(key);
        if (!info) info = mKeyMap.Insert(key);
        info->mFlags = 0;
        // The bytes of a plain value are all of it: one of the same type is overwritten whole.
        if (info->mValue.GetDescription() != type->mpDesc) info->mValue.SetDefault(type->mpDesc);
        ReadPlainValue(*type, value, debug, info->mValue.GetValue());
        mPendingKeys.push_back(key);
        ++filled;
    }
    if (filled > 0) SetModified(eModCallbacksPending);
    // The keys of a scanned record are distinct: more records than keys filled
    // means parked ones the record does not hold, which go.
    if (parked && mKeyMap.Size() > filled) {
        // A record scanned without a list is read once more for its keys (ascending, as scanned).
        std::vector<uint64_t> read;
        if (!listed) {
            SpanReader again(record.mpKeys, record.mpEnd);
            for (int i = 0; i < record.mNumKeys; ++i) {
                const uint64_t key = again.Symbol(debug);
                const bool plain = FindPlainType(again.Symbol(debug)) != nullptr;
                again.Block();
                if (plain) read.push_back(key);
            }
        }
        auto holds = [&](uint64_t crc) {
            if (listed) {
                const PlainKey* end = listed + record.mNumKeys;
                const PlainKey* at = std::lower_bound(listed, end, crc,
                                                      [](const PlainKey& k, uint64_t c) { return k.mKey < c; });
                return at != end && at->mKey == crc;
            }
            return std::binary_search(read.begin(), read.end(), crc);
        };
        std::vector<Symbol> stale;
        mKeyMap.ForEach([&](const KeyInfo* info) {
            if (!holds(info->mKeyName.GetCRC())) stale.push_back(info->mKeyName);
        });
        for (const Symbol& key : stale) mKeyMap.Erase(key);
    }
}

void PropertySet::ParkKeys() {
    mParked.Clear();
    mKeyMap.Swap(mParked);
    // Only values that are their bytes wait: callbacks, handles and containers let go now.
    if (mbMixedKeys) {
        mParked.ForEach([](KeyInfo* info) {
            for (FunctionBase* cb : info->mCallbacks) delete cb;
            info->mCallbacks.clear();
            const MetaClassDescription* desc = info->mValue.GetDescription();
            if (desc && !IsPlainType(desc)) info->mValue.Clear();
        });
        mbMixedKeys = false;
    }
    if (mParked.Size() && !mbParkedListed) {
        mbParkedListed = true;
        sParkedSets.push_back(this);
    }
}

void PropertySet::DropParkedKeys() {
    for (PropertySet* set : sParkedSets) {
        set->mParked.Clear();
        set->mbParkedListed = false;
    }
    sParkedSets.clear();
}
