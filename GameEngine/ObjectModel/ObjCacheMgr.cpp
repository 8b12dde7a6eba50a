// The object cache: record lookup, flushing, the per-frame budget purge, the
// memory watchdog and the loading-screen callback.

#include "ObjectModel/ObjCacheMgr.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "Foundation/ConsoleBase.h"
#include "Foundation/StringMask.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"

// What this file needs of the layers above it.
static ObjCacheMgr::Services& Above() { return GetObjectModelServices().mCache; }

ObjCacheMgr* ObjCacheMgr::spGlobalObjCache = nullptr;
double ObjCacheMgr::sBootTime = 0.0;
double ObjCacheMgr::sLastLoadingCBTime = 0.0;
double ObjCacheMgr::sSetLoadingCBTime = 0.0;

static constexpr uint64_t kOneMiB = 0x100000;
static constexpr uint64_t kVramStep = 2 * kOneMiB;
static constexpr int kMaxVramRounds = 30;
static constexpr double kVramPassInterval = 10.0;

ObjCacheMgr::ObjCacheMgr() {
    if (!spGlobalObjCache) spGlobalObjCache = this;
    sBootTime = sLastLoadingCBTime = sSetLoadingCBTime = GetTime();
}

ObjCacheMgr::~ObjCacheMgr() {
    // Pin every record first: destroying one object may release handles to others.
    std::vector<HandleObjectInfo*> records;
    for (HandleObjectInfo* r = mpFirst; r; r = r->mpCacheNext) {
        r->ModifyHandleCount(1);
        records.push_back(r);
    }
    for (HandleObjectInfo* r : records) {
        r->DestroyObject();
        r->mFlags &= ~HandleObjectInfo::eLoaded;
    }
    for (HandleObjectInfo* r : records) {
        Unlink(r);
        r->ModifyHandleCount(-2);   // the pin and the cache's own handle
    }
    if (spGlobalObjCache == this) spGlobalObjCache = nullptr;
}

// Lookup and registration

HandleObjectInfo* ObjCacheMgr::Find(const String& name) const { return Find(name, Symbol(name)); }

HandleObjectInfo* ObjCacheMgr::Find(const String& name, const Symbol& nameSymbol) const {
    auto range = mBuckets.equal_range(nameSymbol.GetCRC());
    for (auto it = range.first; it != range.second; ++it) {
        // Names are mostly asked for as they were cached: the exact compare settles those.
        const String& cached = it->second->GetObjectName();
        if (cached == name || cached.IsEquivalentTo(name)) return it->second;
    }
    return nullptr;
}

HandleObjectInfo* ObjCacheMgr::FindCachedObject(const String& name) const {
    return name.empty() ? nullptr : Find(name);
}

HandleObjectInfo* ObjCacheMgr::FindCachedObject(const String& name, const Symbol& nameSymbol) const {
    return name.empty() ? nullptr : Find(name, nameSymbol);
}

void ObjCacheMgr::Link(HandleObjectInfo* info) {
    assert(!info->mpCache);
    info->mpCache = this;
    info->mpCachePrev = mpLast;
    info->mpCacheNext = nullptr;
    if (mpLast) mpLast->mpCacheNext = info;
    else mpFirst = info;
    mpLast = info;
    mBuckets.emplace(info->mObjectNameSymbol.GetCRC(), info);
    ++mNumRecords;
}

void ObjCacheMgr::EraseFromBucket(HandleObjectInfo* info, uint64_t key) {
    auto range = mBuckets.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == info) {
            mBuckets.erase(it);
            return;
        }
    assert(false && "record missing from its bucket");
}

void ObjCacheMgr::MoveToBucket(HandleObjectInfo* info, uint64_t oldKey) {
    assert(info->mpCache == this);
    EraseFromBucket(info, oldKey);
    mBuckets.emplace(info->mObjectNameSymbol.GetCRC(), info);
}

void ObjCacheMgr::Unlink(HandleObjectInfo* info) {
    assert(info->mpCache == this);
    EraseFromBucket(info, info->mObjectNameSymbol.GetCRC());
    if (mpIterNext == info) mpIterNext = info->mpCacheNext;
    (info->mpCachePrev ? info->mpCachePrev->mpCacheNext : mpFirst) = info->mpCacheNext;
    (info->mpCacheNext ? info->mpCacheNext->mpCachePrev : mpLast) = info->mpCachePrev;
    info->mpCachePrev = info->mpCacheNext = nullptr;
    info->mpCache = nullptr;
    --mNumRecords;
}

