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
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "Foundation/JobManager_Async.h"
#include "Foundation/JobShares.h"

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

// Both forms are computed and one is picked by mask: the opaque bit is as
// good as random to the branch predictor.
uint64_t Pick(bool first, uint64_t a, uint64_t b) {
    const uint64_t m = 0 - uint64_t(first);
    return (a & m) | (b & ~m);
}

// Colour B: bits 16-30 of the colour word, opaque when bit 31 is set.
uint64_t ColourB(uint32_t w) {
    return Pick(w & 0x80000000u,
                Lanes(From5((w >> 26) & 31), From5((w >> 21) & 31), From5((w >> 16) & 31), 255),
                Lanes(From4((w >> 24) & 15), From4((w >> 20) & 15), From4((w >> 16) & 15), AlphaFrom3((w >> 28) & 7)));
}

// Colour A: bits 1-14 (its blue has one bit less), opaque when bit 15 is set.
uint64_t ColourA(uint32_t w) {
    return Pick(w & 0x8000u,
                Lanes(From5((w >> 10) & 31), From5((w >> 5) & 31), From4((w >> 1) & 15), 255),
                Lanes(From4((w >> 8) & 15), From4((w >> 4) & 15), From3((w >> 1) & 7), AlphaFrom3((w >> 12) & 7)));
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
// Only stored values are read, so row ranges may be filled side by side.
void FillInterpolated(Image& im, unsigned y0, unsigned y1) {
    const unsigned wm = im.w - 1, hm = im.h - 1;
    for (unsigned y = y0; y < y1; ++y) {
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
// Rows y0 to y1 of the padded image; those past the output are cropped.
void Blend(const Image& im, bool hasAlpha, uint8_t* out, unsigned outW, unsigned outH, unsigned y0, unsigned y1) {
    const unsigned bw = im.bw, bh = 4;
    const unsigned shift = bw == 8 ? 8 : 7;   // total weight: 8 x 4 x 8 or 4 x 4 x 8
    const uint64_t half = 1ull << (shift - 1);
    const uint64_t round = half | half << 16 | half << 32 | half << 48;
    const uint64_t alphaOr = hasAlpha ? 0 : kAlphaLane;
#if defined(__SSE2__)
    const __m128i vAlphaOr = _mm_set1_epi64x(int64_t(alphaOr));
    const __m128i vWeightMask = _mm_set1_epi16(15), vPunch = _mm_set1_epi16(kPunch);
    const __m128i vAlphaLanes = _mm_set1_epi64x(int64_t(kAlphaLane | kAlphaLane << 8));
#endif
    const unsigned wm = im.w - 1, hm = im.h - 1;
    for (unsigned y = y0; y < y1 && y < outH; ++y) {
        // Row y lies dy rows below the centres of block row cy (wrapping).
        const unsigned yc = (y + im.h - bh / 2) & hm;
        const unsigned cy = yc / bh, dy = yc % bh;
        const unsigned cy1 = cy + 1 == im.nby ? 0 : cy + 1;
        const uint64_t* rowA0 = im.a + size_t(cy) * im.nbx;
        const uint64_t* rowA1 = im.a + size_t(cy1) * im.nbx;
        const uint64_t* rowB0 = im.b + size_t(cy) * im.nbx;
        const uint64_t* rowB1 = im.b + size_t(cy1) * im.nbx;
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
#if defined(__SSE2__)
                // Two pixels per step. The steps may borrow across lanes, so they add as
                // 64-bit words; the rest works lane by lane on exact values.
                const __m128i vround = _mm_set1_epi64x(int64_t(round));
                const __m128i vshift = _mm_cvtsi32_si128(int(shift));
                const __m128i step = _mm_set1_epi64x(int64_t(da * 2)), stepB = _mm_set1_epi64x(int64_t(db * 2));
                __m128i va = _mm_set_epi64x(int64_t(ca + da), int64_t(ca));
                __m128i vb = _mm_set_epi64x(int64_t(cb + db), int64_t(cb));
                for (unsigned dx = 0; dx < bw; dx += 4, o += 16) {
                    // Four codes spread over the four lanes of their pixels.
                    uint32_t codes;
                    std::memcpy(&codes, m + dx, 4);
                    const __m128i c16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(codes)), _mm_setzero_si128());
                    const __m128i pairs = _mm_unpacklo_epi16(c16, c16);
                    const __m128i lanes[2] = {_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
                    __m128i px[2];
                    for (int k = 0; k < 2; ++k) {
                        const __m128i w = _mm_and_si128(lanes[k], vWeightMask);
                        const __m128i punch = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(lanes[k], vPunch), vPunch),
                                                            vAlphaLanes);
                        __m128i c = _mm_add_epi16(_mm_slli_epi16(va, 3), _mm_mullo_epi16(_mm_sub_epi16(vb, va), w));
                        c = _mm_srl_epi16(_mm_add_epi16(c, vround), vshift);
                        px[k] = _mm_or_si128(_mm_andnot_si128(punch, c), vAlphaOr);
                        va = _mm_add_epi64(va, step);
                        vb = _mm_add_epi64(vb, stepB);
                    }
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(px[0], px[1]));
                }
#else
                for (unsigned dx = 0; dx < bw; ++dx, ca += da, cb += db, o += 4) {
                    const unsigned code = m[dx];
                    uint64_t c = (((ca << 3) + (cb - ca) * (code & 15) + round) >> shift) & kLaneMask;
                    c = (c & ~(uint64_t((code >> 4) & 1) * kAlphaLane)) | alphaOr;
                    const uint64_t packed = c | (c >> 8);
                    const uint32_t px = uint32_t(packed & 0xFFFF) | uint32_t((packed >> 16) & 0xFFFF0000u);
                    std::memcpy(o, &px, 4);
                }
#endif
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

// Two bpp: one level split into parts. First each part unpacks its block rows, then
// (once all are unpacked, as blending reads the next block row) each fills and
// blends its pixel rows.
struct Level {
    Image im;
    const uint8_t* data;
    const uint32_t* mortonX;
    const uint32_t* mortonY;
    bool twoBpp, hasAlpha, anyInterpolated;
    uint8_t* out;
    unsigned outW, outH, parts;
};

struct Part {
    Level* level;
    unsigned index;
    bool anyInterpolated;
};

void Unpack(void* arg) {
    Part& p = *static_cast<Part*>(arg);
    Level& l = *p.level;
    Image& im = l.im;
    const unsigned by0 = unsigned(uint64_t(im.nby) * p.index / l.parts);
    const unsigned by1 = unsigned(uint64_t(im.nby) * (p.index + 1) / l.parts);
    bool anyInterpolated = false;
    for (unsigned by = by0; by < by1; ++by) {
        for (unsigned bx = 0; bx < im.nbx; ++bx) {
            const uint8_t* block = l.data + size_t(l.mortonX[bx] + l.mortonY[by]) * 8;
            uint32_t modBits, colour;
            std::memcpy(&modBits, block, 4);
            std::memcpy(&colour, block + 4, 4);
            im.a[by * im.nbx + bx] = ColourA(colour);
            im.b[by * im.nbx + bx] = ColourB(colour);
            const bool modeBit = colour & 1;
            UnpackModulation2(im, bx, by, modBits, modeBit);
            anyInterpolated |= modeBit;
        }
    }
    p.anyInterpolated = anyInterpolated;
}

void FillAndBlend(void* arg) {
    Part& p = *static_cast<Part*>(arg);
    Level& l = *p.level;
    const unsigned y0 = unsigned(uint64_t(l.im.h) * p.index / l.parts);
    const unsigned y1 = unsigned(uint64_t(l.im.h) * (p.index + 1) / l.parts);
    if (l.anyInterpolated) FillInterpolated(l.im, y0, y1);
    Blend(l.im, l.hasAlpha, l.out, l.outW, l.outH, y0, y1);
}

// ---- 4 bpp in one pass
//
// Each band of block rows decodes the colours of its rows and of one row on
// either side, then writes its pixel rows straight from the block words: no
// modulation plane, no second pass. A pixel group of four (one block wide,
// block aligned) takes its colours from the vertical blends V of three block
// columns, left, own and right, with fixed weights per pixel:
//   pixel 0: 2L + 2C, pixel 1: L + 3C, pixel 2: 4C, pixel 3: 3C + R,
// which is the bilinear sum the cells between block centres give. With
// D = B - A per channel a pixel is (8A + D m + 64) >> 7, whose lanes end within
// 16 bits however the partial sums wrap.

// Colours from the colour word by byte: every channel is an OR of what each
// byte's bits contribute, given the byte's mode bit (bit 15 for A, 31 for B).
struct ColourTables {
    uint64_t aHi[256], aLo[2][256], bHi[256], bLo[2][256];
    ColourTables() {
        for (uint32_t v = 0; v < 256; ++v) {
            aHi[v] = ColourA(v << 8);
            bHi[v] = ColourB(v << 24);
            for (uint32_t mode = 0; mode < 2; ++mode) {
                aLo[mode][v] = ColourA(mode << 15 | (v & ~1u));
                bLo[mode][v] = ColourB(mode << 31 | v << 16);
            }
        }
    }
};
const ColourTables kColourTables;

// Per modulation byte (one pixel row of a block) and block mode: the four
// weights as 16-bit lanes, and the lanes of punch-through pixels (all clear in
// the plain mode).
struct Weight4Table {
    uint64_t weights[2][256];
    uint64_t punch[2][256];
    Weight4Table() {
        for (unsigned v = 0; v < 256; ++v) {
            uint64_t p = 0, q = 0, m = 0;
            for (unsigned i = 0; i < 4; ++i) {
                const unsigned bits = (v >> (2 * i)) & 3;
                p |= uint64_t(kStep4[bits]) << (16 * i);
                q |= uint64_t(kPunchStep[bits] & 15) << (16 * i);
                if (kPunchStep[bits] & kPunch) m |= uint64_t(0xFFFF) << (16 * i);
            }
            weights[0][v] = p;
            weights[1][v] = q;
            punch[0][v] = 0;
            punch[1][v] = m;
        }
    }
};
const Weight4Table kWeight4Table;

struct Level4 {
    const uint8_t* data;
    const uint32_t* mortonX;
    const uint32_t* mortonY;
    unsigned nbx, nby, outW, outH, bandRows, bands;
    bool hasAlpha;
    uint8_t* out;
};

// A block's colours: A, and B - A lane by lane (16-bit two's complement).
struct Colours4 {
    uint64_t a, d;
};

constexpr uint64_t kLaneTop = 0x8000800080008000ull;
uint64_t LaneSub(uint64_t b, uint64_t a) { return ((b | kLaneTop) - (a & ~kLaneTop)) ^ (~(b ^ a) & kLaneTop); }
uint64_t LaneAdd(uint64_t a, uint64_t b) { return ((a & ~kLaneTop) + (b & ~kLaneTop)) ^ ((a ^ b) & kLaneTop); }

// One pixel row of a band: r0 and r1 are the colour rows above and below it,
// dy its distance from r0's centres, mods and modes its blocks' words.
struct Row4 {
    const Colours4* r0;
    const Colours4* r1;
    const uint32_t* mods;
    const uint8_t* modes;
    unsigned dy, shift, nbx, outW;
    uint8_t* out;
};

// Without SIMD, and for cropped levels: the same integers, with B - A as one
// 64-bit word (whose lanes end within 16 bits).
void RowScalar(const Row4& r, bool hasAlpha) {
    static constexpr unsigned kL[4] = {2, 1, 0, 0}, kC[4] = {2, 3, 4, 3}, kR[4] = {0, 0, 0, 1};
    const Weight4Table& wt = kWeight4Table;
    auto v = [&](unsigned cx, bool bPart) {
        const Colours4& c0 = r.r0[cx];
        const Colours4& c1 = r.r1[cx];
        return (bPart ? LaneAdd(c0.a, c0.d) : c0.a) * (4 - r.dy) + (bPart ? LaneAdd(c1.a, c1.d) : c1.a) * r.dy;
    };
    for (unsigned x = 0; x < r.outW; ++x) {
        const unsigned bx = x / 4, p = x % 4;
        const unsigned left = bx == 0 ? r.nbx - 1 : bx - 1, right = bx + 1 == r.nbx ? 0 : bx + 1;
        const uint64_t a16 = v(left, false) * kL[p] + v(bx, false) * kC[p] + v(right, false) * kR[p];
        const uint64_t b16 = v(left, true) * kL[p] + v(bx, true) * kC[p] + v(right, true) * kR[p];
        const unsigned byte = (r.mods[bx] >> r.shift) & 255, mode = r.modes[bx];
        const uint64_t w = (wt.weights[mode][byte] >> (16 * p)) & 15;
        uint64_t c = (((a16 << 3) + (b16 - a16) * w + 0x0040004000400040ull) >> 7) & kLaneMask;
        if (!hasAlpha) c |= kAlphaLane;
        else if ((wt.punch[mode][byte] >> (16 * p)) & 1) c &= ~kAlphaLane;
        const uint64_t packed = c | (c >> 8);
        const uint32_t px = uint32_t(packed & 0xFFFF) | uint32_t((packed >> 16) & 0xFFFF0000u);
        std::memcpy(r.out + size_t(x) * 4, &px, 4);
    }
}

#if defined(__SSE2__)
// The vertical blend of column cx: A in the low half, D in the high half.
template <unsigned kDy>
inline __m128i Column4(const Colours4* r0, const Colours4* r1, unsigned cx) {
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + cx));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + cx));
    // c0 (4 - dy) + c1 dy in shifts and adds: the multiplier is busy enough.
    if (kDy == 0) return _mm_slli_epi16(c0, 2);
    if (kDy == 1) return _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(c0, 2), c0), c1);
    if (kDy == 2) return _mm_slli_epi16(_mm_add_epi16(c0, c1), 1);
    return _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(c1, 2), c1), c0);
}

