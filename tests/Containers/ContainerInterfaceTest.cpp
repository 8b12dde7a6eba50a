// The container interface scripts use, and the containers' type descriptions.
#include <gtest/gtest.h>

#include "Containers/DCArray.h"
#include "Containers/Deque.h"
#include "Containers/HashMap.h"
#include "Containers/Map.h"
#include "Containers/SArray.h"
#include "Containers/Set.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

template <class T>
MetaClassDescription* Desc() { return MetaClassDescription_Typed<T>::GetMetaClassDescription(); }

}  // namespace

TEST(ContainerInterface, ArraysNameElementsByIndex) {
    DCArray<int> a;
    a.Push_Back(10);
    a.Push_Back(20);
    ContainerInterface& c = a;
    EXPECT_EQ(c.GetContainerDataClassDescription(), Desc<int>());
    EXPECT_EQ(c.GetNumberOfElements(), 2);
    EXPECT_EQ(c.GetElementName(1), "1");
    EXPECT_EQ(c.GetElementName(2), "");
    EXPECT_EQ(*static_cast<int*>(c.GetElement(1)), 20);
    EXPECT_EQ(c.GetElement(2), nullptr);
    EXPECT_EQ(c.GetElement(-1), nullptr);
    EXPECT_FALSE(c.KeyedContainer());
    EXPECT_EQ(c.GetKey(0), nullptr);
}

TEST(ContainerInterface, ArraysAddSetAndRemoveCheckingTheType) {
    DCArray<int> a;
    ContainerInterface& c = a;
    const int five = 5, six = 6;
    const float wrong = 1.0f;
    c.AddElement(0, nullptr, &five, Desc<int>());
    c.AddElement(1, nullptr, &wrong, Desc<float>());  // not an int: ignored
    c.AddElement(1, nullptr, nullptr, nullptr);       // a default element
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[1], 0);
    c.SetElement(1, nullptr, &six, Desc<int>());
    c.SetElement(7, nullptr, &six, Desc<int>());  // out of range: nothing
    EXPECT_EQ(a[1], 6);
    c.RemoveElement(0);
    c.RemoveElement(5);
    ASSERT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a[0], 6);
}

TEST(ContainerInterface, MapsAreKeyedByTheKeysText) {
    Map<int, String> m;
    m[30] = "c";
    m[10] = "a";
    ContainerInterface& c = m;
    EXPECT_TRUE(c.KeyedContainer());
    EXPECT_EQ(c.GetContainerDataClassDescription(), Desc<String>());
    EXPECT_EQ(c.GetElementName(0), "10");
    EXPECT_EQ(c.GetElementName(1), "30");
    EXPECT_EQ(c.GetElementName(2), "");
    EXPECT_EQ(*static_cast<const int*>(c.GetKey(1)), 30);
    EXPECT_EQ(*static_cast<String*>(c.GetElement(0)), "a");

    const String key20("20"), key10("10"), b("b"), z("z");
    c.AddElement(2, &key20, &b, Desc<String>());  // inserts
    c.AddElement(3, &key10, &z, Desc<String>());  // replaces under the key
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(*m.ValueAtKey(10), "z");
    EXPECT_EQ(*m.ValueAtKey(20), "b");
    c.SetElement(2, nullptr, &b, Desc<String>());  // by index: the third entry, key 30
    EXPECT_EQ(m[30], "b");
    c.RemoveElement(0);
    EXPECT_EQ(m.ValueAtKey(10), nullptr);
}

TEST(ContainerInterface, MapHelpers) {
    Map<String, int*> m;
    m["a"] = new int(1);
    m["b"] = new int(2);
    EXPECT_EQ(**m.ValueAtKey("b"), 2);
    EXPECT_EQ(m.ValueAtKey("c"), nullptr);
    m.clear_and_delete_second();
    EXPECT_TRUE(m.empty());

    HashMap<int, int> h;
    EXPECT_GE(h.bucket_count(), 11u);
    h[4] = 40;
    EXPECT_EQ(*h.ValueAtKey(4), 40);
    EXPECT_EQ(h.ValueAtKey(5), nullptr);
}

TEST(ContainerInterface, FixedArraysAndSetsKeepTheirRules) {
    SArray<int, 2> s;
    ContainerInterface& c = s;
    const int nine = 9;
    c.AddElement(2, nullptr, &nine, Desc<int>());  // fixed size: nothing
    c.RemoveElement(0);
    c.SetElement(1, nullptr, &nine, Desc<int>());
    EXPECT_EQ(c.GetNumberOfElements(), 2);
    EXPECT_EQ(s[1], 9);

    Set<int> set;
    ContainerInterface& sc = set;
    const int three = 3, one = 1;
    sc.AddElement(0, nullptr, &three, Desc<int>());
    sc.AddElement(0, nullptr, &one, Desc<int>());
    sc.AddElement(0, nullptr, &one, Desc<int>());  // unique
    EXPECT_EQ(sc.GetNumberOfElements(), 2);
    EXPECT_EQ(*static_cast<int*>(sc.GetElement(0)), 1);
    sc.SetElement(0, nullptr, &nine, Desc<int>());  // moves to its place
    EXPECT_EQ(*static_cast<int*>(sc.GetElement(1)), 9);
}