HandleObjectInfo* ObjCacheMgr::NewRecord(const String& name, MetaClassDescription* desc) {
    HandleObjectInfo* info = new HandleObjectInfo(name, desc);
    info->mHandleCount = 1;   // the cache's own handle
    Link(info);
    return info;
}

HandleObjectInfo* ObjCacheMgr::RetrieveObject(const String& name, MetaClassDescription* desc) {
    if (name.empty()) return HandleBase::kNotFound;
    if (HandleObjectInfo* info = Find(name))
        return !desc || info->mpObjectDescription == desc ? info : HandleBase::kNotFound;
    HandleObjectInfo* info = NewRecord(name, desc);
    info->mFlags |= HandleObjectInfo::eReloadPending;
    return info;
}

HandleObjectInfo* ObjCacheMgr::AddCachedObject(const String& name, void* obj, MetaClassDescription* desc) {
    const String lower = name.Lowered();
    if (lower.empty() || Find(lower)) {
        ConsoleMessage(0, "Cache") << "AddCachedObject: \"" << name << "\" is already cached\n";
        return nullptr;
    }
    HandleObjectInfo* info = NewRecord(lower, desc);
    info->SetHandleObjectPointer(obj);
    if (obj) PerformMetaOperation(obj, desc, nullptr, eMetaOpAddToCache, nullptr, info);
    return info;
}

Ptr<HandleObjectInfo> ObjCacheMgr::FindLoadedCachedObject(const void* obj) const {
    if (!obj) return nullptr;
    for (HandleObjectInfo* r = mpFirst; r; r = r->mpCacheNext)
        if (r->mpObject == obj) return r;
    return nullptr;
}

HandleObjectInfo* ObjCacheMgr::GetFirstObject() {
    mpIterNext = mpFirst ? mpFirst->mpCacheNext : nullptr;
    return mpFirst ? mpFirst : HandleBase::kNotFound;
}

HandleObjectInfo* ObjCacheMgr::GetNextObject() {
    HandleObjectInfo* info = mpIterNext;
    if (!info) return HandleBase::kNotFound;
    mpIterNext = info->mpCacheNext;
    return info;
}

void ObjCacheMgr::GetCachedObjects(std::set<String>& names, const String& mask) const {
    for (HandleObjectInfo* r = mpFirst; r; r = r->mpCacheNext)
        if (mask.empty() || StringMask(mask) == r->GetObjectName()) names.insert(r->GetObjectName());
}

bool ObjCacheMgr::RenameCachedObject(const String& oldName, const String& newName) {
    HandleObjectInfo* info = FindCachedObject(oldName);
    if (!info || newName.empty()) return false;
    HandleObjectInfo* other = Find(newName);
    if (other && other != info) return false;
    info->SetObjectName(newName);
    return true;
}

// Flushing and unloading

void ObjCacheMgr::FlushCachedObject(HandleObjectInfo* info) {
    if (!info || info->mpCache != this) return;
    info->Unload();
    Unlink(info);
    info->ModifyHandleCount(-1);
}

void ObjCacheMgr::FlushAll() {
    // Unloading one object can release the locks and handles it held on others.
    for (bool unloaded = true; unloaded;) {
        unloaded = false;
        for (HandleObjectInfo* r = mpFirst; r; r = r->mpCacheNext)
            if (r->mpObject && r->Unload()) unloaded = true;
    }
    for (HandleObjectInfo* r = mpFirst; r;) {
        HandleObjectInfo* next = r->mpCacheNext;
        if (!r->mpObject && r->HandlesBesideScripts() <= 1) FlushCachedObject(r);
        r = next;
    }
}

void ObjCacheMgr::UnlockAll() {
    for (HandleObjectInfo* r = mpFirst; r; r = r->mpCacheNext) r->LockAsNotUnloadable(false);
}

