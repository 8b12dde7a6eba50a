// The inputs of the full-screen after-effect passes: the after-effect buffers
// as textures, texel sizes, and the tint, levels, dim-selection, 2D-shadow and
// outline settings of the after-effect state.
#pragma once

#include "Effects/Q5EffectParameterInterface.h"
#include "Foundation/Color.h"

class Q5Texture;

class Q5EffectAEScreenSpaceInterface : public Q5EffectParameterInterface {
public:
    // The after-effect buffer manager's answers: a buffer's texture as input
    // (type -1: the current render target) and the texel deltas. Unset: none.
    static Q5Texture* (*spBufferTexture)(int type);
    static float smDeltaU, smDeltaV;

    // The after-effect state SetParameters reads besides the buffers'
    // textures, word for word (no padding, compared as bytes): the same
    // inputs make the same record while there is no buffer manager to ask.
    struct Inputs {
        float    mDim, mDeltaU, mDeltaV, mBackground, mContour;
        Color    mTint;
        float    mTintOpacity, mLevelsBlack, mLevelsWhite, mLevelsIntensity;
        uint32_t mbCartoon;
        float    mOutlineDistanceFader, mOutlineMaxZ, mOutlineMinZ;
        bool operator==(const Inputs& o) const { return __builtin_memcmp(this, &o, sizeof *this) == 0; }
    };
    static Inputs CurrentInputs();

    void SetParameters();
    void SetParameters(const Inputs& in);

    // The same values bit for bit (the hash left out).
    bool SameValues(const Q5EffectAEScreenSpaceInterface& o) const;

    void Commit() override;
    void Apply(Q5Effect* effect, const Q5EffectParameters& needed, const Q5EffectParameterInterface* previous) override;
    void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) override;

    enum { kCurrentTarget = 11 };
    // The buffer types of the twelve texture slots, in slot order (-1: the current target).
    static const int kSlotBufferTypes[12];

    float      mDimSelection = 0.0f, mDeltaU = 0.0f, mDeltaV = 0.0f, mBackgroundStrength = 0.0f, mContourStrength = 0.0f;
    Q5Texture* mpTextures[12] = {};
    Color      mTint{0.0f, 0.0f, 0.0f, 0.0f};
    float      mTintOpacity = 0.0f;
    float      mLevelsBlack = 0.0f, mLevelsWhite = 0.0f, mLevelsIntensity = 0.0f;
    float      mOutlineMaxZ = 0.0f, mOutlineMinZ = 0.0f, mOutlineDistanceFader = 0.0f;
};
