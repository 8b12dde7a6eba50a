// Handles and handle records: load on first use, lock transitions, load
// failure, not-unloadable locks across FlushAll, and the handle families' types.

#include "PropertySetFixture.h"

#include "ObjectModel/ObjOwner.h"

namespace {

// A resource made by its Load operation; names starting "missing" fail.
struct TestResource {
    static int sLoads, sLocks, sUnlocks, sLive;
    TestResource() { ++sLive; }
    TestResource(const TestResource&) { ++sLive; }
    ~TestResource() { --sLive; }
    String mLoadedFrom;

    static MetaOpResult Load(void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
        auto* info = static_cast<HandleObjectInfo::LoadInfo*>(ud);
        if (info->mName.StartsWith("missing")) return eMetaOp_Fail;
        ++sLoads;
        TestResource* r = new TestResource();
        r->mLoadedFrom = info->mName;
        info->mpObject = r;
        return eMetaOp_Succeed;
    }
    static MetaOpResult Exists(void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
        auto* info = static_cast<HandleObjectInfo::ExistsInfo*>(ud);
        info->mbExists = !info->mName.StartsWith("missing");
        return eMetaOp_Succeed;
    }
    static MetaOpResult Lock(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
        ++sLocks;
        return eMetaOp_Succeed;
    }
    static MetaOpResult Unlock(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
        ++sUnlocks;
        return eMetaOp_Succeed;
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        pDesc->mpExt = "tres";
        pDesc->InstallSpecializedMetaOperation(eMetaOpLoad, &Load);
        pDesc->InstallSpecializedMetaOperation(eMetaOpExistsResource, &Exists);
        pDesc->InstallSpecializedMetaOperation(eMetaOpResourceLock, &Lock);
        pDesc->InstallSpecializedMetaOperation(eMetaOpResourceUnlock, &Unlock);
    }
};
int TestResource::sLoads = 0, TestResource::sLocks = 0, TestResource::sUnlocks = 0, TestResource::sLive = 0;

class HandleTest : public ObjectModelFixture {
protected:
    void SetUp() override {
        ObjectModelFixture::SetUp();
        TestResource::sLoads = TestResource::sLocks = TestResource::sUnlocks = 0;
    }
    void TearDown() override {
        ObjectModelFixture::TearDown();
        EXPECT_EQ(TestResource::sLive, 0);
    }
};

TEST_F(HandleTest, LoadsOnFirstUseAndSharesTheRecord) {
    Handle<TestResource> h("one.tres");
    EXPECT_FALSE(h.Loaded());
    EXPECT_TRUE(h.HasObject());   // can be had, not loaded yet
    EXPECT_EQ(TestResource::sLoads, 0);

    HandleObjectInfo::smCurrentFrame = 17;
    ASSERT_NE(h.GetObject(), nullptr);
    EXPECT_EQ(h->mLoadedFrom, "one.tres");
    EXPECT_TRUE(h.Loaded());
    EXPECT_EQ(h.GetHandleObjectInfo()->mLastUseFrame, 17u);

    Handle<TestResource> again("ONE.tres");
    Handle<TestResource> copy = h;
    EXPECT_EQ(again, h);
    EXPECT_EQ(copy, h);
    EXPECT_EQ(again.GetObject(), h.GetObject());
    EXPECT_EQ(TestResource::sLoads, 1);
    EXPECT_EQ(h.GetObjectName(), "one.tres");
    EXPECT_EQ(Handle<TestResource>().GetObjectName(), "");
}

TEST_F(HandleTest, LockRunsTheLockOperationOncePerLoadedLockedSpell) {
    Handle<TestResource> h("locked.tres");
    {
        HandleLock<TestResource> first("locked.tres");
        HandleLock<TestResource> second(h);
        EXPECT_EQ(h.GetHandleObjectInfo()->mLockCount, 2);
        EXPECT_EQ(TestResource::sLocks, 0);   // nothing loaded to lock yet
        ASSERT_NE(first.GetObject(), nullptr);
        EXPECT_EQ(TestResource::sLocks, 1);
        HandleLock<TestResource> third = first;
        EXPECT_EQ(TestResource::sLocks, 1);
        EXPECT_EQ(TestResource::sUnlocks, 0);
    }
    EXPECT_EQ(h.GetHandleObjectInfo()->mLockCount, 0);
    EXPECT_EQ(TestResource::sUnlocks, 1);

    // Assigning moves the lock from the old record to the new.
    Handle<TestResource> other("other.tres");
    HandleLock<TestResource> lock(h);
    lock = other;
    EXPECT_EQ(h.GetHandleObjectInfo()->mLockCount, 0);
    EXPECT_EQ(other.GetHandleObjectInfo()->mLockCount, 1);
    lock.Clear();
    EXPECT_EQ(other.GetHandleObjectInfo()->mLockCount, 0);
}

TEST_F(HandleTest, LockedObjectsSurviveFlushAllOthersReload) {
    Handle<TestResource> pinned("pinned.tres"), counted("counted.tres"), plain("plain.tres");
    pinned.GetObject();
    counted.GetObject();
    plain.GetObject();
    pinned.GetHandleObjectInfo()->LockAsNotUnloadable(true);
    HandleLock<TestResource> lock(counted);

    mpCache->FlushAll();
    EXPECT_TRUE(pinned.Loaded());
    EXPECT_TRUE(counted.Loaded());
    EXPECT_FALSE(plain.Loaded());
    EXPECT_TRUE(plain.GetHandleObjectInfo()->mFlags & HandleObjectInfo::eReloadPending);
    ASSERT_NE(plain.GetObject(), nullptr);   // back on next access
    EXPECT_EQ(TestResource::sLoads, 4);

    // A record that nobody holds and that has no object leaves the cache.
    { Handle<TestResource> gone("gone.tres"); }
    EXPECT_TRUE(mpCache->ExistObject("gone.tres"));
    mpCache->FlushAll();
    EXPECT_FALSE(mpCache->ExistObject("gone.tres"));
    EXPECT_TRUE(mpCache->ExistObject("pinned.tres"));
}

TEST_F(HandleTest, FailedLoadIsRememberedAndReported) {
    Handle<TestResource> h("missing.tres");
    EXPECT_FALSE(h.HasObject());   // the existence operation says no
    EXPECT_TRUE(!h);
    EXPECT_EQ(h.GetObject(), nullptr);
    EXPECT_TRUE(h.LoadFailed());
    EXPECT_TRUE(Logged("Load: Unable to load \"missing.tres\""));
    mLog.clear();
    EXPECT_EQ(h.GetObject(), nullptr);
    EXPECT_TRUE(mLog.empty());   // no retry on every access

    // A missing file read through a meta stream fails the same way.
    Handle<PropertySet> prop("absent.prop");
    EXPECT_FALSE(prop.HasObject());
    EXPECT_EQ(prop.GetObject(), nullptr);
    EXPECT_TRUE(prop.LoadFailed());
}

TEST_F(HandleTest, FailedReloadOfAnOnceLoadedRecordCannotHaveItsObject) {
    Handle<TestResource> h("r.tres");
    HandleObjectInfo* info = h.GetHandleObjectInfo();
    ASSERT_NE(h.GetObject(), nullptr);
    ASSERT_TRUE(info->Unload());
    info->SetObjectName("missing.tres");   // its file is gone
    EXPECT_EQ(h.GetObject(), nullptr);
    EXPECT_TRUE(h.LoadFailed());
    EXPECT_FALSE(h.HasObject());
    EXPECT_TRUE(!h);
}

TEST_F(HandleTest, ReplacingALockedObjectKeepsLockAndUnlockPaired) {
    Handle<TestResource> h("r.tres");
    HandleLock<TestResource> lock(h);
    ASSERT_NE(h.GetObject(), nullptr);
    ASSERT_EQ(TestResource::sLocks, 1);
    EXPECT_TRUE(h.GetHandleObjectInfo()->Revert(""));
    EXPECT_EQ(TestResource::sUnlocks, 1);   // the old object let go before the new one locked
    EXPECT_EQ(TestResource::sLocks, 2);
    h.GetHandleObjectInfo()->SetHandleObjectPointer(new TestResource());
    EXPECT_EQ(TestResource::sUnlocks, 2);
    EXPECT_EQ(TestResource::sLocks, 3);
    lock.Clear();
    EXPECT_EQ(TestResource::sUnlocks, 3);
}

TEST_F(HandleTest, RenamingACachedRecordMovesItsLookup) {
    HandleObjectInfo* info = nullptr;
    {
        Handle<TestResource> h("old.tres");
        info = h.GetHandleObjectInfo();
        info->SetObjectName("new.tres");
        EXPECT_EQ(mpCache->FindCachedObject("NEW.tres"), info);
        EXPECT_EQ(mpCache->FindCachedObject("old.tres"), nullptr);
        EXPECT_TRUE(mpCache->RenameCachedObject("new.tres", "third.tres"));
        EXPECT_EQ(mpCache->FindCachedObject("third.tres"), info);
    }
    mpCache->FlushAll();   // frees the record: no stale bucket entry may remain
    EXPECT_EQ(mpCache->FindCachedObject("third.tres"), nullptr);
    EXPECT_EQ(mpCache->FindCachedObject("new.tres"), nullptr);
    EXPECT_EQ(mpCache->FindCachedObject("old.tres"), nullptr);
}

TEST_F(HandleTest, HandleOfAnotherTypeConvertsByName) {
    Handle<TestResource> res("shared.tres");
    Handle<PropertySet> set(res);   // the name is a TestResource's: no set can be had
    EXPECT_EQ(set.GetHandleObjectInfo(), HandleBase::kNotFound);
    EXPECT_EQ(set.GetObject(), nullptr);
    HandleLock<PropertySet> lock(res);
    EXPECT_EQ(lock.GetHandleObjectInfo(), HandleBase::kNotFound);
    lock = res;
    EXPECT_EQ(lock.GetHandleObjectInfo(), HandleBase::kNotFound);
    EXPECT_EQ(res.GetHandleObjectInfo()->mLockCount, 0);

    Handle<PropertySet> named = MakeSet("named.prop");
    HandleLock<PropertySet> same(named);   // the same type shares the record
    EXPECT_EQ(same, named);
    EXPECT_EQ(named.GetHandleObjectInfo()->mLockCount, 1);
}

TEST_F(HandleTest, HandleToAnInMemoryObject) {
    TestResource* obj = new TestResource();
    {
        Handle<TestResource> h(obj, String(), true);
        EXPECT_EQ(h.GetObject(), obj);
        EXPECT_TRUE(h.Loaded());
        EXPECT_EQ(h.GetObjectName(), "");
        EXPECT_EQ(mpCache->FindLoadedCachedObject(obj).get(), nullptr);   // not cached
        Handle<TestResource> copy = h;
        EXPECT_EQ(copy.GetObject(), obj);
    }
    EXPECT_EQ(TestResource::sLive, 1);   // the record did not own it
    delete obj;
}

TEST_F(HandleTest, UnloadAndRevert) {
    Handle<TestResource> h("r.tres");
    HandleObjectInfo* info = h.GetHandleObjectInfo();
    h.GetObject();
    info->ModifyLockCount(1);
    EXPECT_FALSE(info->Unload());   // lock counts keep it
    info->ModifyLockCount(-1);
    EXPECT_TRUE(info->Unload());
    EXPECT_FALSE(h.Loaded());
    EXPECT_TRUE(info->Revert(""));
    EXPECT_TRUE(h.Loaded());
    EXPECT_EQ(TestResource::sLoads, 2);
}

TEST_F(HandleTest, RetrieveObjectTypesAndNames) {
    HandleObjectInfo* tres = mpCache->RetrieveObject("Name.tres", MetaClassDescription_Typed<TestResource>::GetMetaClassDescription());
    EXPECT_NE(tres, HandleBase::kNotFound);
    EXPECT_EQ(mpCache->RetrieveObject("name.TRES", MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription()),
              HandleBase::kNotFound);
    EXPECT_EQ(mpCache->RetrieveObject("", MetaClassDescription_Typed<TestResource>::GetMetaClassDescription()),
              HandleBase::kNotFound);
    EXPECT_EQ(mpCache->FindCachedObject("NAME.tres"), tres);

    HandleObjectInfo* added = mpCache->AddCachedObject("Mixed Case.PROP", new PropertySet());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetObjectName(), "mixed case.prop");
    EXPECT_TRUE(added->Loaded());
    EXPECT_TRUE(mpCache->ExistObject("Mixed Case.prop"));
    EXPECT_EQ(mpCache->FindLoadedCachedObject(added->mpObject).get(), added);
    EXPECT_EQ(mpCache->FindLoadedCachedObject(this).get(), nullptr);

