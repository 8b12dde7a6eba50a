// The light dynamic array {size, capacity, storage}: doubles when full (8 to
// start). Registered with its meta operations but without the container
// interface.
#pragma once

#include <cassert>
#include <climits>
#include <memory>
#include <new>
#include <utility>

#include "Containers/ContainerMeta.h"

template <class T>
class DArray {
public:
    DArray() = default;
    DArray(const DArray& other) { *this = other; }
    DArray& operator=(const DArray& other);
    ~DArray();

    int GetSize() const { return mSize; }
    int size() const { return mSize; }
    bool IsEmpty() const { return mSize == 0; }
    int GetCapacity() const { return mCapacity; }
    T& operator[](int i) { assert(i >= 0 && i < mSize); return mpStorage[i]; }
    const T& operator[](int i) const { assert(i >= 0 && i < mSize); return mpStorage[i]; }
    T* begin() { return mpStorage; }
    T* end() { return mpStorage + mSize; }
    const T* begin() const { return mpStorage; }
    const T* end() const { return mpStorage + mSize; }

    // Appends a copy; a full array grows to 8 when empty, else doubles.
    T& Push_Back(const T& value);
    // Makes the capacity n; elements beyond it are destroyed.
    void Resize(int n);
    // Removes element i, shifting the later ones down.
    void Remove(int i);
    void Clear();
    bool Exists(const T& value) const;
    // Exchanges two elements; false, changing nothing, when either is out of range.
    bool Swap(int i, int j);

    // A 32-bit count, then the elements; reading appends.
    static MetaOpResult MetaOperation_Serialize(void* obj, const MetaClassDescription* desc,
                                                const MetaMemberDescription*, void* userData);
    static MetaOpResult MetaOperation_ObjectState(void* obj, const MetaClassDescription*,
                                                  const MetaMemberDescription*, void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* desc);

private:
    void Reallocate(int capacity);

    int mSize = 0;
    int mCapacity = 0;
    T*  mpStorage = nullptr;
};

template <class T>
DArray<T>& DArray<T>::operator=(const DArray& other) {
    if (this == &other) return *this;
    Clear();
    if (other.mSize > mCapacity) Reallocate(other.mSize);
    for (int i = 0; i < other.mSize; ++i) ::new (mpStorage + i) T(other.mpStorage[i]);
    mSize = other.mSize;
    return *this;
}

template <class T>
DArray<T>::~DArray() {
    Clear();
    if (mpStorage) std::allocator<T>().deallocate(mpStorage, (size_t)mCapacity);
}

template <class T>
T& DArray<T>::Push_Back(const T& value) {
    if (mSize == mCapacity) {
        T copy(value);  // value may live in the storage about to move
        assert(mCapacity <= INT_MAX / 2);
        Reallocate(mCapacity == 0 ? 8 : mCapacity * 2);
        return *::new (mpStorage + mSize++) T(std::move(copy));
    }
    return *::new (mpStorage + mSize++) T(value);
}

template <class T>
void DArray<T>::Resize(int n) {
    if (n < 0) n = 0;
    while (mSize > n) mpStorage[--mSize].~T();
    Reallocate(n);
}

template <class T>
void DArray<T>::Remove(int i) {
    if (i < 0 || i >= mSize) return;
    for (int j = i; j + 1 < mSize; ++j) mpStorage[j] = std::move(mpStorage[j + 1]);
    mpStorage[--mSize].~T();
}

template <class T>
void DArray<T>::Clear() {
    while (mSize > 0) mpStorage[--mSize].~T();
}

template <class T>
bool DArray<T>::Exists(const T& value) const {
    for (int i = 0; i < mSize; ++i)
        if (mpStorage[i] == value) return true;
    return false;
}

template <class T>
bool DArray<T>::Swap(int i, int j) {
    if (i < 0 || i >= mSize || j < 0 || j >= mSize) return false;
    std::swap(mpStorage[i], mpStorage[j]);
    return true;
}

template <class T>
void DArray<T>::Reallocate(int capacity) {
    assert(capacity >= mSize);
    T* storage = capacity > 0 ? std::allocator<T>().allocate((size_t)capacity) : nullptr;
    for (int i = 0; i < mSize; ++i) {
        ::new (storage + i) T(std::move(mpStorage[i]));
        mpStorage[i].~T();
    }
    if (mpStorage) std::allocator<T>().deallocate(mpStorage, (size_t)mCapacity);
    mpStorage = storage;
    mCapacity = capacity;
}

template <class T>
struct MetaTypeName<DArray<T>> {
    static String Get() { return "DArray<" + MetaTypeName<T>::Get() + ">"; }
};

template <class T>
MetaOpResult DArray<T>::MetaOperation_Serialize(void* obj, const MetaClassDescription* desc,
                                                const MetaMemberDescription*, void* userData) {
    auto& a = *static_cast<DArray*>(obj);
    auto* stream = static_cast<MetaStream*>(userData);
    const bool reading = ContainerMeta::IsReading(stream);
    int count = reading ? 0 : a.mSize;
    if (!ContainerMeta::SerializeCount(stream, count, desc, ContainerMeta::DescOf<T>())) return eMetaOp_Fail;
    if (!reading) {
        bool ok = true;
        for (T& e : a) ok = ContainerMeta::SerializeElement(stream, e) && ok;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    if (count > 0 && (int64_t)count * (int64_t)sizeof(T) <= ContainerMeta::kMaxReserveBytes &&
        a.mSize + count > a.mCapacity)
        a.Reallocate(a.mSize + count);
    for (int i = 0; i < count; ++i) {
        T e{};
        if (!ContainerMeta::SerializeElement(stream, e)) return eMetaOp_Fail;
        a.Push_Back(e);
    }
    return eMetaOp_Succeed;
}

template <class T>
MetaOpResult DArray<T>::MetaOperation_ObjectState(void* obj, const MetaClassDescription*,
                                                  const MetaMemberDescription*, void*) {
    bool ok = true;
    for (T& e : *static_cast<DArray*>(obj)) ok = ContainerMeta::ObjectState(e) && ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class T>
void DArray<T>::InternalGetMetaClassDescription(MetaClassDescription* desc) {
    META_MEMBER(desc, DArray, mSize);
    META_MEMBER(desc, DArray, mCapacity);
    desc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    desc->InstallSpecializedMetaOperation(eMetaOpObjectState, &MetaOperation_ObjectState);
}
