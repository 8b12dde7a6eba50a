// Per-vertex animation channels packed as a stream of keys: key 0 whole, every
// other key coded against the one before it. Decoded forward, two keys at a
// time; evaluating earlier than the current key restarts from key 0.
#pragma once

#include <cstdint>

#include "Animation/CompressedDeltaKeys.h"
#include "Animation/Q5VertexBufferSample.h"
#include "Foundation/BitBuffer.h"

template <class TData>
class CompressedVertexKeys : public AnimationValueInterfaceBase {
public:
    using Sample = Q5VertexBufferSample<TData, Q5HeapAllocator>;

    MetaClassDescription* GetValueClassDescription() override {
        return MetaClassDescription_Typed<Sample>::GetMetaClassDescription();
    }
    // Refuses channels of fewer than two keys and streams that do not hold them.
    bool SerializeIn(AnimationValueSerializeContext* context, int version) override;
    void ComputeValue(void* value, float* contribution, float time, float) override;
    // The streams from bytes (tests and tools); false as for SerializeIn.
    bool SetStreams(const uint8_t* keys, int keyBytes, int numKeys, int vertexCount, const uint8_t* times,
                    int timeBytes);
    int GetNumKeys() const { return mNumKeys; }
    int GetCurrentKeyIndex() const { return mCurrentKeyIndex; }

protected:
    bool Initialize();

    CompressedTimeKeys mTimeKeys;
    BitBuffer          mSampleBits;
    Sample             mCurrentKeySample;
    Sample             mNextKeySample;
    uint16_t           mNumKeys = 0;
    uint16_t           mVertexCount = 0;
    uint16_t           mCurrentKeyIndex = 0;
    bool               mbBad = false;
};

class CompressedVertexPositionKeys : public CompressedVertexKeys<Q5PositionSampleData> {
public:
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class CompressedVertexNormalKeys : public CompressedVertexKeys<Q5NormalSampleData> {
public:
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
