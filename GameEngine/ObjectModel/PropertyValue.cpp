// PropertyValue storage: inline for small values, on the heap otherwise.

#include "ObjectModel/PropertyValue.h"

#include <cassert>
#include <new>

static constexpr std::align_val_t kAlign{alignof(std::max_align_t)};

void* PropertyValue::Allocate(MetaClassDescription* desc) {
    if (desc->mClassSize <= kInlineSize && mpValue != mInline) return mInline;
    return ::operator new(desc->mClassSize, kAlign);
}

void PropertyValue::SetValue(const void* value, MetaClassDescription* desc) {
    assert(desc && value);
    const unsigned char* src = static_cast<const unsigned char*>(value);
    const unsigned char* own = static_cast<const unsigned char*>(mpValue);
    const bool inside = own && src >= own && src < own + mpDataDescription->mClassSize;
    if (desc == mpDataDescription && !inside) {
        desc->Destroy(mpValue);
        desc->CopyConstruct(mpValue, value);
        return;
    }
    if (value == mpValue) return;
    // Copy before clearing: the source may live inside the value it replaces.
    void* target = Allocate(desc);
    desc->CopyConstruct(target, value);
    Clear();
    mpValue = target;
    mpDataDescription = desc;
}

void PropertyValue::SetDefault(MetaClassDescription* desc) {
    assert(desc);
    Clear();
    void* target = Allocate(desc);
    desc->Construct(target);
    mpValue = target;
    mpDataDescription = desc;
}

void PropertyValue::Clear() {
    if (!mpDataDescription) return;
    MetaClassDescription* desc = mpDataDescription;
    void* value = mpValue;
    mpDataDescription = nullptr;
    mpValue = nullptr;
    desc->Destroy(value);
    if (value != mInline) ::operator delete(value, kAlign);
}
