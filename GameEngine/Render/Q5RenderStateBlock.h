// Sixteen render states packed into three words, so render instances compare
// and sort by state cheaply and the device skips unchanged states with three
// word comparisons before it looks at single fields.
#pragma once

#include <cstdint>

class MetaClassDescription;

// The sixteen render states of a block, in packing order.
enum Q5RenderState : unsigned int {
    eRSReserved = 0,            // nothing reads it
    eRSDepthBias = 1,           // only zero versus non-zero matters
    eRSZEnable = 2,
    eRSZWriteEnable = 3,
    eRSZFunc = 4,               // a ZTestFunction code
    eRSCullMode = 5,            // eRSCullNone, eRSCullClockwise, eRSCullCounterClockwise
    eRSInvertCullMode = 6,
    eRSAlphaTestEnable = 7,
    eRSAlphaFunc = 8,           // a ZTestFunction code
    eRSAlphaRef = 9,            // 0..255
    eRSAlphaBlendEnable = 10,
    eRSBlendOp = 11,            // 1 add, 2 subtract, 3 reverse subtract
    eRSSrcBlend = 12,           // blend factor codes 1..14
    eRSDestBlend = 13,
    eRSColorWriteEnable = 14,   // bit 0 red, 1 green, 2 blue, 3 alpha
    eRSBlendColor = 15,         // a packed Color8
};

// Values of eRSCullMode and eRSColorWriteEnable.
enum : unsigned int { eRSCullNone = 1, eRSCullClockwise = 2, eRSCullCounterClockwise = 3 };
enum : unsigned int { eRSColorWriteRGB = 7, eRSColorWriteAll = 15 };

class Q5RenderStateBlock {
public:
    enum { kNumStates = 16, kNumWords = 3 };

    // Where one state lives: its word, its shift and its mask within the word.
    struct Entry {
        uint32_t mWord;
        uint32_t mShift;
        uint32_t mMask;
    };

    static const uint32_t smStateBitCount[kNumStates];
    static Entry smEntries[kNumStates];

    static Q5RenderStateBlock kEmpty;     // all words 0: the empty mask
    static Q5RenderStateBlock kInvalid;   // every bit set: forces a full resend
    static Q5RenderStateBlock kDefault;   // the default states, built by Initialize

    uint32_t mData[kNumWords] = {0, 0, 0};

    // Builds the packing table from the widths and fills kDefault.
    static void Initialize();

    // The value is not masked: callers pass values that fit the field.
    void InternalSetRenderState(unsigned int state, unsigned int value) {
        const Entry& e = smEntries[state];
        mData[e.mWord] = (mData[e.mWord] & ~e.mMask) | (value << e.mShift);
    }
    unsigned int InternalGetRenderState(unsigned int state) const {
        const Entry& e = smEntries[state];
        return (mData[e.mWord] & e.mMask) >> e.mShift;
    }
    void SetStateMask(unsigned int state) { mData[smEntries[state].mWord] |= smEntries[state].mMask; }

    // The states the mask selects come from other, the rest from this block.
    Q5RenderStateBlock Merge(const Q5RenderStateBlock& other, const Q5RenderStateBlock& mask) const {
        return Q5RenderStateBlock{{(mData[0] & ~mask.mData[0]) | (other.mData[0] & mask.mData[0]),
                                   (mData[1] & ~mask.mData[1]) | (other.mData[1] & mask.mData[1]),
                                   (mData[2] & ~mask.mData[2]) | (other.mData[2] & mask.mData[2])}};
    }

    // Blend and alpha-test fields of a RenderDevice::eBlendMode; modes above 9 change nothing.
    void SetBlendMode(unsigned int mode, bool forceAlpha);

    // FNV-1 steps over the sixteen widths: the packing enters compiled effects' CRC.
    static void CalculateStateCrc(uint32_t& crc);

    bool operator==(const Q5RenderStateBlock& o) const {
        return mData[0] == o.mData[0] && mData[1] == o.mData[1] && mData[2] == o.mData[2];
    }
    bool operator!=(const Q5RenderStateBlock& o) const { return !(*this == o); }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

// The depth-test function of a material: a code of the render state eRSZFunc.
class ZTestFunction {
public:
    enum : int { eNever = 1, eGreater, eEqual, eGreaterEqual, eLess, eNotEqual, eLessEqual, eAlways };

    int mZTestType = eGreaterEqual;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
