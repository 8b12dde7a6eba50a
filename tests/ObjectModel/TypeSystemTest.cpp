// Type descriptions: building once, names, the registry, operations and casts.
#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "Containers/Ptr.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaObjectHolder.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "TestRecords.h"

static std::atomic<int> gDescribeCalls{0};

struct CountedRecord {
    int mValue = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        ++gDescribeCalls;
        d->mpExt = "CountedExt";
        META_MEMBER(d, CountedRecord, mValue);
    }
};

namespace {

template <class A, class B>
struct Pair {
    A mFirst{};
    B mSecond{};
};

MetaOpResult OpReturnsSucceed(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}
MetaOpResult OpReturnsFail(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Fail;
}

struct Virtual {
    virtual ~Virtual() = default;
    virtual const MetaClassDescription* GetMetaClassDescription() const;
    int mA = 1;
};
struct MoreVirtual : Virtual {
    const MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescription_Typed<MoreVirtual>::GetMetaClassDescription();
    }
    int mB = 2;
};
const MetaClassDescription* Virtual::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<Virtual>::GetMetaClassDescription();
}

using Collector = ConsoleCapture;

}  // namespace

TEST(MetaClassDescription, IsBuiltOnceWithNameHashAndInitialisedFlag) {
    MetaClassDescription* d = MetaClassDescription_Typed<CountedRecord>::GetMetaClassDescription();
    EXPECT_EQ(d, MetaClassDescription_Typed<CountedRecord>::GetMetaClassDescription());
    EXPECT_EQ(gDescribeCalls.load(), 1);
    EXPECT_EQ(d->GetNumMembers(), 1);
    EXPECT_STREQ(d->mpTypeInfoName, "CountedRecord");
    EXPECT_EQ(d->mHash, Symbol("CountedRecord").GetCRC());
    EXPECT_EQ(d->GetDescriptionSymbol(), Symbol("countedrecord"));
    EXPECT_TRUE(d->mFlags & MetaFlag_Initialized);
    EXPECT_EQ(d->mClassSize, sizeof(CountedRecord));
    // The extension is the description's first field.
    EXPECT_EQ(reinterpret_cast<const char* const*>(d)[0], d->mpExt);
}

TEST(MetaClassDescription, NormalisedNames) {
    struct Case { String got; const char* want; };
    const Case cases[] = {
        {MetaTypeName<unsigned int>::Get(), "unsigned int"},
        {MetaTypeName<unsigned long>::Get(), "unsigned long"},
        {MetaTypeName<String>::Get(), "String"},
        {MetaTypeName<TRange<float>>::Get(), "TRange<float>"},
        {MetaTypeName<Pair<int, Pair<unsigned int, float>>>::Get(), "(anonymous namespace)::Pair<int,(anonymous namespace)::Pair<unsigned int,float>>"},
        {MetaNormaliseTypeName("Map<Symbol, float, std::less<Symbol> >"), "Map<Symbol,float,std::less<Symbol>>"},
        {MetaNormaliseTypeName("unsigned   long  long"), "unsigned long long"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_NE(MetaClassDescription_Typed<TestRecord>::GetMetaClassDescription()->GetMemberDescription("Baseclass_TestBase"),
              nullptr);
}

TEST(MetaClassDescription, RegistryFindsBySymbolAndExtensionIgnoringCase) {
    MetaClassDescription* d = MetaClassDescription_Typed<CountedRecord>::GetMetaClassDescription();
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescription(Symbol("CountedRecord")), d);
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescription((unsigned long long)d->mHash), d);
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescriptionByExtention("countedext"), d);
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescriptionByExtention("COUNTEDEXT"), d);
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescriptionByExtention("nothing"), nullptr);
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescriptionByExtention(""), nullptr);
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescription(Symbol("NoSuchType")), nullptr);
}

TEST(MetaClassDescription, FirstInstallOfAnIdWins) {
    struct Local { int v; };
    MetaClassDescription* d = MetaClassDescription_Typed<Local>::GetMetaClassDescription();
    static MetaOperationDescription first{eMetaOpGetLength, OpReturnsSucceed, nullptr};
    static MetaOperationDescription second{eMetaOpGetLength, OpReturnsFail, nullptr};
    d->InstallSpecializedMetaOperation(&first);
    d->InstallSpecializedMetaOperation(&second);
    d->InstallSpecializedMetaOperation(eMetaOpGetLength, OpReturnsFail);
    EXPECT_EQ(d->GetOperationSpecialization(eMetaOpGetLength), &OpReturnsSucceed);
    Local obj{};
    EXPECT_EQ(PerformMetaOperation(&obj, d, nullptr, eMetaOpGetLength, OpReturnsFail, nullptr), eMetaOp_Succeed);
    // Without an installed operation the default runs; without a default it is not handled.
    EXPECT_EQ(PerformMetaOperation(&obj, d, nullptr, eMetaOpGatherStats, OpReturnsFail, nullptr), eMetaOp_Fail);
    EXPECT_EQ(PerformMetaOperation(&obj, d, nullptr, eMetaOpGatherStats, nullptr, nullptr), eMetaOp_NotHandled);
    EXPECT_EQ(eMetaOpGetName, eMetaOpGetObjectName);
}