// Two pixels per register.
template <bool kAlpha, unsigned kDy>
void RowSse2(const Row4& r) {
    const Weight4Table& wt = kWeight4Table;
    const __m128i round = _mm_set1_epi16(64), alphaOr = _mm_set1_epi64x(int64_t(kAlphaLane));
    const __m128i alphaLanes = _mm_set1_epi64x(int64_t(kAlphaLane));
    // Weights of the left, own and right columns for pixels 0 and 1, and 2 and 3.
    const __m128i w01l = _mm_set_epi16(1, 1, 1, 1, 2, 2, 2, 2), w01c = _mm_set_epi16(3, 3, 3, 3, 2, 2, 2, 2);
    const __m128i w23c = _mm_set_epi16(3, 3, 3, 3, 4, 4, 4, 4), w23r = _mm_set_epi16(1, 1, 1, 1, 0, 0, 0, 0);
    // Locals: the stores below may alias anything reached through r.
    const Colours4* const r0 = r.r0;
    const Colours4* const r1 = r.r1;
    const uint32_t* const mods = r.mods;
    const uint8_t* const modes = r.modes;
    const unsigned nbx = r.nbx, shift = r.shift;
    uint8_t* const out = r.out;
    __m128i vl = Column4<kDy>(r0, r1, nbx - 1), vc = Column4<kDy>(r0, r1, 0);
    for (unsigned bx = 0; bx < nbx; ++bx) {
        const __m128i vr = Column4<kDy>(r0, r1, bx + 1 == nbx ? 0 : bx + 1);
        const unsigned byte = (mods[bx] >> shift) & 255, mode = modes[bx];
        const __m128i al = _mm_unpacklo_epi64(vl, vl), dl = _mm_unpackhi_epi64(vl, vl);
        const __m128i ac = _mm_unpacklo_epi64(vc, vc), dc = _mm_unpackhi_epi64(vc, vc);
        const __m128i ar = _mm_unpacklo_epi64(vr, vr), dr = _mm_unpackhi_epi64(vr, vr);
        const __m128i a01 = _mm_add_epi16(_mm_mullo_epi16(al, w01l), _mm_mullo_epi16(ac, w01c));
        const __m128i d01 = _mm_add_epi16(_mm_mullo_epi16(dl, w01l), _mm_mullo_epi16(dc, w01c));
        const __m128i a23 = _mm_add_epi16(_mm_mullo_epi16(ac, w23c), _mm_mullo_epi16(ar, w23r));
        const __m128i d23 = _mm_add_epi16(_mm_mullo_epi16(dc, w23c), _mm_mullo_epi16(dr, w23r));
        // Each weight over the four lanes of its pixel.
        const __m128i w = _mm_cvtsi64_si128(int64_t(wt.weights[mode][byte]));
        const __m128i wp = _mm_unpacklo_epi16(w, w);
        const __m128i m01 = _mm_unpacklo_epi32(wp, wp), m23 = _mm_unpackhi_epi32(wp, wp);
        __m128i p01 = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(a01, 3), _mm_mullo_epi16(d01, m01)), round), 7);
        __m128i p23 = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(a23, 3), _mm_mullo_epi16(d23, m23)), round), 7);
        if (kAlpha) {
            const __m128i pm = _mm_cvtsi64_si128(int64_t(wt.punch[mode][byte]));
            const __m128i pp = _mm_unpacklo_epi16(pm, pm);
            p01 = _mm_andnot_si128(_mm_and_si128(_mm_unpacklo_epi32(pp, pp), alphaLanes), p01);
            p23 = _mm_andnot_si128(_mm_and_si128(_mm_unpackhi_epi32(pp, pp), alphaLanes), p23);
        } else {
            p01 = _mm_or_si128(p01, alphaOr);
            p23 = _mm_or_si128(p23, alphaOr);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(bx) * 16), _mm_packus_epi16(p01, p23));
        vl = vc;
        vc = vr;
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_PVRTC_AVX2 1
// Four pixels per register. Pixels 0 and 1 take the left column, pixel 3 the
// right one, so the two share one product.
template <bool kAlpha, unsigned kDy>
__attribute__((target("avx2"))) void RowAvx2(const Row4& r) {
    const Weight4Table& wt = kWeight4Table;
    const __m256i round = _mm256_set1_epi16(64);
    const __m256i alphaOr = _mm256_set1_epi64x(int64_t(kAlphaLane));
    // Per pixel (a quarter each): weights of the own column, and of the side one.
    const __m256i wc = _mm256_set_epi64x(0x0003000300030003ll, 0x0004000400040004ll, 0x0003000300030003ll,
                                         0x0002000200020002ll);
    const __m256i ws = _mm256_set_epi64x(0x0001000100010001ll, 0, 0x0001000100010001ll, 0x0002000200020002ll);
    const __m256i wc8 = _mm256_slli_epi16(wc, 3), ws8 = _mm256_slli_epi16(ws, 3);
    // Spreads four 16-bit values over the four lanes of each pixel; for
    // punch-through only over the alpha lane.
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5, 6,
                                            7, 6, 7, 6, 7, 6, 7);
    const __m256i spreadAlpha =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1, -1, -1, 4, 5, -1,
                         -1, -1, -1, -1, -1, 6, 7);
    // Locals: the stores below may alias anything reached through r.
    const Colours4* const r0 = r.r0;
    const Colours4* const r1 = r.r1;
    const uint32_t* const mods = r.mods;
    const uint8_t* const modes = r.modes;
    const unsigned nbx = r.nbx, shift = r.shift;
    uint8_t* const out = r.out;
    const __m256i vl = _mm256_castsi128_si256(Column4<kDy>(r0, r1, nbx - 1));
    const __m256i vc = _mm256_castsi128_si256(Column4<kDy>(r0, r1, 0));
    __m256i al = _mm256_permute4x64_epi64(vl, 0x00), dl = _mm256_permute4x64_epi64(vl, 0x55);
    __m256i ac = _mm256_permute4x64_epi64(vc, 0x00), dc = _mm256_permute4x64_epi64(vc, 0x55);
    for (unsigned bx = 0; bx < nbx; ++bx) {
        const __m256i vr = _mm256_castsi128_si256(Column4<kDy>(r0, r1, bx + 1 == nbx ? 0 : bx + 1));
        const __m256i ar = _mm256_permute4x64_epi64(vr, 0x00), dr = _mm256_permute4x64_epi64(vr, 0x55);
        const unsigned byte = (mods[bx] >> shift) & 255, mode = modes[bx];
        const __m256i as = _mm256_blend_epi32(al, ar, 0xC0), ds = _mm256_blend_epi32(dl, dr, 0xC0);
        const __m256i a8 = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(ac, wc8), _mm256_mullo_epi16(as, ws8)),
                                            round);
        const __m256i d = _mm256_add_epi16(_mm256_mullo_epi16(dc, wc), _mm256_mullo_epi16(ds, ws));
        const __m256i w = _mm256_shuffle_epi8(_mm256_set1_epi64x(int64_t(wt.weights[mode][byte])), spread);
        __m256i px = _mm256_srli_epi16(_mm256_add_epi16(a8, _mm256_mullo_epi16(d, w)), 7);
        if (kAlpha)
            px = _mm256_andnot_si256(
                _mm256_shuffle_epi8(_mm256_set1_epi64x(int64_t(wt.punch[mode][byte])), spreadAlpha), px);
        else
            px = _mm256_or_si256(px, alphaOr);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(px, px), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(bx) * 16), _mm256_castsi256_si128(packed));
        al = ac, dl = dc, ac = ar, dc = dr;
    }
}

