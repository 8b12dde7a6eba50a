// A texture's sampler states (wrap in U and V, filtering) packed into one word.
#pragma once

#include <cstdint>

class MetaClassDescription;

// Wrap codes of the sampler fields 0 and 1.
enum Q5TextureWrap { eTxWrap_Clamp = 0, eTxWrap_Repeat = 1, eTxWrap_Clamp2 = 2 };

class Q5SamplerStateBlock {
public:
    enum { kNumStates = 4 };
    enum { eSamplerWrapU = 0, eSamplerWrapV = 1, eSamplerFiltered = 2 };

    struct Entry {
        uint32_t mShift;
        uint32_t mMask;
    };

    static const uint32_t smStateBitCount[kNumStates];
    static Entry smEntries[kNumStates];

    static Q5SamplerStateBlock kEmpty;
    static Q5SamplerStateBlock kInvalid;
    static Q5SamplerStateBlock kDefault;   // repeat, repeat, filtered, 0 after Initialize

    unsigned long mData = 0;   // the 32-bit word; streamed as 4 bytes

    static void Initialize();

    void InternalSetSamplerState(unsigned int state, unsigned int value) {
        const Entry& e = smEntries[state];
        mData = (mData & ~e.mMask) | (value << e.mShift);
    }
    unsigned int InternalGetSamplerState(unsigned int state) const {
        const Entry& e = smEntries[state];
        return (mData & e.mMask) >> e.mShift;
    }

    bool operator==(const Q5SamplerStateBlock& o) const { return mData == o.mData; }
    bool operator!=(const Q5SamplerStateBlock& o) const { return mData != o.mData; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
