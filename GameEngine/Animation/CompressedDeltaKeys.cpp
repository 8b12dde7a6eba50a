// Decoding of the delta-packed time and value streams.
#include "Animation/CompressedDeltaKeys.h"

#include <cmath>
#include <cstring>

#include "Animation/AnimationValueSerializeContext.h"
#include "Foundation/BitBuffer.h"
#include "ObjectModel/MetaStream.h"

// ---- Bits

uint32_t DeltaBitReader::ReadAt(int64_t pos, int width) const {
    if (width <= 0) return 0;
    if (width > 32 || pos < 0 || pos + width > mSizeInBits) return 0;
    return BitBufferReadOffset(mpData, (int)pos, width);
}

uint32_t DeltaBitReader::Read(int width) {
    if (width <= 0) return 0;
    if (mbBad || width > 32 || mPosition + width > mSizeInBits) {
        mbBad = true;
        return 0;
    }
    const uint32_t v = BitBufferReadOffset(mpData, (int)mPosition, width);
    mPosition += width;
    return v;
}

float DecompressBounds(uint32_t code, int width, float max) {
    const uint64_t mask = width >= 32 ? 0xFFFFFFFFull : ((1ull << width) - 1);
    if (code == mask) return max;
    if (code == 0) return 0.0f;
    const float v = (float)((double)code * max / (double)mask);
    return std::fmin(std::fmax(v, 0.0f), max);
}

