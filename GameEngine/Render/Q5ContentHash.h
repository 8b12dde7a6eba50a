// Content hashes of render data: 32-bit FNV-1 steps over whole 32-bit words.
// A pointer folds in as both of its halves, so two objects whose addresses
// differ only above bit 31 do not hash alike and skip an upload they need.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint32_t kQ5HashStart = 0x811C9DC5u;

constexpr uint32_t Q5HashStep(uint32_t hash, uint32_t word) { return (hash * 0x01000193u) ^ word; }

inline uint32_t Q5HashStepFloat(uint32_t hash, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Q5HashStep(hash, bits);
}

inline uint32_t Q5HashStepPointer(uint32_t hash, const void* pointer) {
    const uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(pointer));
    hash = Q5HashStep(hash, uint32_t(p));
    if constexpr (sizeof(void*) > 4) hash = Q5HashStep(hash, uint32_t(p >> 32));
    return hash;
}
