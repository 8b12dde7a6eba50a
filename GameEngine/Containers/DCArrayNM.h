// The engine's dynamic array without a type description: {size, capacity,
// storage}, elements held by value. DCArray adds the container interface and
// the meta operations on top of the same storage rules.
#pragma once

#include <cassert>
#include <climits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class DCArrayNM {
public:
    DCArrayNM() = default;
    DCArrayNM(const DCArrayNM& other) { CopyFrom(other); }
    DCArrayNM& operator=(const DCArrayNM& other);
    ~DCArrayNM();

    int GetSize() const { return mSize; }
    int size() const { return mSize; }
    bool IsEmpty() const { return mSize == 0; }
    bool empty() const { return mSize == 0; }
    int GetCapacity() const { return mCapacity; }

    T& operator[](int i) { assert(i >= 0 && i < mSize); return mpStorage[i]; }
    const T& operator[](int i) const { assert(i >= 0 && i < mSize); return mpStorage[i]; }
    // The address of element i; null when out of range.
    T* GetElement(int i) { return i >= 0 && i < mSize ? mpStorage + i : nullptr; }
    const T* GetElement(int i) const { return i >= 0 && i < mSize ? mpStorage + i : nullptr; }
    T* GetData() { return mpStorage; }
    const T* GetData() const { return mpStorage; }
    T* begin() { return mpStorage; }
    T* end() { return mpStorage + mSize; }
    const T* begin() const { return mpStorage; }
    const T* end() const { return mpStorage + mSize; }

    // Appends a copy; when full the capacity grows by max(size, 10).
    T& Push_Back(const T& value);
    // Appends a default element; when full the capacity grows by max(size, 4).
    T& Push_Back();
    // Grows the capacity by count; the element count is unchanged.
    void Resize(int count);
    // Grows the capacity by count, then makes the size count. New elements of
    // trivial types are left for the caller to fill; others are default-built.
    void AllocateElements(int count);
    // Removes element i, shifting the later ones down (order kept).
    void Remove(int i);
    void Pop_Back();
    // Destroys the elements from index first on; the storage stays. Pointer
    // elements are released, never deleted.
    void Clear(int first = 0);
    // Exchanges the elements and storage of the two arrays.
    void Swap(DCArrayNM& other) {
        std::swap(mSize, other.mSize);
        std::swap(mCapacity, other.mCapacity);
        std::swap(mpStorage, other.mpStorage);
    }

protected:
    int mSize = 0;
    int mCapacity = 0;
    T*  mpStorage = nullptr;

private:
    void Reallocate(int capacity);
    void Grow(int minimumStep);
    void CopyFrom(const DCArrayNM& other);
    static T* Allocate(int n) { return n > 0 ? std::allocator<T>().allocate((size_t)n) : nullptr; }
    static void Free(T* p, int n) { if (p) std::allocator<T>().deallocate(p, (size_t)n); }
};

template <class T>
DCArrayNM<T>& DCArrayNM<T>::operator=(const DCArrayNM& other) {
    if (this == &other) return *this;
    if (other.mSize > mCapacity) {
        Clear();
        Free(mpStorage, mCapacity);
        mpStorage = nullptr;
        mCapacity = 0;
        CopyFrom(other);
        return *this;
    }
    const int common = mSize < other.mSize ? mSize : other.mSize;
    for (int i = 0; i < common; ++i) mpStorage[i] = other.mpStorage[i];
    for (int i = common; i < other.mSize; ++i) ::new (mpStorage + i) T(other.mpStorage[i]);
    Clear(other.mSize);
    mSize = other.mSize;
    return *this;
}

template <class T>
DCArrayNM<T>::~DCArrayNM() {
    Clear();
    Free(mpStorage, mCapacity);
}

template <class T>
T& DCArrayNM<T>::Push_Back(const T& value) {
    if (mSize == mCapacity) {
        T copy(value);  // value may live in the storage about to move
        Grow(10);
        return *::new (mpStorage + mSize++) T(std::move(copy));
    }
    return *::new (mpStorage + mSize++) T(value);
}

template <class T>
T& DCArrayNM<T>::Push_Back() {
    if (mSize == mCapacity) Grow(4);
    return *::new (mpStorage + mSize++) T();
}

template <class T>
void DCArrayNM<T>::Resize(int count) {
    if (count <= 0) return;
    assert(count <= INT_MAX - mCapacity);
    if (count > INT_MAX - mCapacity) return;
    Reallocate(mCapacity + count);
}

template <class T>
void DCArrayNM<T>::AllocateElements(int count) {
    if (count < 0) return;
    Resize(count);
    if (count < mSize) {
        Clear(count);
        return;
    }
    if constexpr (!std::is_trivially_default_constructible_v<T>)
        for (int i = mSize; i < count; ++i) ::new (mpStorage + i) T();
    mSize = count;
}

template <class T>
void DCArrayNM<T>::Remove(int i) {
    if (i < 0 || i >= mSize) return;
    for (int j = i; j + 1 < mSize; ++j) mpStorage[j] = std::move(mpStorage[j + 1]);
    mpStorage[--mSize].~T();
}

template <class T>
void DCArrayNM<T>::Pop_Back() {
    if (mSize > 0) mpStorage[--mSize].~T();
}

template <class T>
void DCArrayNM<T>::Clear(int first) {
    if (first < 0) first = 0;
    while (mSize > first) mpStorage[--mSize].~T();
}

template <class T>
void DCArrayNM<T>::Reallocate(int capacity) {
    assert(capacity >= mSize);
    T* storage = Allocate(capacity);
    for (int i = 0; i < mSize; ++i) {
        ::new (storage + i) T(std::move(mpStorage[i]));
        mpStorage[i].~T();
    }
    Free(mpStorage, mCapacity);
    mpStorage = storage;
    mCapacity = capacity;
}

template <class T>
void DCArrayNM<T>::Grow(int minimumStep) {
    const int step = mSize > minimumStep ? mSize : minimumStep;
    assert(step <= INT_MAX - mCapacity);
    Reallocate(mCapacity + step);
}

template <class T>
void DCArrayNM<T>::CopyFrom(const DCArrayNM& other) {
    assert(mSize == 0 && mCapacity == 0);
    if (other.mSize == 0) return;
    mpStorage = Allocate(other.mSize);
    mCapacity = other.mSize;
    for (int i = 0; i < other.mSize; ++i) ::new (mpStorage + i) T(other.mpStorage[i]);
    mSize = other.mSize;
}
