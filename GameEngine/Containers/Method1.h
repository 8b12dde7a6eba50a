// A callable record that calls a member function of an object with one
// argument. The function may take the argument by value, by reference, by
// const reference or by pointer; the record keeps the target through a Ptr.
#pragma once

#include <cassert>
#include <cstring>
#include <type_traits>

#include "Containers/FunctionBase.h"
#include "Containers/Ptr.h"
#include "Foundation/CRC.h"
#include "Foundation/GPool.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

template <class C, class A, class P = Ptr<C>>
class Method1 : public FunctionBase {
public:
    using ByValue = void (C::*)(A);
    using ByRef = void (C::*)(A&);
    using ByConstRef = void (C::*)(const A&);
    using ByPointer = void (C::*)(A*);

    Method1(C* obj, ByValue method) : mObj(obj), mKind(kByValue) { mMethod.mByValue = method; }
    Method1(C* obj, ByRef method) : mObj(obj), mKind(kByRef) { mMethod.mByRef = method; }
    Method1(C* obj, ByConstRef method) : mObj(obj), mKind(kByConstRef) { mMethod.mByConstRef = method; }
    Method1(C* obj, ByPointer method) : mObj(obj), mKind(kByPointer) { mMethod.mByPointer = method; }

    void* GetMethodObj() const override { return static_cast<C*>(mObj); }
    unsigned long GetID() const override;
    MetaClassDescription* GetArg1MetaClassDescription() const override {
        return MetaClassDescription_Typed<A>::GetMetaClassDescription();
    }
    void ResetMethodObjectPointer() override { mObj = nullptr; }
    // Calls nothing for a null argument or one of another type than A.
    void Call(void* arg, MetaClassDescription* type) override;
    using FunctionBase::Call;

    // The same object and the same member function.
    bool Matches(const C* obj, ByValue method) const { return Targets(obj, kByValue) && mMethod.mByValue == method; }
    bool Matches(const C* obj, ByRef method) const { return Targets(obj, kByRef) && mMethod.mByRef == method; }
    bool Matches(const C* obj, ByConstRef method) const {
        return Targets(obj, kByConstRef) && mMethod.mByConstRef == method;
    }
    bool Matches(const C* obj, ByPointer method) const { return Targets(obj, kByPointer) && mMethod.mByPointer == method; }

    // Records come from the engine's block pool for their size (28 bytes on
    // the 32-bit phone, tagged "Method1").
    static void* operator new(size_t size);
    static void operator delete(void* p);

private:
    enum Kind : unsigned char { kByValue, kByRef, kByConstRef, kByPointer };

    // The three forms share one slot; the kind tells which is stored.
    union Method {
        ByValue    mByValue;
        ByRef      mByRef;
        ByConstRef mByConstRef;
        ByPointer  mByPointer;
    };
    static_assert(sizeof(ByValue) == sizeof(ByRef) && sizeof(ByValue) == sizeof(ByConstRef) &&
                  sizeof(ByValue) == sizeof(ByPointer));

    bool Targets(const C* obj, Kind kind) const { return static_cast<C*>(mObj) == obj && mKind == kind; }

    P      mObj;
    Method mMethod;
    Kind   mKind;
};

template <class C, class A, class P>
unsigned long Method1<C, A, P>::GetID() const {
    unsigned char bytes[sizeof(C*) + sizeof(Method) + 1];
    C* obj = mObj;
    std::memcpy(bytes, &obj, sizeof obj);
    std::memcpy(bytes + sizeof obj, &mMethod, sizeof mMethod);
    bytes[sizeof bytes - 1] = mKind;
    return CRC32(0, reinterpret_cast<const char*>(bytes), sizeof bytes);
}

template <class C, class A, class P>
void Method1<C, A, P>::Call(void* arg, MetaClassDescription* type) {
    C* obj = mObj;
    if (!obj || !arg || type != GetArg1MetaClassDescription()) return;
    A& value = *static_cast<A*>(arg);
    switch (mKind) {
    case kByValue:
        // Objects that cannot be copied (controllers) are only passed by reference or pointer.
        if constexpr (std::is_copy_constructible_v<A>) (obj->*mMethod.mByValue)(value);
        break;
    case kByRef: (obj->*mMethod.mByRef)(value); break;
    case kByConstRef: (obj->*mMethod.mByConstRef)(value); break;
    case kByPointer: (obj->*mMethod.mByPointer)(&value); break;
    }
}

// Every Method1 has the same size, so all share one block pool.
template <class C, class A, class P>
void* Method1<C, A, P>::operator new(size_t size) {
    assert(size == sizeof(Method1));
    return GPoolForSize<sizeof(Method1)>::Get()->Alloc((int)size, "Method1");
}

template <class C, class A, class P>
void Method1<C, A, P>::operator delete(void* p) {
    if (p) GPoolForSize<sizeof(Method1)>::Get()->Free(p);
}
