// A read-only sorted key list with 2-bit interpolation codes, loaded from an
// animation's data block (plain types) or onto the heap (class types).
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "Animation/AnimSegment.h"
#include "Animation/AnimationValueInterface.h"
#include "Animation/AnimationValueSerializeContext.h"
#include "Foundation/BitBuffer.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

// Where a type's samples live: the animation's block for the plain types.
template <class T>
constexpr bool kSamplesInBlock = std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                                 std::is_same_v<T, Color> || std::is_same_v<T, Vector3> ||
                                 std::is_same_v<T, Quaternion> || std::is_same_v<T, Transform>;

template <class T, bool InBlock>
struct BufferHelper2 {
    // Room for count samples (sized from this build's T); null when it cannot be had.
    static T* AllocateSamples(uint16_t& ownership, int count, AnimationValueSerializeContext* context) {
        if (count < 1) return nullptr;
        if constexpr (InBlock) {
            ownership &= ~1u;
            return static_cast<T*>(context->Allocate((int)(count * sizeof(T))));
        } else {
            ownership |= 1u;
            return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(32)));
        }
    }
};

template <class T>
class CompressedKeys : public AnimationValueInterfaceBase {
public:
    CompressedKeys() = default;
    // Copies would free arrays the original still uses.
    CompressedKeys(const CompressedKeys&) = delete;
    CompressedKeys& operator=(const CompressedKeys&) = delete;
    ~CompressedKeys() override { Release(); }

    MetaClassDescription* GetValueClassDescription() override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescription_Typed<CompressedKeys<T>>::GetMetaClassDescription();
    }
    bool SerializeIn(AnimationValueSerializeContext* context, int) override;
    void ComputeValue(void* value, float* contribution, float time, float) override;

    int GetNumKeys() const { return mCount; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        MetaAddBaseClass<CompressedKeys<T>, AnimationValueInterfaceBase>(pDesc);
    }

private:
    int Mode(int i) const { return (int)BitBufferReadOffset(mpModes, 2 * i, 2) + 1; }
    void Release();

    T*       mpSamples = nullptr;
    float*   mpTimes = nullptr;
    uint8_t* mpModes = nullptr;
    uint16_t mCount = 0;
    uint16_t mOwnership = 0;
    bool     mbConstructed = false;
};

template <class T>
void CompressedKeys<T>::Release() {
    if (mpSamples && mbConstructed)
        for (int i = 0; i < mCount; ++i) mpSamples[i].~T();
    if (mpSamples && (mOwnership & 1)) ::operator delete(mpSamples, std::align_val_t(32));
    mpSamples = nullptr;
    mpTimes = nullptr;
    mpModes = nullptr;
    mCount = 0;
    mbConstructed = false;
}

template <class T>
bool CompressedKeys<T>::SerializeIn(AnimationValueSerializeContext* context, int) {
    MetaStream* stream = context ? context->mpStream : nullptr;
    if (!stream) return false;
    Release();
    uint16_t n = 0;
    stream->serialize_uint16(n);
    mOwnership &= ~6u;
    if (stream->GetErrorBits()) return false;
    if (n == 0) return true;
    // The plain arrays come from the data block: a file without one, or a
    // block too small, cannot hold this value.
    T* samples = BufferHelper2<T, kSamplesInBlock<T>>::AllocateSamples(mOwnership, n, context);
    mpSamples = samples;
    mpTimes = static_cast<float*>(context->Allocate(n * 4));
    mpModes = static_cast<uint8_t*>(context->Allocate((n + 3) / 4));
    if (!mpSamples || !mpTimes || !mpModes) return false;
    mCount = n;
    for (int i = 0; i < n; ++i) new (&mpSamples[i]) T(AnimZeroValue<T>());
    mbConstructed = true;
    MetaClassDescription* desc = MetaClassDescription_Typed<T>::GetMetaClassDescription();
    for (int i = 0; i < n; ++i) {
        if (!PerformMetaSerialize(stream, &mpSamples[i], desc)) return false;
        stream->serialize_float(mpTimes[i]);
    }
    stream->serialize_bytes(mpModes, (n + 3) / 4);
    return stream->GetErrorBits() == 0;
}

template <class T>
void CompressedKeys<T>::ComputeValue(void* out, float* contribution, float x, float) {
    T& value = *static_cast<T*>(out);
    const int n = mCount;
    if (n == 0) {
        value = AnimZeroValue<T>();
        AnimSetContribution<T>(contribution, 0.0f);
        return;
    }
    AnimSetContribution<T>(contribution, 1.0f);
    if (n == 1 || x < mpTimes[0]) { value = mpSamples[0]; return; }
    if (x >= mpTimes[n - 1]) { value = mpSamples[n - 1]; return; }
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) >> 1;
        if (x >= mpTimes[mid]) lo = mid;
        else hi = mid;
    }
    const float dt = mpTimes[hi] - mpTimes[lo];
    const float u = dt > 0.0001f ? (x - mpTimes[lo]) / dt : 0.0f;
    value = AnimEvaluateSegment(mpSamples[lo > 0 ? lo - 1 : lo], mpSamples[lo], mpSamples[hi],
                                mpSamples[hi + 1 < n ? hi + 1 : hi], Mode(lo), Mode(hi), u);
}
