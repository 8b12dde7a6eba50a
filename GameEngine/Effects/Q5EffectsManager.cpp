// Effect types, names, validation, technique choice and the state CRC.

#include "Effects/Q5EffectsManager.h"

#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectManagerFFImpl_GL.h"
#include "Effects/Q5EffectParameters.h"
#include "Effects/Q5EffectSkinningInterface.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Render/Q5RenderPasses.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/RenderServices.h"

const Q5EffectsManager::Suffix Q5EffectsManager::kFeatureSuffixes[9] = {
    {0x1, "_SKN"}, {0x2, "_BMP"}, {0x10, "_ENV"}, {0x4, "_SCM"}, {0x8, "_LGT"},
    {0x20, "_AMB"}, {0x40, "_SPC"}, {0x80, "_ATST"}, {0x100, "_SLG"}};
const Q5EffectsManager::Suffix Q5EffectsManager::kVarianceSuffixes[9] = {
    {0x1, "_VND"}, {0x2, "_2LGT"}, {0x4, "_1LGT"}, {0x8, "_0LGT"}, {0x10, "_VNTM"},
    {0x20, "_3SL"}, {0x40, "_2SL"}, {0x80, "_1SL"}, {0x100, "_FOG"}};

const char* Q5EffectsManager::kEffectName[eEffect_Count];
const char* Q5EffectsManager::kEffectFile[eEffect_Count];
uint32_t Q5EffectsManager::kEffectFeatures[eEffect_Count];
uint32_t Q5EffectsManager::kEffectVariance[eEffect_Count];
int Q5EffectsManager::mCurrentTechnique = 0;
uint32_t Q5EffectsManager::mStateCrc = 0;
Q5EffectManagerImpl* Q5EffectsManager::mpImpl = nullptr;

