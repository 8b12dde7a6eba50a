// Intrusive pointers. Ptr<T> counts through the type's PtrModifyRefCount hook,
// so types whose hook does nothing (agents, scenes, directories) are merely
// pointed at. WeakPtr<T> observes a WeakPointerID and reads null once it dies.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

// Base of objects counted by Ptr: deleted when the count returns to 0.
class RefCountObj_DebugPtr {
public:
    RefCountObj_DebugPtr() = default;
    RefCountObj_DebugPtr(const RefCountObj_DebugPtr&) : mRefCount(0) {}
    RefCountObj_DebugPtr& operator=(const RefCountObj_DebugPtr&) { return *this; }
    virtual ~RefCountObj_DebugPtr() = default;

    int GetRefCount() const { return mRefCount; }
    void ModifyRefCount(int delta) {
        mRefCount += delta;
        if (delta < 0 && mRefCount == 0) delete this;
    }

private:
    int mRefCount = 0;
};

inline void PtrModifyRefCount(RefCountObj_DebugPtr* obj, int delta) { obj->ModifyRefCount(delta); }

class MetaClassDescription;
template <class T> class MetaClassDescription_Typed;

// Every Ptr<T> shares the one type description registered for PtrBase: class
// flag 0x1, so pointer members are never serialized.
class PtrBase {
public:
    static MetaClassDescription* GetSharedMetaClassDescription();
    static void InternalGetMetaClassDescription(MetaClassDescription* desc);
};

template <class T>
class Ptr : public PtrBase {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* p) : mpData(p) { Acquire(); }
    Ptr(const Ptr& o) : mpData(o.mpData) { Acquire(); }
    Ptr(Ptr&& o) noexcept : mpData(o.mpData) { o.mpData = nullptr; }
    template <class U>
    Ptr(const Ptr<U>& o) : mpData(o.get()) { Acquire(); }
    ~Ptr() { Release(); }

    Ptr& operator=(const Ptr& o) { return Assign(o.mpData); }
    Ptr& operator=(Ptr&& o) noexcept {
        if (this != &o) {
            T* old = mpData;
            mpData = o.mpData;
            o.mpData = nullptr;
            if (old) PtrModifyRefCount(old, -1);
        }
        return *this;
    }
    Ptr& operator=(T* p) { return Assign(p); }
    Ptr& operator=(std::nullptr_t) { return Assign(nullptr); }

    T* get() const { return mpData; }
    T* operator->() const { return mpData; }
    T& operator*() const { return *mpData; }
    explicit operator bool() const { return mpData != nullptr; }
    operator T*() const { return mpData; }

    // Deletes the object through its virtual destructor and nulls the pointer.
    void DeleteObject() {
        T* p = mpData;
        mpData = nullptr;
        delete p;
    }

private:
    void Acquire() { if (mpData) PtrModifyRefCount(mpData, 1); }
    void Release() {
        T* p = mpData;
        mpData = nullptr;
        if (p) PtrModifyRefCount(p, -1);
    }
    Ptr& Assign(T* p) {
        // New first, so self-assignment never drops the object.
        if (p) PtrModifyRefCount(p, 1);
        T* old = mpData;
        mpData = p;
        if (old) PtrModifyRefCount(old, -1);
        return *this;
    }

    T* mpData = nullptr;
};

template <class T>
class MetaClassDescription_Typed<Ptr<T>> {
public:
    static MetaClassDescription* GetMetaClassDescription() { return PtrBase::GetSharedMetaClassDescription(); }
};

template <class T, class U>
bool operator==(const Ptr<T>& a, const Ptr<U>& b) { return a.get() == b.get(); }
template <class T>
bool operator==(const Ptr<T>& a, std::nullptr_t) { return a.get() == nullptr; }
// By address: the order sets and maps of pointers keep.
template <class T>
bool operator<(const Ptr<T>& a, const Ptr<T>& b) { return std::less<T*>()(a.get(), b.get()); }

// Sole owner of a heap object.
template <class T>
class ScopedPtr {
public:
    ScopedPtr() = default;
    explicit ScopedPtr(T* p) : mpData(p) {}
    ScopedPtr(const ScopedPtr&) = delete;
    ScopedPtr& operator=(const ScopedPtr&) = delete;
    ~ScopedPtr() { delete mpData; }

    void Assign(T* p) { if (p != mpData) { delete mpData; mpData = p; } }
    ScopedPtr& operator=(T* p) { Assign(p); return *this; }
    T* Release() { T* p = mpData; mpData = nullptr; return p; }
    T* get() const { return mpData; }
    T* operator->() const { return mpData; }
    T& operator*() const { return *mpData; }
    explicit operator bool() const { return mpData != nullptr; }

private:
    T* mpData = nullptr;
};

// The shared slot between an observed object and its weak pointers.
struct WeakPointerSlot {
    void* mpObj = nullptr;
    int   mWeakRefs = 0;

    // Drops one reference and frees the slot with the last.
    static void Release(WeakPointerSlot* slot);
};

class WeakPointerID {
public:
    WeakPointerID() = default;
    WeakPointerID(const WeakPointerID&) {}
    WeakPointerID& operator=(const WeakPointerID&) { return *this; }
    virtual ~WeakPointerID() { ClearWeakSlot(); }

    // The slot weak pointers share; made on first use.
    WeakPointerSlot* GetWeakRef() {
        if (!mpWeakSlot) {
            mpWeakSlot = new WeakPointerSlot();
            mpWeakSlot->mpObj = this;
            mpWeakSlot->mWeakRefs = 1;  // the object's own reference
        }
        return mpWeakSlot;
    }

protected:
    void ClearWeakSlot() {
        if (!mpWeakSlot) return;
        mpWeakSlot->mpObj = nullptr;
        WeakPointerSlot::Release(mpWeakSlot);
        mpWeakSlot = nullptr;
    }

private:
    WeakPointerSlot* mpWeakSlot = nullptr;
};

template <class T>
class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(T* obj) { Set(obj); }
    WeakPtr(const WeakPtr& o) : mpSlot(o.mpSlot) { if (mpSlot) ++mpSlot->mWeakRefs; }
    ~WeakPtr() { Drop(); }
    WeakPtr& operator=(const WeakPtr& o) {
        if (o.mpSlot) ++o.mpSlot->mWeakRefs;
        Drop();
        mpSlot = o.mpSlot;
        return *this;
    }
    WeakPtr& operator=(T* obj) { Drop(); Set(obj); return *this; }

    T* get() const {
        return mpSlot && mpSlot->mpObj ? static_cast<T*>(static_cast<WeakPointerID*>(mpSlot->mpObj)) : nullptr;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

private:
    void Set(T* obj) {
        if (!obj) return;
        mpSlot = static_cast<WeakPointerID*>(obj)->GetWeakRef();
        ++mpSlot->mWeakRefs;
    }
    void Drop() {
        WeakPointerSlot* slot = mpSlot;
        mpSlot = nullptr;
        if (slot) WeakPointerSlot::Release(slot);
    }
    WeakPointerSlot* mpSlot = nullptr;
};
