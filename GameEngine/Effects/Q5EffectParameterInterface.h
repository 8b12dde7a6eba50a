// The base of the parameter interfaces: a small record of the values one
// aspect of a draw needs, with a content hash and the variance bits its
// content asks for, both computed by Commit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Effects/Q5EffectParameters.h"

class Q5Effect;

class Q5EffectParameterInterface {
public:
    virtual ~Q5EffectParameterInterface() = default;
    virtual void Commit() = 0;
    // previous: the interface of the same kind applied before in this pass, or null.
    virtual void Apply(Q5Effect* effect, const Q5EffectParameters& needed,
                       const Q5EffectParameterInterface* previous) = 0;
    virtual void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) = 0;

    uint32_t GetHash() const { return mHash; }
    uint32_t GetVariance() const { return mVariance; }
    // Memory Apply reads besides the interface (its first two cache lines), or
    // null: a pass asks for it a draw ahead.
    const void* GetApplyReads() const { return mpApplyReads; }

protected:
    const void* mpApplyReads = nullptr;
    uint32_t mHash = 0;
    uint32_t mVariance = 0;
};

// Whether floats have the same bits (0 and -0 differ, a NaN equals itself),
// as records are compared: the same bits upload the same values.
inline bool SameBits(float a, float b) {
    uint32_t x, y;
    __builtin_memcpy(&x, &a, 4);
    __builtin_memcpy(&y, &b, 4);
    return x == y;
}

// FNV-1 over 32-bit words, as every Commit folds its content, each word
// mixed first. A multiply carries a difference only towards the high bits, so
// words that differ only there (the floats of nearby positions) left the low
// bits alike and collided often: two objects side by side in one effect run
// then drew the second with the first's world matrix.
class Q5Hash32 {
public:
    uint32_t mValue = 0x811C9DC5u;
    void Word(uint32_t w) { mValue = (mValue * 0x01000193u) ^ Mix(w); }
    static uint32_t Mix(uint32_t w) {
        w ^= w >> 16;
        w *= 0x85EBCA6Bu;
        w ^= w >> 13;
        w *= 0xC2B2AE35u;
        return w ^ (w >> 16);
    }
    void Float(float f) {
        uint32_t w;
        __builtin_memcpy(&w, &f, 4);
        Word(w);
    }
    // Pointers enter as their low 32 bits.
    void Pointer(const void* p) { Word(uint32_t(reinterpret_cast<uintptr_t>(p))); }
};

// The hash of up to N words, remembered with them: committing the same words
// again costs one compare instead of the hash's chain of multiplies. Kept
// where it stays in cache (a memo in each object's own record misses more
// than the hash costs).
template <int N>
class Q5HashMemo {
public:
    uint32_t Hash(const uint32_t* words, int count) {
        if (count != mCount || __builtin_memcmp(words, mWords, sizeof(uint32_t) * size_t(count)) != 0) {
            Q5Hash32 h;
            for (int i = 0; i < count; ++i) h.Word(words[i]);
            __builtin_memcpy(mWords, words, sizeof(uint32_t) * size_t(count));
            mCount = count;
            mHash = h.mValue;
        }
        return mHash;
    }

private:
    uint32_t mWords[N] = {};
    int      mCount = -1;   // nothing remembered yet
    uint32_t mHash = 0;
};

// The 32-bit words a commit folds, gathered first so a memo can compare them.
template <int N>
struct Q5HashWords {
    uint32_t mWords[N];
    int      mCount = 0;
    void Word(uint32_t w) { mWords[mCount++] = w; }
    void Float(float f) {
        uint32_t w;
        __builtin_memcpy(&w, &f, 4);
        Word(w);
    }
    void Pointer(const void* p) { Word(uint32_t(reinterpret_cast<uintptr_t>(p))); }
};
