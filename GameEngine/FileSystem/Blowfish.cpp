// Block cipher rounds, unrolled. The engine's Encrypt takes the P-array entries
// in its own fixed order; BF_En keeps the standard order for the key schedule.
#include "FileSystem/Blowfish.h"

#include <cstring>

// The order in which Encrypt mixes in the P-array (Decrypt walks it backwards).
#define QV_BF_ORDER 4, 9, 14, 1, 6, 11, 16, 3, 8, 13, 0, 5, 10, 15, 2, 7, 12, 17
#define QV_BF_STANDARD 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17

namespace {

using Word = Blowfish::Word;

inline Word F(const Word (&s)[4][256], Word x) {
    return ((s[0][x >> 24] + s[1][(x >> 16) & 0xff]) ^ s[2][(x >> 8) & 0xff]) + s[3][x & 0xff];
}

// Sixteen rounds with the P entries taken as o0..o17.
template <int o0, int o1, int o2, int o3, int o4, int o5, int o6, int o7, int o8, int o9,
          int o10, int o11, int o12, int o13, int o14, int o15, int o16, int o17>
inline void Rounds(const Word (&p)[18], const Word (&s)[4][256], Word& left, Word& right) {
    Word l = left, r = right;
    l ^= p[o0];
    r ^= F(s, l) ^ p[o1];  l ^= F(s, r) ^ p[o2];
    r ^= F(s, l) ^ p[o3];  l ^= F(s, r) ^ p[o4];
    r ^= F(s, l) ^ p[o5];  l ^= F(s, r) ^ p[o6];
    r ^= F(s, l) ^ p[o7];  l ^= F(s, r) ^ p[o8];
    r ^= F(s, l) ^ p[o9];  l ^= F(s, r) ^ p[o10];
    r ^= F(s, l) ^ p[o11]; l ^= F(s, r) ^ p[o12];
    r ^= F(s, l) ^ p[o13]; l ^= F(s, r) ^ p[o14];
    r ^= F(s, l) ^ p[o15]; l ^= F(s, r) ^ p[o16];
    r ^= p[o17];
    left = r;
    right = l;
}

// The same rounds backwards.
template <int o0, int o1, int o2, int o3, int o4, int o5, int o6, int o7, int o8, int o9,
          int o10, int o11, int o12, int o13, int o14, int o15, int o16, int o17>
inline void RoundsBack(const Word (&p)[18], const Word (&s)[4][256], Word& left, Word& right) {
    Rounds<o17, o16, o15, o14, o13, o12, o11, o10, o9, o8, o7, o6, o5, o4, o3, o2, o1, o0>(p, s, left, right);
}

inline Word LoadLE(const unsigned char* b) {
    return (Word)b[0] | ((Word)b[1] << 8) | ((Word)b[2] << 16) | ((Word)b[3] << 24);
}

inline void StoreLE(unsigned char* b, Word w) {
    b[0] = (unsigned char)w;
    b[1] = (unsigned char)(w >> 8);
    b[2] = (unsigned char)(w >> 16);
    b[3] = (unsigned char)(w >> 24);
}

}  // namespace

void Blowfish::Reset() { ResetWith(PA_Init, SB_Init); }

void Blowfish::ResetWith(const Word pa[18], const Word sb[1024]) {
    std::memcpy(mP, pa, sizeof mP);
    std::memcpy(mS, sb, sizeof mS);
    Gen_Subkeys("");
}

void Blowfish::Encrypt(void* buffer, unsigned int length) const {
    if (length % 8 != 0) return;
    unsigned char* b = static_cast<unsigned char*>(buffer);
    for (unsigned int i = 0; i < length; i += 8) {
        Word l = LoadLE(b + i), r = LoadLE(b + i + 4);
        Rounds<QV_BF_ORDER>(mP, mS, l, r);
        StoreLE(b + i, l);
        StoreLE(b + i + 4, r);
    }
}

void Blowfish::Decrypt(void* buffer, unsigned int length) const {
    if (length % 8 != 0) return;
    unsigned char* b = static_cast<unsigned char*>(buffer);
    for (unsigned int i = 0; i < length; i += 8) {
        Word l = LoadLE(b + i), r = LoadLE(b + i + 4);
        RoundsBack<QV_BF_ORDER>(mP, mS, l, r);
        StoreLE(b + i, l);
        StoreLE(b + i + 4, r);
    }
}

void Blowfish::BF_En(Word* left, Word* right) const {
    Rounds<QV_BF_STANDARD>(mP, mS, *left, *right);
}

void Blowfish::Gen_Subkeys(const char* key) {
    Gen_Subkeys(key, key ? (unsigned int)std::strlen(key) : 0);
}

void Blowfish::Gen_Subkeys(const char* key, unsigned int length) {
    if (!key || length == 0) return;
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
    unsigned int j = 0;
    for (Word& p : mP) {
        Word w = 0;
        for (int n = 0; n < 4; ++n) {
            w = (w << 8) | k[j];
            j = (j + 1) % length;
        }
        p ^= w;
    }
    Word l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        BF_En(&l, &r);
        mP[i] = l;
        mP[i + 1] = r;
    }
    for (auto& box : mS) {
        for (int i = 0; i < 256; i += 2) {
            BF_En(&l, &r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}
