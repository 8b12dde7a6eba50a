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
};
