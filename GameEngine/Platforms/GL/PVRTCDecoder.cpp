// PVRTC1 decoding. Every block holds two low-resolution colours (A and B) and
// per-pixel modulation weights; the A and B images are upscaled bilinearly with
// wrap-around (each block's colour sits at its block's centre) and each pixel
// blends them by its weight. Blocks are stored in Morton order.
//
// Colours are carried as four 16-bit lanes of a 64-bit word (R, G, B, A from
// the low end), so the bilinear and modulation sums run on all channels at once:
// 8-bit channels x 16 bilinear weight x 8 modulation steps fit in 16 bits.
#include "Platforms/GL/PVRTCDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kLaneMask = 0x00FF00FF00FF00FFull;
constexpr uint64_t kAlphaLane = 0x00FF000000000000ull;

bool IsPowerOfTwo(unsigned v) { return v && (v & (v - 1)) == 0; }

uint64_t Lanes(unsigned r, unsigned g, unsigned b, unsigned a) {
    return uint64_t(r) | uint64_t(g) << 16 | uint64_t(b) << 32 | uint64_t(a) << 48;
}

unsigned From5(unsigned v) { return (v << 3) | (v >> 2); }
unsigned From4(unsigned v) { return From5((v << 1) | (v >> 3)); }
unsigned From3(unsigned v) { return From5((v << 2) | (v >> 1)); }
// Translucent alpha has three bits, the top ones of a four-bit value.
unsigned AlphaFrom3(unsigned v) { return (v << 1) * 17; }

// Colour B: bits 16-30 of the colour word, opaque when bit 31 is set.
uint64_t ColourB(uint32_t w) {
    if (w & 0x80000000u)
        return Lanes(From5((w >> 26) & 31), From5((w >> 21) & 31), From5((w >> 16) & 31), 255);
    return Lanes(From4((w >> 24) & 15), From4((w >> 20) & 15), From4((w >> 16) & 15), AlphaFrom3((w >> 28) & 7));
}

// Colour A: bits 1-14 (its blue has one bit less), opaque when bit 15 is set.
uint64_t ColourA(uint32_t w) {
    if (w & 0x8000u)
        return Lanes(From5((w >> 10) & 31), From5((w >> 5) & 31), From4((w >> 1) & 15), 255);
    return Lanes(From4((w >> 8) & 15), From4((w >> 4) & 15), From3((w >> 1) & 7), AlphaFrom3((w >> 12) & 7));
}

// Morton index of block (x, y) in a grid of power-of-two sides: the bits of the
// smaller side interleaved (y in the lower place), then the larger side's rest.
uint32_t Morton(uint32_t x, uint32_t y, uint32_t nx, uint32_t ny) {
    uint32_t out = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < nx && bit < ny; bit <<= 1, ++shift) {
        if (y & bit) out |= 1u << (2 * shift);
        if (x & bit) out |= 1u << (2 * shift + 1);
    }
    const uint32_t rest = (nx > ny ? x : y) >> shift;
    return out | rest << (2 * shift);
}

// Modulation weights 0-8 per pixel; kPunch marks 4-bpp punch-through (alpha 0);
// 2-bpp pixels still to be interpolated from their neighbours carry a kFrom* code.
constexpr uint8_t kPunch = 0x10;
constexpr uint8_t kFromHV = 0x20, kFromH = 0x40, kFromV = 0x80;
constexpr uint8_t kStep4[4] = {0, 3, 5, 8};
constexpr uint8_t kPunchStep[4] = {0, 4, 4 | kPunch, 8};

