// After-effect inputs from the after-effect state.

#include "Effects/Q5EffectAEScreenSpaceInterface.h"

#include "Effects/Q5AfterEffectManager.h"
#include "Effects/Q5Effect.h"

Q5Texture* (*Q5EffectAEScreenSpaceInterface::spBufferTexture)(int) = nullptr;
float Q5EffectAEScreenSpaceInterface::smDeltaU = 0.0f;
float Q5EffectAEScreenSpaceInterface::smDeltaV = 0.0f;
const int Q5EffectAEScreenSpaceInterface::kSlotBufferTypes[12] = {1, 2, 3, 4, 0, 6, 7, 8, 17, 15, 16, -1};

namespace {
// Slots by buffer type.
enum { kGauss1 = 0, kGauss2, kGauss3, kGauss4, kRenderTarget, kGlow, k2DShadow, k2DShadowMask, kDepth, kNormal, kOutline, kCurrent };
}

static_assert(sizeof(Q5EffectAEScreenSpaceInterface::Inputs) == 17 * 4, "inputs are compared as bytes: no padding");

Q5EffectAEScreenSpaceInterface::Inputs Q5EffectAEScreenSpaceInterface::CurrentInputs() {
    using M = Q5AfterEffectManager;
    return {M::mDimSelectionAmount, smDeltaU, smDeltaV, M::m2DShadowIntensityB, M::m2DShadowIntensityC,
            M::mFXColorTint, M::mFXColorOpacity, M::mFXLevelsBlackPoint, M::mFXLevelsWhitePoint, M::mFXIntensity,
            M::mFXCartoonEnabled ? 1u : 0u, M::mOutlineDistanceFader, M::mOutineMaxZ, M::mOutineMinZ};
}

void Q5EffectAEScreenSpaceInterface::SetParameters() { SetParameters(CurrentInputs()); }

void Q5EffectAEScreenSpaceInterface::SetParameters(const Inputs& in) {
    *this = Q5EffectAEScreenSpaceInterface();
    mDimSelection = in.mDim;
    mDeltaU = in.mDeltaU;
    mDeltaV = in.mDeltaV;
    mBackgroundStrength = in.mBackground;
    mContourStrength = in.mContour;
    mTint = in.mTint;
    mTintOpacity = in.mTintOpacity;
    mLevelsBlack = in.mLevelsBlack;
    mLevelsWhite = in.mLevelsWhite < mLevelsBlack + 0.1f ? mLevelsBlack + 0.1f : in.mLevelsWhite;
    mLevelsIntensity = in.mLevelsIntensity;
    if (spBufferTexture)
        for (int slot : {kGauss1, kGauss2, kGauss3, kGauss4, kRenderTarget, kGlow, kCurrent, k2DShadow, k2DShadowMask})
            mpTextures[slot] = spBufferTexture(kSlotBufferTypes[slot]);
    if (in.mbCartoon) {
        mOutlineDistanceFader = in.mOutlineDistanceFader;
        mOutlineMaxZ = in.mOutlineMaxZ;
        mOutlineMinZ = in.mOutlineMinZ;
        if (spBufferTexture)
            for (int slot : {kNormal, kDepth, kOutline}) mpTextures[slot] = spBufferTexture(kSlotBufferTypes[slot]);
    }
}

bool Q5EffectAEScreenSpaceInterface::SameValues(const Q5EffectAEScreenSpaceInterface& o) const {
    const float a[] = {mDimSelection, mDeltaU, mDeltaV, mBackgroundStrength, mContourStrength, mTint.r, mTint.g,
                       mTint.b, mTint.a, mTintOpacity, mLevelsBlack, mLevelsWhite, mLevelsIntensity, mOutlineMaxZ,
                       mOutlineMinZ, mOutlineDistanceFader};
    const float b[] = {o.mDimSelection, o.mDeltaU, o.mDeltaV, o.mBackgroundStrength, o.mContourStrength, o.mTint.r,
                       o.mTint.g, o.mTint.b, o.mTint.a, o.mTintOpacity, o.mLevelsBlack, o.mLevelsWhite,
                       o.mLevelsIntensity, o.mOutlineMaxZ, o.mOutlineMinZ, o.mOutlineDistanceFader};
    return __builtin_memcmp(a, b, sizeof a) == 0 && __builtin_memcmp(mpTextures, o.mpTextures, sizeof mpTextures) == 0;
}

