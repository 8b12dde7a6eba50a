// A set of render passes in one 32-bit word: bit p for pass p.
#pragma once

#include <cstdint>

// A pass number. The passes have numbers only; the names say what each collects.
enum RenderPass : int {
    eRenderPassPreZ = 0,                  // depth-only pre-pass of opaque triangle sets
    eRenderPassOpaque = 1,                // opaque colour
    eRenderPassOpaqueGlow = 2,
    eRenderPassOpaqueDepthOfField = 3,
    eRenderPassLocalPreZ = 4,             // a blended set's own pre-pass, queued into eRenderPassAlpha
    eRenderPassAlpha = 5,                 // blended colour, drawn in the order added
    eRenderPassAlphaGlow = 6,
    eRenderPassAlphaDepthOfField = 7,
    eRenderPassGlow = 8,
    eRenderPassAfterEffect = 9,
    eRenderPassShadowCast = 10,
    eRenderPassShadowReceive = 11,
    eRenderPass2DShadowCast = 12,
    eRenderPassCartoon1 = 14,             // 14 to 16: the cartoon effects
    eRenderPassCartoon2 = 15,
    eRenderPassCartoon3 = 16,
    eNumRenderPasses = 17,
};

class Q5RenderPasses {
public:
    uint32_t mPasses = 0;

    constexpr Q5RenderPasses() = default;
    constexpr explicit Q5RenderPasses(uint32_t bits) : mPasses(bits) {}

    bool TestPass(RenderPass pass) const { return (mPasses >> ((int)pass & 31)) & 1u; }
    void SetPass(RenderPass pass) { mPasses |= 1u << ((int)pass & 31); }
    void AddPass(int pass) { mPasses |= 1u << (pass & 31); }
    static Q5RenderPasses Only(RenderPass pass) {
        Q5RenderPasses p;
        p.SetPass(pass);
        return p;
    }
    bool SharesPass(const Q5RenderPasses& o) const { return (mPasses & o.mPasses) != 0; }

    // Empty until the effects system starts and fills them.
    static Q5RenderPasses smAllPasses;
    static Q5RenderPasses smColorPasses;
    static Q5RenderPasses smAfterEffectPasses;
    static Q5RenderPasses smGlowPasses;
    static Q5RenderPasses smShadowPasses;
    // Every bit; colour 1, 5, 6, 2, 12; after-effect 10, 9; glow 8; shadow 11 (in the names of RenderPass).
    static void Initialize();
};
