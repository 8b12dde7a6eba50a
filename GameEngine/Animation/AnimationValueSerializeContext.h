// What a value body reads from: the meta stream and, for animations of the
// newest layout, the animation's data block that packed key arrays live in.
#pragma once

#include <cstdint>

class MetaClassDescription;
class MetaStream;

class AnimationValueSerializeContext {
public:
    explicit AnimationValueSerializeContext(MetaStream* stream) : mpStream(stream) {}

    // Serializes the object through its type (its own Serialize, else the
    // generic walk); false when that failed or the stream went bad.
    bool SerializeObject(void* obj, const MetaClassDescription* desc);
    // n bytes of the data block, in steps rounded up to 4; null when there is
    // no block or it has no room left (the value's body then fails).
    void* Allocate(int n);
    void  SetDataBlock(uint8_t* block, int size) { mpBuffer = block; mSize = size; mUsed = 0; }

    MetaStream* mpStream;
    uint8_t*    mpBuffer = nullptr;
    int         mSize = 0;
    int         mUsed = 0;
};