// Scratch arrays kept per thread: every level overwrites what it uses.
template <class T>
T* Scratch(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

struct Image {
    unsigned w, h, nbx, nby, bw;
    uint64_t* a;       // colour A per block, row-major
    uint64_t* b;       // colour B
    uint8_t* mod;      // modulation per pixel, row-major
};

void UnpackModulation4(Image& im, unsigned bx, unsigned by, uint32_t bits, bool punch) {
    const uint8_t* table = punch ? kPunchStep : kStep4;
    for (unsigned y = 0; y < 4; ++y) {
        uint8_t* row = &im.mod[size_t(by * 4 + y) * im.w + bx * 4];
        for (unsigned x = 0; x < 4; ++x, bits >>= 2) row[x] = table[bits & 3];
    }
}

void UnpackModulation2(Image& im, unsigned bx, unsigned by, uint32_t bits, bool interpolated) {
    if (!interpolated) {
        for (unsigned y = 0; y < 4; ++y) {
            uint8_t* row = &im.mod[size_t(by * 4 + y) * im.w + bx * 8];
            for (unsigned x = 0; x < 8; ++x, bits >>= 1) row[x] = (bits & 1) ? 8 : 0;
        }
        return;
    }
    // Sixteen two-bit values on the even checkerboard squares. Bit 0 of the
    // first one chooses how the odd squares are filled: clear, from all four
    // neighbours; set, from the horizontal pair, or the vertical pair when the
    // low bit of the value at (4, 2) is set. A borrowed bit is replaced by the
    // value's other bit.
    uint8_t fill = kFromHV;
    if (bits & 1) {
        fill = (bits & (1u << 20)) ? kFromV : kFromH;
        bits = (bits & (1u << 21)) ? (bits | (1u << 20)) : (bits & ~(1u << 20));
    }
    bits = (bits & 2) ? (bits | 1u) : (bits & ~1u);
    for (unsigned y = 0; y < 4; ++y) {
        uint8_t* row = &im.mod[size_t(by * 4 + y) * im.w + bx * 8];
        for (unsigned x = 0; x < 8; ++x) {
            if (((x ^ y) & 1) == 0) {
                row[x] = kStep4[bits & 3];
                bits >>= 2;
            } else {
                row[x] = fill;
            }
        }
    }
}

// Odd squares of interpolated 2-bpp blocks take the rounded mean of their
// neighbours, which always are stored values (block sides are even), wrapping.
void FillInterpolated(Image& im) {
    const unsigned wm = im.w - 1, hm = im.h - 1;
    for (unsigned y = 0; y < im.h; ++y) {
        uint8_t* row = &im.mod[size_t(y) * im.w];
        const uint8_t* up = &im.mod[size_t((y - 1) & hm) * im.w];
        const uint8_t* down = &im.mod[size_t((y + 1) & hm) * im.w];
        for (unsigned x = (y & 1) ^ 1; x < im.w; x += 2) {
            const uint8_t code = row[x];
            if (code < kFromHV) continue;
            const unsigned l = row[(x - 1) & wm], r = row[(x + 1) & wm];
            const unsigned u = up[x], d = down[x];
            if (code == kFromH) row[x] = uint8_t((l + r + 1) / 2);
            else if (code == kFromV) row[x] = uint8_t((u + d + 1) / 2);
            else row[x] = uint8_t((l + r + u + d + 2) / 4);
        }
    }
}

// The pixels between four block centres share their four corner colours; along
// a row of such a cell A and B change by a constant step. The lanes of every
// sum stay within 16 bits, so the u64 steps may wrap without harm.
void Blend(const Image& im, bool hasAlpha, uint8_t* out, unsigned outW, unsigned outH) {
    const unsigned bw = im.bw, bh = 4;
    const unsigned shift = bw == 8 ? 8 : 7;   // total weight: 8 x 4 x 8 or 4 x 4 x 8
    const uint64_t half = 1ull << (shift - 1);
    const uint64_t round = half | half << 16 | half << 32 | half << 48;
    const uint64_t alphaOr = hasAlpha ? 0 : kAlphaLane;
    const unsigned wm = im.w - 1, hm = im.h - 1;
    for (unsigned cy = 0; cy < im.nby; ++cy) {
        const unsigned cy1 = (cy + 1) % im.nby;
        const uint64_t* rowA0 = im.a + size_t(cy) * im.nbx;
        const uint64_t* rowA1 = im.a + size_t(cy1) * im.nbx;
        const uint64_t* rowB0 = im.b + size_t(cy) * im.nbx;
        const uint64_t* rowB1 = im.b + size_t(cy1) * im.nbx;
        for (unsigned dy = 0; dy < bh; ++dy) {
            const unsigned y = (cy * bh + bh / 2 + dy) & hm;
            if (y >= outH) continue;
            const uint8_t* mrow = &im.mod[size_t(y) * im.w];
            uint8_t* orow = out + size_t(y) * outW * 4;
            for (unsigned cx = 0; cx < im.nbx; ++cx) {
                const unsigned cx1 = cx + 1 == im.nbx ? 0 : cx + 1;
                const uint64_t la = rowA0[cx] * (bh - dy) + rowA1[cx] * dy;
                const uint64_t ra = rowA0[cx1] * (bh - dy) + rowA1[cx1] * dy;
                const uint64_t lb = rowB0[cx] * (bh - dy) + rowB1[cx] * dy;
                const uint64_t rb = rowB0[cx1] * (bh - dy) + rowB1[cx1] * dy;
                uint64_t ca = la * bw, cb = lb * bw;
                const uint64_t da = ra - la, db = rb - lb;
                const unsigned x0 = cx * bw + bw / 2;
                if (x0 + bw <= outW) {
                    // Inside the image: no wrap, no crop.
                    const uint8_t* m = mrow + x0;
                    uint8_t* o = orow + size_t(x0) * 4;
                    for (unsigned dx = 0; dx < bw; ++dx, ca += da, cb += db, o += 4) {
                        const unsigned code = m[dx];
                        uint64_t c = (((ca << 3) + (cb - ca) * (code & 15) + round) >> shift) & kLaneMask;
                        c |= alphaOr;
                        if (code & kPunch) c &= ~kAlphaLane | alphaOr;
                        const uint64_t packed = c | (c >> 8);
                        const uint32_t px = uint32_t(packed & 0xFFFF) | uint32_t((packed >> 16) & 0xFFFF0000u);
                        std::memcpy(o, &px, 4);
                    }
                    continue;
                }
                for (unsigned dx = 0; dx < bw; ++dx, ca += da, cb += db) {
                    const unsigned x = (x0 + dx) & wm;
                    if (x >= outW) continue;
                    const unsigned code = mrow[x];
                    const unsigned m = code & 15;
                    uint64_t c = (((ca << 3) + (cb - ca) * m + round) >> shift) & kLaneMask;
                    c |= alphaOr;
                    if (code & kPunch) c &= ~kAlphaLane | alphaOr;
                    const uint64_t packed = c | (c >> 8);
                    const uint32_t px = uint32_t(packed & 0xFFFF) | uint32_t((packed >> 16) & 0xFFFF0000u);
                    std::memcpy(orow + size_t(x) * 4, &px, 4);
                }
            }
        }
    }
}

}  // namespace

