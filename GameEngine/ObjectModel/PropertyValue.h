// One typed value of a property set: a type description and the value, kept
// inline when small. Values are copied through the type's glue.
#pragma once

#include <cstddef>

#include "ObjectModel/MetaClassDescription_Typed.h"

class PropertyValue {
public:
    PropertyValue() = default;
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;
    ~PropertyValue() { Clear(); }

    // The value when it holds exactly a T, else null.
    template <class T>
    T* CastValue() const {
        return mpDataDescription == MetaClassDescription_Typed<T>::GetMetaClassDescription()
                   ? static_cast<T*>(mpValue)
                   : nullptr;
    }

    bool HasValue() const { return mpDataDescription != nullptr; }
    MetaClassDescription* GetDescription() const { return mpDataDescription; }
    void* GetValue() const { return mpValue; }

    // Stores a copy of value (of type desc), replacing what was held.
    void SetValue(const void* value, MetaClassDescription* desc);
    // Stores a default-constructed value of type desc.
    void SetDefault(MetaClassDescription* desc);
    void Clear();

private:
    static constexpr size_t kInlineSize = 32;

    void* Allocate(MetaClassDescription* desc);

    MetaClassDescription* mpDataDescription = nullptr;
    void*                 mpValue = nullptr;
    alignas(std::max_align_t) unsigned char mInline[kInlineSize];
};
