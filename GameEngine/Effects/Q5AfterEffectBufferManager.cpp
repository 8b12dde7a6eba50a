// The after-effect buffers: the map by type, their sizes and the input
// redirections of the scene image.
#include "Effects/Q5AfterEffectBufferManager.h"

#include <algorithm>

#include "Containers/List.h"
#include "Render/Q5RenderShadowLightManager.h"
#include "Render/Q5RenderTarget.h"
#include "Render/RenderDevice.h"
#include "Scene/Scene.h"

void Q5AfterEffectBufferManager::Init() {
    mBuffers.clear();
    GenerateBufferMap();
    PrepareBuffersSize();
}

void Q5AfterEffectBufferManager::GenerateBufferMap() {
    for (int t = 0; t < kNumBuffers; ++t) {
        Q5AfterEffectBuffer b;
        b.mType = Q5AfterEffectBufferType(t);
        mBuffers[t] = b;
    }
}

void Q5AfterEffectBufferManager::GetGaussBufferSize(unsigned long& width, unsigned long& height) {
    const unsigned long m =
        static_cast<unsigned long>(std::max(0, std::max(RenderDevice::sBackbufferWidth, RenderDevice::sBackbufferHeight))) / 4;
    const unsigned long g = m > 256 ? 512 : m > 128 ? 256 : 128;
    width = height = g;
}

void Q5AfterEffectBufferManager::PrepareBuffersSize() {
    const unsigned W = unsigned(std::max(0, RenderDevice::sBackbufferWidth));
    const unsigned H = unsigned(std::max(0, RenderDevice::sBackbufferHeight));
    unsigned long gw = 0, gh = 0;
    GetGaussBufferSize(gw, gh);
    auto size = [](int t, unsigned w, unsigned h) {
        Q5AfterEffectBuffer& b = mBuffers[t];
        b.mType = Q5AfterEffectBufferType(t);
        b.mWidth = w;
        b.mHeight = h;
    };
    for (int t : {0, 15, 17, 16, 6, 7, 8, 5, 9, 10}) size(t, W, H);
    size(1, unsigned(gw), unsigned(gh));
    size(2, unsigned(gw / 2), unsigned(gh / 2));
    size(3, unsigned(gw / 4), unsigned(gh / 4));
    size(4, unsigned(gw / 8), unsigned(gh / 8));
    for (int t = 11; t <= 14; ++t) size(t, 1024, 1024);
}

Q5RenderTarget* Q5AfterEffectBufferManager::GetShadowMapRenderTarget(int n) {
    for (Scene* s : Scene::msActiveSceneList) {
        if (s->IsHidden() || !s->GetShadowLightManager()) continue;
        List<Q5RenderTarget*> maps;
        if (!s->GetShadowLightManager()->GetProducedLightMapsOneLight(maps) || maps.empty()) continue;
        int i = 0;
        for (Q5RenderTarget* t : maps)
            if (i++ == n) return t;
        return nullptr;
    }
    return nullptr;
}

Q5RenderTarget* Q5AfterEffectBufferManager::GetBufferAsInputTarget(Q5AfterEffectBufferType type) {
    if (int(type) == 0) {
        if (mUseGlowAsInputBackBuffer) return GetBufferAsInputTarget(Q5AfterEffectBufferType(6));
        if (mUse2DhadowAsInputBackBuffer) return GetBufferAsInputTarget(Q5AfterEffectBufferType(7));
        const bool maps[4] = {mUseShadowMap0AsInputBackBuffer, mUseShadowMap1AsInputBackBuffer,
                              mUseShadowMap2AsInputBackBuffer, mUseShadowMap3AsInputBackBuffer};
        for (int n = 0; n < 4; ++n)
            if (maps[n]) return GetShadowMapRenderTarget(n);
    }
    const auto it = mBuffers.find(int(type));
    if (it == mBuffers.end()) return nullptr;
    if (it->second.mpOverrideRenderTarget) return it->second.mpOverrideRenderTarget;
    return it->second;
}

void Q5AfterEffectBufferManager::ReleaseRenderTargets() {
    for (int t = 0; t < kNumBuffers; ++t) {
        const auto it = mBuffers.find(t);
        if (it == mBuffers.end()) continue;
        if (Q5RenderTarget* target = it->second) {
            Q5RenderTargetManager::ReleaseRenderTarget(target);
            it->second.mpRenderTarget = nullptr;
        }
    }
}

void Q5AfterEffectBufferManager::ReleaseAll() {
    ReleaseRenderTargets();
    Q5RenderTargetManager::FreeAllRenderTargets();
    mBuffers.clear();
}