bool HasAvx2() {
    static const bool sHas = __builtin_cpu_supports("avx2");
    return sHas;
}
#endif

template <bool kAlpha>
void Band4(const Level4& l, unsigned band) {
#if defined(QV_PVRTC_AVX2)
    static constexpr void (*kAvx2Rows[4])(const Row4&) = {RowAvx2<kAlpha, 0>, RowAvx2<kAlpha, 1>, RowAvx2<kAlpha, 2>,
                                                          RowAvx2<kAlpha, 3>};
#endif
#if defined(__SSE2__)
    static constexpr void (*kSse2Rows[4])(const Row4&) = {RowSse2<kAlpha, 0>, RowSse2<kAlpha, 1>, RowSse2<kAlpha, 2>,
                                                          RowSse2<kAlpha, 3>};
#endif
    const unsigned nbx = l.nbx, nby = l.nby;
    const unsigned by0 = band * l.bandRows, by1 = std::min(nby, by0 + l.bandRows);
    // Colour rows by0 - 1 .. by1 (wrapping); block words of by0 .. by1 - 1.
    thread_local std::vector<Colours4> colourScratch;
    thread_local std::vector<uint32_t> modScratch;
    thread_local std::vector<uint8_t> modeScratch;
    const unsigned rows = by1 - by0 + 2;
    Colours4* colours = Scratch(colourScratch, size_t(rows) * nbx);
    uint32_t* mods = Scratch(modScratch, size_t(by1 - by0) * nbx);
    uint8_t* modes = Scratch(modeScratch, size_t(by1 - by0) * nbx);
    const ColourTables& t = kColourTables;
    const uint32_t* const mortonX = l.mortonX;
    for (unsigned k = 0; k < rows; ++k) {
        const unsigned by = (by0 + nby - 1 + k) % nby;
        Colours4* const row = colours + size_t(k) * nbx;
        const uint8_t* const base = l.data + size_t(l.mortonY[by]) * 8;
        auto decode = [&](unsigned bx, uint32_t& modBits, uint32_t& w) {
            const uint8_t* block = base + size_t(mortonX[bx]) * 8;
            std::memcpy(&modBits, block, 4);
            std::memcpy(&w, block + 4, 4);
            const uint64_t a = t.aHi[(w >> 8) & 255] | t.aLo[(w >> 15) & 1][w & 255];
            const uint64_t b = t.bHi[w >> 24] | t.bLo[w >> 31][(w >> 16) & 255];
            row[bx] = Colours4{a, LaneSub(b, a)};
        };
        uint32_t modBits, w;
        if (k == 0 || k > by1 - by0) {
            for (unsigned bx = 0; bx < nbx; ++bx) decode(bx, modBits, w);
            continue;
        }
        uint32_t* const modRow = mods + size_t(k - 1) * nbx;
        uint8_t* const modeRow = modes + size_t(k - 1) * nbx;
        for (unsigned bx = 0; bx < nbx; ++bx) {
            decode(bx, modBits, w);
            modRow[bx] = modBits;
            modeRow[bx] = uint8_t(w & 1);
        }
    }
    const bool whole = l.outW >= 4 * nbx;
    for (unsigned by = by0; by < by1; ++by) {
        for (unsigned j = 0; j < 4; ++j) {
            const unsigned y = by * 4 + j;
            if (y >= l.outH) break;
            // Rows 0 and 1 lie between the centres of block rows by - 1 and by,
            // rows 2 and 3 between by and by + 1.
            Row4 r;
            r.r0 = colours + size_t((by - by0) + (j < 2 ? 0 : 1)) * nbx;
            r.r1 = r.r0 + nbx;
            r.mods = mods + size_t(by - by0) * nbx;
            r.modes = modes + size_t(by - by0) * nbx;
            r.dy = j < 2 ? j + 2 : j - 2;
            r.shift = 8 * j;
            r.nbx = nbx;
            r.outW = l.outW;
            r.out = l.out + size_t(y) * l.outW * 4;
            if (!whole) RowScalar(r, kAlpha);
#if defined(QV_PVRTC_AVX2)
            else if (HasAvx2()) kAvx2Rows[r.dy](r);
#endif
#if defined(__SSE2__)
            else kSse2Rows[r.dy](r);
#else
            else RowScalar(r, kAlpha);
#endif
        }
    }
}

