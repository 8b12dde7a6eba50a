// DCArray and DCArrayNM: growth rules, removal order, clearing and copying.
#include <gtest/gtest.h>

#include <string>

#include "Containers/DCArrayNM.h"
#include "Containers/Ptr.h"

namespace {

// Counts live instances so tests see every constructor and destructor.
struct Tracked {
    static int sLive;
    int mValue = 0;
    Tracked() { ++sLive; }
    explicit Tracked(int v) : mValue(v) { ++sLive; }
    Tracked(const Tracked& o) : mValue(o.mValue) { ++sLive; }
    Tracked(Tracked&& o) noexcept : mValue(o.mValue) { ++sLive; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --sLive; }
};
int Tracked::sLive = 0;

// A type whose pointers own nothing: Clear must not delete it.
struct Unowned {
    static int sDeleted;
    ~Unowned() { ++sDeleted; }
};
int Unowned::sDeleted = 0;
void PtrModifyRefCount(Unowned*, int) {}

}  // namespace

TEST(DCArrayNM, PushBackCopyGrowsByLargerOfSizeAndTen) {
    DCArrayNM<int> a;
    const int expected[] = {10, 10, 20, 40, 80};  // capacity after pushes 1, 10, 11, 21, 41
    const int pushes[] = {1, 10, 11, 21, 41};
    int pushed = 0;
    for (int k = 0; k < 5; ++k) {
        while (pushed < pushes[k]) a.Push_Back(pushed++);
        EXPECT_EQ(a.GetCapacity(), expected[k]) << "after " << pushed << " pushes";
    }
    for (int i = 0; i < a.GetSize(); ++i) EXPECT_EQ(a[i], i);
}

TEST(DCArrayNM, PushBackDefaultGrowsByLargerOfSizeAndFour) {
    DCArrayNM<int> a;
    const int pushes[] = {1, 4, 5, 9, 17};
    const int expected[] = {4, 4, 8, 16, 32};
    int pushed = 0;
    for (int k = 0; k < 5; ++k) {
        while (pushed < pushes[k]) { a.Push_Back() = pushed; ++pushed; }
        EXPECT_EQ(a.GetCapacity(), expected[k]) << "after " << pushed << " pushes";
    }
}

TEST(DCArrayNM, PushBackOfOwnElementSurvivesGrowth) {
    DCArrayNM<std::string> a;
    a.Push_Back(std::string(40, 'x'));
    for (int i = 1; i < 10; ++i) a.Push_Back(a[0]);
    a.Push_Back(a[0]);  // the array is full: the source moves during the push
    EXPECT_EQ(a.GetSize(), 11);
    EXPECT_EQ(a[10], std::string(40, 'x'));
}

TEST(DCArrayNM, ResizeAddsCapacityOnly) {
    DCArrayNM<int> a;
    a.Push_Back(7);
    a.Resize(5);
    EXPECT_EQ(a.GetCapacity(), 15);
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a[0], 7);
    a.Resize(0);
    EXPECT_EQ(a.GetCapacity(), 15);
}

TEST(DCArrayNM, AllocateElementsGrowsCapacityAndSetsSize) {
    DCArrayNM<int> a;
    a.Push_Back(1);
    a.Push_Back(2);
    a.AllocateElements(6);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a.GetCapacity(), 16);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
}

TEST(DCArrayNM, AllocateElementsBuildsNonTrivialElements) {
    Tracked::sLive = 0;
    {
        DCArrayNM<Tracked> a;
        a.Push_Back(Tracked(3));
        a.AllocateElements(4);
        EXPECT_EQ(Tracked::sLive, 4);
        EXPECT_EQ(a[0].mValue, 3);
        a.AllocateElements(1);  // shrinking destroys the rest
        EXPECT_EQ(Tracked::sLive, 1);
    }
    EXPECT_EQ(Tracked::sLive, 0);
}

TEST(DCArrayNM, RemoveKeepsOrderAndDestroysTheFreedSlot) {
    Tracked::sLive = 0;
    DCArrayNM<Tracked> a;
    for (int i = 0; i < 5; ++i) a.Push_Back(Tracked(i));
    a.Remove(1);
    a.Remove(-1);  // out of range: nothing
    a.Remove(4);
    ASSERT_EQ(a.GetSize(), 4);
    const int expected[] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i].mValue, expected[i]);
    EXPECT_EQ(Tracked::sLive, 4);
    a.Pop_Back();
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(Tracked::sLive, 3);
    a.Clear();
    EXPECT_EQ(Tracked::sLive, 0);
    EXPECT_EQ(a.GetSize(), 0);
    a.Pop_Back();  // empty: nothing
}

TEST(DCArrayNM, ClearOfPointerArrayReleasesWithoutDeleting) {
    Unowned::sDeleted = 0;
    Unowned objects[3];
    {
        DCArrayNM<Ptr<Unowned>> a;
        for (Unowned& o : objects) a.Push_Back(Ptr<Unowned>(&o));
        a.Clear();
        EXPECT_EQ(a.GetSize(), 0);
    }
    EXPECT_EQ(Unowned::sDeleted, 0);
}

TEST(DCArrayNM, ClearOfCountedPointersDropsOneReference) {
    RefCountObj_DebugPtr* obj = new RefCountObj_DebugPtr();
    Ptr<RefCountObj_DebugPtr> keep(obj);
    DCArrayNM<Ptr<RefCountObj_DebugPtr>> a;
    a.Push_Back(keep);
    EXPECT_EQ(obj->GetRefCount(), 2);
    a.Clear();
    EXPECT_EQ(obj->GetRefCount(), 1);
}

TEST(DCArrayNM, CopyAndAssignGoElementByElement) {
    Tracked::sLive = 0;
    {
        DCArrayNM<Tracked> a;
        for (int i = 0; i < 3; ++i) a.Push_Back(Tracked(i));
        DCArrayNM<Tracked> b(a);
        DCArrayNM<Tracked> c;
        for (int i = 0; i < 5; ++i) c.Push_Back(Tracked(9));
        c = a;  // shrinks: the surplus is destroyed
        EXPECT_EQ(c.GetSize(), 3);
        EXPECT_EQ(Tracked::sLive, 9);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(b[i].mValue, i);
            EXPECT_EQ(c[i].mValue, i);
        }
        DCArrayNM<Tracked> d;
        d = a;  // grows
        EXPECT_EQ(d.GetSize(), 3);
        EXPECT_EQ(d[2].mValue, 2);
    }
    EXPECT_EQ(Tracked::sLive, 0);
}

TEST(DCArrayNM, GetElementIsNullOutOfRange) {
    DCArrayNM<int> a;
    a.Push_Back(5);
    EXPECT_EQ(*a.GetElement(0), 5);
    EXPECT_EQ(a.GetElement(1), nullptr);
    EXPECT_EQ(a.GetElement(-1), nullptr);
}
