// Phoneme keys packed in bit fields: a header of field widths, then blocks
// that share a time scale and widths. Keys are decoded forward as time
// passes; a jump back restarts from the first key.
#pragma once

#include <cstdint>

#include "Animation/CompressedDeltaKeys.h"
#include "Animation/PhonemeKey.h"

class CompressedPhonemeKeys : public AnimationValueInterfaceBase {
public:
    static constexpr int kNumDefaultPhonemes = 13;
    static const Symbol smDefaultPhonemes[kNumDefaultPhonemes];

    MetaClassDescription* GetValueClassDescription() override;
    bool SerializeIn(AnimationValueSerializeContext* context, int version) override;
    // Writes the output only when a new key is decoded.
    void ComputeValue(void* value, float* contribution, float time, float) override;
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    // The stream from bytes (tests and tools); the times as for SerializeIn.
    void SetStreams(const uint8_t* keys, int keyBytes, const uint8_t* times, int timeBytes);
    int GetNumKeys() const { return mNumKeys; }

private:
    void Initialize();
    void ReadBlockHeader();
    void DecompressSample(PhonemeKey& out);

    CompressedTimeKeys mTimeKeys;
    DeltaBitReader     mSampleBits;
    int      mCurrentSample = -1;
    int      mBlockSample = 0;
    float    mScale = 0.0f;
    int      mNumKeys = 0;
    uint8_t  mHeaderBits[5] = {};   // widths of the block fields: fade-in, hold, fade-out, contribution, block size - 1
    uint8_t  mPhonemeBits = 0;
    uint8_t  mFadeInBits = 0, mHoldBits = 0, mFadeOutBits = 0, mContributionBits = 0;
    uint32_t mBlockSize = 1;
};