void RunBand4(const Level4& l, unsigned band) {
    if (l.hasAlpha) Band4<true>(l, band);
    else Band4<false>(l, band);
}

JobManager_Async* gJobManager = nullptr;
// Made with the job queue and kept while it is in use: helpers that start after
// their level is done find nothing left and leave, so nobody waits for them.
std::unique_ptr<JobShares> gShares;
std::mutex gHelperLock;

// About this many pixels per band: small enough that the last bands spread
// evenly, large enough that claiming one costs nothing.
constexpr size_t kBandPixels = 32 * 1024;

// The bands of one or more 4-bpp levels, largest level first, shared by the
// caller and its helpers.
struct Bands4 {
    std::vector<Level4> levels;
    std::vector<unsigned> ends;        // per level, one past its last band
    std::vector<uint32_t> morton;      // the levels' Morton tables, one after another
    unsigned total = 0;

    void Add(const uint8_t* data, unsigned width, unsigned height, bool hasAlpha, uint8_t* rgba) {
        Level4 l{data, nullptr, nullptr, std::max(2u, width / 4), std::max(2u, height / 4), width, height, 0, 0,
                 hasAlpha, rgba};
        l.bandRows = unsigned(std::max<size_t>(1, kBandPixels / (size_t(l.nbx) * 16)));
        l.bands = (l.nby + l.bandRows - 1) / l.bandRows;
        total += l.bands;
        levels.push_back(l);
        ends.push_back(total);
    }
    // Morton indices split into an x part and a y part that add up.
    void MakeTables() {
        size_t n = 0;
        for (const Level4& l : levels) n += l.nbx + l.nby;
        morton.resize(n);
        uint32_t* at = morton.data();
        for (Level4& l : levels) {
            for (unsigned bx = 0; bx < l.nbx; ++bx) at[bx] = Morton(bx, 0, l.nbx, l.nby);
            for (unsigned by = 0; by < l.nby; ++by) at[l.nbx + by] = Morton(0, by, l.nbx, l.nby);
            l.mortonX = at;
            l.mortonY = at + l.nbx;
            at += l.nbx + l.nby;
        }
    }
    void Run(unsigned band) const {
        size_t k = 0;
        while (band >= ends[k]) ++k;
        RunBand4(levels[k], band - (k ? ends[k - 1] : 0));
    }
};

