// A callable record that calls a member function of an object with one
// argument. The function may take the argument by value, by reference or by
// const reference; the record keeps the target through a Ptr.
#pragma once

#include <cstring>

#include "Containers/FunctionBase.h"
#include "Containers/Ptr.h"
#include "Foundation/CRC.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

template <class C, class A, class P = Ptr<C>>
class Method1 : public FunctionBase {
public:
    using ByValue = void (C::*)(A);
    using ByRef = void (C::*)(A&);
    using ByConstRef = void (C::*)(const A&);

    template <class M>
    Method1(C* obj, M method) : mObj(obj), mpMethod(Encode(method)), mKind(KindOf(method)) {}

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
    template <class M>
    bool Matches(const C* obj, M method) const {
        return static_cast<C*>(mObj) == obj && KindOf(method) == mKind && Encode(method) == mpMethod;
    }

    // Records come from the engine's pool for callback objects.
    static void* operator new(size_t size);
    static void operator delete(void* p);

private:
    enum Kind : unsigned char { kByValue, kByRef, kByConstRef };

    // The three forms share one stored pointer; the kind tells them apart.
    static ByValue Encode(ByValue m) { return m; }
    static ByValue Encode(ByRef m) { return reinterpret_cast<ByValue>(m); }
    static ByValue Encode(ByConstRef m) { return reinterpret_cast<ByValue>(m); }
    static Kind KindOf(ByValue) { return kByValue; }
    static Kind KindOf(ByRef) { return kByRef; }
    static Kind KindOf(ByConstRef) { return kByConstRef; }

    P           mObj;
    ByValue     mpMethod;
    Kind        mKind;
};

template <class C, class A, class P>
unsigned long Method1<C, A, P>::GetID() const {
    unsigned char bytes[sizeof(C*) + sizeof(ByValue) + 1];
    C* obj = mObj;
    std::memcpy(bytes, &obj, sizeof obj);
    std::memcpy(bytes + sizeof obj, &mpMethod, sizeof mpMethod);
    bytes[sizeof bytes - 1] = mKind;
    return CRC32(0, reinterpret_cast<const char*>(bytes), sizeof bytes);
}

template <class C, class A, class P>
void Method1<C, A, P>::Call(void* arg, MetaClassDescription* type) {
    C* obj = mObj;
    if (!obj || !arg || type != GetArg1MetaClassDescription()) return;
    A& value = *static_cast<A*>(arg);
    switch (mKind) {
    case kByValue: (obj->*mpMethod)(value); break;
    case kByRef: (obj->*reinterpret_cast<ByRef>(mpMethod))(value); break;
    case kByConstRef: (obj->*reinterpret_cast<ByConstRef>(mpMethod))(value); break;
    }
}

template <class C, class A, class P>
void* Method1<C, A, P>::operator new(size_t size) {
    return ::operator new(size);
}

template <class C, class A, class P>
void Method1<C, A, P>::operator delete(void* p) {
    ::operator delete(p);
}
