// The render-state packing, the named blocks and the blend-mode table.
#include "Render/Q5RenderStateBlock.h"

#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"

const uint32_t Q5RenderStateBlock::smStateBitCount[kNumStates] = {1, 5, 1, 1, 4, 2, 1, 1, 4, 8, 1, 3, 4, 4, 4, 32};
Q5RenderStateBlock::Entry Q5RenderStateBlock::smEntries[kNumStates] = {};

Q5RenderStateBlock Q5RenderStateBlock::kEmpty;
Q5RenderStateBlock Q5RenderStateBlock::kInvalid = {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
Q5RenderStateBlock Q5RenderStateBlock::kDefault;

namespace {

// One row of the blend-mode table; -1 leaves the field as it is.
struct BlendRow {
    int mAlphaTest, mAlphaFunc, mAlphaRef, mBlend, mOp, mSrc, mDest;
};

const BlendRow kBlendModes[10] = {
    {0, -1, -1, 0, -1, -1, -1},     // kBlendNormal
    {0, -1, -1, 1, 1, 5, 6},        // kBlendAlpha
    {1, 5, 127, 1, 1, 5, 6},        // kBlendAlphaAlphaTest
    {1, 5, 127, 0, -1, -1, -1},     // kBlendAlphaTest
    {1, 2, 128, 0, -1, -1, -1},     // kBlendInvAlphaTest
    {0, -1, -1, 1, 1, 2, 2},        // kBlendAdd
    {0, -1, -1, 1, 1, 9, 1},        // kBlendMultiply
    {0, -1, -1, 1, 1, 1, 4},        // kBlendInvMultiply
    {0, -1, -1, 1, 1, 5, 2},        // kBlendAlphaAdd
    {0, -1, -1, 1, 3, 5, 2},        // kBlendAlphaSubtract
};

MetaOpResult SerializeRenderStateBlock(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                       void* pUserData) {
    auto& block = *static_cast<Q5RenderStateBlock*>(pObj);
    auto& stream = *static_cast<MetaStream*>(pUserData);
    for (uint32_t& word : block.mData) stream.serialize_uint32(word);
    return eMetaOp_Succeed;
}

MetaOpResult EditorOpSucceeds(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

}  // namespace

void Q5RenderStateBlock::Initialize() {
    uint32_t word = 0, bit = 0;
    for (int i = 0; i < kNumStates; ++i) {
        const uint32_t width = smStateBitCount[i];
        if (bit + width > 32) {
            ++word;
            bit = 0;
        }
        smEntries[i].mWord = word;
        smEntries[i].mShift = bit;
        smEntries[i].mMask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u) << bit;
        bit += width;
    }
    static const uint32_t kDefaults[kNumStates] = {1, 0, 1, 0, 4, 2, 0, 0, 1, 0, 0, 1, 2, 1, 15, 0};
    kDefault = kEmpty;
    for (int i = 0; i < kNumStates; ++i) kDefault.InternalSetRenderState(i, kDefaults[i]);
}

void Q5RenderStateBlock::SetBlendMode(unsigned int mode, bool forceAlpha) {
    if (forceAlpha) {
        if (mode == 0) mode = 1;
        else if (mode == 3) mode = 2;
        else if (mode == 5) mode = 8;
    }
    if (mode > 9) return;
    const BlendRow& row = kBlendModes[mode];
    const Q5RenderState fields[] = {eRSAlphaTestEnable, eRSAlphaFunc, eRSAlphaRef, eRSAlphaBlendEnable,
                                    eRSBlendOp,         eRSSrcBlend,  eRSDestBlend};
    const int values[] = {row.mAlphaTest, row.mAlphaFunc, row.mAlphaRef, row.mBlend, row.mOp, row.mSrc, row.mDest};
    for (int i = 0; i < 7; ++i)
        if (values[i] >= 0) InternalSetRenderState(fields[i], unsigned(values[i]));
}

void Q5RenderStateBlock::CalculateStateCrc(uint32_t& crc) {
    for (uint32_t width : smStateBitCount) crc = (crc * 16777619u) ^ width;
}

void Q5RenderStateBlock::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &SerializeRenderStateBlock);
}

void ZTestFunction::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &EditorOpSucceeds);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPropertyBrowser, &EditorOpSucceeds);
    META_MEMBER(pDesc, ZTestFunction, mZTestType);
}
