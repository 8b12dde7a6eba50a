// An object of a type that lives in a higher layer (rules, style-guide
// references), made, copied, deleted and streamed through the type's
// registered description. While the type is not registered the holder stays
// empty; reading one then fails, since its bytes cannot be skipped.
#pragma once

#include "ObjectModel/MetaObjectHolder.h"

class MetaStream;

class DialogExternal {
public:
    explicit DialogExternal(const char* typeName) : mpTypeName(typeName) {}
    DialogExternal(const DialogExternal& other) = default;
    // Copies the object, not the type name.
    DialogExternal& operator=(const DialogExternal& other) {
        mObject = other.mObject;
        return *this;
    }

    void* Get(bool create) { return create ? mObject.GetOrMake(GetType()) : mObject.Get(); }
    const void* Get() const { return mObject.Get(); }
    bool HasObject() const { return mObject.HasObject(); }
    void Clear() { mObject.Clear(); }
    // Reads (creating the object) or writes it; false when it cannot.
    bool Serialize(MetaStream* stream);

private:
    const MetaClassDescription* GetType() const;

    const char* mpTypeName;
    MetaObjectHolder mObject;
};
