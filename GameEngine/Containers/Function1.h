// A callback of one argument wrapping a plain function: called with a value of
// its argument type only (a value of another type is not its key's value).
#pragma once

#include "Containers/FunctionBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

template <class T>
class Function1 : public FunctionBase {
public:
    using Fn = void (*)(const T&);
    explicit Function1(Fn fn) : mpFn(fn) {}

    unsigned long GetID() const override { return (unsigned long)(uintptr_t)mpFn; }
    MetaClassDescription* GetArg1MetaClassDescription() const override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    void Call(void* arg1, MetaClassDescription* type1) override {
        if (arg1 && type1 == GetArg1MetaClassDescription()) mpFn(*static_cast<const T*>(arg1));
    }

private:
    Fn mpFn;
};