void DecodeBands4(std::unique_ptr<Bands4> owned) {
    Bands4* b = owned.get();
    b->MakeTables();
    const int helpers = gShares ? std::min<int>(gShares->GetNumHelpers(), int(b->total) - 1) : 0;
    if (helpers <= 0) {
        for (unsigned i = 0; i < b->total; ++i) b->Run(i);
        return;
    }
    gShares->Run(int(b->total), [](void* a, int band) { static_cast<Bands4*>(a)->Run(unsigned(band)); }, b, helpers);
}

// Below this many pixels a level is decoded on the calling thread alone: the
// hand-over would cost more than it saves.
constexpr size_t kMinPixelsPerPart = 64 * 1024;
constexpr unsigned kMaxParts = 16;

// Runs fn on every part, here and on helpers.
void RunParts(void (*fn)(void*), std::vector<Part>& parts) {
    if (gShares && parts.size() > 1) {
        struct Call {
            void (*fn)(void*);
            std::vector<Part>* parts;
        } call{fn, &parts};
        auto one = [](void* a, int i) {
            Call& c = *static_cast<Call*>(a);
            c.fn(&(*c.parts)[size_t(i)]);
        };
        gShares->Run(int(parts.size()), one, &call, int(parts.size()) - 1);
        return;
    }
    for (Part& p : parts) fn(&p);
}

}  // namespace

