// A set of render passes in one 32-bit word: bit p for pass p.
#pragma once

#include <cstdint>

enum RenderPass : int {};

class Q5RenderPasses {
public:
    uint32_t mPasses = 0;

    constexpr Q5RenderPasses() = default;
    constexpr explicit Q5RenderPasses(uint32_t bits) : mPasses(bits) {}

    bool TestPass(RenderPass pass) const { return (mPasses >> ((int)pass & 31)) & 1u; }
    void SetPass(RenderPass pass) { mPasses |= 1u << ((int)pass & 31); }
    void AddPass(int pass) { mPasses |= 1u << (pass & 31); }
    bool SharesPass(const Q5RenderPasses& o) const { return (mPasses & o.mPasses) != 0; }

    // Empty until the effects system starts and fills them.
    static Q5RenderPasses smAllPasses;
    static Q5RenderPasses smColorPasses;
    static Q5RenderPasses smAfterEffectPasses;
    static Q5RenderPasses smGlowPasses;
    static Q5RenderPasses smShadowPasses;
    // Every bit; colour 1, 5, 6, 2, 12; after-effect 10, 9; glow 8; shadow 11.
    static void Initialize();
};
