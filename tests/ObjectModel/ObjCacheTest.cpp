// The object cache: iteration, renaming, unloading by type, the budget purge,
// video-memory reclaim and the loading-screen callback timing.

#include "ObjectModel/ObjectModelServices.h"
#include "PropertySetFixture.h"

namespace {

class ObjCacheTest : public ObjectModelFixture {
protected:
    // A loaded, unlocked cached set reporting the given use.
    HandleObjectInfo* Loaded(const String& name, unsigned heapKB, uint32_t lastUse, unsigned vramKB = 0) {
        HandleObjectInfo* info = mpCache->AddCachedObject(name, new PropertySet());
        info->SetHeapUsage(heapKB * 1024);
        info->SetVramUsage(vramKB * 1024);
        info->mLastUseFrame = lastUse;
        return info;
    }
    double mNow = 100.0;
};

TEST_F(ObjCacheTest, IterateRenameAndListByMask) {
    Loaded("a.prop", 1, 0);
    Loaded("b.prop", 1, 0);
    Loaded("c.other", 1, 0);
    std::set<String> seen;
    for (HandleObjectInfo* r = mpCache->GetFirstObject(); r != HandleBase::kNotFound; r = mpCache->GetNextObject())
        seen.insert(r->GetObjectName());
    EXPECT_EQ(seen, (std::set<String>{"a.prop", "b.prop", "c.other"}));

    EXPECT_TRUE(mpCache->RenameCachedObject("A.prop", "renamed.prop"));
    EXPECT_FALSE(mpCache->RenameCachedObject("b.prop", "renamed.prop"));   // taken
    EXPECT_FALSE(mpCache->ExistObject("a.prop"));
    EXPECT_TRUE(mpCache->ExistObject("RENAMED.prop"));

    std::set<String> names;
    mpCache->GetCachedObjects(names, "*.prop");
    EXPECT_EQ(names, (std::set<String>{"b.prop", "renamed.prop"}));
    names.clear();
    mpCache->GetCachedObjects(names, "?.*");
    EXPECT_EQ(names, (std::set<String>{"b.prop", "c.other"}));
}

TEST_F(ObjCacheTest, UnloadAllOfTypeCountsAndLogs) {
    Loaded("a.prop", 1, 0);
    HandleObjectInfo* kept = Loaded("b.prop", 1, 0);
    kept->LockAsNotUnloadable(true);
    Handle<PropertySet> held(Loaded("c.prop", 1, 0));
    EXPECT_EQ(mpCache->UnloadAllOfType(MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription()), 2);
    EXPECT_TRUE(Logged("UnloadAllOfType : Unloaded 2 objects"));
    EXPECT_FALSE(mpCache->ExistObject("a.prop"));   // nobody held it: flushed
    EXPECT_TRUE(mpCache->ExistObject("c.prop"));    // held: unloaded, kept
    EXPECT_FALSE(held.Loaded());
    EXPECT_TRUE(kept->Loaded());
}

TEST_F(ObjCacheTest, UpdateCachePurgesLeastRecentlyUsedUntilUnderBudget) {
    HandleObjectInfo::smCurrentFrame = 50;
    HandleObjectInfo::smCurrentLockFrame = 7;
    mpCache->SetCacheBudget(250);
    HandleObjectInfo* oldest = Loaded("oldest.prop", 100, 1);
    HandleObjectInfo* older = Loaded("older.prop", 100, 2);
    HandleObjectInfo* locked = Loaded("locked.prop", 100, 0);
    HandleObjectInfo* thisFrame = Loaded("now.prop", 100, 50);
    HandleObjectInfo* drawn = Loaded("drawn.prop", 100, 0);
    HandleObjectInfo* recent = Loaded("recent.prop", 100, 40);
    locked->LockAsNotUnloadable(true);
    drawn->mLockFrame = 7;   // stamped by the renderer this frame

    mpCache->UpdateCache();
    // 500 KB counted (the locked one aside); the two oldest go to reach 300, then recent to 200.
    EXPECT_FALSE(oldest->Loaded());
    EXPECT_FALSE(older->Loaded());
    EXPECT_FALSE(recent->Loaded());
    EXPECT_TRUE(locked->Loaded());
    EXPECT_TRUE(thisFrame->Loaded());
    EXPECT_TRUE(drawn->Loaded());

    mpCache->SetCacheBudget(ObjCacheMgr::kDefaultCacheBudgetKB);
    Loaded("more.prop", 100, 0);
    mpCache->UpdateCache();
    EXPECT_TRUE(mpCache->FindCachedObject("more.prop")->Loaded());
}

TEST_F(ObjCacheTest, ManageMemoryReclaimsVramInSteps) {
    int collections = 0;
    GetObjectModelServices().mCache.mTime = [this] { return mNow; };
    GetObjectModelServices().mCache.mTotalVram = [] { return (uint64_t)8 * 0x100000; };
    GetObjectModelServices().mCache.mGarbageCollect = [&](int) { ++collections; };
    HandleObjectInfo::smCurrentFrame = 100;
    HandleObjectInfo::smCurrentLockFrame = 1;   // none was drawn this frame
    for (int i = 0; i < 8; ++i) Loaded(String::Format("tex%d.prop", i), 1, (uint32_t)i, 1024);   // 1 MiB each

    mpCache->ManageMemory();   // 8 of 8 MiB used: free down to 6 MiB
    int loaded = 0;
    for (HandleObjectInfo* r = mpCache->GetFirstObject(); r != HandleBase::kNotFound; r = mpCache->GetNextObject())
        loaded += r->Loaded() ? 1 : 0;
    EXPECT_EQ(loaded, 6);
    EXPECT_FALSE(mpCache->FindCachedObject("tex0.prop"));   // least recent first, flushed
    EXPECT_TRUE(Logged("ManageMemory: Freeing vram on frame 100..."));
    EXPECT_TRUE(Logged("Reclaimed 2097152 bytes of vram (2097152 bytes requested) : "));
    EXPECT_GE(collections, 1);

    Loaded("tex8.prop", 1, 99, 2048);
    mLog.clear();
    mNow += 5.0;               // within 10 s of the last pass: nothing
    mpCache->ManageMemory();
    EXPECT_FALSE(Logged("Freeing vram"));
    mNow += 6.0;
    mpCache->ManageMemory();
    EXPECT_TRUE(Logged("Freeing vram"));
}

TEST_F(ObjCacheTest, ReclaimVramReportsFailure) {
    HandleObjectInfo* locked = Loaded("pinned.prop", 1, 0, 1024);
    locked->LockAsNotUnloadable(true);
    EXPECT_FALSE(mpCache->ReclaimVram(0x100000, true));
    EXPECT_TRUE(Logged("Failed to reclaim requested vram!"));
    EXPECT_TRUE(locked->Loaded());
}

TEST_F(ObjCacheTest, HeapRunningLowAsksForCollection) {
    int collections = 0;
    float used = 50.f;
    GetObjectModelServices().mCache.mHeapPercentUsed = [&] { return used; };
    GetObjectModelServices().mCache.mGarbageCollect = [&](int full) { collections += full; };
    mpCache->ManageMemory();
    EXPECT_EQ(collections, 0);
    used = 95.f;
    mpCache->ManageMemory();
    EXPECT_EQ(collections, 1);
}

TEST_F(ObjCacheTest, ProgressAndLoadingScreenTiming) {
    std::vector<String> executed;
    GetObjectModelServices().mCache.mTime = [this] { return mNow; };
    GetObjectModelServices().mCache.mExecute = [&](const String& cmd) { executed.push_back(cmd); };
    static int progress;
    progress = 0;
    mpCache->AddProgressCallback([] { ++progress; });
    ObjCacheMgr::sLastLoadingCBTime = mNow;

    const struct { double advance; int progress; size_t shown; } steps[] = {
        {0.10, 0, 0},   // within 0.15 s of the last report
        {0.10, 1, 0},   // no loading callback set yet
        {0.20, 2, 1},
        {0.05, 2, 1},
    };
    bool setCallback = false;
    for (const auto& s : steps) {
        mNow += s.advance;
        if (s.progress == 2 && !setCallback) {
            mpCache->SetLoadingCallback("ShowLoading()");
            setCallback = true;
        }
        ObjCacheMgr::ShowProgress();
        EXPECT_EQ(progress, s.progress);
        EXPECT_EQ(executed.size(), s.shown);
    }
    EXPECT_EQ(ObjCacheMgr::sSetLoadingCBTime, mNow - 0.05);

    // An empty name clears the callback only at the next rendered frame.
    mpCache->SetLoadingCallback("");
    EXPECT_EQ(mpCache->GetLoadingCallback(), "ShowLoading()");
    mpCache->ProcessPendingLoadingCallback();
    EXPECT_EQ(mpCache->GetLoadingCallback(), "");
    mpCache->SetLoadingCallback("Other()");
    mpCache->ClearLoadingCallback();
    EXPECT_EQ(mpCache->GetLoadingCallback(), "");
}

TEST_F(ObjCacheTest, DestroyingTheCacheFreesObjectsThatHoldEachOther) {
    Handle<PropertySet> parent = MakeSet("parent.prop"), child = MakeSet("child.prop");
    child->AddParent(parent, false);
    parent.GetHandleObjectInfo()->LockAsNotUnloadable(true);
    Handle<PropertySet> outside = child;
    delete mpCache;
    mpCache = new ObjCacheMgr();
    EXPECT_FALSE(outside.Loaded());   // the record outlives the cache for its holder
}

}  // namespace