int ObjCacheMgr::UnloadAllOfType(MetaClassDescription* desc) {
    int count = 0;
    for (HandleObjectInfo* r = mpFirst; r;) {
        HandleObjectInfo* next = r->mpCacheNext;
        if (r->mpObjectDescription == desc && r->IsUnloadable()) {
            const bool hadObject = r->mpObject != nullptr;
            if (r->HandlesBesideScripts() <= 1) FlushCachedObject(r);
            else r->Unload();
            if (hadObject) ++count;
        }
        r = next;
    }
    ConsoleMessage(2) << "UnloadAllOfType : Unloaded " << count << " objects\n";
    return count;
}

// Per frame

bool ObjCacheMgr::FlushableInFrame(const HandleObjectInfo* info) const {
    return info->mpObject && info->IsUnloadable() && info->mLockFrame != HandleObjectInfo::smCurrentLockFrame &&
           info->mLastUseFrame != HandleObjectInfo::smCurrentFrame;
}

uint32_t ObjCacheMgr::CountedUsageKB(const HandleObjectInfo* info, bool vramAsHeap) const {
    uint32_t kb = info->mHeapUsageKB;
    if (!kb && info->mpObjectDescription) kb = (info->mpObjectDescription->mClassSize + 1023u) / 1024u;
    return vramAsHeap ? kb + info->mVramUsageKB : kb;
}

void ObjCacheMgr::UpdateCache() {
    const bool vramAsHeap = !Above().mTotalVram || Above().mTotalVram() == 0;
    uint64_t totalKB = 0;
    std::vector<HandleObjectInfo*> candidates;
    for (HandleObjectInfo* r = mpFirst; r; r = r->mpCacheNext) {
        if (!r->mpObject || !r->IsUnloadable()) continue;
        totalKB += CountedUsageKB(r, vramAsHeap);
        if (FlushableInFrame(r)) candidates.push_back(r);
    }
    if (totalKB <= mCacheBudgetKB) return;
    std::stable_sort(candidates.begin(), candidates.end(), [](const HandleObjectInfo* a, const HandleObjectInfo* b) {
        return a->mLastUseFrame < b->mLastUseFrame;
    });
    for (HandleObjectInfo* r : candidates) {
        if (totalKB <= mCacheBudgetKB) break;
        const uint32_t kb = CountedUsageKB(r, vramAsHeap);
        // An object's destruction may already have unloaded others it held.
        if (r->mpObject && r->IsUnloadable() && r->Unload()) totalKB -= std::min<uint64_t>(kb, totalKB);
    }
}

// Without the renderer's estimate, the video memory the records report.
uint64_t ObjCacheMgr::EstimatedVram() const {
    if (Above().mEstimatedVramUsage) return Above().mEstimatedVramUsage();
    uint64_t bytes = 0;
    for (const HandleObjectInfo* r = mpFirst; r; r = r->mpCacheNext)
        if (r->mpObject) bytes += (uint64_t)r->mVramUsageKB * 1024u;
    return bytes;
}

void ObjCacheMgr::ManageMemory() {
    if (Above().mHeapPercentUsed && Above().mHeapPercentUsed() > kHeapLowPercent && Above().mGarbageCollect)
        Above().mGarbageCollect(1);
    const uint64_t totalVram = Above().mTotalVram ? Above().mTotalVram() : 0;
    if (!totalVram) return;
    const uint64_t used = EstimatedVram();
    const double now = GetTime();
    if (used + kOneMiB <= totalVram || now - mLastVramPassTime <= kVramPassInterval) return;
    mLastVramPassTime = now;
    ConsoleMessage(2, "Cache") << "ManageMemory: Freeing vram on frame " << HandleObjectInfo::smCurrentFrame << "...\n";
    FlushVramToTarget(totalVram > kVramStep ? (unsigned long)(totalVram - kVramStep) : 0ul);
}

bool ObjCacheMgr::FlushVramToTarget(unsigned long targetBytes) {
    for (int round = 0; round < kMaxVramRounds; ++round) {
        const uint64_t before = EstimatedVram();
        if (before <= targetBytes) return true;
        ReclaimVram((unsigned long)std::min<uint64_t>(kVramStep, before - targetBytes), true);
        if (EstimatedVram() >= before) {
            ConsoleMessage(0, "Cache") << "Failed in attempt to reclaim VRAM.\n";
            return false;
        }
    }
    return EstimatedVram() <= targetBytes;
}

