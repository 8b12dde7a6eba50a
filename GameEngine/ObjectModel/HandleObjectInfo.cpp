// The handle record: loading on demand, lock transitions, unloading and saving.
// Loading uses the type's Load operation when it has one, else reads a meta
// stream of the record's name; both end with the AddToCache operation.

#include "ObjectModel/HandleObjectInfo.h"

#include <cassert>

#include "Foundation/ConsoleBase.h"
#include "Foundation/GPool.h"
#include "ObjectModel/MetaClassDescription.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"

uint32_t HandleObjectInfo::smCurrentFrame = 0;
uint32_t HandleObjectInfo::smCurrentLockFrame = 0;

static GPool* RecordPool() {
    static GPool* sPool = new GPool(true, "HandleObjectInfo", (int)sizeof(HandleObjectInfo), 256, 256);
    return sPool;
}

void* HandleObjectInfo::operator new(size_t size) { return RecordPool()->Alloc((int)size, "HandleObjectInfo"); }

void HandleObjectInfo::operator delete(void* p) { RecordPool()->Free(p); }

HandleObjectInfo::HandleObjectInfo(const String& name, MetaClassDescription* desc)
    : mObjectName(name), mObjectNameSymbol(name), mpObjectDescription(desc) {}

HandleObjectInfo::~HandleObjectInfo() {
    assert(!mpCache);
    DestroyObject();
}

HandleObjectInfo* HandleObjectInfo::Alloc(const String& name, MetaClassDescription* desc, void* obj) {
    HandleObjectInfo* info = new HandleObjectInfo(name, desc);
    info->mpObject = obj;
    info->mFlags = obj ? (eLoaded | eObjectNotOwned) : 0;
    return info;
}

void* HandleObjectInfo::GetHandleObjectPointer() {
    mLastUseFrame = smCurrentFrame;
    if (!mpObject && !mObjectName.empty() && (mFlags & eReloadPending) && !(mFlags & eLoading))
        Load();
    return mpObject;
}

bool HandleObjectInfo::HasObject() {
    if (mpObject || (mFlags & (eLoaded | eResourceExists | eLoadable))) return true;
    if ((mFlags & eLoadFailed) || mObjectName.empty() || !mpObjectDescription) return false;
    ExistsInfo info{mObjectName, false};
    const MetaOpResult r = PerformMetaOperation(nullptr, mpObjectDescription, nullptr, eMetaOpExistsResource,
                                                nullptr, &info);
    const bool exists = r == eMetaOp_Succeed ? info.mbExists : ObjCacheMgr::ResourceExists(mObjectName);
    if (exists) mFlags |= eResourceExists;
    return exists;
}

bool HandleObjectInfo::Load(const String& name) {
    if (mpObject) return true;
    if (mFlags & eLoading) return false;
    const String& loadName = name.empty() ? mObjectName : name;
    if (loadName.empty() || !mpObjectDescription) return false;

    mFlags |= eLoading;
    const bool ok = LoadObject(loadName);
    mFlags &= ~(eLoading | eReloadPending);
    if (!ok) {
        mFlags |= eLoadFailed;
        mFlags &= ~(eLoaded | eResourceExists | eLoadable);
        ConsoleMessage(0, "Cache") << "Load: Unable to load \"" << loadName << "\"\n";
        return false;
    }
    mFlags = (mFlags & ~eLoadFailed) | eLoaded | eLoadable;
    PerformMetaOperation(mpObject, mpObjectDescription, nullptr, eMetaOpAddToCache, nullptr, this);
    if (mLockCount > 0) RunLockOperation(eMetaOpResourceLock);
    return true;
}

bool HandleObjectInfo::LoadObject(const String& name) {
    LoadInfo info{name, nullptr, false};
    const MetaOpResult r = PerformMetaOperation(nullptr, mpObjectDescription, nullptr, eMetaOpLoad, nullptr, &info);
    if (r != eMetaOp_NotHandled) {
        if (r != eMetaOp_Succeed || !info.mpObject) return false;
        mpObject = info.mpObject;
        if (info.mbLoaded) mFlags |= eObjectNotOwned;
        else mFlags &= ~eObjectNotOwned;
        return true;
    }
    void* obj = mpObjectDescription->New();
    if (!obj) return false;
    MetaStream stream;
    bool ok = stream.Open(name, MetaStream::eMetaStream_Read);
    if (ok) {
        ok = PerformMetaSerialize(&stream, obj, mpObjectDescription) && !(stream.GetErrorBits() & 0x2);
        stream.Close();
    }
    if (!ok) {
        mpObjectDescription->Delete(obj);
        return false;
    }
    mpObject = obj;
    mFlags &= ~eObjectNotOwned;
    return true;
}

void HandleObjectInfo::ResetLoadStatus() {
    mFlags &= ~(eLoadFailed | eLoaded | eResourceExists);
    mFlags |= eReloadPending;
}