TEST(ContainerDescription, ArrayDescriptionsCarryTheContainerFlagAndMembers) {
    MetaClassDescription* d = Desc<DCArray<String>>();
    EXPECT_STREQ(d->mpTypeInfoName, "DCArray<String>");
    EXPECT_TRUE(d->mFlags & MetaFlag_ContainerType);
    const MetaMemberDescription* base = d->GetMemberDescription("Baseclass_ContainerInterface");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->mFlags & MetaMemberFlag_BaseClass);
    EXPECT_EQ(base->mOffset, 0);
    const MetaMemberDescription* size = d->GetMemberDescription("mSize");
    const MetaMemberDescription* cap = d->GetMemberDescription("mCapacity");
    ASSERT_NE(size, nullptr);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(size->GetMemberClassDescription(), Desc<int>());
    DCArray<String> a;
    a.Push_Back("x");
    a.Push_Back("y");
    a.Push_Back("z");
    EXPECT_EQ(*reinterpret_cast<const int*>(reinterpret_cast<const char*>(&a) + size->mOffset), 3);
    EXPECT_EQ(*reinterpret_cast<const int*>(reinterpret_cast<const char*>(&a) + cap->mOffset), a.GetCapacity());
    for (int id : {eMetaOpSerialize, eMetaOpObjectState, eMetaOpEquivalence, eMetaOpFromString, eMetaOpToString})
        EXPECT_NE(d->GetOperationSpecialization(id), nullptr) << id;
}

TEST(ContainerDescription, NamesLeaveOutDefaultComparators) {
    using StringIntMap = Map<String, int>;
    using ArrayOfMaps = DCArray<Map<Symbol, float>>;
    using Fixed = SArray<int, 4>;
    EXPECT_STREQ(Desc<StringIntMap>()->mpTypeInfoName, "Map<String,int>");
    EXPECT_STREQ(Desc<Set<Symbol>>()->mpTypeInfoName, "Set<Symbol>");
    EXPECT_STREQ(Desc<ArrayOfMaps>()->mpTypeInfoName, "DCArray<Map<Symbol,float>>");
    EXPECT_STREQ(Desc<Fixed>()->mpTypeInfoName, "SArray<int,4>");
    EXPECT_TRUE(Desc<StringIntMap>()->mFlags & MetaFlag_ContainerType);
    EXPECT_NE(Desc<StringIntMap>()->GetMemberDescription("Baseclass_ContainerInterface"), nullptr);
    EXPECT_EQ(Desc<Fixed>()->GetNumMembers(), 0);
}

TEST(ContainerDescription, EveryPtrSharesOneUnserializedDescription) {
    MetaClassDescription* d = Desc<Ptr<RefCountObj_DebugPtr>>();
    EXPECT_EQ(d, Desc<PtrBase>());
    EXPECT_TRUE(d->mFlags & MetaFlag_NotSerialized);
}

TEST(ContainerDescription, FirstInstalledOperationStays) {
    MetaClassDescription* d = Desc<DCArray<double>>();
    const MetaOperation original = d->GetOperationSpecialization(eMetaOpSerialize);
    d->InstallSpecializedMetaOperation(
        eMetaOpSerialize, [](void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
            return eMetaOp_Fail;
        });
    EXPECT_EQ(d->GetOperationSpecialization(eMetaOpSerialize), original);
}

TEST(ContainerMetaOps, EquivalenceComparesCountsThenElements) {
    DCArray<String> a, b;
    a.Push_Back("x");
    b.Push_Back("x");
    const MetaClassDescription* d = Desc<DCArray<String>>();
    EXPECT_TRUE(PerformMeta_Equivalence(d, &a, &b));
    b.Push_Back("y");
    EXPECT_FALSE(PerformMeta_Equivalence(d, &a, &b));
    a.Push_Back("z");
    EXPECT_FALSE(PerformMeta_Equivalence(d, &a, &b));
}

TEST(ContainerMetaOps, ArrayTextRoundTrips) {
    DCArray<int> a;
    for (int v : {1, -2, 30}) a.Push_Back(v);
    String text = PerformMeta_ToString(a);
    EXPECT_EQ(text, "1, -2, 30");
    DCArray<int> back;
    back.Push_Back(99);  // replaced, not appended
    EXPECT_TRUE(PerformMeta_FromString(back, text));
    EXPECT_TRUE(DCArray<int>::Equivalent(a, back));
    EXPECT_TRUE(PerformMeta_FromString(back, String("")));
    EXPECT_EQ(back.GetSize(), 0);
}

TEST(ContainerMetaOps, ObjectStateVisitsEveryElement) {
    using Nested = Map<String, DCArray<int>>;
    Nested m;
    m["a"].Push_Back(1);
    EXPECT_EQ(PerformMetaOperation(&m, Desc<Nested>(), nullptr, eMetaOpObjectState,
                                   &Meta::MetaOperation_ObjectState, nullptr),
              eMetaOp_Succeed);
}
