// DArray: doubling growth, removal, search and swap.
#include <gtest/gtest.h>

#include "Containers/DArray.h"

TEST(DArray, GrowsToEightThenDoubles) {
    DArray<int> a;
    const int pushes[] = {1, 8, 9, 17};
    const int expected[] = {8, 8, 16, 32};
    int pushed = 0;
    for (int k = 0; k < 4; ++k) {
        while (pushed < pushes[k]) a.Push_Back(pushed++);
        EXPECT_EQ(a.GetCapacity(), expected[k]);
    }
}

TEST(DArray, RemoveExistsSwap) {
    DArray<int> a;
    for (int v : {10, 20, 30, 40}) a.Push_Back(v);
    a.Remove(1);
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[1], 30);
    EXPECT_TRUE(a.Exists(40));
    EXPECT_FALSE(a.Exists(20));
    EXPECT_TRUE(a.Swap(0, 2));
    EXPECT_EQ(a[0], 40);
    EXPECT_EQ(a[2], 10);
    EXPECT_FALSE(a.Swap(0, 3));
    EXPECT_FALSE(a.Swap(-1, 0));
    EXPECT_EQ(a[0], 40);
}

TEST(DArray, ResizeSetsCapacityAndAssignmentCopies) {
    DArray<bool> a;
    a.Push_Back(true);
    a.Push_Back(false);
    DArray<bool> b;
    b = a;
    EXPECT_EQ(b.GetSize(), 2);
    EXPECT_TRUE(b[0]);
    EXPECT_FALSE(b[1]);
    a.Resize(1);
    EXPECT_EQ(a.GetCapacity(), 1);
    EXPECT_EQ(a.GetSize(), 1);
    a.Resize(20);
    EXPECT_EQ(a.GetCapacity(), 20);
}