    Handle<PropertySet> set(added);
    EXPECT_EQ(set->GetHandle(), set);   // the set knows its cache record
}

TEST_F(HandleTest, HandleAndLockFamilyRegistration) {
    struct Family { MetaClassDescription* desc; uint32_t flags; std::vector<int> ops; };
    const Family families[] = {
        {MetaClassDescription_Typed<Handle<TestResource>>::GetMetaClassDescription(), 0x20004,
         {eMetaOpSerialize, eMetaOpObjectState, eMetaOpToString, eMetaOpFromString, eMetaOpEquivalence,
          eMetaOpConvertFrom, eMetaOpLoadDependentResources, eMetaOpCreateAnimMixer, eMetaOpCreateAnimAdditiveMixer,
          eMetaOpGetObjectName}},
        {MetaClassDescription_Typed<HandleLock<TestResource>>::GetMetaClassDescription(), 0x4,
         {eMetaOpSerialize, eMetaOpObjectState, eMetaOpToString, eMetaOpFromString, eMetaOpEquivalence,
          eMetaOpConvertFrom}},
    };
    for (const Family& f : families) {
        EXPECT_EQ(f.desc->mFlags & 0x20004, f.flags);
        std::vector<int> ops;
        for (const MetaOperationDescription* op = f.desc->mpFirstOperation; op; op = op->mpNext) ops.push_back(op->id);
        EXPECT_EQ(ops, f.ops);
    }
    EXPECT_TRUE(String(families[0].desc->mpTypeInfoName).StartsWith("Handle<"));
}

