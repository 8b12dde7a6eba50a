// The sampler-state packing and the named sampler blocks.
#include "Render/Q5SamplerStateBlock.h"

#include "ObjectModel/MetaClassDescription_Typed.h"

const uint32_t Q5SamplerStateBlock::smStateBitCount[kNumStates] = {4, 4, 1, 4};
Q5SamplerStateBlock::Entry Q5SamplerStateBlock::smEntries[kNumStates] = {};

Q5SamplerStateBlock Q5SamplerStateBlock::kEmpty;
Q5SamplerStateBlock Q5SamplerStateBlock::kInvalid = {0xFFFFFFFFu};
Q5SamplerStateBlock Q5SamplerStateBlock::kDefault;

void Q5SamplerStateBlock::Initialize() {
    uint32_t bit = 0;
    for (int i = 0; i < kNumStates; ++i) {
        smEntries[i].mShift = bit;
        smEntries[i].mMask = ((1u << smStateBitCount[i]) - 1u) << bit;
        bit += smStateBitCount[i];
    }
    kDefault = kEmpty;
    kDefault.InternalSetSamplerState(eSamplerWrapU, eTxWrap_Repeat);
    kDefault.InternalSetSamplerState(eSamplerWrapV, eTxWrap_Repeat);
    kDefault.InternalSetSamplerState(eSamplerFiltered, 1);
}

void Q5SamplerStateBlock::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Q5SamplerStateBlock, mData);
}
