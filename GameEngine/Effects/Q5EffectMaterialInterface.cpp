// Material and fog uploads.

#include "Effects/Q5EffectMaterialInterface.h"

#include "Effects/Q5Effect.h"
#include "Render/ShaderParams.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"

float Q5EffectMaterialInterface::SpecularExponentOf(float eccentricity) {
    const double e2 = double(eccentricity) * double(eccentricity);
    if (!(e2 * kMaxSpecularExponent > 1.0)) return kMaxSpecularExponent;
    return float(1.0 / e2);
}

void Q5EffectMaterialInterface::SetParameters(const Params& p, Scene* scene, float receiveShadows) {
    mSpecularExponent = SpecularExponentOf(p.mEccentricity);
    mSpecularColor = p.mSpecularColor;
    mSpecularIntensity = p.mReflectivity;
    mReflectivity = p.mReflectivity;
    mSilhouetteColor = p.mToonOutlineColor;
    mBumpDepth = p.mBumpDepth * 2.6f;
    mGlowIntensity = p.mGlowIntensity;
    mShadowIntensity = p.mDynamicShadowsIntensity == -1.0f ? receiveShadows : p.mDynamicShadowsIntensity;
    mbFogOn = scene && scene->IsFogEnabled();
    if (scene) {
        mFogColor = scene->GetFogColor();
        mMinFogDistance = scene->GetFogMinDistance();
        mMaxFogDistance = scene->GetFogMaxDistance();
    }
}

void Q5EffectMaterialInterface::SetCartoonOutlineSize(ShaderParams& params, const Vector3& position, Camera* camera) {
    if (!camera) return;
    const float o = params.GetToonOutlineSize();
    const float zMax = params.GetToonZConstMaxOutlineSize(), zMin = params.GetToonZConstMinOutlineSize();
    const float p = (zMax != 0.0f || zMin != 0.0f) ? camera->GetPixelScale(position, zMax, zMin)
                                                   : camera->GetPixelScale(position);
    mSilhouetteSize = 1.0f - o * (p * 5.0f * 0.006f);
}

void Q5EffectMaterialInterface::Commit() {
    Q5Hash32 h;
    auto color = [&h](const Color& c) {
        h.Float(c.r);
        h.Float(c.g);
        h.Float(c.b);
        h.Float(c.a);
    };
    h.Float(mSpecularExponent);
    h.Float(mSpecularIntensity);
    color(mSpecularColor);
    color(mDiffuseColor);
    h.Float(mReflectivity);
    h.Float(mBumpDepth);
    h.Float(mShadowIntensity);
    h.Float(mGlowIntensity);
    color(mSilhouetteColor);
    h.Float(mSilhouetteSize);
    h.Word(mbFogOn ? 1u : 0u);
    color(mFogColor);
    h.Float(mMinFogDistance);
    h.Float(mMaxFogDistance);
    mHash = h.mValue;
    mVariance = mbFogOn ? 0x100u : 0u;
}

void Q5EffectMaterialInterface::Apply(Q5Effect* effect, const Q5EffectParameters& needed,
                                      const Q5EffectParameterInterface*) {
    if (needed.Intersects(Q5EffectParameters::smMaterialParams)) {
        effect->SetFXConst(eFXParam_sMaterialSpecularExp, mSpecularExponent);
        effect->SetFXConst(eFXParam_sMaterialSpecularIntensity, mSpecularIntensity);
        effect->SetFXConst(eFXParam_sMaterialSpecularColor, mSpecularColor);
    }
    if (needed.TestParameter(eFXParam_sMaterialSilhouetteColor))
        effect->SetFXConst(eFXParam_sMaterialSilhouetteColor, mSilhouetteColor);
    if (needed.TestParameter(eFXParam_sMaterialSilhouetteSize))
        effect->SetFXConst(eFXParam_sMaterialSilhouetteSize, mSilhouetteSize);
    effect->SetFXConst(eFXParam_sMaterialShadowIntensity, mShadowIntensity);
    effect->SetFXConst(eFXParam_sGlowIntensity, mGlowIntensity);
    effect->SetFXConst(eFXParam_sMaterialReflectivity, mReflectivity);
    effect->SetFXConst(eFXParam_sMaterialDiffuseColor, mDiffuseColor);
    effect->SetFXConst(eFXParam_sMaterialBumpDepth, Vector4(mBumpDepth, mBumpDepth, 1.0f, 0.0f));
    if (needed.TestParameter(eFXParam_sFogColor)) effect->SetFXConst(eFXParam_sFogColor, mFogColor);
    if (needed.TestParameter(eFXParam_sMinFogDistance)) effect->SetFXConst(eFXParam_sMinFogDistance, mMinFogDistance);
    if (needed.TestParameter(eFXParam_sMaxFogDistance)) effect->SetFXConst(eFXParam_sMaxFogDistance, mMaxFogDistance);
}

void Q5EffectMaterialInterface::ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) {
    effect->InternalApplyInterface(this, previous);
}