TEST_F(HandleTest, HandleOperations) {
    MetaClassDescription* desc = MetaClassDescription_Typed<Handle<TestResource>>::GetMetaClassDescription();
    Handle<TestResource> h;
    String name("x.tres");
    ASSERT_EQ(PerformMetaOperation(&h, desc, nullptr, eMetaOpFromString, nullptr, &name), eMetaOp_Succeed);
    EXPECT_EQ(h.GetObjectName(), "x.tres");
    String text;
    PerformMetaOperation(&h, desc, nullptr, eMetaOpToString, nullptr, &text);
    EXPECT_EQ(text, "x.tres");

    const String fromText("y.tres");
    Meta::ConvertFromInfo from{&fromText, MetaClassDescription_Typed<String>::GetMetaClassDescription()};
    Handle<TestResource> converted;
    EXPECT_EQ(PerformMetaOperation(&converted, desc, nullptr, eMetaOpConvertFrom, nullptr, &from), eMetaOp_Succeed);
    EXPECT_EQ(converted.GetObjectName(), "y.tres");
    Meta::ConvertFromInfo fromHandle{&h, desc};   // another handle gives its name
    EXPECT_EQ(PerformMetaOperation(&converted, desc, nullptr, eMetaOpConvertFrom, nullptr, &fromHandle), eMetaOp_Succeed);
    EXPECT_EQ(converted, h);

    Handle<TestResource> same("x.tres");
    Meta::Equivalence eq{false, &same};
    PerformMetaOperation(&h, desc, nullptr, eMetaOpEquivalence, nullptr, &eq);
    EXPECT_TRUE(eq.mbEqual);
}

