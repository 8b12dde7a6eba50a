// The global object cache: one record per resource name (case ignored), loading
// on first use, unloading unlocked objects when over budget or short of memory,
// and the loading-screen callback shown while resources load.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "Foundation/Service.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "ObjectModel/HandleObjectInfo.h"

class MetaClassDescription;

class ObjCacheMgr {
public:
    // Services of other subsystems, injected by the engine (and by tests).
    // Unset services answer "no" or do nothing.
    struct Services {
        Service<bool(const String&)> mResourceExists;    // the file system has the resource
        Service<bool(String&)>       mResolveFileName;   // completes a name into a writable path
        Service<bool()>              mSavePreferences;   // GameEngine::SavePrefs
        Service<bool(const HandleObjectInfo*)> mIsPreferences;
        Service<void(int)>           mGarbageCollect;    // ScriptManager::GarbageCollect
        Service<void(const String&)> mExecute;           // ScriptManager::Execute, yields off
        Service<float()>             mHeapPercentUsed;   // main heap use, 0..100
        Service<uint64_t()>          mTotalVram;         // RenderDevice::mTotalVram
        Service<uint64_t()>          mEstimatedVramUsage;
        Service<double()>            mTime;              // seconds; steady clock when unset
    };

    // What UpdateCache keeps loaded: the heap use (and, with no video-memory
    // budget, the video-memory use) of unlocked records, in kilobytes.
    static constexpr uint32_t kDefaultCacheBudgetKB = 48 * 1024;
    // The main heap counts as running low above this share.
    static constexpr float kHeapLowPercent = 90.0f;
    static constexpr double kProgressInterval = 0.15;

    static ObjCacheMgr* spGlobalObjCache;
    static double sBootTime;
    static double sLastLoadingCBTime;
    static double sSetLoadingCBTime;

    ObjCacheMgr();
    ~ObjCacheMgr();
    ObjCacheMgr(const ObjCacheMgr&) = delete;
    ObjCacheMgr& operator=(const ObjCacheMgr&) = delete;

    // Lookup and registration. Names are matched without regard to case.
    // The record of the name for the type, made when new (not loaded). An empty
    // name, or one registered under another type, gives HandleBase::kNotFound.
    HandleObjectInfo* RetrieveObject(const String& name, MetaClassDescription* desc);
    // A new record holding obj under the lower-cased name (null when taken).
    HandleObjectInfo* AddCachedObject(const String& name, void* obj, MetaClassDescription* desc);
    template <class T>
    HandleObjectInfo* AddCachedObject(const String& name, T* obj);
    HandleObjectInfo* FindCachedObject(const String& name) const;
    // The same for a caller that has the name's symbol (Symbol(name)) already.
    HandleObjectInfo* FindCachedObject(const String& name, const Symbol& nameSymbol) const;
    bool ExistObject(const String& name) const { return FindCachedObject(name) != nullptr; }
    Ptr<HandleObjectInfo> FindLoadedCachedObject(const void* obj) const;
    // Iteration over every record; the end is HandleBase::kNotFound.
    HandleObjectInfo* GetFirstObject();
    HandleObjectInfo* GetNextObject();
    // Names of all records; a non-empty mask ('*', '?') filters them.
    void GetCachedObjects(std::set<String>& names, const String& mask) const;
    bool RenameCachedObject(const String& oldName, const String& newName);
    int  GetNumRecords() const { return mNumRecords; }

    // Flushing and unloading.
    void FlushCachedObject(HandleObjectInfo* info);
    void FlushAll();
    void UnlockAll();
    int  UnloadAllOfType(MetaClassDescription* desc);

    // Per frame.
    void UpdateCache();
    void ManageMemory();
    bool ReclaimVram(unsigned long bytes, bool flushAfter);
    bool FlushVramToTarget(unsigned long targetBytes);
    void SetCacheBudget(uint32_t kb) { mCacheBudgetKB = kb; }
    uint32_t GetCacheBudget() const { return mCacheBudgetKB; }

    // Loading screen.
    static void ShowProgress();
    void ShowLoadingScreen();
    void SetLoadingCallback(const String& name);
    void ClearLoadingCallback();
    void ProcessPendingLoadingCallback();
    const String& GetLoadingCallback() const { return mLoadingCallback; }
    void AddProgressCallback(void (*fn)());
    void RemoveProgressCallback(void (*fn)());

    // Service forwarders for the records.
    static bool ResourceExists(const String& name);
    static bool ResolveFileName(String& name);
    static bool IsPreferencesRecord(const HandleObjectInfo* info);
    static bool SavePreferences();
    static double GetTime();

private:
    friend class HandleObjectInfo;
    HandleObjectInfo* Find(const String& lowerName) const;
    HandleObjectInfo* Find(const String& lowerName, const Symbol& nameSymbol) const;
    void Link(HandleObjectInfo* info);
    void Unlink(HandleObjectInfo* info);
    void EraseFromBucket(HandleObjectInfo* info, uint64_t key);
    // After a record's name changed from the one hashed to oldKey.
    void MoveToBucket(HandleObjectInfo* info, uint64_t oldKey);
    HandleObjectInfo* NewRecord(const String& name, MetaClassDescription* desc);
    bool FlushableInFrame(const HandleObjectInfo* info) const;
    uint32_t CountedUsageKB(const HandleObjectInfo* info, bool vramAsHeap) const;
    uint64_t EstimatedVram() const;

    std::unordered_multimap<uint64_t, HandleObjectInfo*> mBuckets;   // by Symbol of the name
    HandleObjectInfo* mpFirst = nullptr;
    HandleObjectInfo* mpLast = nullptr;
    HandleObjectInfo* mpIterNext = nullptr;
    int               mNumRecords = 0;
    uint32_t          mCacheBudgetKB = kDefaultCacheBudgetKB;
    double            mLastVramPassTime = -1.0e9;

    String mLoadingCallback;
    bool   mbClearLoadingCallbackPending = false;
    bool   mbInLoadingScreen = false;
    std::vector<void (*)()> mProgressCallbacks;
};

#include "ObjectModel/MetaClassDescription_Typed.h"

template <class T>
HandleObjectInfo* ObjCacheMgr::AddCachedObject(const String& name, T* obj) {
    return AddCachedObject(name, obj, MetaClassDescription_Typed<T>::GetMetaClassDescription());
}
