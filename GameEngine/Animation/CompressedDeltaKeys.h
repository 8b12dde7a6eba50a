// Delta-packed key streams of the spatial types: value differences (first or
// second order) quantised per block, decoded forward with a ring of the last
// four keys, plus a stream of key times decoded the same way. A jump back in
// time restarts from the first key.
#pragma once

#include <cstdint>

#include "Animation/AnimSegment.h"
#include "Animation/AnimationValueInterface.h"

class AnimationValueSerializeContext;

// A bounds-checked forward reader: a field past the stream's end, or wider
// than 32 bits, marks the stream bad and reads 0.
struct DeltaBitReader {
    const uint8_t* mpData = nullptr;
    int64_t        mSizeInBits = 0;
    int64_t        mPosition = 0;
    bool           mbBad = false;

    uint32_t Read(int width);
    uint32_t ReadAt(int64_t pos, int width) const;   // header fields; 0 when outside
    float    ReadBound(int boundIndex, int rawIndex, int codeWidth, const float* table);
};

// A packed stream's bytes from the data block: a uint8 size (255: a uint16
// follows), then the bytes. Null when they do not read or do not fit.
const uint8_t* ReadPackedStream(AnimationValueSerializeContext* context, int& bytes);

// code = 2^w - 1 gives max (so does w = 0), 0 gives 0, else code * max / mask clamped.
float DecompressBounds(uint32_t code, int width, float max);

class CompressedTimeKeys {
public:
    static constexpr float kMaxBounds[7] = {0.1f, 0.16666667f, 0.33333334f, 0.5f, 0.6666667f, 1.0f, 2.0f};

    void SetStream(const uint8_t* data, int bytes);
    void Initialize();
    void Advance(int count);
    // The interval around x for a stream of count keys; returns its first key's index.
    int SetTime(float x, int count, float& lo, float& hi);
    // Decodes the first key and leaves the decoder on it.
    void Start(int count) { Initialize(); Advance(count); mLastTime = mCurrentTime; }

    DeltaBitReader mReader;
    float mLastTime = 0.0f, mCurrentTime = 0.0f, mStep = 0.0f, mBound = 0.0f;
    int   mIndex = -1, mBits = 0, mLeft = 0;
    bool  mbSecondOrder = false;
};

// The stream layout of one value class: components and header positions.
struct DeltaLayout {
    int          components;
    int          boundWidthPos, boundIndexPos, blockWidthPos, modePos, modeFlagPos, firstBlock;
    const float* bounds;   // 15 entries; index 15 is a raw float
};

template <class T>
class CompressedDeltaKeys : public AnimationValueInterfaceBase {
public:
    CompressedDeltaKeys() { InitializeValues(); }
    MetaClassDescription* GetValueClassDescription() override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    bool SerializeIn(AnimationValueSerializeContext* context, int) override;
    void ComputeValue(void* value, float* contribution, float time, float) override;
    int  GetNumKeys() const { return mCount; }

protected:
    virtual const DeltaLayout& Layout() const = 0;

private:
    static constexpr int kMaxComponents = 7;
    static float& Component(T& v, int i);
    static T Identity();
    void InitializeValues();
    void DecodeNext();
    void ReadBlockHeader();

    CompressedTimeKeys mTimes;
    DeltaBitReader     mReader;
    T        mRing[4];
    float    mStepComponents[kMaxComponents] = {};
    uint32_t mModeRing = 0;
    float    mBound = 0.0f;
    int      mIndex = -1;
    int      mCount = 0;
    bool     mbSecondOrder = false;
    uint8_t  mBits[kMaxComponents] = {};
    int      mBlockLength = 1;
    int      mMode = 0;
    int      mInBlock = 0;
    int      mSlot = 0;
};

class CompressedVector3Keys2 : public CompressedDeltaKeys<Vector3> {
public:
    static constexpr float kMaxBounds[15] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.5f, 2.0f,
                                             2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f};
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

protected:
    const DeltaLayout& Layout() const override;
};

class CompressedQuaternionKeys2 : public CompressedDeltaKeys<Quaternion> {
public:
    static constexpr float kMaxBounds[15] = {0.01f, 0.05f, 0.1f, 0.5f, 0.7f, 0.8f, 1.0f, 1.5f,
                                             2.0f,  2.5f,  3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

protected:
    const DeltaLayout& Layout() const override;
};

class CompressedTransformKeys : public CompressedDeltaKeys<Transform> {
public:
    static constexpr float kMaxBounds[15] = {0.01f, 0.05f, 0.1f, 0.5f, 0.7f, 0.8f, 1.0f, 1.5f,
                                             2.0f,  3.0f,  4.0f, 5.5f, 7.0f, 8.5f, 10.0f};
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

protected:
    const DeltaLayout& Layout() const override;
};