bool ObjCacheMgr::ReclaimVram(unsigned long bytes, bool flushAfter) {
    const uint64_t start = EstimatedVram();
    std::vector<HandleObjectInfo*> candidates;
    for (HandleObjectInfo* r = mpFirst; r; r = r->mpCacheNext)
        if (r->mVramUsageKB && FlushableInFrame(r)) candidates.push_back(r);
    std::stable_sort(candidates.begin(), candidates.end(), [](const HandleObjectInfo* a, const HandleObjectInfo* b) {
        return a->mLastUseFrame < b->mLastUseFrame;
    });
    auto freed = [&] { const uint64_t now = EstimatedVram(); return now < start ? start - now : 0; };
    for (HandleObjectInfo* r : candidates) {
        if (freed() >= bytes) break;
        if (r->mpObject && r->IsUnloadable()) r->Unload();
    }
    if (flushAfter) {
        for (HandleObjectInfo* r = mpFirst; r;) {
            HandleObjectInfo* next = r->mpCacheNext;
            if (!r->mpObject && r->HandlesBesideScripts() <= 1) FlushCachedObject(r);
            r = next;
        }
        if (Above().mGarbageCollect) Above().mGarbageCollect(1);
    }
    const uint64_t done = freed();
    ConsoleMessage(2, "Cache") << "Reclaimed " << (unsigned long long)done << " bytes of vram ("
                               << (unsigned long long)bytes << " bytes requested) : \n";
    if (done < bytes) ConsoleMessage(0, "Cache") << "Failed to reclaim requested vram!\n";
    return done >= bytes;
}

// Loading screen

void ObjCacheMgr::ShowProgress() {
    ObjCacheMgr* cache = spGlobalObjCache;
    if (!cache) return;
    const double now = GetTime();
    if (now - sLastLoadingCBTime < kProgressInterval) return;
    sLastLoadingCBTime = now;
    for (void (*fn)() : std::vector<void (*)()>(cache->mProgressCallbacks)) fn();
    if (!cache->mLoadingCallback.empty()) cache->ShowLoadingScreen();
}

void ObjCacheMgr::ShowLoadingScreen() {
    // The callback may load resources itself, which would come back here.
    if (mLoadingCallback.empty() || !Above().mExecute || mbInLoadingScreen) return;
    mbInLoadingScreen = true;
    const String command = mLoadingCallback;
    Above().mExecute(command);
    mbInLoadingScreen = false;
}

void ObjCacheMgr::SetLoadingCallback(const String& name) {
    if (name.empty()) {
        // The screen shown now stays until the next rendered frame.
        mbClearLoadingCallbackPending = true;
        return;
    }
    mLoadingCallback = name;
    mbClearLoadingCallbackPending = false;
    sSetLoadingCBTime = GetTime();
}

void ObjCacheMgr::ClearLoadingCallback() {
    mLoadingCallback.clear();
    mbClearLoadingCallbackPending = false;
}

void ObjCacheMgr::ProcessPendingLoadingCallback() {
    if (mbClearLoadingCallbackPending) ClearLoadingCallback();
}

void ObjCacheMgr::AddProgressCallback(void (*fn)()) { mProgressCallbacks.push_back(fn); }

void ObjCacheMgr::RemoveProgressCallback(void (*fn)()) {
    auto it = std::find(mProgressCallbacks.begin(), mProgressCallbacks.end(), fn);
    if (it != mProgressCallbacks.end()) mProgressCallbacks.erase(it);
}

// Services

bool ObjCacheMgr::ResourceExists(const String& name) {
    return Above().mResourceExists && Above().mResourceExists(name);
}

bool ObjCacheMgr::ResolveFileName(String& name) {
    return Above().mResolveFileName ? Above().mResolveFileName(name) : !name.empty();
}

bool ObjCacheMgr::IsPreferencesRecord(const HandleObjectInfo* info) {
    return Above().mIsPreferences && Above().mIsPreferences(info);
}

bool ObjCacheMgr::SavePreferences() { return Above().mSavePreferences && Above().mSavePreferences(); }

double ObjCacheMgr::GetTime() {
    if (Above().mTime) return Above().mTime();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
