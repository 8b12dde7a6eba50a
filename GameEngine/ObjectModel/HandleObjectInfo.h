// The shared record behind every resource handle: the resource's name, type and
// object, its load state, handle and lock counts and the frames it was last used.
// Records live in the object cache (ObjCacheMgr) or, for in-memory objects, alone.
#pragma once

#include <cstdint>

#include "Foundation/String.h"
#include "Foundation/Symbol.h"

class MetaClassDescription;
class ObjCacheMgr;

class HandleObjectInfo {
public:
    enum Flags : uint32_t {
        eLockedNotUnloadable = 0x1,
        eLoading             = 0x400,    // a load of this record is running
        eObjectNotOwned      = 0x800,    // the object belongs to someone else; unloading only forgets it
        eReloadPending       = 0x1000,   // load on the next access
        eLoadFailed          = 0x2000,
        eLoaded              = 0x4000,
        eResourceExists      = 0x8000,   // the existence check said yes
        eLoadable            = 0x20000,  // was loaded once, so it can be loaded again
    };

    // User data of the Load operation (25): the requested name in, the object out.
    // mbLoaded set by the operation means the object already existed elsewhere and
    // stays owned there (the record only points at it).
    struct LoadInfo {
        String mName;
        void*  mpObject = nullptr;
        bool   mbLoaded = false;
    };
    // User data of the ExistsResource operation (44).
    struct ExistsInfo {
        String mName;
        bool   mbExists = false;
    };

    // The cache's frame counters: the loop advances smCurrentFrame once a frame,
    // the renderer smCurrentLockFrame once per drawn frame.
    static uint32_t smCurrentFrame;
    static uint32_t smCurrentLockFrame;

    // Records come from the pool "HandleObjectInfo".
    static void* operator new(size_t size);
    static void operator delete(void* p);
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}

    HandleObjectInfo(const String& name, MetaClassDescription* desc);
    ~HandleObjectInfo();
    HandleObjectInfo(const HandleObjectInfo&) = delete;
    HandleObjectInfo& operator=(const HandleObjectInfo&) = delete;

    // A record for an object that already exists in memory: it is on no cache
    // bucket and is freed when its last handle goes. The object is not owned.
    static HandleObjectInfo* Alloc(const String& name, MetaClassDescription* desc, void* obj);

    // Stamps this frame as the last use and gives the object, loading it first
    // when there is none, the record has a name and it is marked to reload.
    void* GetHandleObjectPointer();
    // Whether the record has or can get its object.
    bool HasObject();
    // Loads now (empty name: the record's own); true when the object is there.
    bool Load(const String& name = String());
    bool Loaded() const { return (mFlags & eLoaded) != 0; }
    bool LoadFailed() const { return (mFlags & eLoadFailed) != 0; }
    void ResetLoadStatus();
    // Makes obj the record's object (owned by the record), marking it loaded.
    void SetHandleObjectPointer(void* obj);
    void SetObjectName(const String& name);
    const String& GetObjectName() const { return mObjectName; }

    // Lock transitions 0→1 and 1→0 run ResourceLock (27) and ResourceUnlock (26).
    void ModifyLockCount(int delta);
    void ModifyHandleCount(int delta);
    // A script's table of a record holds it as a handle does (ScriptLock and
    // ScriptUnlock): the record outlives no wrapper that still points at it.
    // Flushes look past those tables, as if they held nothing.
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    int HandlesBesideScripts() const { return mHandleCount - mScriptLocks; }
    void LockAsNotUnloadable(bool lock);
    bool IsUnloadable() const;

    // Unloads the object unless locked, holding lock counts or loading; the
    // record stays and reloads on its next access. True when it unloaded.
    bool Unload();
    // Resets the load status and loads again; true when the reload found its object.
    bool Revert(const String& fileName);
    // Writes the object back to its file; true when written.
    bool QuickSave();

    // Given in bytes, kept in kilobytes (rounded up, saturating at 0xFFFF).
    void SetHeapUsage(unsigned bytes);
    void SetVramUsage(unsigned bytes);

    String                mObjectName;
    Symbol                mObjectNameSymbol;
    void*                 mpObject = nullptr;
    MetaClassDescription* mpObjectDescription = nullptr;
    uint32_t              mFlags = 0;
    int                   mHandleCount = 0;
    int                   mScriptLocks = 0;   // the script tables among the handles
    int                   mLockCount = 0;
    uint32_t              mLastUseFrame = 0;
    uint32_t              mLockFrame = 0;
    uint16_t              mHeapUsageKB = 0;
    uint16_t              mVramUsageKB = 0;

private:
    friend class ObjCacheMgr;
    friend class HandleBase;
    void DestroyObject();
    void RunLockOperation(int opId);
    bool LoadObject(const String& name);

    ObjCacheMgr*      mpCache = nullptr;       // the cache whose buckets hold the record
    bool              mbIsNotFoundRecord = false;
    HandleObjectInfo* mpCachePrev = nullptr;   // the cache's list of all records
    HandleObjectInfo* mpCacheNext = nullptr;
};

// Handle records are counted by handles, not by pointers.
inline void PtrModifyRefCount(HandleObjectInfo*, int) {}
