// The off-screen buffers of the after-effect chain, by buffer type, with their
// sizes from the back buffer. Dormant on this device like the chain itself.
#pragma once

#include <map>

#include "Effects/Q5AfterEffectManager.h"

class Q5RenderTarget;

struct Q5AfterEffectBuffer {
    Q5AfterEffectBufferType mType{};
    Q5RenderTarget*         mpRenderTarget = nullptr;
    bool                    mbUseAlternate = false;
    Q5RenderTarget*         mpAlternateRenderTarget = nullptr;
    Q5RenderTarget*         mpOverrideRenderTarget = nullptr;
    uint32_t                mUnused = 0;
    unsigned int            mWidth = 0;
    unsigned int            mHeight = 0;

    operator Q5RenderTarget*() const { return mbUseAlternate ? mpAlternateRenderTarget : mpRenderTarget; }
};

class Q5AfterEffectBufferManager {
public:
    static constexpr int kNumBuffers = 18;

    static void Init();
    static void GenerateBufferMap();
    // Sizes from the back buffer (W x H) and the blur size G.
    static void PrepareBuffersSize();
    static void GetGaussBufferSize(unsigned long& width, unsigned long& height);
    static Q5RenderTarget* GetBufferAsInputTarget(Q5AfterEffectBufferType type);
    // The n-th light map of the first visible active scene that produces any.
    static Q5RenderTarget* GetShadowMapRenderTarget(int n);
    static void ReleaseRenderTargets();
    static void ReleaseAll();

    static inline std::map<int, Q5AfterEffectBuffer> mBuffers;
    static inline Q5AfterEffectBufferType mCurrentRenderTarget{};
    static inline float mDeltaU = 0.0f;
    static inline float mDeltaV = 0.0f;
    static inline bool mUseGlowAsInputBackBuffer = false;
    static inline bool mUse2DhadowAsInputBackBuffer = false;
    static inline bool mUseShadowMap0AsInputBackBuffer = false;
    static inline bool mUseShadowMap1AsInputBackBuffer = false;
    static inline bool mUseShadowMap2AsInputBackBuffer = false;
    static inline bool mUseShadowMap3AsInputBackBuffer = false;
};
