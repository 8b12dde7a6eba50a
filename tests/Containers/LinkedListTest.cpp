// LinkedListBase over ListNode links, and IntrusiveSet over self-unlinking hooks.
#include <gtest/gtest.h>

#include <vector>

#include "Containers/IntrusiveSet.h"
#include "Containers/LinkedListBase.h"

namespace {

struct Item : ListNode<Item, 0>, ListNode<Item, 1> {
    explicit Item(int v) : mValue(v) {}
    int mValue;
};

std::vector<int> Values(const LinkedListBase<Item, 0>& list) {
    std::vector<int> out;
    for (Item* e : list) out.push_back(e->mValue);
    return out;
}

}  // namespace

TEST(LinkedListBase, PushInsertAndPop) {
    Item a(1), b(2), c(3), d(4), e(5);
    LinkedListBase<Item, 0> list;
    list.push_back(&b);
    list.push_front(&a);
    list.push_back(&d);
    list.insert(LinkedListBase<Item, 0>::iterator(&d), &c);  // before d
    list.insert(list.end(), &e);                             // at the end: a push_back
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(list.size(), 5);
    EXPECT_EQ(list.pop_front(), &a);
    EXPECT_EQ(list.pop_back(), &e);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(list.IsElement(&c));
    EXPECT_FALSE(list.IsElement(&a));
}

TEST(LinkedListBase, InsertAtHeadIsPushFront) {
    Item a(1), b(2);
    LinkedListBase<Item, 0> list;
    list.push_back(&b);
    list.insert(list.begin(), &a);
    EXPECT_EQ(list.head(), &a);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
}

TEST(LinkedListBase, RemoveOfNonMemberDoesNothing) {
    Item a(1), b(2), stranger(9), other(8);
    LinkedListBase<Item, 0> list, otherList;
    list.push_back(&a);
    list.push_back(&b);
    otherList.push_back(&other);  // linked, but at the head of another list
    list.remove(&stranger);
    list.remove(&other);
    list.remove(nullptr);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(otherList.size(), 1);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
    list.remove(&a);
    list.remove(&a);  // twice: the second does nothing
    EXPECT_EQ(Values(list), (std::vector<int>{2}));
    EXPECT_EQ(list.size(), 1);
}

// An element in the middle of another list on the same links is not ours.
TEST(LinkedListBase, RemoveOfAnotherListsMiddleElementLeavesBothIntact) {
    Item a(1), b(2), x(7), y(8), z(9);
    LinkedListBase<Item, 0> list, otherList;
    list.push_back(&a);
    list.push_back(&b);
    for (Item* e : {&x, &y, &z}) otherList.push_back(e);
    list.remove(&y);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(otherList.size(), 3);
    EXPECT_EQ(Values(otherList), (std::vector<int>{7, 8, 9}));
    otherList.remove(&y);
    EXPECT_EQ(Values(otherList), (std::vector<int>{7, 9}));
}

TEST(LinkedListBase, OneObjectInTwoLists) {
    Item a(1), b(2);
    LinkedListBase<Item, 0> first;
    LinkedListBase<Item, 1> second;
    first.push_back(&a);
    first.push_back(&b);
    second.push_back(&b);
    second.push_back(&a);
    first.remove(&a);
    EXPECT_EQ(first.head(), &b);
    EXPECT_EQ(second.head(), &b);
    EXPECT_EQ(second.tail(), &a);
}

TEST(LinkedListBase, ClearAndDeleteEmptiesTheList) {
    LinkedListBase<Item, 0> list;
    for (int i = 0; i < 3; ++i) list.push_back(new Item(i));
    list.clear_and_delete();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.head(), nullptr);
}

namespace {

struct TagByKey;
struct Entry : IntrusiveSetHook<TagByKey> {
    explicit Entry(int k) : mKey(k) {}
    int mKey;
};
struct TagByKey {
    static const int& GetKey(const Entry& e) { return e.mKey; }
};
using EntrySet = IntrusiveSet<int, Entry, TagByKey>;

}  // namespace

TEST(IntrusiveSet, FindAndInsertUnique) {
    Entry a(5), b(1), c(5);
    EntrySet set;
    EXPECT_TRUE(set.insert_unique(a).second);
    EXPECT_TRUE(set.insert_unique(b).second);
    EXPECT_FALSE(set.insert_unique(c).second);
    EXPECT_EQ(set.FindElement(5), &a);
    EXPECT_EQ(set.FindElement(7), nullptr);
    EXPECT_EQ(set.begin()->mKey, 1);  // key order
    set.clear();
}

TEST(IntrusiveSet, DestroyedElementUnlinksItself) {
    EntrySet set;
    Entry keep(2);
    set.insert_unique(keep);
    {
        Entry temp(3);
        set.insert_unique(temp);
        EXPECT_EQ(set.size(), 2u);
    }
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.FindElement(3), nullptr);
    EXPECT_EQ(set.FindElement(2), &keep);
    set.clear();
}

TEST(IntrusiveSet, ClearAndDeleteFreesElements) {
    EntrySet set;
    for (int k = 0; k < 4; ++k) set.insert_unique(*new Entry(k));
    set.clear_and_delete();
    EXPECT_TRUE(set.empty());
}