TEST(MetaClassDescription, LifeCycleCastsAndMembers) {
    MetaClassDescription* d = MetaClassDescription_Typed<TestRecord>::GetMetaClassDescription();
    void* obj = d->New();
    ASSERT_NE(obj, nullptr);
    TestRecord* rec = static_cast<TestRecord*>(obj);
    EXPECT_EQ(rec->miCount, 3);
    MetaClassDescription* base = MetaClassDescription_Typed<TestBase>::GetMetaClassDescription();
    EXPECT_EQ(d->CastToBase(obj, base), static_cast<TestBase*>(rec));
    EXPECT_EQ(d->CastToBase(obj, d), obj);
    EXPECT_EQ(d->CastToBase(obj, MetaClassDescription_Typed<TestLeaf>::GetMetaClassDescription()), nullptr);
    const MetaMemberDescription* m = d->GetMemberDescription("miCount");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(reinterpret_cast<char*>(obj) + m->mOffset, reinterpret_cast<char*>(&rec->miCount));
    EXPECT_EQ(m->GetMemberClassDescription(), MetaClassDescription_Typed<int>::GetMetaClassDescription());
    EXPECT_EQ(d->GetMemberDescription("nope"), nullptr);

    alignas(TestRecord) unsigned char storage[sizeof(TestRecord)];
    rec->mText = "copied";
    d->CopyConstruct(storage, obj);
    EXPECT_EQ(reinterpret_cast<TestRecord*>(storage)->mText, "copied");
    EXPECT_TRUE(PerformMeta_Equivalence(d, storage, obj));
    reinterpret_cast<TestRecord*>(storage)->miCount = 4;
    EXPECT_FALSE(PerformMeta_Equivalence(d, storage, obj));
    d->Destroy(storage);
    d->Delete(obj);

    MoreVirtual mv;
    void* p = static_cast<Virtual*>(&mv);
    const MetaClassDescription* concrete = nullptr;
    MetaClassDescription_Typed<Virtual>::GetMetaClassDescription()->CastToConcreteObject(&p, &concrete);
    EXPECT_EQ(concrete, MetaClassDescription_Typed<MoreVirtual>::GetMetaClassDescription());
    EXPECT_EQ(p, &mv);
}

// A held object is owned: copies hold their own copy, assignment replaces
// what was held, and a null type makes nothing.
TEST(MetaObjectHolder, CopiesOwnTheirObjectAndNullTypeMakesNothing) {
    const MetaClassDescription* d = MetaClassDescription_Typed<TestRecord>::GetMetaClassDescription();
    MetaObjectHolder none;
    EXPECT_EQ(none.GetOrMake(nullptr), nullptr);
    EXPECT_FALSE(none.HasObject());
    EXPECT_EQ(none.GetDescription(), nullptr);

    MetaObjectHolder a;
    auto* rec = static_cast<TestRecord*>(a.GetOrMake(d));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(a.GetOrMake(d), rec);   // made once
    EXPECT_EQ(a.GetDescription(), d);
    rec->mText = "held";
    MetaObjectHolder b(a);
    ASSERT_TRUE(b.HasObject());
    EXPECT_NE(b.Get(), a.Get());
    EXPECT_EQ(static_cast<const TestRecord*>(b.Get())->mText, "held");
    rec->mText = "changed";
    EXPECT_EQ(static_cast<const TestRecord*>(b.Get())->mText, "held");

    b = none;   // replaced by nothing
    EXPECT_FALSE(b.HasObject());
    EXPECT_EQ(b.GetDescription(), nullptr);
    b = a;
    EXPECT_EQ(static_cast<const TestRecord*>(b.Get())->mText, "changed");
    const MetaObjectHolder& same = b;
    b = same;
    EXPECT_EQ(static_cast<const TestRecord*>(b.Get())->mText, "changed");
    a.Clear();
    EXPECT_FALSE(a.HasObject());
    EXPECT_TRUE(b.HasObject());
}

