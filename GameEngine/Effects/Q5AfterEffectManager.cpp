// The after effects and their chain: preparing the effects in their fixed
// order with their input and output buffers, activation bits, and release.
#include "Effects/Q5AfterEffectManager.h"

#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectsManager.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"

LinkedListBase<Q5AfterEffect, 0> Q5AfterEffect::smAfterEffectsList;

Q5AfterEffect::Q5AfterEffect(const Handle<Q5EffectBinary>& effect) : mhEffect(effect) {
    smAfterEffectsList.push_back(this);
}

Q5AfterEffect::~Q5AfterEffect() {
    if (smAfterEffectsList.IsElement(this)) smAfterEffectsList.remove(this);
}

int Q5AfterEffect::GetEffectType() const {
    const Q5EffectBinary* binary = mhEffect.GetObject();
    return binary ? binary->GetEffectType() : -1;
}

Q5AfterEffectChainNode::~Q5AfterEffectChainNode() {
    for (Q5AfterEffectChainNode* child : mChildren) delete child;
}

namespace {

using Buffers = std::vector<Q5AfterEffectBufferType>;

Buffers B(std::initializer_list<int> types) {
    Buffers out;
    for (int t : types) out.push_back(Q5AfterEffectBufferType(t));
    return out;
}

struct Step {
    Q5EffectType mType;
    std::initializer_list<int> mInputs;
    std::initializer_list<int> mOutputs;
};

}  // namespace

Q5AfterEffect* Q5AfterEffectManager::GetAfterEffect(Q5EffectType type) {
    for (Q5AfterEffect* e : Q5AfterEffect::smAfterEffectsList)
        if (e->GetEffectType() == int(type)) return e;
    return nullptr;
}

Q5AfterEffect* Q5AfterEffectManager::PrepareAfterEffect(Q5EffectType type) {
    if (Q5AfterEffect* old = GetAfterEffect(type)) delete old;
    if (!Q5EffectsManager::IsUp()) return nullptr;
    Handle<Q5EffectBinary> effect = Q5EffectsManager::LoadEffect(type, 0, 0);
    if (!effect.GetObject()) return nullptr;
    return new Q5AfterEffect(effect);
}

bool Q5AfterEffectManager::PrepareAfterEffects() {
    ReleaseAllAfterEffect();
    const Step steps[] = {
        {eEffect_FX_Simple, {0}, {0}},
        {eEffect_FX_GaussianBlurX1, {0, 19}, {1}},
        {eEffect_FX_GaussianBlurX2, {1, 19}, {2}},
        {eEffect_FX_GaussianBlurX3, {2, 19}, {3}},
        {eEffect_FX_GaussianBlurX4, {3, 19}, {4}},
        {eEffect_FX_DepthOfField, {0, 2, 1}, {0}},
        {eEffect_FX_Glow, {0, 4}, {0}},
        {eEffect_FX_DimSelection, {6, 0}, {0}},
        {eEffect_FX_2DShadowDiffMask, {7, 3}, {8}},
        {eEffect_FX_2DShadowFinal, {0, 8}, {0}},
        {eEffect_FX_ShadowMap0Blur, {0, 19}, {11}},
        {eEffect_FX_ShadowMap1Blur, {0, 19}, {12}},
        {eEffect_FX_ShadowMap2Blur, {0, 19}, {13}},
        {eEffect_FX_ShadowMap3Blur, {0, 19}, {14}},
        {eEffect_FX_Color, {0}, {0}},
        {eEffect_FX_Levels, {0}, {0}},
        {eEffect_FX_Outline, {0, 17}, {16}},
        {eEffect_FX_OutlineBlur, {16, 19}, {16}},
        {eEffect_FX_FinalOutline, {0, 16}, {0}},
    };
    for (const Step& s : steps) {
        Q5AfterEffect* e = PrepareAfterEffect(s.mType);
        if (!e) return false;
        e->mInputs = B(s.mInputs);
        e->mOutputs = B(s.mOutputs);
    }
    numEffects = 0;
    for (int i = 0; i < 10; ++i) {
        delete mCurrentChain[i];
        delete mCurrent3DChain[i];
        mCurrentChain[i] = mCurrent3DChain[i] = nullptr;
    }
    mActiveEffects = 0;
    ActivateEffect(EffectType(1), true);
    ActivateEffect(EffectType(2), true);
    ActivateEffect(EffectType(4), false);
    return true;
}

void Q5AfterEffectManager::ActivateEffect(EffectType effect, bool on) {
    const int bit = int(effect);
    if (bit < 0 || bit >= 32) return;
    if (on) mActiveEffects |= 1u << bit;
    else mActiveEffects &= ~(1u << bit);
}

void Q5AfterEffectManager::ReleaseAllAfterEffect() {
    while (Q5AfterEffect* e = Q5AfterEffect::smAfterEffectsList.head()) delete e;
    for (int i = 0; i < 10; ++i) {
        delete mCurrentChain[i];
        delete mCurrent3DChain[i];
        mCurrentChain[i] = mCurrent3DChain[i] = nullptr;
    }
}

void Q5AfterEffectManager::ReleaseResources() {
    // Neither is ever made while the chain is dormant; nothing owns a real object here.
    mpOrthoCamera = nullptr;
    mpFullScreenQuad = nullptr;
}

void Q5AfterEffectManager::TakeSceneSettings(const Scene* scene, const Camera* camera) {
    if (!scene) return;
    m2DShadowIntensityB = scene->m2DShadowBIntensity;
    m2DShadowIntensityC = scene->m2DShadowCIntensity;
    if (!scene->mbAfterEffectEnabled) return;
    const bool cameraColor = camera && camera->mFXColorActive;
    mFXColorTint = cameraColor ? camera->mFXColor : scene->mFXColor;
    mFXColorOpacity = cameraColor ? camera->mFXColorOpacity : scene->mFXColorOpacity;
    const bool cameraLevels = camera && camera->mFXLevelsActive;
    mFXLevelsBlackPoint = cameraLevels ? camera->mFXLevelsBlack : scene->mFXLevelsBlack;
    mFXLevelsWhitePoint = cameraLevels ? camera->mFXLevelsWhite : scene->mFXLevelsWhite;
    mFXIntensity = cameraLevels ? camera->mFXLevelsIntensity : scene->mFXLevelsIntensity;
    mFXCartoonEnabled = scene->IsFXCartoonEnabled();
}
