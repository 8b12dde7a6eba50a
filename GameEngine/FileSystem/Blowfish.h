// The engine's 64-bit block cipher: sixteen Feistel rounds over four S-boxes,
// always used without a key. It obscures archive tables and chunks, meta-stream
// blocks, voice packets and enciphered scripts; it gives no secrecy or integrity.
#pragma once

#include <cstdint>

class Blowfish {
public:
    using Word = uint32_t;

    // Initial tables: the digits of pi, with one S-box entry changed.
    static const Word PA_Init[18];
    static const Word SB_Init[1024];

    Blowfish() {}
    ~Blowfish() {}

    // Loads the initial tables and runs the key schedule with the empty key.
    void Reset();
    // Same, from other initial tables (the published ones, for checking the core).
    void ResetWith(const Word pa[18], const Word sb[1024]);

    // Whole 8-byte blocks in place, each on its own; a length that is not a
    // multiple of 8 leaves the buffer untouched. Blocks are two little-endian
    // halves, left first.
    void Encrypt(void* buffer, unsigned int length) const;
    void Decrypt(void* buffer, unsigned int length) const;

    // The standard key schedule; an empty key changes nothing.
    void Gen_Subkeys(const char* key);
    void Gen_Subkeys(const char* key, unsigned int length);
    // One block in the standard round order (the key schedule's own cipher).
    void BF_En(Word* left, Word* right) const;

private:
    Word mP[18];
    Word mS[4][256];
};
