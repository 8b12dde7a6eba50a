// Decoding of packed phoneme keys.
#include "Animation/CompressedPhonemeKeys.h"

#include <cmath>
#include <cstring>

#include "Animation/AnimationValueSerializeContext.h"

const Symbol CompressedPhonemeKeys::smDefaultPhonemes[kNumDefaultPhonemes] = {
    Symbol("AA"), Symbol("EE"), Symbol("I"),  Symbol("O"),  Symbol("U"),       Symbol("MM"),     Symbol("FV"),
    Symbol("TH"), Symbol("LL"), Symbol("NN"), Symbol("SH"), Symbol("Default"), Symbol("Neutral")};

namespace {
constexpr int kFirstBlock = 32;
// f / (2^w - 1); widths past 32 bits have already marked the reader bad.
float Fraction(uint32_t f, int w) { return w <= 0 || w > 32 ? 0.0f : (float)((double)f / (std::ldexp(1.0, w) - 1.0)); }
}  // namespace

MetaClassDescription* CompressedPhonemeKeys::GetValueClassDescription() {
    return MetaClassDescription_Typed<PhonemeKey>::GetMetaClassDescription();
}

MetaClassDescription* CompressedPhonemeKeys::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<CompressedPhonemeKeys>::GetMetaClassDescription();
}

void CompressedPhonemeKeys::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<CompressedPhonemeKeys, AnimationValueInterfaceBase>(pDesc);
}

void CompressedPhonemeKeys::SetStreams(const uint8_t* keys, int keyBytes, const uint8_t* times, int timeBytes) {
    mSampleBits = DeltaBitReader();
    mSampleBits.mpData = keys;
    mSampleBits.mSizeInBits = (int64_t)keyBytes * 8;
    mTimeKeys.SetStream(times, timeBytes);
    mNumKeys = (int)mSampleBits.ReadAt(0, 14);
    for (int i = 0; i < 5; ++i) mHeaderBits[i] = (uint8_t)mSampleBits.ReadAt(14 + 3 * i, 3);
    mPhonemeBits = (uint8_t)mSampleBits.ReadAt(29, 3);
    // Keys need the whole header and their times.
    if (mNumKeys > 0 && (mSampleBits.mSizeInBits < kFirstBlock || mTimeKeys.mReader.mSizeInBits < 13)) mNumKeys = 0;
    Initialize();
    mTimeKeys.Start(mNumKeys);
}

bool CompressedPhonemeKeys::SerializeIn(AnimationValueSerializeContext* context, int) {
    if (!context || !context->mpStream) return false;
    int keyBytes = 0, timeBytes = 0;
    const uint8_t* keys = ReadPackedStream(context, keyBytes);
    if (!keys) return false;
    const uint8_t* times = ReadPackedStream(context, timeBytes);
    if (!times) return false;
    SetStreams(keys, keyBytes, times, timeBytes);
    return true;
}

void CompressedPhonemeKeys::Initialize() {
    mCurrentSample = -1;
    mSampleBits.mPosition = kFirstBlock;
    mSampleBits.mbBad = false;
    mBlockSample = 0;
    mBlockSize = 1;
}

void CompressedPhonemeKeys::ReadBlockHeader() {
    mFadeInBits = (uint8_t)mSampleBits.Read(mHeaderBits[0]);
    mHoldBits = (uint8_t)mSampleBits.Read(mHeaderBits[1]);
    mFadeOutBits = (uint8_t)mSampleBits.Read(mHeaderBits[2]);
    mContributionBits = (uint8_t)mSampleBits.Read(mHeaderBits[3]);
    mBlockSize = mSampleBits.Read(mHeaderBits[4] + 1);
    const uint32_t raw = mSampleBits.Read(32);
    std::memcpy(&mScale, &raw, 4);
    if (!std::isfinite(mScale)) mScale = 0.0f;
}

void CompressedPhonemeKeys::DecompressSample(PhonemeKey& out) {
    const uint32_t index = mSampleBits.Read(mPhonemeBits);
    // The index comes from the file: one past the table names no phoneme.
    out.mPhoneme = index < (uint32_t)kNumDefaultPhonemes ? smDefaultPhonemes[index] : PhonemeKey::kNeutralPhoneme.mPhoneme;
    const uint32_t fi = mSampleBits.Read(mFadeInBits);
    const uint32_t h = mSampleBits.Read(mHoldBits);
    const uint32_t fo = mSampleBits.Read(mFadeOutBits);
    const uint32_t c = mSampleBits.Read(mContributionBits);
    out.mFadeInTime = mFadeInBits ? mScale * Fraction(fi, mFadeInBits) : mScale;
    out.mHoldTime = mHoldBits ? mScale * Fraction(h, mHoldBits) : 0.0f;
    out.mFadeOutTime = mFadeOutBits ? mScale * Fraction(fo, mFadeOutBits) : mScale;
    out.mTargetContribution = mContributionBits ? Fraction(c, mContributionBits) : 1.0f;
}

void CompressedPhonemeKeys::ComputeValue(void* value, float* contribution, float time, float) {
    PhonemeKey& out = *static_cast<PhonemeKey*>(value);
    if (mNumKeys == 0) {
        out = PhonemeKey::kNeutralPhoneme;
        contribution[0] = 0.0f;
        return;
    }
    float lo = 0.0f, hi = 0.0f;
    const int k = mTimeKeys.SetTime(time, mNumKeys, lo, hi);
    if (k < mCurrentSample) Initialize();
    while (mCurrentSample < k) {
        ++mCurrentSample;
        ++mBlockSample;
        if (mCurrentSample >= mNumKeys) break;
        if ((uint32_t)mBlockSample >= mBlockSize) {
            ReadBlockHeader();
            mBlockSample = 0;
        }
        DecompressSample(out);
    }
    contribution[0] = 1.0f;
}