TEST_F(HandleTest, HandleLockReadFromStreamHoldsALock) {
    PropertySet set;
    set.SetKeyValue(Symbol("lock"), HandleLock<TestResource>("held.tres"));
    ASSERT_TRUE(Save(set, "locks.prop"));
    Handle<TestResource> held("held.tres");
    const int before = held.GetHandleObjectInfo()->mLockCount;
    PropertySet read;
    ASSERT_TRUE(Read(read, "locks.prop"));
    EXPECT_EQ(held.GetHandleObjectInfo()->mLockCount, before + 1);
    read.ClearKeys(true);
    EXPECT_EQ(held.GetHandleObjectInfo()->mLockCount, before);
}

TEST_F(HandleTest, HeapAndVramUsageInKilobytes) {
    Handle<TestResource> h("u.tres");
    HandleObjectInfo* info = h.GetHandleObjectInfo();
    const struct { unsigned bytes; uint16_t kb; } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {0xFFFFFFFFu, 0xFFFF}};
    for (const auto& c : cases) {
        info->SetHeapUsage(c.bytes);
        info->SetVramUsage(c.bytes);
        EXPECT_EQ(info->mHeapUsageKB, c.kb);
        EXPECT_EQ(info->mVramUsageKB, c.kb);
    }
}

// Object data

