// The numbers shared by every part of the effect system: effect types,
// techniques and the seven parameter-interface slots.
#pragma once

enum Q5EffectType {
    eEffect_NormalMap3Lights = 0,
    eEffect_NPRendering = 1,
    eEffect_NPRenderingNoSilhouette = 2,
    eEffect_NPRenderingEnv = 3,
    eEffect_NPRenderingSmooth = 4,
    eEffect_Text = 5,
    eEffect_Movie = 6,
    eEffect_SceneGlowAlphaBlend = 7,
    eEffect_SceneGlowAlphaTest = 8,
    eEffect_SceneGlow = 9,
    eEffect_SceneShadowBuffer = 10,
    eEffect_SceneSoftShadowBuffer = 11,
    eEffect_FXScreenSpaceUV = 12,
    eEffect_SceneShadowMap = 13,
    eEffect_SceneSoftShadowMap = 14,
    eEffect_SceneSoftShadowMapClear = 15,
    eEffect_Scene2DShadow = 16,
    eEffect_ScenePreZ = 17,
    eEffect_ScenePreZAlphaTest = 18,
    eEffect_SceneDepthOfField = 19,
    eEffect_Simple = 20,
    eEffect_FX_ShadowMap0Blur = 21,
    eEffect_FX_ShadowMap1Blur = 22,
    eEffect_FX_ShadowMap2Blur = 23,
    eEffect_FX_ShadowMap3Blur = 24,
    eEffect_FX_2DShadowDiffMask = 25,
    eEffect_FX_2DShadowFinal = 26,
    eEffect_FX_Glow = 27,
    eEffect_FX_DepthOfField = 28,
    eEffect_FX_DimSelection = 29,
    eEffect_FX_GaussianBlurX1 = 30,
    eEffect_FX_GaussianBlurX2 = 31,
    eEffect_FX_GaussianBlurX3 = 32,
    eEffect_FX_GaussianBlurX4 = 33,
    eEffect_FX_Simple = 34,
    eEffect_FX_SimpleAlpha = 35,
    eEffect_FX_Color = 36,
    eEffect_FX_Levels = 37,
    eEffect_SceneNormal = 38,
    eEffect_SceneDepth = 39,
    eEffect_SceneDepthVisibility = 40,
    eEffect_SceneFlatColor = 41,
    eEffect_FX_Outline = 42,
    eEffect_FX_FinalOutline = 43,
    eEffect_FX_OutlineBlur = 44,
    eEffect_Count = 45
};

// 0 to 7; the current one is chosen once per run (Q5EffectsManager::SetEffectTechnique).
enum Q5EffectTechnique { eEffectTechnique_Count = 8 };

enum EffectInterfaceType {
    eEffectInterface_Matrices = 0,
    eEffectInterface_Skinning = 1,
    eEffectInterface_Material = 2,
    eEffectInterface_Textures = 3,
    eEffectInterface_Lights = 4,
    eEffectInterface_Shadows = 5,
    eEffectInterface_AEScreenSpace = 6,
    eEffectInterface_Count = 7
};
