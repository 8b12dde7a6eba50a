// Flags: a registered 32-bit flag word, streamed as its 4 bytes.
#pragma once

#include <cstdint>

class Flags {
public:
    uint32_t mFlags = 0;

    constexpr Flags() = default;
    constexpr explicit Flags(uint32_t flags) : mFlags(flags) {}

    constexpr bool Test(uint32_t bits) const { return (mFlags & bits) != 0; }
    constexpr void Set(uint32_t bits) { mFlags |= bits; }
    constexpr void Clear(uint32_t bits) { mFlags &= ~bits; }

    constexpr bool operator==(const Flags& o) const { return mFlags == o.mFlags; }
    constexpr bool operator!=(const Flags& o) const { return mFlags != o.mFlags; }
};