size_t PVRTCDecoder::LevelSize(unsigned width, unsigned height, bool twoBpp) {
    const size_t bx = std::max(2u, width / (twoBpp ? 8u : 4u));
    const size_t by = std::max(2u, height / 4u);
    return bx * by * 8;
}

bool PVRTCDecoder::DecodeLevel(const uint8_t* data, size_t size, unsigned width, unsigned height, bool twoBpp,
                               bool hasAlpha, uint8_t* rgba) {
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || width > 32768 || height > 32768) return false;
    if (size < LevelSize(width, height, twoBpp)) return false;
    Image im;
    im.bw = twoBpp ? 8 : 4;
    im.nbx = std::max(2u, width / im.bw);
    im.nby = std::max(2u, height / 4u);
    im.w = im.nbx * im.bw;
    im.h = im.nby * 4;
    const size_t blocks = size_t(im.nbx) * im.nby;
    thread_local std::vector<uint64_t> colourScratch;
    thread_local std::vector<uint8_t> modScratch;
    thread_local std::vector<uint32_t> mortonScratch;
    im.a = Scratch(colourScratch, blocks * 2);
    im.b = im.a + blocks;
    im.mod = Scratch(modScratch, size_t(im.w) * im.h);
    // Morton indices split into an x part and a y part that add up.
    uint32_t* mortonX = Scratch(mortonScratch, size_t(im.nbx) + im.nby);
    uint32_t* mortonY = mortonX + im.nbx;
    for (unsigned bx = 0; bx < im.nbx; ++bx) mortonX[bx] = Morton(bx, 0, im.nbx, im.nby);
    for (unsigned by = 0; by < im.nby; ++by) mortonY[by] = Morton(0, by, im.nbx, im.nby);
    bool anyInterpolated = false;
    for (unsigned by = 0; by < im.nby; ++by) {
        for (unsigned bx = 0; bx < im.nbx; ++bx) {
            const uint8_t* block = data + size_t(mortonX[bx] + mortonY[by]) * 8;
            uint32_t modBits, colour;
            std::memcpy(&modBits, block, 4);
            std::memcpy(&colour, block + 4, 4);
            im.a[by * im.nbx + bx] = ColourA(colour);
            im.b[by * im.nbx + bx] = ColourB(colour);
            const bool modeBit = colour & 1;
            if (twoBpp) {
                UnpackModulation2(im, bx, by, modBits, modeBit);
                anyInterpolated |= modeBit;
            } else {
                UnpackModulation4(im, bx, by, modBits, modeBit);
            }
        }
    }
    if (anyInterpolated) FillInterpolated(im);
    Blend(im, hasAlpha, rgba, width, height);
    return true;
}