void HandleObjectInfo::SetHandleObjectPointer(void* obj) {
    if (obj == mpObject) return;
    DestroyObject();
    mpObject = obj;
    mFlags &= ~(eObjectNotOwned | eReloadPending | eLoadFailed);
    if (obj) mFlags |= eLoaded;
    else mFlags &= ~eLoaded;
    if (obj && mLockCount > 0) RunLockOperation(eMetaOpResourceLock);
}

void HandleObjectInfo::SetObjectName(const String& name) {
    const uint64_t oldKey = mObjectNameSymbol.GetCRC();
    mObjectName = name;
    mObjectNameSymbol = Symbol(name);
    // The cache finds records by name: a cached record moves to its new bucket.
    if (mpCache) mpCache->MoveToBucket(this, oldKey);
}

void HandleObjectInfo::ModifyLockCount(int delta) {
    const int old = mLockCount;
    mLockCount += delta;
    assert(mLockCount >= 0);
    if (old == 0 && mLockCount > 0) RunLockOperation(eMetaOpResourceLock);
    else if (old > 0 && mLockCount == 0) RunLockOperation(eMetaOpResourceUnlock);
}

void HandleObjectInfo::ModifyHandleCount(int delta) {
    if (mbIsNotFoundRecord) return;
    mHandleCount += delta;
    assert(mHandleCount >= 0);
    if (mHandleCount == 0 && !mpCache) delete this;
}

void HandleObjectInfo::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpScriptLock, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
            HandleObjectInfo* info = static_cast<HandleObjectInfo*>(obj);
            ++info->mScriptLocks;
            info->ModifyHandleCount(1);
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpScriptUnlock, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
            HandleObjectInfo* info = static_cast<HandleObjectInfo*>(obj);
            --info->mScriptLocks;
            info->ModifyHandleCount(-1);   // may free the record
            return eMetaOp_Succeed;
        });
}

void HandleObjectInfo::LockAsNotUnloadable(bool lock) {
    if (lock) mFlags |= eLockedNotUnloadable;
    else mFlags &= ~eLockedNotUnloadable;
}

bool HandleObjectInfo::IsUnloadable() const {
    return !(mFlags & (eLockedNotUnloadable | eLoading)) && mLockCount == 0;
}

bool HandleObjectInfo::Unload() {
    if (!mpObject || !IsUnloadable()) return false;
    DestroyObject();
    mFlags &= ~(eLoaded | eObjectNotOwned);
    mFlags |= eReloadPending;
    mHeapUsageKB = 0;
    mVramUsageKB = 0;
    return true;
}

bool HandleObjectInfo::Revert(const String& fileName) {
    DestroyObject();
    ResetLoadStatus();
    // A reload that fails is reported: the object is gone.
    return Load(fileName);
}

bool HandleObjectInfo::QuickSave() {
    if (mpObjectDescription && (mpObjectDescription->mFlags & MetaFlag_NotSavable)) {
        // Named by the file's own extension: one type may load several kinds.
        const String ext = mObjectName.Extention();
        ConsoleMessage(0, "FileSystem") << "QuickSave: \"" << mObjectName << "\" is not saved: a loaded "
                                        << (ext.empty() ? String("resource") : ext) << " keeps no copy of its file\n";
        return false;
    }
    if (!GetHandleObjectPointer()) return false;
    String path = mObjectName;
    if (!ObjCacheMgr::ResolveFileName(path)) {
        ConsoleMessage(0, "FileSystem") << "QuickSave: No file named \"" << mObjectName << "\" could be found!\n";
        return false;
    }
    if (ObjCacheMgr::IsPreferencesRecord(this)) return ObjCacheMgr::SavePreferences();
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eMetaStream_Write)) return false;
    const bool ok = PerformMetaSerialize(&stream, mpObject, mpObjectDescription);
    return stream.Close() && ok;
}

static uint16_t BytesToKB(unsigned bytes) {
    const uint64_t kb = ((uint64_t)bytes + 1023u) / 1024u;
    return kb > 0xFFFFu ? 0xFFFF : (uint16_t)kb;
}

void HandleObjectInfo::SetHeapUsage(unsigned bytes) { mHeapUsageKB = BytesToKB(bytes); }
void HandleObjectInfo::SetVramUsage(unsigned bytes) { mVramUsageKB = BytesToKB(bytes); }

// A locked object is unlocked before it goes, so that its lock and unlock
// operations stay paired.
void HandleObjectInfo::DestroyObject() {
    if (mpObject && mLockCount > 0) RunLockOperation(eMetaOpResourceUnlock);
    void* obj = mpObject;
    mpObject = nullptr;
    if (obj && !(mFlags & eObjectNotOwned) && mpObjectDescription) mpObjectDescription->Delete(obj);
}

void HandleObjectInfo::RunLockOperation(int opId) {
    if (mpObject) PerformMetaOperation(mpObject, mpObjectDescription, nullptr, opId, nullptr, nullptr);
}
