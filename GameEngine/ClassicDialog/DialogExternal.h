// An object of a type that lives in a higher layer (rules, style-guide
// references), made, copied, deleted and streamed through the type's
// registered description. While the type is not registered the holder stays
// empty; reading one then fails, since its bytes cannot be skipped.
#pragma once

#include "Foundation/Symbol.h"

class MetaClassDescription;
class MetaStream;

class DialogExternal {
public:
    explicit DialogExternal(const char* typeName) : mpTypeName(typeName) {}
    DialogExternal(const DialogExternal& other) : mpTypeName(other.mpTypeName) { CopyFrom(other); }
    DialogExternal& operator=(const DialogExternal& other);
    ~DialogExternal() { Clear(); }

    void* Get(bool create);
    const void* Get() const { return mpObj; }
    bool HasObject() const { return mpObj != nullptr; }
    void Clear();
    // Reads (creating the object) or writes it; false when it cannot.
    bool Serialize(MetaStream* stream);

private:
    const MetaClassDescription* GetType() const;
    void CopyFrom(const DialogExternal& other);

    const char* mpTypeName;
    void* mpObj = nullptr;
    const MetaClassDescription* mpDesc = nullptr;
};