void PVRTCDecoder::SetJobManager(JobManager_Async* jobs) {
    std::lock_guard<std::mutex> hold(gHelperLock);
    if (jobs == gJobManager) return;
    gShares.reset();  // waits for helpers still queued on the old queue
    gJobManager = jobs;
    if (jobs) gShares = std::make_unique<JobShares>(jobs);
}

size_t PVRTCDecoder::LevelSize(unsigned width, unsigned height, bool twoBpp) {
    const size_t bx = std::max(2u, width / (twoBpp ? 8u : 4u));
    const size_t by = std::max(2u, height / 4u);
    return bx * by * 8;
}

bool PVRTCDecoder::DecodeLevel(const uint8_t* data, size_t size, unsigned width, unsigned height, bool twoBpp,
                               bool hasAlpha, uint8_t* rgba) {
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || width > 32768 || height > 32768) return false;
    if (size < LevelSize(width, height, twoBpp)) return false;
    Level l;
    Image& im = l.im;
    im.bw = twoBpp ? 8 : 4;
    im.nbx = std::max(2u, width / im.bw);
    im.nby = std::max(2u, height / 4u);
    im.w = im.nbx * im.bw;
    im.h = im.nby * 4;
    if (!twoBpp) {
        auto bands = std::make_unique<Bands4>();
        bands->Add(data, width, height, hasAlpha, rgba);
        DecodeBands4(std::move(bands));
        return true;
    }
    // Morton indices split into an x part and a y part that add up.
    thread_local std::vector<uint32_t> mortonScratch;
    uint32_t* mortonX = Scratch(mortonScratch, size_t(im.nbx) + im.nby);
    uint32_t* mortonY = mortonX + im.nbx;
    for (unsigned bx = 0; bx < im.nbx; ++bx) mortonX[bx] = Morton(bx, 0, im.nbx, im.nby);
    for (unsigned by = 0; by < im.nby; ++by) mortonY[by] = Morton(0, by, im.nbx, im.nby);
    const size_t blocks = size_t(im.nbx) * im.nby;
    thread_local std::vector<uint64_t> colourScratch;
    thread_local std::vector<uint8_t> modScratch;
    im.a = Scratch(colourScratch, blocks * 2);
    im.b = im.a + blocks;
    im.mod = Scratch(modScratch, size_t(im.w) * im.h);
    l.data = data;
    l.mortonX = mortonX;
    l.mortonY = mortonY;
    l.twoBpp = twoBpp;
    l.hasAlpha = hasAlpha;
    l.anyInterpolated = false;
    l.out = rgba;
    l.outW = width;
    l.outH = height;
    // Parts of whole block rows, at most one per worker plus the caller.
    JobManager_Async* jobs = gJobManager;
    size_t parts = 1;
    if (jobs) {
        parts = std::min<size_t>(size_t(jobs->GetNumWorkers()) + 1, kMaxParts);
        parts = std::min(parts, size_t(width) * height / kMinPixelsPerPart);
        parts = std::max<size_t>(1, std::min<size_t>(parts, im.nby));
    }
    l.parts = unsigned(parts);
    thread_local std::vector<Part> partScratch;
    partScratch.assign(parts, Part{&l, 0, false});
    for (size_t i = 0; i < parts; ++i) partScratch[i].index = unsigned(i);
    RunParts(Unpack, partScratch);
    for (const Part& p : partScratch) l.anyInterpolated |= p.anyInterpolated;
    RunParts(FillAndBlend, partScratch);
    return true;
}

bool PVRTCDecoder::DecodeLevels(const LevelData* levels, size_t count, bool twoBpp, bool hasAlpha) {
    for (size_t i = 0; i < count; ++i) {
        const LevelData& l = levels[i];
        if (!IsPowerOfTwo(l.width) || !IsPowerOfTwo(l.height) || l.width > 32768 || l.height > 32768 ||
            l.size < LevelSize(l.width, l.height, twoBpp))
            return false;
    }
    if (twoBpp) {
        for (size_t i = 0; i < count; ++i)
            DecodeLevel(levels[i].data, levels[i].size, levels[i].width, levels[i].height, true, hasAlpha,
                        levels[i].rgba);
        return true;
    }
    auto bands = std::make_unique<Bands4>();
    for (size_t i = 0; i < count; ++i)
        bands->Add(levels[i].data, levels[i].width, levels[i].height, hasAlpha, levels[i].rgba);
    DecodeBands4(std::move(bands));
    return true;
}
