// Callback records and lists: firing order, removal during a call, equality
// of records, and ownership on Clear.
#include "ScopedValue.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Containers/Callbacks.h"
#include "Containers/Function1.h"
#include "Containers/Set.h"
#include "ObjectModel/ObjectModelServices.h"

namespace {

struct Listener;
Callbacks<int>* gList = nullptr;

struct Listener {
    std::vector<int> seen;
    std::string tag;
    bool removeSelf = false;
    Listener* removeOther = nullptr;

    void OnValue(int v) {
        seen.push_back(v);
        if (removeSelf) gList->RemoveCallback(this, &Listener::OnValue);
        if (removeOther) gList->RemoveCallback(removeOther, &Listener::OnValue);
    }
    void OnRef(int& v) { seen.push_back(v * 10); }
    void OnConstRef(const int& v) { seen.push_back(v * 100); }
};
// Callback targets here are not counted.
void PtrModifyRefCount(Listener*, int) {}

struct Fixture : ::testing::Test {
    Callbacks<int> list;
    Fixture() { gList = &list; }
    ~Fixture() override { gList = nullptr; }
};

}  // namespace

using CallbacksTest = Fixture;

TEST_F(CallbacksTest, CallsEveryRecordInOrderWithEachArgumentForm) {
    Listener a, b;
    list.AddCallback(&a, &Listener::OnValue);
    list.AddCallback(&b, &Listener::OnRef);
    list.AddCallback(&a, &Listener::OnConstRef);
    list(3);
    EXPECT_EQ(a.seen, (std::vector<int>{3, 300}));
    EXPECT_EQ(b.seen, (std::vector<int>{30}));
    Callbacks<int> empty;
    empty(1);  // nothing to call
}

TEST_F(CallbacksTest, RecordMayRemoveItselfOrAnotherDuringTheCall) {
    Listener first, self, victim, last;
    self.removeSelf = true;
    first.removeOther = &victim;
    for (Listener* l : {&first, &self, &victim, &last}) list.AddCallback(l, &Listener::OnValue);
    list(1);
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_EQ(self.seen.size(), 1u);
    EXPECT_TRUE(victim.seen.empty());  // removed before its turn
    EXPECT_EQ(last.seen.size(), 1u);
    EXPECT_EQ(list.GetNumCallbacks(), 2);
    first.removeOther = nullptr;
    list(2);
    EXPECT_EQ(first.seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(self.seen.size(), 1u);
}

TEST_F(CallbacksTest, RemoveCallbackRemovesOnlyTheFirstEqualRecord) {
    Listener a;
    list.AddCallback(&a, &Listener::OnValue);
    list.AddCallback(&a, &Listener::OnConstRef);
    list.AddCallback(&a, &Listener::OnValue);  // a duplicate is kept
    list.RemoveCallback(&a, &Listener::OnValue);
    EXPECT_EQ(list.GetNumCallbacks(), 2);
    list(1);
    EXPECT_EQ(a.seen, (std::vector<int>{100, 1}));
    Listener other;
    list.RemoveCallback(&other, &Listener::OnValue);  // no such record
    EXPECT_EQ(list.GetNumCallbacks(), 2);
}

TEST_F(CallbacksTest, RemoveCallbacksDropsEveryRecordOfTheObject) {
    Listener a, b;
    list.AddCallback(&a, &Listener::OnValue);
    list.AddCallback(&b, &Listener::OnValue);
    list.AddCallback(&a, &Listener::OnRef);
    list.RemoveCallbacks(&a);
    list(4);
    EXPECT_TRUE(a.seen.empty());
    EXPECT_EQ(b.seen, (std::vector<int>{4}));
}

namespace {

struct CountedRecord : FunctionBase {
    static int sDeleted;
    ~CountedRecord() override { ++sDeleted; }
    unsigned long GetID() const override { return 1; }
    void Call(void*, MetaClassDescription*) override {}
    using FunctionBase::Call;
};
int CountedRecord::sDeleted = 0;

}  // namespace

TEST_F(CallbacksTest, ClearDeletesOnlyOwnedRecords) {
    CountedRecord::sDeleted = 0;
    CountedRecord kept;
    list.AddCallbackBase(new CountedRecord());
    list.AddCallbackBase(&kept, false);
    list.Clear();
    EXPECT_EQ(CountedRecord::sDeleted, 1);
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(CallbacksTest, ScriptFunctionsComeFromTheScriptHostsHook) {
    // The engine connects the script host's; this test sets its own.
    ScopedValue<Service<FunctionBase*(const String&)>> make(GetObjectModelServices().mCallbacks.mMakeScriptFunction, nullptr);
    list.AddCallback(String("OnThing"));  // no service: nothing
    EXPECT_TRUE(list.IsEmpty());
    GetObjectModelServices().mCallbacks.mMakeScriptFunction = [](const String&) -> FunctionBase* { return new CountedRecord(); };
    list.AddCallback(String("OnThing"));
    EXPECT_EQ(list.GetNumCallbacks(), 1);
}

TEST(Method1, EqualityIdentityAndArgumentType) {
    Listener a, b;
    Method1<Listener, int> m1(&a, &Listener::OnValue), m2(&a, &Listener::OnValue), m3(&b, &Listener::OnValue),
        m4(&a, &Listener::OnConstRef);
    EXPECT_EQ(m1.GetID(), m2.GetID());
    EXPECT_TRUE(m1 == m2);
    EXPECT_NE(m1.GetID(), m3.GetID());
    EXPECT_NE(m1.GetID(), m4.GetID());
    EXPECT_TRUE(m1.Matches(&a, &Listener::OnValue));
    EXPECT_FALSE(m1.Matches(&a, &Listener::OnConstRef));
    EXPECT_EQ(m1.GetMethodObj(), &a);
    EXPECT_EQ(m1.GetArg1MetaClassDescription(), MetaClassDescription_Typed<int>::GetMetaClassDescription());

    int v = 5;
    float f = 1.0f;
    m1.Call(&f, MetaClassDescription_Typed<float>::GetMetaClassDescription());  // wrong type: nothing
    m1.Call(nullptr, m1.GetArg1MetaClassDescription());
    m1.Call(&v, m1.GetArg1MetaClassDescription());
    EXPECT_EQ(a.seen, (std::vector<int>{5}));
    m1.ResetMethodObjectPointer();
    m1.Call(&v, m1.GetArg1MetaClassDescription());
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(m1.GetMethodObj(), nullptr);
}

namespace {

std::vector<String> gSeenNames;
void OnName(const String& s) { gSeenNames.push_back(s); }
int gSetSize = 0;
void OnSet(Set<String> s) { gSetSize = (int)s.size(); }

}  // namespace

TEST(Function1, CallsThePlainFunction) {
    Function1<String> f(&OnName);
    String s("x");
    f.Call(&s, MetaClassDescription_Typed<String>::GetMetaClassDescription());
    EXPECT_EQ(gSeenNames, (std::vector<String>{"x"}));
    EXPECT_EQ(f.GetMethodObj(), nullptr);
    EXPECT_EQ(f.GetID(), Function1<String>(&OnName).GetID());

    Function1<Set<String>> g(&OnSet);
    Set<String> set;
    set.insert("a");
    set.insert("b");
    g.Call(&set, g.GetArg1MetaClassDescription());
    EXPECT_EQ(gSetSize, 2);
}