namespace {

struct TypeRow {
    const char* mpName;
    const char* mpFile;
    uint32_t    mFeatures;
    uint32_t    mVariance;
};

const TypeRow kTypes[eEffect_Count] = {
    {"NormalMap3Lights", "NormalMap3Lights.fx", 0x1FF, 0x11F},
    {"NPRendering", "NPRendering.fx", 0x1, 0},
    {"NPRenderingNoSilhouette", "NPRenderingNoSilhouette.fx", 0x1, 0},
    {"NPRenderingEnv", "NPRenderingEnv.fx", 0x1, 0},
    {"NPRenderingSmooth", nullptr, 0x1, 0},
    {"Text", "Text.fx", 0, 0},
    {"Movie", "Movie.fx", 0x1, 0},
    {"SceneGlowAlphaBlend", "SceneGlowAlphaBlend.fx", 0x1, 0},
    {"SceneGlowAlphaTest", "SceneGlowAlphaTest.fx", 0x1, 0},
    {"SceneGlow", "SceneGlow.fx", 0x1, 0},
    {"SceneShadowBuffer", "SceneShadowBuffer4.fx", 0x1, 0xE0},
    {"SceneSoftShadowBuffer", "SceneSoftShadowBuffer4.fx", 0x1, 0xE0},
    {"FXScreenSpaceUV", "FX_ScreenSpaceUV.fx", 0x1, 0},
    {"SceneShadowMap", "SceneShadowMap.fx", 0x1, 0},
    {"SceneSoftShadowMap", "SceneSoftShadowMap.fx", 0x1, 0},
    {"SceneSoftShadowMapClear", "SceneSoftShadowMapClear.fx", 0, 0},
    {"Scene2DShadow", "Scene2DShadow.fx", 0x1, 0},
    {"ScenePreZ", "ScenePreZ.fx", 0x1, 0},
    {"ScenePreZAlphaTest", "ScenePreZAlphaTest.fx", 0x1, 0},
    {"SceneDepthOfField", "SceneDepthOfField.fx", 0x1, 0},
    {"Simple", "Simple.fx", 0, 0},
    {"FX_ShadowMap0Blur", "ScreenSpaceFX\\FullScreenShadowMap0Blur.fx", 0, 0},
    {"FX_ShadowMap1Blur", "ScreenSpaceFX\\FullScreenShadowMap1Blur.fx", 0, 0},
    {"FX_ShadowMap2Blur", "ScreenSpaceFX\\FullScreenShadowMap2Blur.fx", 0, 0},
    {"FX_ShadowMap3Blur", "ScreenSpaceFX\\FullScreenShadowMap3Blur.fx", 0, 0},
    {"FX_2DShadowDiffMask", "ScreenSpaceFX\\FullScreen2DShadowDiffMask.fx", 0, 0},
    {"FX_2DShadowFinal", "ScreenSpaceFX\\FullScreen2DShadowFinal.fx", 0, 0},
    {"FX_Glow", "ScreenSpaceFX\\FullScreenGlow.fx", 0, 0},
    {"FX_DepthOfField", "ScreenSpaceFX\\FullScreenDepthOfField.fx", 0, 0},
    {"FX_DimSelection", "ScreenSpaceFX\\FullScreenDimSelection.fx", 0, 0},
    {"FX_GaussianBlurX1", "ScreenSpaceFX\\FullScreenGaussianBlur.fx", 0, 0},
    {"FX_GaussianBlurX2", "ScreenSpaceFX\\FullScreenGaussianBlurX2.fx", 0, 0},
    {"FX_GaussianBlurX3", "ScreenSpaceFX\\FullScreenGaussianBlurX3.fx", 0, 0},
    {"FX_GaussianBlurX4", "ScreenSpaceFX\\FullScreenGaussianBlurX4.fx", 0, 0},
    {"FX_Simple", "ScreenSpaceFX\\FullScreenSimple.fx", 0, 0},
    {"FX_SimpleAlpha", "ScreenSpaceFX\\FullScreenSimpleAlphaBlend.fx", 0, 0},
    {"FX_Color", "ScreenSpaceFX\\FullScreenColor.fx", 0, 0},
    {"FX_Levels", "ScreenSpaceFX\\FullScreenLevels.fx", 0, 0},
    {"SceneNormal", "SceneNormal.fx", 0x1, 0},
    {"SceneDepth", "SceneDepth.fx", 0x1, 0},
    {"SceneDepthVisibility", "SceneDepthVisibility.fx", 0x1, 0},
    {"SceneFlatColor", "SceneFlatColor.fx", 0x1, 0},
    {"FX_Outline", "ScreenSpaceFX\\FullScreenOutline.fx", 0, 0},
    {"FX_FinalOutline", "ScreenSpaceFX\\FullScreenFinalOutline.fx", 0, 0},
    {"FX_OutlineBlur", "ScreenSpaceFX\\FullScreenOutlineBlur.fx", 0, 0},
};

}  // namespace

void Q5EffectsManager::FillTables() {
    for (int i = 0; i < eEffect_Count; ++i) {
        kEffectName[i] = kTypes[i].mpName;
        kEffectFile[i] = kTypes[i].mpFile;
        kEffectFeatures[i] = kTypes[i].mFeatures;
        kEffectVariance[i] = kTypes[i].mVariance;
    }
}

bool Q5EffectsManager::Q5InitEffectsSystem() {
    if (mpImpl) return true;
    FillTables();
    Q5RenderPasses::Initialize();
    Q5EffectParameters::Initialize();
    _CalculateStateCrc();
    MetaClassDescription_Typed<Q5EffectBinary>::GetMetaClassDescription();
    if (GetRenderServices().mView.mIsOpenGL2()) mpImpl = new Q5EffectManagerFXBImpl();
    else mpImpl = new Q5EffectManagerFFImpl_GL();
    if (mpImpl->Initialize()) return true;
    ConsoleMessage(0, "Render") << "Failed to initialize Q5EffectManagerImpl\n";
    delete mpImpl;
    mpImpl = nullptr;
    return false;
}