TEST(MetaOperations, ComparisonAndArithmeticDefaultsLogOncePerType) {
    Collector log;
    struct NoCompare { int v; };
    struct NoCompareEither { int v; };
    NoCompare a{1}, b{2};
    Meta::ComparisonInfo cmp;
    cmp.mpOther = &b;
    const MetaClassDescription* d = MetaClassDescription_Typed<NoCompare>::GetMetaClassDescription();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PerformMetaOperation(&a, d, nullptr, eMetaOpComparison, Meta::MetaOperation_Comparison, &cmp),
                  eMetaOp_Fail);
    Meta::ArithmeticInfo ar;
    ar.mpOther = &b;
    EXPECT_EQ(PerformMetaOperation(&a, d, nullptr, eMetaOpArithmetic, Meta::MetaOperation_Arithmetic, &ar),
              eMetaOp_Fail);
    NoCompareEither c{0};
    PerformMetaOperation(&c, MetaClassDescription_Typed<NoCompareEither>::GetMetaClassDescription(), nullptr,
                         eMetaOpComparison, Meta::MetaOperation_Comparison, &cmp);
    const std::string name = d->GetToolDescriptionName();
    ASSERT_EQ(log.mLines.size(), 3u);
    EXPECT_EQ(log.mLines[0], "Need to implement MetaOperation_Comparison for \"" + name + "\"");
    EXPECT_EQ(log.mLines[1], "Need to implement MetaOperation_Arithmetic for \"" + name + "\"");
}

TEST(MetaOperations, NumbersCompareAddConvertAndText) {
    const MetaClassDescription* fd = MetaClassDescription_Typed<float>::GetMetaClassDescription();
    float x = 2.5f, y = 1.0f, r = 0;
    Meta::ComparisonInfo cmp;
    cmp.mpOther = &y;
    ASSERT_EQ(PerformMetaOperation(&x, fd, nullptr, eMetaOpComparison, Meta::MetaOperation_Comparison, &cmp),
              eMetaOp_Succeed);
    EXPECT_TRUE(cmp.mbGreater);
    EXPECT_FALSE(cmp.mbEqual || cmp.mbLess);
    Meta::ArithmeticInfo ar;
    ar.mOperation = Meta::ArithmeticInfo::eSubtract;
    ar.mpOther = &y;
    ar.mpResult = &r;
    PerformMetaOperation(&x, fd, nullptr, eMetaOpArithmetic, Meta::MetaOperation_Arithmetic, &ar);
    EXPECT_EQ(r, 1.5f);

    int i = 0;
    Meta::ConvertFromInfo conv{&x, fd};
    PerformMetaOperation(&i, MetaClassDescription_Typed<int>::GetMetaClassDescription(), nullptr, eMetaOpConvertFrom,
                         Meta::MetaOperation_ConvertFrom, &conv);
    EXPECT_EQ(i, 2);
    String s;
    Meta::ConvertFromInfo toText{&x, fd};
    PerformMetaOperation(&s, MetaClassDescription_Typed<String>::GetMetaClassDescription(), nullptr,
                         eMetaOpConvertFrom, Meta::MetaOperation_ConvertFrom, &toText);
    EXPECT_EQ(s, "2.5");

    Vector3 v;
    EXPECT_TRUE(PerformMeta_FromString(v, "(1, -2.5, 3)"));
    EXPECT_EQ(PerformMeta_ToString(v), "1 -2.5 3");
    EXPECT_FALSE(PerformMeta_FromString(v, "1 2"));
    bool b = false;
    EXPECT_TRUE(PerformMeta_FromString(b, "TRUE"));
    EXPECT_TRUE(b);
    unsigned int u = 5;
    EXPECT_FALSE(PerformMeta_FromString(u, "-1"));
    EXPECT_EQ(u, 5u);
}

namespace {

struct Target {};
void PtrModifyRefCount(Target*, int) {}

struct Linked {
    int         mA = 0;
    Ptr<Target> mpTarget;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, Linked, mA);
        META_MEMBER(d, Linked, mpTarget);
    }
};

}  // namespace

// A record equals its stream copy: pointers, never streamed, are left out.
TEST(MetaOperations, EquivalenceLeavesOutMembersNoStreamHolds) {
    static char storage[512];
    char* at = storage;
    while (((uintptr_t)at & 0xFF) == 0) ++at;   // an address whose low byte is not 0
    Linked a, b;
    a.mA = b.mA = 4;
    a.mpTarget = reinterpret_cast<Target*>(at);
    const MetaClassDescription* d = MetaClassDescription_Typed<Linked>::GetMetaClassDescription();
    EXPECT_TRUE(PerformMeta_Equivalence(d, &a, &b));
    b.mA = 5;
    EXPECT_FALSE(PerformMeta_Equivalence(d, &a, &b));
}
