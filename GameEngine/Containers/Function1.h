// A callable record that calls a plain function with one argument, taken by
// value or by const reference.
#pragma once

#include <cstring>

#include "Containers/FunctionBase.h"
#include "Foundation/CRC.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

template <class T>
class Function1 : public FunctionBase {
public:
    using ByValue = void (*)(T);
    using ByConstRef = void (*)(const T&);

    explicit Function1(ByValue fn) : mpByValue(fn) {}
    explicit Function1(ByConstRef fn) : mpByConstRef(fn) {}

    unsigned long GetID() const override {
        const void* fn = mpByValue ? reinterpret_cast<const void*>(mpByValue) : reinterpret_cast<const void*>(mpByConstRef);
        return CRC32(0, reinterpret_cast<const char*>(&fn), sizeof fn);
    }
    MetaClassDescription* GetArg1MetaClassDescription() const override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    // Calls nothing for a null argument or one of another type than T.
    void Call(void* arg, MetaClassDescription* type) override {
        if (!arg || type != GetArg1MetaClassDescription()) return;
        const T& value = *static_cast<const T*>(arg);
        if (mpByValue) mpByValue(value);
        else mpByConstRef(value);
    }
    using FunctionBase::Call;

private:
    ByValue    mpByValue = nullptr;
    ByConstRef mpByConstRef = nullptr;
};