void Q5EffectsManager::Q5ReleaseEffectsSystem() {
    if (!mpImpl) return;
    if (ObjCacheMgr::spGlobalObjCache)
        ObjCacheMgr::spGlobalObjCache->UnloadAllOfType(MetaClassDescription_Typed<Q5EffectBinary>::GetMetaClassDescription());
    Q5EffectSkinningInterface::ClearSkinCache();
    delete mpImpl;
    mpImpl = nullptr;
}

unsigned long Q5EffectsManager::GetFeaturesForVariance(unsigned long features, unsigned long variance) {
    return (variance & eVariance_0LGT) ? (features & ~0x146ul) : features;
}

bool Q5EffectsManager::ValidateFeatures(unsigned long f, unsigned long v) {
    if ((f & eFeature_SCM) && !(f & eFeature_SPC)) return false;
    if ((v & eVariance_VND) && !(f & eFeature_LGT)) return false;
    if ((v & eVariance_0LGT) && ((v & eVariance_VND) || (f & 0x146))) return false;
    auto bits = [](unsigned long x) { return __builtin_popcountl(x); };
    if (bits(v & 0xE) > 1) return false;
    if (bits(v & 0xE0) > 1) return false;
    return true;
}

String Q5EffectsManager::GetShaderName(const String& base, unsigned long features, unsigned long variance) {
    String name = base;
    for (const Suffix& s : kFeatureSuffixes)
        if (features & s.mBit) name += s.mpText;
    if (variance)
        for (const Suffix& s : kVarianceSuffixes)
            if (variance & s.mBit) name += s.mpText;
    return name;
}

Handle<Q5EffectBinary> Q5EffectsManager::LoadEffect(Q5EffectType type, unsigned long features,
                                                    unsigned long variance) {
    if (unsigned(type) >= unsigned(eEffect_Count) || !mpImpl) return Handle<Q5EffectBinary>();
    features &= kEffectFeatures[type];
    variance &= kEffectVariance[type];
    features = GetFeaturesForVariance(features, variance);
    if (!ValidateFeatures(features, variance)) return Handle<Q5EffectBinary>();
    return mpImpl->LoadEffect(type, features, variance);
}

Handle<Q5EffectBinary> Q5EffectManagerFXBImpl::LoadEffect(Q5EffectType type, unsigned long features,
                                                          unsigned long variance) {
    const String name = Q5EffectsManager::GetShaderName(Q5EffectsManager::kEffectName[type], features, variance) +
                        "." + Q5EffectBinary::kExtension;
    Handle<Q5EffectBinary> handle(name);
    HandleObjectInfo* info = handle.GetHandleObjectInfo();
    if (!info || info == HandleBase::kNotFound || !info->HasObject())
        ConsoleMessage(0) << "Failed to load effect " << name << "\n";
    return handle;
}

int Q5EffectsManager::SetEffectTechnique(int t) {
    if (t == 7) {
        if (_ValidateTechnique(7)) mCurrentTechnique = 7;
        return mCurrentTechnique;
    }
    for (int i = t < 0 ? 0 : t; i <= 6; ++i)
        if (_ValidateTechnique(i)) {
            mCurrentTechnique = i;
            break;
        }
    return mCurrentTechnique;
}

bool Q5EffectsManager::_ValidateTechnique(int t) {
    Handle<Q5EffectBinary> h = LoadEffect(eEffect_NormalMap3Lights, 0x9B, 0);
    Q5EffectBinary* binary = h.GetObject();
    Q5Effect* effect = binary ? binary->GetEffect() : nullptr;
    return effect && effect->ValidateTechnique(t);
}

void Q5EffectsManager::PrepareToRender() {
    if (mpImpl) mpImpl->PrepareToRender();
}

void Q5EffectsManager::_CalculateStateCrc() {
    uint32_t h = 0x050C5D1Eu;
    for (int i = 0; i < eEffect_Count; ++i)
        for (const char* c = kEffectFile[i]; c && *c; ++c)
            h = (h * 0x01000193u) ^ uint32_t(int32_t(static_cast<signed char>(*c)));
    Q5EffectParameters::CalculateStateCrc(h);
    Q5RenderStateBlock::CalculateStateCrc(h);
    mStateCrc = h;
}
