// Intrusive doubly linked lists: an object joins list number N through its
// ListNode<T, N> base, so one object can sit in several lists at once and
// linking never allocates.
#pragma once

#include <cassert>

template <class T, int N>
class ListNode {
public:
    ListNode() = default;
    // A copy is a new object: it is in no list.
    ListNode(const ListNode&) {}
    ListNode& operator=(const ListNode&) { return *this; }

    T* mpNext = nullptr;
    T* mpPrev = nullptr;
};

template <class T, int N>
class LinkedListBase {
public:
    using Node = ListNode<T, N>;

    class iterator {
    public:
        explicit iterator(T* e = nullptr) : mpElement(e) {}
        T* operator*() const { return mpElement; }
        T* operator->() const { return mpElement; }
        iterator& operator++() { mpElement = Link(mpElement)->mpNext; return *this; }
        bool operator==(const iterator& o) const { return mpElement == o.mpElement; }
        bool operator!=(const iterator& o) const { return mpElement != o.mpElement; }
    private:
        T* mpElement;
    };

    LinkedListBase() = default;
    LinkedListBase(const LinkedListBase&) = delete;
    LinkedListBase& operator=(const LinkedListBase&) = delete;

    int GetNumElements() const { return mCount; }
    int size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    T* head() const { return mpHead; }
    T* tail() const { return mpTail; }
    static T* next(T* e) { return Link(e)->mpNext; }
    static T* prev(T* e) { return Link(e)->mpPrev; }
    iterator begin() const { return iterator(mpHead); }
    iterator end() const { return iterator(); }

    void push_back(T* e);
    void push_front(T* e);
    // Links e before the element the iterator points at (end(): at the tail).
    void insert(iterator before, T* e);
    // Unlinks e; an element that is not linked here is left alone.
    void remove(T* e);
    // Unlinks e, which the caller knows is linked here: O(1) wherever it lies.
    void remove_linked(T* e);
    T* pop_front();
    T* pop_back();
    // Walks the list.
    bool IsElement(const T* e) const;
    // Unlinks and deletes every element, head first.
    void clear_and_delete();

private:
    static Node* Link(T* e) { return static_cast<Node*>(e); }
    static const Node* Link(const T* e) { return static_cast<const Node*>(e); }
    bool IsUnlinked(const T* e) const { return !Link(e)->mpNext && !Link(e)->mpPrev && mpHead != e; }
    bool IsLinkedHere(const T* e) const;

    int mCount = 0;
    T*  mpHead = nullptr;
    T*  mpTail = nullptr;
};

template <class T, int N>
void LinkedListBase<T, N>::push_back(T* e) {
    assert(e && IsUnlinked(e));
    Link(e)->mpPrev = mpTail;
    Link(e)->mpNext = nullptr;
    if (mpTail) Link(mpTail)->mpNext = e;
    else mpHead = e;
    mpTail = e;
    ++mCount;
}

template <class T, int N>
void LinkedListBase<T, N>::push_front(T* e) {
    assert(e && IsUnlinked(e));
    Link(e)->mpNext = mpHead;
    Link(e)->mpPrev = nullptr;
    if (mpHead) Link(mpHead)->mpPrev = e;
    else mpTail = e;
    mpHead = e;
    ++mCount;
}

template <class T, int N>
void LinkedListBase<T, N>::insert(iterator before, T* e) {
    T* at = *before;
    if (!at) { push_back(e); return; }
    if (at == mpHead) { push_front(e); return; }
    assert(e && IsUnlinked(e));
    T* p = Link(at)->mpPrev;
    Link(e)->mpPrev = p;
    Link(e)->mpNext = at;
    Link(p)->mpNext = e;
    Link(at)->mpPrev = e;
    ++mCount;
}

// Walks from e towards both ends at once and checks the end reached first is
// this list's: O(1) at either end, and an element in another list on the
// same links is never taken for one of ours.
template <class T, int N>
bool LinkedListBase<T, N>::IsLinkedHere(const T* e) const {
    for (const T *fwd = e, *back = e;; fwd = Link(fwd)->mpNext, back = Link(back)->mpPrev) {
        if (!Link(fwd)->mpNext) return fwd == mpTail;
        if (!Link(back)->mpPrev) return back == mpHead;
    }
}

template <class T, int N>
void LinkedListBase<T, N>::remove(T* e) {
    if (!e || !IsLinkedHere(e)) return;
    remove_linked(e);
}

template <class T, int N>
void LinkedListBase<T, N>::remove_linked(T* e) {
    assert(e && IsLinkedHere(e));
    Node* n = Link(e);
    if (n->mpPrev) Link(n->mpPrev)->mpNext = n->mpNext;
    else mpHead = n->mpNext;
    if (n->mpNext) Link(n->mpNext)->mpPrev = n->mpPrev;
    else mpTail = n->mpPrev;
    n->mpNext = n->mpPrev = nullptr;
    --mCount;
}

template <class T, int N>
T* LinkedListBase<T, N>::pop_front() {
    T* e = mpHead;
    remove(e);
    return e;
}

template <class T, int N>
T* LinkedListBase<T, N>::pop_back() {
    T* e = mpTail;
    remove(e);
    return e;
}

template <class T, int N>
bool LinkedListBase<T, N>::IsElement(const T* e) const {
    for (const T* p = mpHead; p; p = Link(p)->mpNext)
        if (p == e) return true;
    return false;
}

template <class T, int N>
void LinkedListBase<T, N>::clear_and_delete() {
    while (T* e = pop_front()) delete e;
}
