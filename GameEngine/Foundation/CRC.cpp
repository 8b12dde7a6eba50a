// Table-driven CRCs. CRC-64 is sliced by eight bytes, with SWAR case folding,
// because every resource lookup and property key goes through it.
#include "Foundation/CRC.h"

#include <cstring>
#include <zlib.h>

unsigned long CRC32(unsigned long crc, const char* data, unsigned long len) {
    if (!data || len == 0) return crc;
    // crc32_z takes the whole length; crc32 would cut it to 32 bits.
    return ::crc32_z(crc, reinterpret_cast<const Bytef*>(data), (z_size_t)len);
}

namespace {
constexpr uint64_t kPoly = 0x42F0E1EBA9EA3693ull;

struct Crc64Tables {
    uint64_t t[8][256];
    constexpr Crc64Tables() : t{} {
        for (int b = 0; b < 256; ++b) {
            uint64_t c = (uint64_t)b << 56;
            for (int k = 0; k < 8; ++k) c = (c & 0x8000000000000000ull) ? (c << 1) ^ kPoly : (c << 1);
            t[0][b] = c;
        }
        for (int s = 1; s < 8; ++s)
            for (int b = 0; b < 256; ++b)
                t[s][b] = (t[s - 1][b] << 8) ^ t[0][t[s - 1][b] >> 56];
    }
};
constexpr Crc64Tables kTables;

inline uint64_t LoadBE64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Adds 0x20 to every byte in 'A'..'Z'; other bytes unchanged.
inline uint64_t LowerAscii8(uint64_t x) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t high = 0x8080808080808080ull;
    uint64_t heptets = x & ~high;
    uint64_t gtZ = heptets + (0x7F - 'Z') * ones;
    uint64_t geA = heptets + (0x80 - 'A') * ones;
    uint64_t upper = ~x & (geA ^ gtZ) & high;
    return x | (upper >> 2);
}

inline uint64_t Step8(uint64_t crc, uint64_t block) {
    uint64_t x = crc ^ block;
    return kTables.t[7][x >> 56] ^ kTables.t[6][(x >> 48) & 0xFF] ^
           kTables.t[5][(x >> 40) & 0xFF] ^ kTables.t[4][(x >> 32) & 0xFF] ^
           kTables.t[3][(x >> 24) & 0xFF] ^ kTables.t[2][(x >> 16) & 0xFF] ^
           kTables.t[1][(x >> 8) & 0xFF] ^ kTables.t[0][x & 0xFF];
}

inline uint64_t Step1(uint64_t crc, unsigned char b) {
    return kTables.t[0][(crc >> 56) ^ b] ^ (crc << 8);
}

template <bool kFold>
uint64_t Crc64Impl(uint64_t crc, const char* data, size_t len) {
    if (!data) return crc;
    while (len >= 8) {
        uint64_t block = LoadBE64(data);
        if (kFold) block = LowerAscii8(block);
        crc = Step8(crc, block);
        data += 8;
        len -= 8;
    }
    while (len--) {
        unsigned char c = (unsigned char)*data++;
        if (kFold && c >= 'A' && c <= 'Z') c = (unsigned char)(c + 32);
        crc = Step1(crc, c);
    }
    return crc;
}
}  // namespace

uint64_t CRC64_LowerCase(uint64_t crc, const char* data, size_t len) { return Crc64Impl<true>(crc, data, len); }
uint64_t CRC64(uint64_t crc, const char* data, size_t len) { return Crc64Impl<false>(crc, data, len); }
