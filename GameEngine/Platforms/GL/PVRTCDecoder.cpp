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
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/JobManager_Async.h"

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

// Four 2-bit weights (one byte of a 4-bpp block) to four modulation bytes,
// plain and punch-through.
struct Step4Table {
    uint32_t plain[256], punch[256];
    Step4Table() {
        for (unsigned v = 0; v < 256; ++v) {
            uint32_t p = 0, q = 0;
            for (unsigned i = 0; i < 4; ++i) {
                p |= uint32_t(kStep4[(v >> (2 * i)) & 3]) << (8 * i);
                q |= uint32_t(kPunchStep[(v >> (2 * i)) & 3]) << (8 * i);
            }
            plain[v] = p;
            punch[v] = q;
        }
    }
};
const Step4Table kStep4Table;

void UnpackModulation4(Image& im, unsigned bx, unsigned by, uint32_t bits, bool punch) {
    const uint32_t* table = punch ? kStep4Table.punch : kStep4Table.plain;
    uint8_t* row = &im.mod[size_t(by * 4) * im.w + bx * 4];
    for (unsigned y = 0; y < 4; ++y, bits >>= 8, row += im.w) {
        const uint32_t four = table[bits & 255];
        std::memcpy(row, &four, 4);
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

// One level split into parts: first each part unpacks its block rows, then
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
            if (l.twoBpp) {
                UnpackModulation2(im, bx, by, modBits, modeBit);
                anyInterpolated |= modeBit;
            } else {
                UnpackModulation4(im, bx, by, modBits, modeBit);
            }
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

JobManager_Async* gJobManager = nullptr;

// Below this many pixels a level is decoded on the calling thread alone: the
// hand-over would cost more than it saves.
constexpr size_t kMinPixelsPerPart = 64 * 1024;
constexpr unsigned kMaxParts = 16;

// Runs fn on every part, the calling thread taking part 0.
void RunParts(JobSet_Async* set, void (*fn)(void*), std::vector<Part>& parts) {
    if (set) {
        set->Reset(int(parts.size()) - 1);
        for (size_t i = 1; i < parts.size(); ++i) set->AddJob_Call(fn, &parts[i]);
    }
    fn(&parts[0]);
    if (set) set->Wait();
}

}  // namespace

void PVRTCDecoder::SetJobManager(JobManager_Async* jobs) { gJobManager = jobs; }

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
    std::unique_ptr<JobSet_Async> set(parts > 1 ? jobs->CreateJobSet() : nullptr);
    RunParts(set.get(), Unpack, partScratch);
    for (const Part& p : partScratch) l.anyInterpolated |= p.anyInterpolated;
    RunParts(set.get(), FillAndBlend, partScratch);
    return true;
}
