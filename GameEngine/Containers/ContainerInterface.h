// The interface scripts and tools use to walk and edit any engine container
// without knowing its element type. Slot order is fixed: callers rely on it.
#pragma once

#include "Foundation/String.h"

class MetaClassDescription;

class ContainerInterface {
public:
    // The element type.
    virtual MetaClassDescription* GetContainerDataClassDescription() const = 0;
    virtual int GetNumberOfElements() const = 0;
    // Arrays: the decimal index; maps: the key's text; "" past the end.
    virtual String GetElementName(int index) const = 0;
    // Null when the index is out of range.
    virtual void* GetElement(int index) = 0;
    // True for containers addressed by key (maps).
    virtual bool KeyedContainer() const { return false; }
    // The index-th key in key order; null for unkeyed containers or out of range.
    virtual const void* GetKey(int index) const { (void)index; return nullptr; }
    virtual void RemoveElement(int index) = 0;
    // Appends the value (a map inserts or replaces under the key). A value of
    // another type than the element type is ignored; a null value adds a default.
    virtual void AddElement(int index, const void* key, const void* value, MetaClassDescription* valueType) = 0;
    // Replaces the element at the index (a map: the element under the key).
    virtual void SetElement(int index, const void* key, const void* value, MetaClassDescription* valueType) = 0;

    virtual ~ContainerInterface() = default;

protected:
    ContainerInterface() = default;
    ContainerInterface(const ContainerInterface&) = default;
    ContainerInterface& operator=(const ContainerInterface&) = default;
};
