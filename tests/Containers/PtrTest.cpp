#include <gtest/gtest.h>

#include "Containers/Ptr.h"

namespace {
struct Counted : RefCountObj_DebugPtr {
    static int sAlive;
    Counted() { ++sAlive; }
    ~Counted() override { --sAlive; }
};
int Counted::sAlive = 0;

struct NotOwned { int value = 7; };
void PtrModifyRefCount(NotOwned*, int) {}

struct Observed : WeakPointerID {};
}  // namespace

TEST(Ptr, CountsAndDeletesAtZero) {
    {
        Ptr<Counted> a(new Counted());
        Ptr<Counted> b = a;
        EXPECT_EQ(a->GetRefCount(), 2);
        a = *&a;  // self-assignment keeps the object
        EXPECT_EQ(Counted::sAlive, 1);
        a = nullptr;
        EXPECT_EQ(Counted::sAlive, 1);
    }
    EXPECT_EQ(Counted::sAlive, 0);
}

TEST(Ptr, HookThatCountsNothingNeverOwns) {
    NotOwned obj;
    { Ptr<NotOwned> p(&obj); Ptr<NotOwned> q = p; EXPECT_EQ(q->value, 7); }
    EXPECT_EQ(obj.value, 7);
}

TEST(WeakPtr, ReadsNullAfterDestruction) {
    auto* o = new Observed();
    WeakPtr<Observed> w(o);
    WeakPtr<Observed> w2 = w;
    EXPECT_EQ(w.get(), o);
    delete o;
    EXPECT_EQ(w.get(), nullptr);
    EXPECT_EQ(w2.get(), nullptr);
}