void Q5EffectAEScreenSpaceInterface::Commit() {
    // Every object of a frame commits the same after-effect state as a rule.
    static Q5HashMemo<28> sLast;
    Q5HashWords<28> h;
    for (float f : {mDimSelection, mDeltaU, mDeltaV, mBackgroundStrength, mContourStrength}) h.Float(f);
    for (int slot : {kGauss1, kGauss2, kGauss3, kGauss4, kRenderTarget, kGlow, k2DShadow, k2DShadowMask, kCurrent})
        h.Pointer(mpTextures[slot]);
    for (float f : {mTint.r, mTint.g, mTint.b, mTint.a, mTintOpacity, mLevelsBlack, mLevelsWhite, mLevelsIntensity})
        h.Float(f);
    for (int slot : {kDepth, kNormal, kOutline}) h.Pointer(mpTextures[slot]);
    for (float f : {mOutlineMaxZ, mOutlineMinZ, mOutlineDistanceFader}) h.Float(f);
    mHash = sLast.Hash(h.mWords, h.mCount);
    mVariance = 0;
}

void Q5EffectAEScreenSpaceInterface::Apply(Q5Effect* effect, const Q5EffectParameters& needed,
                                           const Q5EffectParameterInterface*) {
    effect->SetFXConst(eFXParam_sDimSelectionIntensity, mDimSelection);
    effect->SetFXConst(eFXParam_sDeltaU, mDeltaU);
    effect->SetFXConst(eFXParam_sDeltaV, mDeltaV);
    effect->SetFXConst(eFXParam_sBackgroundStrenght, mBackgroundStrength);
    effect->SetFXConst(eFXParam_sContourStrenght, mContourStrength);
    if (needed.TestParameter(eFXParam_sOutlineDistFader)) effect->SetFXConst(eFXParam_sOutlineDistFader, mOutlineDistanceFader);
    if (needed.TestParameter(eFXParam_sCartoonNearZ)) effect->SetFXConst(eFXParam_sCartoonNearZ, mOutlineMinZ);
    if (needed.TestParameter(eFXParam_sCartoonFarZ)) effect->SetFXConst(eFXParam_sCartoonFarZ, mOutlineMaxZ);
    auto texture = [&](EffectParameters p, int slot) {
        if (needed.TestParameter(p) && mpTextures[slot]) effect->SetTexture(p, mpTextures[slot]);
    };
    texture(eFXParam_sGaussX1Map, kGauss1);
    texture(eFXParam_sGaussX2Map, kGauss2);
    texture(eFXParam_sGaussX3Map, kGauss3);
    texture(eFXParam_sGaussX4Map, kGauss4);
    texture(eFXParam_sRenderTargetMap, kRenderTarget);
    texture(eFXParam_sGlowMap, kGlow);
    texture(eFXParam_sTempTextureMap, kCurrent);
    texture(eFXParam_s2DShadowTexture, k2DShadow);
    texture(eFXParam_s2DShadowMaskTexture, k2DShadowMask);
    if (needed.TestParameter(eFXParam_colorPlaneColor)) effect->SetFXConst(eFXParam_colorPlaneColor, mTint);
    if (needed.TestParameter(eFXParam_colorPlaneOpacity)) effect->SetFXConst(eFXParam_colorPlaneOpacity, mTintOpacity);
    if (needed.TestParameter(eFXParam_levelsWhite)) effect->SetFXConst(eFXParam_levelsWhite, mLevelsWhite);
    if (needed.TestParameter(eFXParam_levelsBlack)) effect->SetFXConst(eFXParam_levelsBlack, mLevelsBlack);
    if (needed.TestParameter(eFXParam_levelsIntensity)) effect->SetFXConst(eFXParam_levelsIntensity, mLevelsIntensity);
    texture(eFXParam_sDepthtTargetMap, kDepth);
    texture(eFXParam_sNormalTargetMap, kNormal);
    texture(eFXParam_sOutlineTargetMap, kOutline);
}

void Q5EffectAEScreenSpaceInterface::ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) {
    effect->InternalApplyInterface(this, previous);
}