struct DataA {
    explicit DataA(std::vector<int>* log = nullptr) : mpLog(log) {}
    virtual ~DataA() { if (mpLog) mpLog->push_back(mId); }
    virtual MetaClassDescription* GetMetaClassDescription() const {
        return MetaClassDescription_Typed<DataA>::GetMetaClassDescription();
    }
    std::vector<int>* mpLog;
    int mId = 0;
};
struct DataB : DataA {
    using DataA::DataA;
    MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescription_Typed<DataB>::GetMetaClassDescription();
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) { META_BASECLASS(pDesc, DataB, DataA); }
};

TEST(ObjOwner, FindsCreatesAndFreesInReverseOrder) {
    std::vector<int> log;
    {
        ObjOwner owner;
        DataA* a = new DataA(&log);
        a->mId = 1;
        DataB* b = new DataB(&log);
        b->mId = 2;
        owner.AddObjData(a, Symbol("a"));
        owner.AddObjData<DataA>(b, Symbol("b"));   // recorded with its own type
        EXPECT_EQ(owner.GetObjData<DataA>(Symbol("a"), false), a);
        EXPECT_EQ(owner.GetObjData<DataB>(Symbol("b"), false), b);
        EXPECT_EQ(owner.GetObjData<DataA>(Symbol("b"), false), b);   // found through its base
        EXPECT_EQ(owner.GetObjData<DataB>(Symbol("a"), false), nullptr);
        DataA* made = owner.GetObjData<DataA>(Symbol("c"), true);
        ASSERT_NE(made, nullptr);
        made->mpLog = &log;
        made->mId = 3;
        EXPECT_EQ(owner.GetObjData<DataA>(Symbol("c"), true), made);
        EXPECT_EQ(owner.GetNumObjData(), 3);
    }
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));

    ObjOwner owner;
    DataA* a = new DataA(&log);
    a->mId = 4;
    owner.AddObjData(a, Symbol("a"));
    owner.DestroyObjData<DataA>(Symbol("a"));
    EXPECT_EQ(owner.GetNumObjData(), 0);
    EXPECT_EQ(log.back(), 4);
}

}  // namespace
