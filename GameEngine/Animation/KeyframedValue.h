// Keyframed channels: sorted samples with tangent modes, evaluated by binary
// search and a stepped, straight or Catmull-Rom segment; read by a fast reader
// when the file stores the class in our layout, else by the generic walk.
#pragma once

#include <type_traits>

#include "Animation/AnimBlend.h"
#include "Animation/AnimationValueInterface.h"
#include "Animation/CatmullRomCurve.h"
#include "Containers/DCArray.h"
#include "ObjectModel/MetaOperationDescription.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"

// The samples of any keyframed value, without knowing its type.
class KeyframedValueInterface {
public:
    virtual ~KeyframedValueInterface() = default;
    virtual Symbol GetKeysName() const { return Symbol(); }
    virtual int    GetNumSamples() { return 0; }
    // Null outside 0 .. GetNumSamples() - 1.
    virtual void*  GetSampleData(int) { return nullptr; }
    virtual MetaClassDescription* GetSampleDataMetaClassDescription() { return nullptr; }
    virtual void*  GetSampleValue(int) { return nullptr; }
    virtual MetaClassDescription* GetSampleValueMetaClassDescription() { return nullptr; }
    virtual bool   GetKeysFlag(int) { return false; }
    virtual int    GetType() const { return 0; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) { pDesc->mFlags |= MetaFlag_NotSerialized; }
};

enum TangentMode {
    eTangentUnknown = 0,
    eTangentStepped = 1,
    eTangentKnot = 2,
    eTangentSmooth = 3,
    eTangentFlat = 4,
};

// What the keyframed reader shares between types: whether the stream stores
// the class in our layout, and the reciprocal gaps every read must leave.
namespace KeyframedValueReader {
// True when the fast path applies (reading, and the stream's entry for the
// class has our layout CRC).
bool UseFastPath(MetaStream* stream, MetaClassDescription* desc);
// Reads one value of the described type; false when it did not read whole.
bool ReadValue(MetaStream* stream, void* value, MetaClassDescription* valueDesc);
bool HasBlocking(MetaStream* stream);
}  // namespace KeyframedValueReader

template <class T>
class KeyframedValue : public KeyframedValueInterface, public AnimatedValueInterface<T> {
public:
    struct Sample {
        float mTime = 0.0f;
        float mRecipTimeToNextSample = 1.0f;
        bool  mbInterpolateToNextKey = true;
        int   mTangentMode = eTangentUnknown;
        T     mValue = AnimZeroValue<T>();

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
            META_MEMBER(pDesc, Sample, mTime);
            META_MEMBER(pDesc, Sample, mbInterpolateToNextKey);
            META_MEMBER_FLAGS(pDesc, Sample, mTangentMode, MetaMemberFlag_EnumIntType)
                ->AddEnumValue("eTangentFlat", 4).AddEnumValue("eTangentSmooth", 3).AddEnumValue("eTangentKnot", 2)
                .AddEnumValue("eTangentStepped", 1).AddEnumValue("eTangentUnknown", 0);
            META_MEMBER(pDesc, Sample, mValue);
            META_MEMBER_FLAGS(pDesc, Sample, mRecipTimeToNextSample,
                              MetaMemberFlag_NotSerialized | MetaMemberFlag_0x20);
        }
    };

    KeyframedValue() : mMinVal(DefaultRange()), mMaxVal(DefaultRange()) {}

    // ---- The value
    void ComputeValue(void* value, float* contribution, float time, float) override;
    float GetMinTime() override { return mSamples.GetSize() ? mSamples[0].mTime : 1000000.0f; }
    float GetMaxTime() override { return mSamples.GetSize() ? mSamples[mSamples.GetSize() - 1].mTime : 0.0f; }
    bool IsPoseValue() const override { return mSamples.GetSize() < 2; }
    bool IsEmptyValue() const override { return mSamples.GetSize() == 0; }
    MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescription_Typed<KeyframedValue<T>>::GetMetaClassDescription();
    }
    void* GetMetaClassObjPointer() const override { return const_cast<KeyframedValue<T>*>(this); }

    // ---- The samples
    Symbol GetKeysName() const override { return this->mName; }
    int    GetNumSamples() override { return mSamples.GetSize(); }
    void*  GetSampleData(int i) override { return mSamples.DCArrayNM<Sample>::GetElement(i); }
    MetaClassDescription* GetSampleDataMetaClassDescription() override {
        return MetaClassDescription_Typed<Sample>::GetMetaClassDescription();
    }
    void* GetSampleValue(int i) override {
        Sample* s = mSamples.DCArrayNM<Sample>::GetElement(i);
        return s ? &s->mValue : nullptr;
    }
    MetaClassDescription* GetSampleValueMetaClassDescription() override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    bool GetKeysFlag(int mask) override { return (this->mFlags & (uint32_t)mask) != 0; }
    int  GetType() const override { return (int)(this->mFlags >> 24); }

    // 1 / gap to the next sample (0 for gaps of 0.0001 s or less), 1 for the last.
    void ComputeRecipTimes();

    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                const MetaMemberDescription* pContext, void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        pDesc->AddMember("Baseclass_AnimatedValueInterface<T>",
                         MetaBaseClassOffset<KeyframedValue<T>, AnimatedValueInterface<T>>(), MetaMemberFlag_BaseClass,
                         &MetaClassDescription_Typed<AnimatedValueInterface<T>>::GetMetaClassDescription);
        MetaAddBaseClass<KeyframedValue<T>, KeyframedValueInterface>(pDesc);
        META_MEMBER(pDesc, KeyframedValue<T>, mMinVal);
        META_MEMBER(pDesc, KeyframedValue<T>, mMaxVal);
        META_MEMBER(pDesc, KeyframedValue<T>, mSamples);
        pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    }

    T               mMinVal;
    T               mMaxVal;
    DCArray<Sample> mSamples;