float DeltaBitReader::ReadBound(int boundIndex, int rawIndex, int codeWidth, const float* table) {
    if (boundIndex == rawIndex) {
        const uint32_t bits = Read(32);
        float f;
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    return DecompressBounds(Read(codeWidth), codeWidth, table[boundIndex]);
}

static float Signed(uint32_t code, int width, float bound) {
    if (width <= 0) return 0.0f;
    const double mask = (double)((1ull << width) - 1);
    return (float)(-bound + 2.0 * bound * code / mask);
}

static float Unsigned(uint32_t code, int width, float bound) {
    if (width <= 0) return 0.0f;
    return (float)(bound * code / (double)((1ull << width) - 1));
}

// Streams are stored with a byte size of 8 bits, or 255 and then 16 bits.
const uint8_t* ReadPackedStream(AnimationValueSerializeContext* context, int& bytes) {
    MetaStream* s = context->mpStream;
    uint8_t small = 0;
    s->serialize_uint8(small);
    bytes = small;
    if (small == 255) {
        uint16_t large = 0;
        s->serialize_uint16(large);
        bytes = large;
    }
    if (s->GetErrorBits()) return nullptr;
    uint8_t* data = static_cast<uint8_t*>(context->Allocate(bytes));
    if (!data) return nullptr;
    if (bytes > 0) s->serialize_bytes(data, bytes);
    return s->GetErrorBits() ? nullptr : data;
}

// ---- Times

void CompressedTimeKeys::SetStream(const uint8_t* data, int bytes) {
    mReader.mpData = data;
    mReader.mSizeInBits = (int64_t)bytes * 8;
}

void CompressedTimeKeys::Initialize() {
    mIndex = -1;
    mLastTime = mCurrentTime = -1.0f / 30.0f;
    mStep = 1.0f / 30.0f;
    mReader.mPosition = 13;
    mReader.mbBad = false;
    mLeft = 1;
}

void CompressedTimeKeys::Advance(int count) {
    ++mIndex;
    if (mIndex >= count) return;
    if (--mLeft <= 0) {
        const int w1 = (int)mReader.ReadAt(0, 3), w2 = (int)mReader.ReadAt(3, 3) + 1;
        const int w3 = (int)mReader.ReadAt(6, 4), boundIndex = (int)mReader.ReadAt(10, 3);
        mbSecondOrder = mReader.Read(1) != 0;
        mBits = (int)mReader.Read(w1);
        mLeft = (int)mReader.Read(w2);
        mBound = mBits > 0 ? mReader.ReadBound(boundIndex, 7, w3, kMaxBounds) : 0.0f;
        // A block of no keys, or of samples wider than a field, ends the stream.
        if (mLeft <= 0 || mBits > 32) mReader.mbBad = true;
        if (mLeft <= 0) mLeft = 1;
    }
    float sample = 0.0f;
    if (mBits > 0 && !mReader.mbBad) {
        const uint32_t code = mReader.Read(mBits);
        sample = mbSecondOrder ? Signed(code, mBits, mBound) : Unsigned(code, mBits, mBound);
    }
    mStep = mbSecondOrder ? mStep + sample : sample;
    mCurrentTime += mStep;
}

int CompressedTimeKeys::SetTime(float x, int count, float& lo, float& hi) {
    if (x < mLastTime) {
        if (mIndex <= 0) {
            lo = mLastTime;
            hi = mCurrentTime;
            return 0;
        }
        Start(count);
        if (x <= mCurrentTime) {
            lo = hi = mCurrentTime;
            return 0;
        }
    }
    while (mIndex < count && x > mCurrentTime) {
        mLastTime = mCurrentTime;
        Advance(count);
    }
    lo = mLastTime;
    hi = mCurrentTime;
    return mIndex - 1 > 0 ? mIndex - 1 : 0;
}

// ---- Values

template <class T>
float& CompressedDeltaKeys<T>::Component(T& v, int i) {
    if constexpr (std::is_same_v<T, Vector3>) return v[i];
    else if constexpr (std::is_same_v<T, Quaternion>) return (&v.x)[i];
    else return i < 4 ? (&v.mRot.x)[i] : v.mTrans[i - 4];
}

template <class T>
T CompressedDeltaKeys<T>::Identity() {
    if constexpr (std::is_same_v<T, Transform>) return Transform::kIdentity;
    else return T();
}

template <class T>
void CompressedDeltaKeys<T>::InitializeValues() {
    const DeltaLayout* layout = mReader.mpData ? &Layout() : nullptr;
    mMode = layout ? (int)mReader.ReadAt(layout->modePos, 2) : 0;
    mIndex = -1;
    mReader.mPosition = layout ? layout->firstBlock : 0;
    mReader.mbBad = false;
    for (T& r : mRing) r = Identity();
    std::memset(mStepComponents, 0, sizeof mStepComponents);
    mModeRing = 0;
    for (int i = 0; i < 4; ++i) mModeRing = (mModeRing << 2) | (uint32_t)mMode;
    mBlockLength = 1;
    mInBlock = 0;
    mSlot = 0;
}

template <class T>
void CompressedDeltaKeys<T>::ReadBlockHeader() {
    const DeltaLayout& l = Layout();
    mbSecondOrder = mReader.Read(1) != 0;
    bool anyBits = false;
    for (int c = 0; c < l.components; ++c) {
        const int width = (int)mReader.ReadAt(14 + 3 * c, 3);
        const uint32_t bits = mReader.Read(width);
        if (bits > 32) mReader.mbBad = true;
        mBits[c] = (uint8_t)(bits > 32 ? 0 : bits);
        anyBits = anyBits || mBits[c] > 0;
    }
    mBlockLength = (int)mReader.Read((int)mReader.ReadAt(l.blockWidthPos, 3) + 1);
    if (mBlockLength <= 0) {
        mReader.mbBad = true;
        mBlockLength = 1;
    }
    const int boundWidth = (int)mReader.ReadAt(l.boundWidthPos, 4);
    const int boundIndex = (int)mReader.ReadAt(l.boundIndexPos, 4);
    mBound = anyBits ? mReader.ReadBound(boundIndex, 15, boundWidth, l.bounds) : 0.0f;
    if (mReader.ReadAt(l.modeFlagPos, 1)) mMode = (int)mReader.Read(2);
}

template <class T>
void CompressedDeltaKeys<T>::DecodeNext() {
    const DeltaLayout& l = Layout();
    const int prev = mSlot;
    mSlot = (mSlot + 1) & 3;
    mRing[mSlot] = mRing[prev];
    mModeRing <<= 2;
    ++mIndex;
    ++mInBlock;
    if (mIndex >= mCount) {
        mModeRing |= (uint32_t)mMode;
        return;
    }
    if (mInBlock >= mBlockLength) {
        ReadBlockHeader();
        mInBlock = 0;
    }
    // A damaged stream stops changing: later keys repeat the last good one.
    if (!mReader.mbBad) {
        float sample[kMaxComponents] = {};
        for (int c = 0; c < l.components; ++c) sample[c] = Signed(mReader.Read(mBits[c]), mBits[c], mBound);
        if (!mReader.mbBad)
            for (int c = 0; c < l.components; ++c) {
                mStepComponents[c] = mbSecondOrder ? mStepComponents[c] + sample[c] : sample[c];
                Component(mRing[mSlot], c) += mStepComponents[c];
            }
        if constexpr (std::is_same_v<T, Quaternion>) mRing[mSlot].Normalize();
        else if constexpr (std::is_same_v<T, Transform>) mRing[mSlot].mRot.Normalize();
    }
    mModeRing |= (uint32_t)mMode;
    if (mIndex == 0) {
        for (T& r : mRing) r = mRing[mSlot];
        for (int i = 0; i < 4; ++i) mModeRing = (mModeRing << 2) | (uint32_t)mMode;
    }
}

template <class T>
bool CompressedDeltaKeys<T>::SerializeIn(AnimationValueSerializeContext* context, int) {
    if (!context || !context->mpStream) return false;
    int valueBytes = 0, timeBytes = 0;
    const uint8_t* values = ReadPackedStream(context, valueBytes);
    if (!values) return false;
    const uint8_t* times = ReadPackedStream(context, timeBytes);
    if (!times) return false;
    mReader.mpData = values;
    mReader.mSizeInBits = (int64_t)valueBytes * 8;
    mTimes.SetStream(times, timeBytes);
    mCount = (int)mReader.ReadAt(0, 14);
    // Keys need both headers whole.
    if (mCount > 0 && (mReader.mSizeInBits < Layout().firstBlock || mTimes.mReader.mSizeInBits < 13)) return false;
    InitializeValues();
    mTimes.Start(mCount);
    return true;
}

template <class T>
void CompressedDeltaKeys<T>::ComputeValue(void* out, float* contribution, float x, float) {
    T& value = *static_cast<T*>(out);
    constexpr bool kTransform = std::is_same_v<T, Transform>;
    if (mCount == 0) {
        value = Identity();
        if constexpr (std::is_same_v<T, Vector3>) value = Vector3(0, 0, 0);
        contribution[0] = 0.0f;
        if constexpr (kTransform) contribution[1] = 0.0f;
        return;
    }
    float lo = 0.0f, hi = 0.0f;
    const int k = mTimes.SetTime(x, mCount, lo, hi);
    if (mIndex > k + 2) InitializeValues();
    while (mIndex < k + 2) DecodeNext();
    float u = x - lo > 0.0f ? x - lo : 0.0f;
    if (lo != hi) u /= hi - lo;
    else if (u > 1.0f) u = 1.0f;
    // Ring slots: k + 2 is the newest, then k + 1, k, k - 1.
    const T& next = mRing[mSlot];
    const T& v2 = mRing[(mSlot + 3) & 3];
    const T& v1 = mRing[(mSlot + 2) & 3];
    const T& prev = mRing[(mSlot + 1) & 3];
    const int mLo = (int)((mModeRing >> 4) & 3) + 1, mHi = (int)((mModeRing >> 2) & 3) + 1;
    value = AnimEvaluateSegment(prev, v1, v2, next, mLo, mHi, u);
    contribution[0] = 1.0f;
    if constexpr (kTransform) contribution[1] = 1.0f;
}

template class CompressedDeltaKeys<Vector3>;
template class CompressedDeltaKeys<Quaternion>;
template class CompressedDeltaKeys<Transform>;

// ---- The three classes

const DeltaLayout& CompressedVector3Keys2::Layout() const {
    static const DeltaLayout sLayout{3, 23, 27, 31, 34, 36, 37, kMaxBounds};
    return sLayout;
}
const DeltaLayout& CompressedQuaternionKeys2::Layout() const {
    static const DeltaLayout sLayout{4, 26, 30, 34, 37, 39, 40, kMaxBounds};
    return sLayout;
}
const DeltaLayout& CompressedTransformKeys::Layout() const {
    static const DeltaLayout sLayout{7, 35, 39, 43, 46, 48, 49, kMaxBounds};
    return sLayout;
}

MetaClassDescription* CompressedVector3Keys2::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<CompressedVector3Keys2>::GetMetaClassDescription();
}
MetaClassDescription* CompressedQuaternionKeys2::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<CompressedQuaternionKeys2>::GetMetaClassDescription();
}
MetaClassDescription* CompressedTransformKeys::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<CompressedTransformKeys>::GetMetaClassDescription();
}
void CompressedVector3Keys2::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<CompressedVector3Keys2, AnimationValueInterfaceBase>(pDesc);
}
void CompressedQuaternionKeys2::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<CompressedQuaternionKeys2, AnimationValueInterfaceBase>(pDesc);
}
void CompressedTransformKeys::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<CompressedTransformKeys, AnimationValueInterfaceBase>(pDesc);
}
