// Decoding of packed per-vertex keys through the vertex stream decoders.
#include "Animation/CompressedVertexKeys.h"

#include <algorithm>
#include <type_traits>

#include "Animation/AnimationValueSerializeContext.h"
#include "ObjectModel/MetaStream.h"
#include "Render/VertexDecompress.h"

namespace {
template <class TData>
bool DecodeKey(float* out, int count, BitBuffer& bits) {
    if constexpr (std::is_same_v<TData, Q5NormalSampleData>) return VertexDecompressNormal(out, count, 12, bits);
    else return VertexDecompressPosition(out, count, 12, bits);
}
template <class TData>
bool DecodeRelative(float* out, const float* reference, int count, BitBuffer& bits) {
    if constexpr (std::is_same_v<TData, Q5NormalSampleData>)
        return VertexDecompressNormalRelative(out, reference, count, 12, 12, bits);
    else return VertexDecompressPositionRelative(out, reference, count, 12, 12, bits);
}
}  // namespace

template <class TData>
bool CompressedVertexKeys<TData>::SetStreams(const uint8_t* keys, int keyBytes, int numKeys, int vertexCount,
                                             const uint8_t* times, int timeBytes) {
    // Two keys are always decoded: a channel needs them.
    if (!keys || !times || numKeys < 2 || numKeys > 0xFFFF || vertexCount < 0 || vertexCount > 0xFFFF) return false;
    mSampleBits.SetBuffer(const_cast<uint8_t*>(keys), (unsigned)keyBytes);
    mNumKeys = (uint16_t)numKeys;
    mVertexCount = (uint16_t)vertexCount;
    mTimeKeys.SetStream(times, timeBytes);
    if (mTimeKeys.mReader.mSizeInBits < 13) return false;
    mTimeKeys.Start(mNumKeys);
    return Initialize();
}

template <class TData>
bool CompressedVertexKeys<TData>::SerializeIn(AnimationValueSerializeContext* context, int) {
    if (!context || !context->mpStream) return false;
    MetaStream* s = context->mpStream;
    uint16_t keyBytes = 0, numKeys = 0, vertexCount = 0;
    s->serialize_uint16(keyBytes);
    if (s->GetErrorBits()) return false;
    uint8_t* keys = static_cast<uint8_t*>(context->Allocate(keyBytes));
    if (!keys) return false;
    if (keyBytes) s->serialize_bytes(keys, keyBytes);
    s->serialize_uint16(numKeys);
    s->serialize_uint16(vertexCount);
    int timeBytes = 0;
    const uint8_t* times = ReadPackedStream(context, timeBytes);
    if (!times || s->GetErrorBits()) return false;
    return SetStreams(keys, keyBytes, numKeys, vertexCount, times, timeBytes);
}

template <class TData>
bool CompressedVertexKeys<TData>::Initialize() {
    mCurrentKeyIndex = 0;
    mCurrentKeySample._GetData().SetNumVerts(mVertexCount);
    mNextKeySample._GetData().SetNumVerts(mVertexCount);
    mSampleBits.SetPosition(0);
    if (mVertexCount == 0) return !(mbBad = false);
    TData& current = mCurrentKeySample._GetData();
    TData& next = mNextKeySample._GetData();
    mbBad = !DecodeKey<TData>(&current.GetData(0)->x, mVertexCount, mSampleBits) ||
            !DecodeRelative<TData>(&next.GetData(0)->x, &current.GetData(0)->x, mVertexCount, mSampleBits);
    return !mbBad;
}

template <class TData>
void CompressedVertexKeys<TData>::ComputeValue(void* value, float* contribution, float time, float) {
    Sample& out = *static_cast<Sample*>(value);
    contribution[0] = 1.0f;
    if (mNumKeys < 2) {
        out = Sample();
        contribution[0] = 0.0f;
        return;
    }
    float t0 = 0.0f, t1 = 0.0f;
    const int k = mTimeKeys.SetTime(time, mNumKeys, t0, t1);
    if (k < mCurrentKeyIndex) Initialize();
    while (k > mCurrentKeyIndex && mCurrentKeyIndex + 2 < mNumKeys && !mbBad) {
        mCurrentKeySample.Swap(mNextKeySample);
        TData& next = mNextKeySample._GetData();
        const TData& current = mCurrentKeySample._GetConstData();
        if (mVertexCount)
            mbBad = !DecodeRelative<TData>(&next.GetData(0)->x, &current.GetData(0)->x, mVertexCount, mSampleBits);
        ++mCurrentKeyIndex;
    }
    if (k + 1 < mNumKeys) {
        out = mCurrentKeySample;
        const float s = std::max(time - t0, 0.0f);
        const float w = t0 != t1 ? s / (t1 - t0) : std::min(s, 1.0f);
        out.BlendAccumulate(mNextKeySample, w, 0);
    } else {
        out = mNextKeySample;
    }
}

template class CompressedVertexKeys<Q5PositionSampleData>;
template class CompressedVertexKeys<Q5NormalSampleData>;

MetaClassDescription* CompressedVertexPositionKeys::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<CompressedVertexPositionKeys>::GetMetaClassDescription();
}
void CompressedVertexPositionKeys::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<CompressedVertexPositionKeys, AnimationValueInterfaceBase>(pDesc);
}
MetaClassDescription* CompressedVertexNormalKeys::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<CompressedVertexNormalKeys>::GetMetaClassDescription();
}
void CompressedVertexNormalKeys::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<CompressedVertexNormalKeys, AnimationValueInterfaceBase>(pDesc);
}