private:
    static T DefaultRange() {
        if constexpr (std::is_same_v<T, Transform>) return Transform::kIdentity;
        else if constexpr (std::is_arithmetic_v<T>) return T(0);
        else return T();   // Color and Quaternion default to (0, 0, 0, 1)
    }
    // Modes outside the table choose control points as a knot does.
    int Mode(int i) const {
        const int m = mSamples[i].mTangentMode;
        return (m < eTangentUnknown || m > eTangentFlat) ? eTangentKnot : m;
    }
    bool ReadFast(MetaStream* stream);
};

template <class T>
void KeyframedValue<T>::ComputeValue(void* out, float* contribution, float x, float) {
    T& value = *static_cast<T*>(out);
    const int n = mSamples.GetSize();
    constexpr bool kTransform = std::is_same_v<T, Transform>;
    if (n == 0) {
        value = AnimZeroValue<T>();
        AnimSetContribution<T>(contribution, 0.0f);
        return;
    }
    AnimSetContribution<T>(contribution, 1.0f);
    if (n == 1 || x < mSamples[0].mTime) { value = mSamples[0].mValue; return; }
    if (x >= mSamples[n - 1].mTime) { value = mSamples[n - 1].mValue; return; }

    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) >> 1;
        if (x >= mSamples[mid].mTime) lo = mid;
        else hi = mid;
    }
    const float s = (x - mSamples[lo].mTime) * mSamples[lo].mRecipTimeToNextSample;
    const int mlo = Mode(lo), mhi = Mode(hi);
    const T& v1 = mSamples[lo].mValue;
    const T& v2 = mSamples[hi].mValue;
    if (mlo == eTangentKnot && mhi == eTangentKnot) { value = AnimBlend(v1, v2, s); return; }
    if (mlo == eTangentStepped) { value = v1; return; }

    T p0 = mlo == eTangentFlat ? v2
         : mlo == eTangentSmooth ? (lo >= 1 ? mSamples[lo - 1].mValue : v1)
         : AnimBlend(v2, v1, 2.0f);
    T p3 = mhi == eTangentFlat ? v1
         : mhi == eTangentSmooth ? (hi + 1 < n ? mSamples[hi + 1].mValue : v2)
         : AnimBlend(v1, v2, 2.0f);
    const CatmullRomCurve<T> curve(p0, v1, v2, p3);
    value = curve.GetPoint(s);
    if constexpr (std::is_same_v<T, Quaternion>) value.Normalize();
    else if constexpr (kTransform) value.mRot.Normalize();
    else if constexpr (IsVertexSample<T>::value) {
        // The curve answers a stored sample's data: the result takes its own.
        value._GetData();
        value.FinalizeMix();
    }
}

template <class T>
void KeyframedValue<T>::ComputeRecipTimes() {
    const int n = mSamples.GetSize();
    for (int i = 0; i + 1 < n; ++i) {
        const float gap = mSamples[i + 1].mTime - mSamples[i].mTime;
        mSamples[i].mRecipTimeToNextSample = gap > 0.0001f ? 1.0f / gap : 0.0f;
    }
    if (n > 0) mSamples[n - 1].mRecipTimeToNextSample = 1.0f;
}

template <class T>
bool KeyframedValue<T>::ReadFast(MetaStream* stream) {
    using namespace KeyframedValueReader;
    MetaClassDescription* valueDesc = MetaClassDescription_Typed<T>::GetMetaClassDescription();
    const bool blocking = HasBlocking(stream);
    const bool valueBlocked = blocking && !(valueDesc->mFlags & MetaFlag_NoBlock);
    uint32_t blockLength = 0;
    if (blocking) {
        stream->serialize_uint32(blockLength);
        stream->serialize_uint32(blockLength);
    }
    stream->serialize_Symbol(this->mName);
    stream->serialize_uint32(this->mFlags);
    for (T* range : {&mMinVal, &mMaxVal}) {
        if (valueBlocked) stream->serialize_uint32(blockLength);
        *range = DefaultRange();
        if (!ReadValue(stream, range, valueDesc)) return false;
    }
    if (blocking) stream->serialize_uint32(blockLength);
    int count = 0;
    stream->serialize_int(count);
    if (stream->GetErrorBits()) return false;
    if (count <= 0) return true;
    // Each sample takes at least its time, flag and mode.
    if ((int64_t)count * 9 > stream->GetBytesRemaining()) {
        stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return false;
    }
    mSamples.Clear();
    mSamples.AllocateElements(count);
    for (int i = 0; i < count; ++i) {
        Sample& s = mSamples[i];
        s = Sample();
        stream->serialize_float(s.mTime);
        stream->serialize_bool(s.mbInterpolateToNextKey);
        stream->serialize_int(s.mTangentMode);
        if (valueBlocked) stream->serialize_uint32(blockLength);
        if (!ReadValue(stream, &s.mValue, valueDesc)) return false;
    }
    return stream->GetErrorBits() == 0;
}

template <class T>
MetaOpResult KeyframedValue<T>::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                        const MetaMemberDescription* pContext, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    KeyframedValue<T>* value = static_cast<KeyframedValue<T>*>(pObj);
    if (!stream || !value) return eMetaOp_Fail;
    MetaOpResult result;
    if (KeyframedValueReader::UseFastPath(stream, const_cast<MetaClassDescription*>(pDesc)))
        result = value->ReadFast(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
    else
        result = Meta::MetaOperation_Serialize(pObj, pDesc, pContext, pUserData);
    // Whichever reader ran, evaluation needs the reciprocal gaps.
    value->ComputeRecipTimes();
    return result;
}
