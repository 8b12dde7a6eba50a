// The packed layouts. The mesh-stream decoders take a run of vertices at a
// time: the fields of a run that fits its data are cut from one unaligned
// 64-bit load a vertex (or a field, for wide positions), the codes become
// deltas four at a time, and the run goes to a sink while it is in cache.
#include "Render/VertexDecompress.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Foundation/BitBuffer.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Geometry.h"
#include "Foundation/TempBuffer.h"
#include "ObjectModel/MetaStream.h"

namespace {

// A field reader with a hard end: past the last bit every field reads 0 and
// the reader stays overrun. The bytes are read through a view: the whole block
// in one piece of memory, or, for a block lying across the pieces a file keeps
// its bytes in, one piece at a time where it lies, with the few bytes around
// the seams copied into a small buffer of the reader's own.
class Bits {
public:
    // spare: readable bytes after the data (at least 8 lets every load be whole).
    Bits(const uint8_t* data, uint64_t bytes, uint64_t position, uint64_t spare = 0)
        : mpView(data), mViewLoad(bytes + spare), mBytes(bytes), mSize(bytes * 8),
          mPos(std::min(position, bytes * 8)), mbOverrun(position > bytes * 8) {}
    explicit Bits(const BitBuffer& b)
        : Bits(b.GetData(), b.GetBufferSizeInBytes(), uint64_t(std::max(0, b.GetPosition()))) {
        mSize = b.GetSizeInBits();
        mbOverrun |= b.IsOverrun() || b.GetPosition() < 0;
    }
    // bytes bytes at file position at of a stream whose file lends its memory.
    Bits(MetaStream& stream, int at, uint64_t bytes)
        : mpView(nullptr), mViewLoad(0), mBytes(bytes), mSize(bytes * 8), mPos(0), mbOverrun(false),
          mpStream(&stream), mAt(at) {
        MoveTo(0);
    }
    // The view points into the reader itself.
    Bits(const Bits&) = delete;
    Bits& operator=(const Bits&) = delete;

    uint32_t Read(unsigned n) {
        if (n == 0) return 0;
        if (n > 32 || mPos + n > mSize) {
            mbTooWide |= n > 32;
            mbOverrun = true;
            mPos = mSize;
            return 0;
        }
        const uint64_t rel = (mPos >> 3) - mViewByte;
        uint64_t w;
        if (rel + 8 <= mViewLoad) std::memcpy(&w, mpView + rel, 8);
        else w = LoadSlow();
        w >>= (mPos & 7);
        mPos += n;
        return uint32_t(w & (~0ull >> (64 - n)));
    }
    // Whether the next `bits` bits lie inside the data and can be read
    // unchecked from View(); the view may move to the current position.
    bool Fits(uint64_t bits) {
        const uint64_t end = mPos + bits;
        if (end > mSize) return false;
        if ((end >> 3) + 8 <= mViewByte + mViewLoad) return true;
        if (!mpStream) return false;
        MoveTo(mPos >> 3);
        return (end >> 3) + 8 <= mViewByte + mViewLoad;
    }
    // The view's bytes and the block bit its first byte holds: bits at
    // view-relative positions Fits vouched for are read with Load.
    const uint8_t* View() const { return mpView; }
    uint64_t ViewBit() const { return mViewByte * 8; }
    // The bytes from View() on that may be read.
    uint64_t ViewBytes() const { return mViewLoad; }
    // Unchecked: the 57 or more bits from view bit `pos` on.
    static uint64_t Load(const uint8_t* view, uint64_t pos) {
        uint64_t w;
        std::memcpy(&w, view + (pos >> 3), 8);
        return w >> (pos & 7);
    }
    uint64_t Position() const { return mPos; }
    void SetFittingPosition(uint64_t pos) { mPos = pos; }
    bool Flag() { return Read(1) != 0; }
    float Float() {
        const uint32_t v = Read(32);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    bool Overrun() const { return mbOverrun; }
    // Whether the overrun came from a width above 32 rather than missing bits.
    bool TooWide() const { return mbTooWide; }
    void Store(BitBuffer& b) const {
        b.SetPosition(int(mPos));
        if (mbOverrun) b.SetOverrun();
    }

private:
    // A seam buffer covers a run of 64 vertices of the widest fields.
    static constexpr int kSeam = 1024;

    // The 8 bytes from the current byte on, those past the view's end as 0.
    uint64_t LoadSlow() {
        if (mpStream) MoveTo(mPos >> 3);
        const uint64_t rel = (mPos >> 3) - mViewByte;
        uint64_t w = 0;
        std::memcpy(&w, mpView + rel, size_t(std::min<uint64_t>(8, mViewLoad - rel)));
        return w;
    }
    // Views the block from byte `byte` on: the file's piece holding it where
    // that reaches far enough, else a copy of the next kSeam bytes.
    void MoveTo(uint64_t byte) {
        mViewByte = byte;
        const uint64_t left = byte < mBytes ? mBytes - byte : 0;
        int got = 0;
        const char* piece =
            mpStream->PeekBytesAt(mAt + int(byte), int(std::min<uint64_t>(left + 8, 0x7FFFFFFF)), got);
        if (piece && (uint64_t(got) >= left + 8 || got >= kSeam + 8)) {
            mpView = reinterpret_cast<const uint8_t*>(piece);
            mViewLoad = uint64_t(got);
            return;
        }
        // Only the copied bytes count as the view's: a load reaching past
        // them reads zeros, so fields are cut from it only inside them.
        const int want = int(std::min<uint64_t>(left, kSeam));
        int have = 0;
        while (have < want) {
            piece = mpStream->PeekBytesAt(mAt + int(byte) + have, want - have, got);
            if (!piece || got <= 0) break;
            std::memcpy(mSeam + have, piece, size_t(got));
            have += got;
        }
        std::memset(mSeam + have, 0, sizeof(mSeam) - size_t(have));
        mpView = mSeam;
        mViewLoad = uint64_t(have);
    }

    const uint8_t* mpView;
    uint64_t mViewLoad;   // bytes of the block's memory from mpView on (8 more readable in a seam)
    uint64_t mViewByte = 0;   // the block byte at mpView[0]
    uint64_t mBytes, mSize, mPos;
    bool mbOverrun;
    bool mbTooWide = false;
    MetaStream* mpStream = nullptr;
    int mAt = 0;
    uint8_t mSeam[kSeam + 8];
};

// The delta of an n-bit code: (v / m) (2r) + (-r), m = 2^n - 1.
inline float Delta(uint32_t v, unsigned n, float r) {
    if (n == 0) return 0.0f;
    const uint32_t m = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
    return (float(v & m) / float(m)) * (2.0f * r) + (-r);
}

float* At(float* base, int stride, int i) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(base) + size_t(i) * size_t(stride));
}
const float* At(const float* base, int stride, int i) {
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(base) + size_t(i) * size_t(stride));
}

void Put3(float* p, const Vector3& v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// Range of a group: a flag, then a quantised B-bit range or a float.
float BlockRange(Bits& in, unsigned b, float lo, float hi) {
    if (in.Flag()) return DecompressBounds(in.Read(b), int(b), lo, hi);
    return in.Float();
}

// A group's range and then fields of the given widths (into fields), as
// BlockRange and Read give them one at a time: cut from one load where they
// all lie within 57 bits of the data.
template <int kFields>
float GroupHeader(Bits& in, unsigned b, float lo, float hi, const unsigned (&widths)[kFields],
                  uint32_t (&fields)[kFields]) {
    if (b <= 32 && in.Fits(57)) {
        uint64_t word = Bits::Load(in.View(), in.Position() - in.ViewBit());
        const bool quantised = (word & 1) != 0;
        unsigned total = 1 + (quantised ? b : 32);
        bool narrow = true;
        for (const unsigned w : widths) {
            narrow &= w <= 32;
            total += w;
        }
        if (narrow && total <= 57) {
            auto take = [&](unsigned w) {
                const uint32_t v = w ? uint32_t(word & (~0ull >> (64 - w))) : 0u;
                word >>= w;
                return v;
            };
            word >>= 1;
            const uint32_t code = take(quantised ? b : 32);
            float r;
            if (quantised) r = DecompressBounds(code, int(b), lo, hi);
            else std::memcpy(&r, &code, 4);
            for (int k = 0; k < kFields; ++k) fields[k] = take(widths[k]);
            in.SetFittingPosition(in.Position() + total);
            return r;
        }
    }
    const float r = BlockRange(in, b, lo, hi);
    for (int k = 0; k < kFields; ++k) fields[k] = in.Read(widths[k]);
    return r;
}

struct Header3 {
    unsigned b, x, y, z, n;
    float lo, hi;
};

Header3 ReadHeader3(Bits& in) {
    Header3 h;
    h.b = in.Read(4);
    h.x = in.Read(3);
    h.y = in.Read(3);
    h.z = in.Read(3);
    h.n = in.Read(4);
    h.lo = in.Float();
    h.hi = in.Float();
    return h;
}

// Group header of the three-delta layouts: range, three widths, group size.
struct Group3 {
    float r;
    unsigned wx, wy, wz;
    uint32_t size;
};

Group3 ReadGroup3(Bits& in, const Header3& h) {
    Group3 g;
    uint32_t f[4];
    g.r = GroupHeader(in, h.b, h.lo, h.hi, {h.x, h.y, h.z, h.n}, f);
    g.wx = f[0];
    g.wy = f[1];
    g.wz = f[2];
    g.size = f[3];
    return g;
}

Vector3 Delta3(Bits& in, const Group3& g) {
    const uint32_t vx = in.Read(g.wx), vy = in.Read(g.wy), vz = in.Read(g.wz);
    return Vector3(Delta(vx, g.wx, g.r), Delta(vy, g.wy, g.r), Delta(vz, g.wz, g.r));
}

// Walks the groups of a three-delta stream, handing each vertex to visit(group, index).
// Every group reads at least its range flag, so a stream of empty groups ends in overrun.
template <class Visit>
void WalkGroups3(Bits& in, const Header3& h, int count, Visit&& visit) {
    int i = 0;
    while (i < count && !in.Overrun()) {
        const Group3 g = ReadGroup3(in, h);
        if (in.Overrun()) break;
        const int end = int(std::min<int64_t>(count, int64_t(i) + g.size));
        for (; i < end; ++i) visit(g, i);
    }
}

// Vertices decoded between two hand-overs to a sink; a multiple of 4.
constexpr int kRun = 64;

#if defined(__GNUC__) && defined(__x86_64__)
const bool sAVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

// out[k] = Delta(codes[k], n, r) for k < count (at most kRun), rounded as Delta
// rounds: the same operations, four at a time. The arrays hold kRun values.
void Deltas(const uint32_t* codes, int count, unsigned n, float r, float* out) {
    if (n == 0) {
        std::fill(out, out + count, 0.0f);
        return;
    }
#if defined(__SSE2__)
    if (n < 32) {   // the codes convert as signed values
        const __m128 m = _mm_set1_ps(float((1u << n) - 1u)), twice = _mm_set1_ps(2.0f * r), minus = _mm_set1_ps(-r);
        for (int k = 0; k < count; k += 4) {
            const __m128 v = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + k)));
            _mm_storeu_ps(out + k, _mm_add_ps(_mm_mul_ps(_mm_div_ps(v, m), twice), minus));
        }
        return;
    }
#endif
    for (int k = 0; k < count; ++k) out[k] = Delta(codes[k], n, r);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define QV_DECODE_AVX512 1
// AVX-512 brings fused multiply-adds: contraction stays off, as the bits demand.
#if defined(__clang__)
#define QV_AVX512_EXACT __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#else
#define QV_AVX512_EXACT __attribute__((target("avx512f,avx512bw,avx512vbmi"), optimize("fp-contract=off")))
#endif
const bool sAVX512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                            __builtin_cpu_supports("avx512vbmi"));

// The eight 64-bit words from bits place + step[j] (j < 8) on, shifted to
// them: the bytes are taken from one 64-byte window at place's byte (only
// the `readable` bytes from the view's start are loaded), so every word must
// end within 64 bytes of it.
QV_AVX512_EXACT inline __m512i Heads8(const uint8_t* view, uint64_t readable, uint64_t place, __m512i step) {
    const uint64_t byte = place >> 3, left = readable - byte;
    const __m512i window = left >= 64 ? _mm512_loadu_si512(view + byte)
                                      : _mm512_maskz_loadu_epi8(__mmask64(~0ull >> (64 - left)), view + byte);
    const __m512i bit = _mm512_add_epi64(_mm512_set1_epi64(int64_t(place & 7)), step);
    // Each word's first byte, in all eight bytes of its lane, plus 0..7.
    const __m512i first = _mm512_shuffle_epi8(_mm512_srli_epi64(bit, 3),
                                              _mm512_set4_epi32(0x08080808, 0x08080808, 0, 0));
    const __m512i bytes = _mm512_permutexvar_epi8(_mm512_add_epi8(first, _mm512_set1_epi64(0x0706050403020100)), window);
    return _mm512_srlv_epi64(bytes, _mm512_and_si512(bit, _mm512_set1_epi64(7)));
}

// code / (2^width - 1) in single precision, eight codes (width below 32;
// inverse holds 1 / (2^width - 1)). Up to 24 bits the product with the
// reciprocal in double precision, rounded to single, is the correctly rounded
// quotient (checked for every code of every such width) and costs less than
// the division.
QV_AVX512_EXACT inline __m256 Quotients8(__m256i code, unsigned width, __m512d inverse) {
    if (width <= 24) return _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtepi32_pd(code), inverse));
    return _mm256_div_ps(_mm256_cvtepi32_ps(code), _mm256_set1_ps(float((1u << width) - 1u)));
}

// One axis of eight heads: the delta of the field `to` bits in, by the
// operations Delta uses (+0 for a field of width 0).
QV_AVX512_EXACT inline __m256 AxisDeltas8(__m512i head, unsigned to, unsigned width, __m512d inverse, __m256 twice,
                                          __m256 minus) {
    if (width == 0) return _mm256_setzero_ps();
    const uint64_t mask = (uint64_t(1) << width) - 1;
    const __m512i code =
        _mm512_and_si512(_mm512_srl_epi64(head, _mm_cvtsi32_si128(int(to))), _mm512_set1_epi64(int64_t(mask)));
    const __m256i c = _mm512_cvtepi64_epi32(code);
    return _mm256_add_ps(_mm256_mul_ps(Quotients8(c, width, inverse), twice), minus);
}

// Where the processor has AVX-512: the vertices of a run that fits, eight at
// a time while eight are left, each head cut where it would lie if none of
// the eight repeated (perVertex at most 63, widths below 32). The vertices
// before the first repeat among them are where they were read; the repeat
// keeps the position. The running position takes the deltas one vertex at a
// time, in order, as the one-at-a-time sum does. Returns the vertices done;
// pos and at move on past them.
QV_AVX512_EXACT int PositionRun8(const uint8_t* view, uint64_t readable, uint64_t& pos, int m, const unsigned* w,
                                 unsigned perVertex, float r, __m128& at, float* values) {
    const int64_t pv = int64_t(perVertex);
    const __m512i step = _mm512_setr_epi64(0, pv, 2 * pv, 3 * pv, 4 * pv, 5 * pv, 6 * pv, 7 * pv);
    const __m512i one = _mm512_set1_epi64(1);
    const __m256 twice = _mm256_set1_ps(2.0f * r), minus = _mm256_set1_ps(-r), zero = _mm256_setzero_ps();
    const unsigned toY = 1 + w[0], toZ = 1 + w[0] + w[1];
    // Up to 57 bits every field is cut from the vertex's first word, else
    // (up to 63) y and z from words of their own.
    const bool oneLoad = perVertex <= 57;
    __m512d inverse[3];
    for (int a = 0; a < 3; ++a) inverse[a] = _mm512_set1_pd(w[a] ? 1.0 / double((1u << w[a]) - 1u) : 0.0);
    __m128 run = at;
    uint64_t place = pos;
    int k = 0;
    while (k + 8 <= m) {
        const __m512i head = Heads8(view, readable, place, step);
        const unsigned repeats = unsigned(_mm512_test_epi64_mask(head, one));
        // Where none repeats (the branch the processor expects) the next
        // places follow from this one alone, not from the flags just read.
        const int before = repeats == 0 ? 8 : std::countr_zero(repeats);
        if (before > 0) {
            __m256 dx, dy, dz;
            dx = AxisDeltas8(head, 1, w[0], inverse[0], twice, minus);
            if (oneLoad) {
                dy = AxisDeltas8(head, toY, w[1], inverse[1], twice, minus);
                dz = AxisDeltas8(head, toZ, w[2], inverse[2], twice, minus);
            } else {
                dy = AxisDeltas8(Heads8(view, readable, place + toY, step), 0, w[1], inverse[1], twice, minus);
                dz = AxisDeltas8(Heads8(view, readable, place + toZ, step), 0, w[2], inverse[2], twice, minus);
            }
            // x, y, z, 0 a vertex: vertices j and j + 4 in the halves of v[j].
            const __m256 t0 = _mm256_unpacklo_ps(dx, dy), t1 = _mm256_unpackhi_ps(dx, dy);
            const __m256 t2 = _mm256_unpacklo_ps(dz, zero), t3 = _mm256_unpackhi_ps(dz, zero);
            const __m256 v[4] = {_mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xEE),
                                 _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xEE)};
            float* out = values + 3 * k;
            if (before == 8) {
                // Fixed counts, unrolled (a lambda would lose the function's target).
                for (int j = 0; j < 4; ++j) {
                    run = _mm_add_ps(run, _mm256_castps256_ps128(v[j]));
                    _mm_storeu_ps(out + 3 * j, run);
                }
                for (int j = 0; j < 4; ++j) {
                    run = _mm_add_ps(run, _mm256_extractf128_ps(v[j], 1));
                    _mm_storeu_ps(out + 12 + 3 * j, run);
                }
                place += 8 * uint64_t(perVertex);
                k += 8;
                continue;
            }
            for (int j = 0; j < before; ++j) {
                run = _mm_add_ps(run, j < 4 ? _mm256_castps256_ps128(v[j]) : _mm256_extractf128_ps(v[j - 4], 1));
                _mm_storeu_ps(out + 3 * j, run);
            }
        }
        place += uint64_t(before) * perVertex + 1;
        k += before;
        _mm_storeu_ps(values + 3 * k, run);
        ++k;
    }
    pos = place;
    at = run;
    return k;
}
#endif

class StrideSink final : public PackedStream::Sink {
public:
    StrideSink(float* out, int stride, int floats) : mpOut(out), mStride(stride), mFloats(floats) {}
    void Put(int first, int count, const float* values) override {
        if (mStride == 4 * mFloats) {
            std::memcpy(At(mpOut, mStride, first), values, size_t(count) * size_t(mStride));
            return;
        }
        for (int k = 0; k < count; ++k)
            std::memcpy(At(mpOut, mStride, first + k), values + k * mFloats, size_t(mFloats) * 4);
    }

private:
    float* mpOut;
    int mStride, mFloats;
};

bool DecodePositions(Bits& in, PackedStream::Sink& sink, int count) {
    const Header3 h = ReadHeader3(in);
    uint32_t flag[kRun] = {}, code[3][kRun] = {};
    float delta[3][kRun], values[3 * kRun + 1];   // one float more for four-lane stores
    float p[3] = {0, 0, 0};
    int i = 0;
    while (i < count) {
        const Group3 g = ReadGroup3(in, h);
        if (in.Overrun()) return false;
        const int end = int(std::min<int64_t>(count, int64_t(i) + g.size));
        const unsigned w[3] = {g.wx, g.wy, g.wz};
        const unsigned perVertex = 1 + g.wx + g.wy + g.wz;
        const bool wide = g.wx > 32 || g.wy > 32 || g.wz > 32;
        while (i < end) {
            const int m = std::min(kRun, end - i);
#if defined(__SSE2__)
            if (g.wx < 32 && g.wy < 32 && g.wz < 32 && in.Fits(uint64_t(m) * perVertex)) {
                // Codes straight to deltas, x, y and z in the lanes of one
                // register, by the operations Delta uses; a repeated vertex
                // keeps the running position.
                const uint64_t mx = (uint64_t(1) << g.wx) - 1, my = (uint64_t(1) << g.wy) - 1,
                               mz = (uint64_t(1) << g.wz) - 1;
                const unsigned toY = 1 + g.wx, toZ = 1 + g.wx + g.wy;
                const __m128 steps = _mm_setr_ps(float(mx), float(my), float(mz), 1.0f),
                             twice = _mm_set1_ps(2.0f * g.r), minus = _mm_set1_ps(-g.r);
                const __m128 keep = _mm_castsi128_ps(
                    _mm_setr_epi32(g.wx ? -1 : 0, g.wy ? -1 : 0, g.wz ? -1 : 0, 0));
                const uint8_t* view = in.View();
                uint64_t pos = in.Position() - in.ViewBit();
                __m128 at = _mm_setr_ps(p[0], p[1], p[2], 0.0f);
                auto decode = [&](auto oneLoad) {
                    // The delta of the vertex whose fields follow the flag at bit p.
                    auto delta = [&](uint64_t head, uint64_t p) {
                        uint64_t y, z;
                        if constexpr (decltype(oneLoad)::value) {
                            y = head >> toY;
                            z = head >> toZ;
                        } else {
                            y = Bits::Load(view, p + toY);
                            z = Bits::Load(view, p + toZ);
                        }
                        const __m128i c = _mm_setr_epi32(int((head >> 1) & mx), int(y & my), int(z & mz), 0);
                        return _mm_and_ps(
                            _mm_add_ps(_mm_mul_ps(_mm_div_ps(_mm_cvtepi32_ps(c), steps), twice), minus), keep);
                    };
                    int k = 0;
#if defined(QV_DECODE_AVX512)
                    if (sAVX512 && perVertex <= 63)
                        k = PositionRun8(view, in.ViewBytes(), pos, m, w, perVertex, g.r, at, values);
#endif
                    // Four flags at a time, placed as if none repeated: the vertices
                    // before the first repeat among them are where they were read, so
                    // they decode side by side (a vertex's place waits only on the
                    // previous flag), and the repeat keeps the position.
                    for (; k + 4 <= m;) {
                        const uint64_t h[4] = {Bits::Load(view, pos), Bits::Load(view, pos + perVertex),
                                               Bits::Load(view, pos + 2 * perVertex),
                                               Bits::Load(view, pos + 3 * perVertex)};
                        const unsigned flags =
                            unsigned((h[0] & 1) | (h[1] & 1) << 1 | (h[2] & 1) << 2 | (h[3] & 1) << 3);
                        const int before = std::countr_zero(flags | 16u);
                        for (int j = 0; j < before; ++j) {
                            at = _mm_add_ps(at, delta(h[j], pos + uint64_t(j) * perVertex));
                            _mm_storeu_ps(values + 3 * (k + j), at);
                        }
                        pos += uint64_t(before) * perVertex;
                        k += before;
                        if (before < 4) {
                            _mm_storeu_ps(values + 3 * k, at);
                            pos += 1;
                            ++k;
                        }
                    }
                    for (; k < m; ++k) {
                        const uint64_t head = Bits::Load(view, pos);
                        const uint32_t f = uint32_t(head & 1);
                        const __m128 d = delta(head, pos);
                        const __m128 repeat = _mm_castsi128_ps(_mm_set1_epi32(-int(f)));
                        at = _mm_or_ps(_mm_and_ps(repeat, at), _mm_andnot_ps(repeat, _mm_add_ps(at, d)));
                        _mm_storeu_ps(values + 3 * k, at);
                        pos += f ? 1 : perVertex;
                    }
                };
                if (perVertex <= 57) decode(std::true_type());
                else decode(std::false_type());
                in.SetFittingPosition(pos + in.ViewBit());
                _mm_storeu_ps(delta[0], at);
                std::memcpy(p, delta[0], 12);
                sink.Put(i, m, values);
                i += m;
                continue;
            }
#endif
            if (!wide && in.Fits(uint64_t(m) * perVertex)) {
                const uint64_t mx = (uint64_t(1) << g.wx) - 1, my = (uint64_t(1) << g.wy) - 1,
                               mz = (uint64_t(1) << g.wz) - 1;
                const unsigned toY = 1 + g.wx, toZ = 1 + g.wx + g.wy;
                const uint8_t* view = in.View();
                uint64_t pos = in.Position() - in.ViewBit();
                if (perVertex <= 57) {
                    // The flag and all three fields in one load.
                    for (int k = 0; k < m; ++k) {
                        const uint64_t head = Bits::Load(view, pos);
                        const uint32_t f = uint32_t(head & 1);
                        code[0][k] = uint32_t((head >> 1) & mx);
                        code[1][k] = uint32_t((head >> toY) & my);
                        code[2][k] = uint32_t((head >> toZ) & mz);
                        flag[k] = f;
                        pos += f ? 1 : perVertex;
                    }
                } else {
                    for (int k = 0; k < m; ++k) {
                        const uint64_t head = Bits::Load(view, pos);
                        const uint32_t f = uint32_t(head & 1);
                        code[0][k] = uint32_t((head >> 1) & mx);
                        code[1][k] = uint32_t(Bits::Load(view, pos + toY) & my);
                        code[2][k] = uint32_t(Bits::Load(view, pos + toZ) & mz);
                        flag[k] = f;
                        pos += f ? 1 : perVertex;
                    }
                }
                in.SetFittingPosition(pos + in.ViewBit());
            } else {
                for (int k = 0; k < m; ++k) {
                    flag[k] = in.Read(1);
                    for (int a = 0; a < 3; ++a) code[a][k] = flag[k] ? 0 : in.Read(w[a]);
                }
            }
            for (int a = 0; a < 3; ++a) Deltas(code[a], m, w[a], g.r, delta[a]);
            for (int k = 0; k < m; ++k) {
                if (!flag[k])
                    for (int a = 0; a < 3; ++a) p[a] += delta[a][k];
                std::memcpy(values + 3 * k, p, 12);
            }
            sink.Put(i, m, values);
            i += m;
        }
    }
    return !in.Overrun();
}

bool DecodePositions(Bits& in, float* out, int count, int stride) {
    StrideSink sink(out, stride, 3);
    return DecodePositions(in, sink, count);
}

}  // namespace

float DecompressBounds(uint32_t v, int n, float lo, float hi) {
    const uint32_t m = n >= 32 ? 0xFFFFFFFFu : (n <= 0 ? 0u : (1u << n) - 1u);
    if (v == m) return hi;
    if (v == 0) return lo;
    const float f = lo + (float(v & m) * (hi - lo)) / float(m);
    return std::clamp(f, std::min(lo, hi), std::max(lo, hi));
}

float DecompressDelta(uint32_t v, int n, float r) { return n <= 0 ? 0.0f : Delta(v, unsigned(n), r); }

Vector2 DecompressDelta(uint32_t v0, int n0, uint32_t v1, int n1, float r) {
    return Vector2(DecompressDelta(v0, n0, r), DecompressDelta(v1, n1, r));
}

Vector3 DecompressDelta(uint32_t v0, int n0, uint32_t v1, int n1, uint32_t v2, int n2, float r) {
    return Vector3(DecompressDelta(v0, n0, r), DecompressDelta(v1, n1, r), DecompressDelta(v2, n2, r));
}

bool VertexDecompressPosition(float* out, int count, int stride, BitBuffer& bits) {
    Bits in(bits);
    const bool ok = DecodePositions(in, out, count, stride);
    in.Store(bits);
    return ok;
}

bool VertexDecompressNormal(float* out, int count, int stride, BitBuffer& bits) {
    Bits in(bits);
    Header3 h;
    h.b = in.Read(4);
    h.x = in.Read(3);
    h.y = in.Read(3);
    h.z = 0;
    h.n = in.Read(4);
    h.lo = in.Float();
    h.hi = in.Float();
    Vector2 angles(0, 0);
    WalkGroups3(in, h, count, [&](const Group3& g, int i) {
        const uint32_t vt = in.Read(g.wx), vp = in.Read(g.wy);
        angles += Vector2(Delta(vt, g.wx, g.r), Delta(vp, g.wy, g.r));
        Put3(At(out, stride, i), SphericalToNormal(angles));
    });
    in.Store(bits);
    return !in.Overrun();
}

bool VertexDecompressPositionRelative(float* out, const float* reference, int count, int outStride,
                                      int referenceStride, BitBuffer& bits) {
    Bits in(bits);
    const Header3 h = ReadHeader3(in);
    Vector3 lastRef(0, 0, 0), last(0, 0, 0);
    WalkGroups3(in, h, count, [&](const Group3& g, int i) {
        const float* r = At(reference, referenceStride, i);
        const Vector3 ref(r[0], r[1], r[2]);
        const Vector3 d = ref - lastRef;
        if (d.x * d.x + d.y * d.y + d.z * d.z >= 1e-8f) {
            last = ref + Delta3(in, g);
            lastRef = ref;
        }
        Put3(At(out, outStride, i), last);
    });
    in.Store(bits);
    return !in.Overrun();
}

bool VertexDecompressNormalRelative(float* out, const float* reference, int count, int outStride,
                                    int referenceStride, BitBuffer& bits) {
    Bits in(bits);
    const Header3 h = ReadHeader3(in);
    WalkGroups3(in, h, count, [&](const Group3& g, int i) {
        const float* r = At(reference, referenceStride, i);
        Vector3 n = Vector3(r[0], r[1], r[2]) + Delta3(in, g);
        n.Normalize();
        Put3(At(out, outStride, i), n);
    });
    in.Store(bits);
    return !in.Overrun();
}

void PackedStream::Report(MetaStream& stream, const char* who, const char* what) {
    ConsoleMessage(0) << who << ": " << stream.GetName() << ": " << what << "\n";
}

namespace {

bool Fail(MetaStream& stream, const char* who, const char* what) {
    PackedStream::Report(stream, who, what);
    return false;
}

}  // namespace

struct PackedStream::BlockAccess {
    // The u32 byte length and that many bytes, read where they lie: across the
    // pieces of a file that lends its memory, or in the stream's window when
    // that holds them all (the window's bytes after them, up to 8, serve as the
    // spare loads) and the stream is not read on first; else copied into
    // scratch memory with a zeroed spare word after them. The stream is past
    // the block either way.
    static bool Locate(MetaStream& stream, Block& b, bool later) {
        uint32_t length = 0;
        stream.serialize_uint32(length);
        if (stream.GetErrorBits() || length > 0x7FFFFF00u || int64_t(length) > int64_t(stream.GetBytesRemaining()))
            return false;
        static const uint8_t kNone[8] = {};
        if (length == 0) {
            b.mpData = kNone;
            b.mSpare = 8;
            b.mLength = 0;
            return true;
        }
        int got = 0;
        const int at = stream.Tell();
        if (stream.PeekBytesAt(at, 1, got)) {
            // The file's memory stays as it is while the block is decoded.
            stream.Advance(int(length));
            if (stream.GetErrorBits()) return false;
            b.mpStream = &stream;
            b.mAt = at;
            b.mLength = length;
            return true;
        }
        const char* inPlace = later ? nullptr : stream.PeekBytes(int(length) + 8, got);
        if (inPlace && got >= int(length)) {
            // Nothing reads the stream until the block is decoded, so the window stays.
            b.mpData = reinterpret_cast<const uint8_t*>(inPlace);
            b.mSpare = uint64_t(got) - length;
            stream.Advance(int(length));
            if (stream.GetErrorBits()) return false;
            b.mLength = length;
            return true;
        }
        TempBuffer* copy = new TempBuffer(int(length) + 8);
        b.mpCopy = copy;
        if (!copy->Get()) return false;
        // The spare word after the data reads as zeros.
        std::memset(static_cast<char*>(copy->Get()) + length, 0, 8);
        stream.serialize_bytes(copy->Get(), int(length));
        if (stream.GetErrorBits()) return false;
        b.mpData = static_cast<const uint8_t*>(copy->Get());
        b.mSpare = 8;
        b.mLength = length;
        return true;
    }
    static void Clear(Block& b) {
        delete static_cast<TempBuffer*>(b.mpCopy);
        b.mpCopy = nullptr;
        b.mpStream = nullptr;
        b.mpData = nullptr;
        b.mSpare = 0;
        b.mLength = 0;
        b.mKind = -1;
        b.mCount = 0;
    }
    // A reader of the located bytes; only the stream's lent memory is read.
    static Bits Reader(const Block& b) {
        return b.mpStream ? Bits(*b.mpStream, b.mAt, b.mLength) : Bits(b.mpData, b.mLength, 0, b.mSpare);
    }
    static const char* DecodeIndices(const Block& b, uint16_t* out, uint32_t* wide);
    static const char* Decode(const Block& b, const float* predicted, PackedStream::Sink& sink, bool angles);
    static const char* Unpack(const Block& b, PackedStream::Unpacked& u);
};

PackedStream::Block::~Block() { BlockAccess::Clear(*this); }


namespace {

// Codes of one run of m vertices of a two-value group: the flag (weights,
// normals) and two fields a vertex, the fields interleaved in c (2 a vertex).
// A repeated weight has no fields (codes 0).
template <PackedStream::PairKind kKind>
void PairCodes(Bits& in, int m, unsigned wa, unsigned wb, uint32_t* flag, uint32_t* c) {
    constexpr unsigned kFlag = kKind == PackedStream::eUVs ? 0 : 1;
    const unsigned perVertex = kFlag + wa + wb;
    if (perVertex <= 57 && in.Fits(uint64_t(m) * perVertex)) {
        // One load a vertex, every field cut from it.
        const uint64_t m0 = (uint64_t(1) << wa) - 1, m1 = (uint64_t(1) << wb) - 1;
        const uint8_t* view = in.View();
        uint64_t pos = in.Position() - in.ViewBit();
        for (int k = 0; k < m; ++k) {
            const uint64_t w = Bits::Load(view, pos);
            const uint32_t f = kFlag ? uint32_t(w & 1) : 0u;
            flag[k] = f;
            c[2 * k] = uint32_t((w >> kFlag) & m0);
            c[2 * k + 1] = uint32_t((w >> (kFlag + wa)) & m1);
            pos += (kKind == PackedStream::eWeights && f) ? 1 : perVertex;
        }
        in.SetFittingPosition(pos + in.ViewBit());
        return;
    }
    for (int k = 0; k < m; ++k) {
        flag[k] = kFlag ? in.Read(1) : 0u;
        const bool none = kKind == PackedStream::eWeights && flag[k];
        c[2 * k] = none ? 0u : in.Read(wa);
        c[2 * k + 1] = none ? 0u : in.Read(wb);
    }
}

#if defined(__SSE2__)
// The deltas of the interleaved codes of m vertices (widths below 32), four
// lanes at a time by the operations Delta uses; a width of 0 gives 0. The
// arrays hold 2 kRun values.
void PairDeltas(const uint32_t* c, int m, unsigned wa, unsigned wb, float r, float* d) {
    const float ma = float((1u << wa) - 1u), mb = float((1u << wb) - 1u);
    const __m128 steps = _mm_setr_ps(ma, mb, ma, mb), twice = _mm_set1_ps(2.0f * r), minus = _mm_set1_ps(-r);
    const int ka = wa ? -1 : 0, kb = wb ? -1 : 0;
    const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(ka, kb, ka, kb));
    for (int j = 0; j < 2 * m; j += 4) {
        const __m128 v = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j)));
        _mm_storeu_ps(d + j, _mm_and_ps(_mm_add_ps(_mm_mul_ps(_mm_div_ps(v, steps), twice), minus), keep));
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define QV_PAIRS_AVX2 1
// Where the processor has AVX2: the codes of m vertices become deltas eight
// lanes at a time, straight from the loads, with the same operations; flags as
// PairCodes gives them. Returns the vertices done (a multiple of 4), pos past
// them. With kRepeats a repeated weight (flag 1) takes one bit: the loads then
// follow the flags, and its codes are whatever follows (the running pair
// ignores them).
template <bool kRepeats>
__attribute__((target("avx2"))) int PairDeltasAVX2(const uint8_t* view, uint64_t& place, int m, unsigned flagBits,
                                                   unsigned wa, unsigned wb, float r, uint32_t* flag, float* d) {
    uint64_t pos = place;   // kept in a register: the vector stores might alias it
    const unsigned perVertex = flagBits + wa + wb;
    const float ma = float((1u << wa) - 1u), mb = float((1u << wb) - 1u);
    const __m256 steps = _mm256_setr_ps(ma, mb, ma, mb, ma, mb, ma, mb), twice = _mm256_set1_ps(2.0f * r),
                 minus = _mm256_set1_ps(-r);
    const int ka = wa ? -1 : 0, kb = wb ? -1 : 0;
    const __m256 keep = _mm256_castsi256_ps(_mm256_setr_epi32(ka, kb, ka, kb, ka, kb, ka, kb));
    const __m256i m0 = _mm256_set1_epi64x(int64_t((uint64_t(1) << wa) - 1)),
                  m1 = _mm256_set1_epi64x(int64_t((uint64_t(1) << wb) - 1));
    const __m128i toFirst = _mm_cvtsi32_si128(int(flagBits)), toSecond = _mm_cvtsi32_si128(int(flagBits + wa));
    const int whole = m & ~3;
    for (int k = 0; k < whole; k += 4) {
        uint64_t w0, w1, w2, w3;
        if constexpr (kRepeats) {
            // Read as if none of the first three repeated: then each word is
            // where it was read, and the loads need not wait on the flags.
            w0 = Bits::Load(view, pos);
            w1 = Bits::Load(view, pos + perVertex);
            w2 = Bits::Load(view, pos + 2 * perVertex);
            w3 = Bits::Load(view, pos + 3 * perVertex);
            if (((w0 | w1 | w2) & 1) == 0) {
                pos += 3 * uint64_t(perVertex) + ((w3 & 1) ? 1 : perVertex);
            } else {
                pos += (w0 & 1) ? 1 : perVertex;
                w1 = Bits::Load(view, pos);
                pos += (w1 & 1) ? 1 : perVertex;
                w2 = Bits::Load(view, pos);
                pos += (w2 & 1) ? 1 : perVertex;
                w3 = Bits::Load(view, pos);
                pos += (w3 & 1) ? 1 : perVertex;
            }
        } else {
            w0 = Bits::Load(view, pos);
            w1 = Bits::Load(view, pos + perVertex);
            w2 = Bits::Load(view, pos + 2 * perVertex);
            w3 = Bits::Load(view, pos + 3 * perVertex);
            pos += 4 * uint64_t(perVertex);
        }
        flag[k] = uint32_t(w0 & flagBits);
        flag[k + 1] = uint32_t(w1 & flagBits);
        flag[k + 2] = uint32_t(w2 & flagBits);
        flag[k + 3] = uint32_t(w3 & flagBits);
        const __m256i w = _mm256_setr_epi64x(int64_t(w0), int64_t(w1), int64_t(w2), int64_t(w3));
        const __m256i c0 = _mm256_and_si256(_mm256_srl_epi64(w, toFirst), m0),
                      c1 = _mm256_and_si256(_mm256_srl_epi64(w, toSecond), m1);
        // (first, second) a vertex, as 32-bit lanes.
        const __m256 v = _mm256_cvtepi32_ps(_mm256_or_si256(c0, _mm256_slli_epi64(c1, 32)));
        _mm256_storeu_ps(d + 2 * k,
                         _mm256_and_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_div_ps(v, steps), twice), minus), keep));
    }
    place = pos;
    return whole;
}
#endif

inline __m128 LoadPair(const float* p) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
inline void StorePair(float* p, __m128 v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v)); }

// The running pair through m vertices of deltas d, both values in one
// register's low lanes: the same additions, in the same order, as one at a time.
template <PackedStream::PairKind kKind>
void PairRun(const uint32_t* flag, const float* d, const float* predicted, int m, float& run0, float& run1,
             float* values) {
    __m128 run = _mm_setr_ps(run0, run1, 0.0f, 0.0f);
    if (kKind == PackedStream::eUVs || (kKind == PackedStream::eNormals && !predicted)) {
        for (int k = 0; k < m; ++k) {
            run = _mm_add_ps(run, LoadPair(d + 2 * k));
            StorePair(values + 2 * k, run);
        }
    } else {
        for (int k = 0; k < m; ++k) {
            if constexpr (kKind == PackedStream::eNormals) {
                // Four that each start from their predicted pair need no running one.
                if (k + 4 <= m && !(flag[k] | flag[k + 1] | flag[k + 2] | flag[k + 3])) {
                    const __m128 a = _mm_add_ps(_mm_loadu_ps(predicted + 2 * k), _mm_loadu_ps(d + 2 * k));
                    const __m128 b = _mm_add_ps(_mm_loadu_ps(predicted + 2 * k + 4), _mm_loadu_ps(d + 2 * k + 4));
                    _mm_storeu_ps(values + 2 * k, a);
                    _mm_storeu_ps(values + 2 * k + 4, b);
                    run = _mm_movehl_ps(b, b);
                    k += 3;
                    continue;
                }
            } else if constexpr (kKind == PackedStream::eWeights) {
                // Four that each move on from the one before: the additions alone.
                if (k + 4 <= m && !(flag[k] | flag[k + 1] | flag[k + 2] | flag[k + 3])) {
                    for (int j = 0; j < 4; ++j) {
                        run = _mm_add_ps(run, LoadPair(d + 2 * (k + j)));
                        StorePair(values + 2 * (k + j), run);
                    }
                    k += 3;
                    continue;
                }
            }
            const __m128 repeat = _mm_castsi128_ps(_mm_set1_epi32(-int(flag[k])));
            if constexpr (kKind == PackedStream::eWeights) {
                // A repeated pair keeps the running one.
                const __m128 next = _mm_add_ps(run, LoadPair(d + 2 * k));
                run = _mm_or_ps(_mm_and_ps(repeat, run), _mm_andnot_ps(repeat, next));
            } else {
                // From the running direction or the vertex's predicted one.
                const __m128 base = _mm_or_ps(_mm_and_ps(repeat, run), _mm_andnot_ps(repeat, LoadPair(predicted + 2 * k)));
                run = _mm_add_ps(base, LoadPair(d + 2 * k));
            }
            StorePair(values + 2 * k, run);
        }
    }
    run0 = _mm_cvtss_f32(run);
    run1 = _mm_cvtss_f32(_mm_shuffle_ps(run, run, 1));
}

#if defined(QV_DECODE_AVX512)
// Where the processor has AVX-512: UV or normal pairs of a run that fits,
// eight vertices at a time while eight are left, from the heads straight to
// the running pair, with no codes or deltas kept in between (their fields lie
// at fixed places: neither kind skips fields). The running pair takes the
// deltas one vertex at a time, in order, as PairRun does. Returns the
// vertices done; pos and the running pair move on past them.
template <PackedStream::PairKind kKind>
QV_AVX512_EXACT int PairRun8(const uint8_t* view, uint64_t readable, uint64_t& pos, int m, unsigned wa, unsigned wb,
                             float r, const float* predicted, float& run0, float& run1, float* values) {
    static_assert(kKind != PackedStream::eWeights, "a repeated weight has no fields");
    constexpr unsigned kFlag = kKind == PackedStream::eUVs ? 0 : 1;
    const int64_t pv = int64_t(kFlag + wa + wb);
    const __m512i step = _mm512_setr_epi64(0, pv, 2 * pv, 3 * pv, 4 * pv, 5 * pv, 6 * pv, 7 * pv);
    const __m512i one = _mm512_set1_epi64(1);
    const __m256 twice = _mm256_set1_ps(2.0f * r), minus = _mm256_set1_ps(-r);
    const __m512d ia = _mm512_set1_pd(wa ? 1.0 / double((1u << wa) - 1u) : 0.0),
                  ib = _mm512_set1_pd(wb ? 1.0 / double((1u << wb) - 1u) : 0.0);
    const bool fromPredicted = kKind == PackedStream::eNormals && predicted;
    __m128 run = _mm_setr_ps(run0, run1, 0.0f, 0.0f);
    uint64_t place = pos;
    int k = 0;
    for (; k + 8 <= m; k += 8, place += 8 * uint64_t(pv)) {
        const __m512i head = Heads8(view, readable, place, step);
        const __m256 da = AxisDeltas8(head, kFlag, wa, ia, twice, minus);
        const __m256 db = AxisDeltas8(head, kFlag + wa, wb, ib, twice, minus);
        const __m256 lo = _mm256_unpacklo_ps(da, db), hi = _mm256_unpackhi_ps(da, db);
        // The pairs of vertices 0-1, 2-3, 4-5 and 6-7.
        const __m128 d[4] = {_mm256_castps256_ps128(lo), _mm256_castps256_ps128(hi), _mm256_extractf128_ps(lo, 1),
                             _mm256_extractf128_ps(hi, 1)};
        float* out = values + 2 * k;
        if (fromPredicted) {
            const unsigned flags = unsigned(_mm512_test_epi64_mask(head, one));
            const float* p = predicted + 2 * k;
            if (flags == 0) {
                // Each from its predicted pair: no running one.
                __m128 v;
                for (int j = 0; j < 4; ++j) {
                    v = _mm_add_ps(_mm_loadu_ps(p + 4 * j), d[j]);
                    _mm_storeu_ps(out + 4 * j, v);
                }
                run = _mm_movehl_ps(v, v);
                continue;
            }
            for (int j = 0; j < 8; ++j) {
                const __m128 pair = j & 1 ? _mm_movehl_ps(d[j / 2], d[j / 2]) : d[j / 2];
                const __m128 base = flags >> j & 1 ? run : LoadPair(p + 2 * j);
                run = _mm_add_ps(base, pair);
                StorePair(out + 2 * j, run);
            }
            continue;
        }
        for (int j = 0; j < 4; ++j) {
            const __m128 first = _mm_add_ps(run, d[j]);
            run = _mm_add_ps(first, _mm_movehl_ps(d[j], d[j]));
            _mm_storeu_ps(out + 4 * j, _mm_movelh_ps(first, run));
        }
    }
    if (k < m) {
        // The last few from eight heads, as if eight were left: the bytes past
        // the readable ones load as zeros, and the lanes past the run are dropped.
        const int left = m - k;
        const __m512i head = Heads8(view, readable, place, step);
        const __m256 da = AxisDeltas8(head, kFlag, wa, ia, twice, minus);
        const __m256 db = AxisDeltas8(head, kFlag + wa, wb, ib, twice, minus);
        alignas(32) float d[16];
        _mm256_store_ps(d, _mm256_permute2f128_ps(_mm256_unpacklo_ps(da, db), _mm256_unpackhi_ps(da, db), 0x20));
        _mm256_store_ps(d + 8, _mm256_permute2f128_ps(_mm256_unpacklo_ps(da, db), _mm256_unpackhi_ps(da, db), 0x31));
        const unsigned flags = fromPredicted ? unsigned(_mm512_test_epi64_mask(head, one)) : ~0u;
        for (int j = 0; j < left; ++j) {
            const __m128 base = flags >> j & 1 ? run : LoadPair(predicted + 2 * (k + j));
            run = _mm_add_ps(base, LoadPair(d + 2 * j));
            StorePair(values + 2 * (k + j), run);
        }
        place += uint64_t(left) * uint64_t(pv);
        k = m;
    }
    pos = place;
    run0 = _mm_cvtss_f32(run);
    run1 = _mm_cvtss_f32(_mm_shuffle_ps(run, run, 1));
    return k;
}
#endif
#endif

// Walks the groups of a two-value stream from vertex 1 on, a run of at most
// kRun vertices at a time: run(i, m, flag, deltas) gets each vertex's flag and
// its two deltas (interleaved). False on a width above 32 (tooWide) or when
// the bits run out.
// fused(i, m, view, readable, pos, wa, wb, r) may take the first vertices of
// a run that fits straight from the view (pos the run's bit there, moved on
// past them), returning how many it took; run gets the rest.
template <PackedStream::PairKind kKind, class Run, class Fused>
bool WalkPairs(Bits& in, unsigned b, unsigned a, unsigned d, unsigned n, float lo, float hi, int count, bool& tooWide,
               Run&& run, Fused&& fused) {
    uint32_t flag[kRun] = {}, c[2 * kRun] = {};
    float dl[2 * kRun];
    int i = 1;
    while (i < count) {
        uint32_t f[3];
        const float r = GroupHeader(in, b, lo, hi, {a, d, n}, f);
        const unsigned wa = f[0], wb = f[1];
        const uint32_t size = f[2];
        if (in.Overrun()) break;
        if (wa > 32 || wb > 32) {
            tooWide = true;
            return false;
        }
        const int end = int(std::min<int64_t>(count, int64_t(i) + size));
        while (i < end) {
            int m = std::min(kRun, end - i);
            bool coded = false;
#if defined(QV_PAIRS_AVX2)
            // A run that fits goes eight lanes at a time.
            constexpr unsigned kFlag = kKind == PackedStream::eUVs ? 0 : 1;
            if (sAVX2 && wa < 32 && wb < 32 && kFlag + wa + wb <= 57 && in.Fits(uint64_t(m) * (kFlag + wa + wb))) {
                uint64_t pos = in.Position() - in.ViewBit();
                const int taken = fused(i, m, in.View(), in.ViewBytes(), pos, wa, wb, r);
                if (taken > 0) {
                    in.SetFittingPosition(in.ViewBit() + pos);
                    i += taken;
                    m -= taken;
                    if (m == 0) continue;
                }
                const int done = PairDeltasAVX2<kKind == PackedStream::eWeights>(in.View(), pos, m, kFlag, wa, wb, r,
                                                                                  flag, dl);
                in.SetFittingPosition(in.ViewBit() + pos);
                if (done < m) {
                    PairCodes<kKind>(in, m - done, wa, wb, flag + done, c);
                    for (int k = 0; k < m - done; ++k) {
                        dl[2 * (done + k)] = Delta(c[2 * k], wa, r);
                        dl[2 * (done + k) + 1] = Delta(c[2 * k + 1], wb, r);
                    }
                }
                coded = true;
            }
#endif
            if (!coded) {
                PairCodes<kKind>(in, m, wa, wb, flag, c);
#if defined(__SSE2__)
                if (wa < 32 && wb < 32) {
                    PairDeltas(c, m, wa, wb, r, dl);
                    coded = true;
                }
#endif
                for (int k = 0; !coded && k < m; ++k) {
                    dl[2 * k] = Delta(c[2 * k], wa, r);
                    dl[2 * k + 1] = Delta(c[2 * k + 1], wb, r);
                }
            }
            run(i, m, flag, dl);
            i += m;
        }
    }
    return !in.Overrun();
}

// angles: normals go to the sink as their (theta, phi) pairs. The runs go
// to the sink a few together: fewer hand-overs, and fewer short tails for the
// conversion of the normals.
template <PackedStream::PairKind kKind>
bool DecodePairs(Bits& in, unsigned b, unsigned a, unsigned d, unsigned n, float lo, float hi, int count,
                 const float* predicted, float first0, float first1, PackedStream::Sink& sink, bool& tooWide,
                 bool angles = false) {
    constexpr int kBatch = 4 * kRun;
    float values[2 * kBatch], normals[3 * kBatch];
    int batchFirst = 0, filled = 0;
    auto flush = [&] {
        if (filled == 0) return;
        if constexpr (kKind == PackedStream::eNormals) {
            if (angles) {
                sink.Put(batchFirst, filled, values);
            } else {
                SphericalToNormals(values, filled, normals);
                sink.Put(batchFirst, filled, normals);
            }
        } else {
            sink.Put(batchFirst, filled, values);
        }
        filled = 0;
    };
    // Room for the m vertices from i on, after those held.
    auto reserve = [&](int i, int m) {
        if (filled + m > kBatch) flush();
        if (filled == 0) batchFirst = i;
        return values + 2 * filled;
    };
    float run0 = first0, run1 = first1;
    values[0] = run0;
    values[1] = run1;
    filled = 1;
    const bool ok = WalkPairs<kKind>(in, b, a, d, n, lo, hi, count, tooWide,
                            [&](int i, int m, const uint32_t* flag, const float* dl) {
        float* const to = reserve(i, m);
#if defined(__SSE2__)
        PairRun<kKind>(flag, dl, predicted ? predicted + 2 * size_t(i) : nullptr, m, run0, run1, to);
#else
        for (int k = 0; k < m; ++k) {
            const float d0 = dl[2 * k], d1 = dl[2 * k + 1];
            if constexpr (kKind == PackedStream::eWeights) {
                if (!flag[k]) {
                    run0 += d0;
                    run1 += d1;
                }
            } else if constexpr (kKind == PackedStream::eUVs) {
                run0 += d0;
                run1 += d1;
            } else {
                const bool fromRunning = flag[k] || !predicted;
                const float base0 = fromRunning ? run0 : predicted[2 * (i + k)];
                const float base1 = fromRunning ? run1 : predicted[2 * (i + k) + 1];
                run0 = base0 + d0;
                run1 = base1 + d1;
            }
            to[2 * k] = run0;
            to[2 * k + 1] = run1;
        }
#endif
        filled += m;
    }, [&](int i, int m, const uint8_t* view, uint64_t readable, uint64_t& pos, unsigned wa, unsigned wb, float r) {
        int taken = 0;
#if defined(QV_DECODE_AVX512)
        if constexpr (kKind != PackedStream::eWeights) {
            if (sAVX512) {
                float* const to = reserve(i, m);
                taken = PairRun8<kKind>(view, readable, pos, m, wa, wb, r, predicted ? predicted + 2 * size_t(i) : nullptr,
                                        run0, run1, to);
                filled += taken;
            }
        }
#endif
        (void)i, (void)m, (void)view, (void)readable, (void)pos, (void)wa, (void)wb, (void)r;
        return taken;
    });
    flush();
    return ok;
}

}  // namespace

namespace {

// Indices [i, end) of a group of kWidth-bit magnitudes, each after its sign
// bit, written to out (and wide when given). Every load gives 57 bits or more:
// as many whole entries as that holds are cut from it by fixed shifts, and the
// sign is applied without a branch.
template <unsigned kWidth, bool kWide>
uint32_t IndexGroup(const uint8_t* view, uint64_t& pos, int i, int end, uint32_t value, uint16_t* out,
                    uint32_t* wide) {
    constexpr unsigned kPer = 1 + kWidth, kPerLoad = 57 / kPer;
    constexpr uint32_t kMask = (1u << kWidth) - 1u;
    auto step = [&](uint64_t e, int at) {
        const uint32_t negative = 0u - uint32_t(e & 1), f = uint32_t(e >> 1) & kMask;
        value += (f ^ negative) - negative;
        out[at] = uint16_t(value);
        if constexpr (kWide) wide[at] = uint16_t(value);
    };
    for (; end - i >= int(kPerLoad); i += int(kPerLoad), pos += kPerLoad * kPer) {
        const uint64_t w = Bits::Load(view, pos);
        [&]<unsigned... k>(std::integer_sequence<unsigned, k...>) {
            (step(w >> (k * kPer), i + int(k)), ...);
        }(std::make_integer_sequence<unsigned, kPerLoad>());
    }
    if (i < end) {
        uint64_t w = Bits::Load(view, pos);
        pos += uint64_t(end - i) * kPer;
        for (; i < end; ++i, w >>= kPer) step(w, i);
    }
    return value;
}

#if defined(QV_PAIRS_AVX2)
// Where the processor has AVX2: entries eight at a time from i on while eight
// are left, each lane gathering the word that holds its entry; the running
// sum across the lanes wraps as the one-at-a-time sum does. Returns the next i.
__attribute__((target("avx2"))) int IndexRunAVX2(const uint8_t* view, uint64_t& place, unsigned width, int i, int end,
                                                 uint32_t& sum, uint16_t* out, uint32_t* wide) {
    uint64_t pos = place;   // kept in registers: the vector stores might alias them
    uint32_t value = sum;
    const int per = int(width) + 1;
    const __m256i lanes = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(per));
    const __m256i one = _mm256_set1_epi32(1), seven = _mm256_set1_epi32(7),
                  magnitude = _mm256_set1_epi32(int((1u << width) - 1u)), low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i pick = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9,
                                          12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i third = _mm256_set1_epi32(3), zero = _mm256_setzero_si256();
    for (; end - i >= 8; i += 8, pos += 8 * uint64_t(per)) {
        const __m256i at = _mm256_add_epi32(lanes, _mm256_set1_epi32(int(pos & 7)));
        const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(view + (pos >> 3)),
                                                     _mm256_srli_epi32(at, 3), 1);
        const __m256i e = _mm256_srlv_epi32(words, _mm256_and_si256(at, seven));
        const __m256i negative = _mm256_sub_epi32(zero, _mm256_and_si256(e, one));
        const __m256i f = _mm256_and_si256(_mm256_srli_epi32(e, 1), magnitude);
        __m256i x = _mm256_sub_epi32(_mm256_xor_si256(f, negative), negative);
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
        x = _mm256_add_epi32(x, _mm256_blend_epi32(zero, _mm256_permutevar8x32_epi32(x, third), 0xF0));
        x = _mm256_add_epi32(x, _mm256_set1_epi32(int(value)));
        value = uint32_t(_mm256_extract_epi32(x, 7));
        const __m256i halves = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(x, pick), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(halves));
        if (wide) _mm256_storeu_si256(reinterpret_cast<__m256i*>(wide + i), _mm256_and_si256(x, low16));
    }
    place = pos;
    sum = value;
    return i;
}
#endif

#if defined(QV_DECODE_AVX512)
// Where the processor has AVX-512: entries sixteen at a time from i on while
// sixteen are left, their words cut from one window; the running sum across
// the lanes is added up in four steps of whole lanes and carried in a
// register, and wraps as the one-at-a-time sum does. Returns the next i.
QV_AVX512_EXACT int IndexRun512(const uint8_t* view, uint64_t readable, uint64_t& pos, unsigned width, int i, int end,
                                uint32_t& value, uint16_t* out, uint32_t* wide) {
    const int per = int(width) + 1;
    const __m512i lanes = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                             _mm512_set1_epi32(per));
    const __m512i one = _mm512_set1_epi32(1), seven = _mm512_set1_epi32(7), zero = _mm512_setzero_si512(),
                  magnitude = _mm512_set1_epi32(int((1u << width) - 1u)), low16 = _mm512_set1_epi32(0xFFFF),
                  last = _mm512_set1_epi32(15);
    // Each entry's first byte in the four bytes of its lane, plus 0..3.
    const __m512i spread = _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0),
                  toWord = _mm512_set1_epi32(0x03020100);
    __m512i carry = _mm512_set1_epi32(int(value));
    uint64_t place = pos;   // kept in a register
    for (; end - i >= 16; i += 16, place += 16 * uint64_t(per)) {
        const uint64_t byte = place >> 3, left = readable - byte;
        const __m512i window = left >= 64 ? _mm512_loadu_si512(view + byte)
                                          : _mm512_maskz_loadu_epi8(__mmask64(~0ull >> (64 - left)), view + byte);
        const __m512i bit = _mm512_add_epi32(lanes, _mm512_set1_epi32(int(place & 7)));
        const __m512i first = _mm512_shuffle_epi8(_mm512_srli_epi32(bit, 3), spread);
        const __m512i e = _mm512_srlv_epi32(_mm512_permutexvar_epi8(_mm512_add_epi8(first, toWord), window),
                                            _mm512_and_si512(bit, seven));
        const __m512i negative = _mm512_sub_epi32(zero, _mm512_and_si512(e, one));
        const __m512i f = _mm512_and_si512(_mm512_srli_epi32(e, 1), magnitude);
        __m512i x = _mm512_sub_epi32(_mm512_xor_si512(f, negative), negative);
        x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 15));
        x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 14));
        x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 12));
        x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 8));
        x = _mm512_add_epi32(x, carry);
        carry = _mm512_permutexvar_epi32(last, x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_cvtepi32_epi16(x));
        if (wide) _mm512_storeu_si512(wide + i, _mm512_and_si512(x, low16));
    }
    pos = place;
    value = uint32_t(_mm_cvtsi128_si32(_mm512_castsi512_si128(carry)));
    return i;
}
#endif

template <bool kWide>
uint32_t IndexGroupOf(unsigned width, const uint8_t* view, uint64_t& pos, int i, int end, uint32_t value,
                      uint16_t* out, uint32_t* wide) {
    // width has 4 bits: at most 16 bits a step
    switch (width) {
#define QV_INDEX_GROUP(W) \
    case W: return IndexGroup<W, kWide>(view, pos, i, end, value, out, wide);
    QV_INDEX_GROUP(0) QV_INDEX_GROUP(1) QV_INDEX_GROUP(2) QV_INDEX_GROUP(3) QV_INDEX_GROUP(4) QV_INDEX_GROUP(5)
    QV_INDEX_GROUP(6) QV_INDEX_GROUP(7) QV_INDEX_GROUP(8) QV_INDEX_GROUP(9) QV_INDEX_GROUP(10) QV_INDEX_GROUP(11)
    QV_INDEX_GROUP(12) QV_INDEX_GROUP(13) QV_INDEX_GROUP(14)
    default: return IndexGroup<15, kWide>(view, pos, i, end, value, out, wide);
#undef QV_INDEX_GROUP
    }
}

}  // namespace

const char* PackedStream::LocateIndices(MetaStream& stream, int count, Block& block, bool later) {
    BlockAccess::Clear(block);
    uint16_t previous = 0;
    stream.serialize_uint16(previous);
    if (!BlockAccess::Locate(stream, block, later) || count < 0) return "packed index data is cut short";
    block.mFirstIndex = previous;
    block.mCount = count;
    return nullptr;
}

const char* PackedStream::DecodeIndices(const Block& block, uint16_t* out, uint32_t* wide) {
    return BlockAccess::DecodeIndices(block, out, wide);
}

const char* PackedStream::BlockAccess::DecodeIndices(const Block& block, uint16_t* out, uint32_t* wide) {
    const int count = block.mCount;
    if (count == 0) return nullptr;
    Bits in = Reader(block);
    uint16_t previous = block.mFirstIndex;
    out[0] = previous;
    if (wide) wide[0] = previous;
    int i = 1;
    while (i < count) {
        const unsigned width = in.Read(4);
        const uint32_t size = in.Read(7);
        if (in.Overrun()) break;
        const int end = int(std::min<int64_t>(count, int64_t(i) + size));
        if (in.Fits(uint64_t(end - i) * (1 + width))) {
            uint64_t pos = in.Position() - in.ViewBit();
#if defined(QV_PAIRS_AVX2)
            uint32_t value = previous;
#if defined(QV_DECODE_AVX512)
            if (sAVX512 && end - i >= 16) i = IndexRun512(in.View(), in.ViewBytes(), pos, width, i, end, value, out, wide);
#endif
            if (sAVX2 && end - i >= 8) i = IndexRunAVX2(in.View(), pos, width, i, end, value, out, wide);
            previous = uint16_t(value);
#endif
            previous = uint16_t(wide ? IndexGroupOf<true>(width, in.View(), pos, i, end, previous, out, wide)
                                     : IndexGroupOf<false>(width, in.View(), pos, i, end, previous, out, nullptr));
            in.SetFittingPosition(pos + in.ViewBit());
            i = end;
            continue;
        }
        for (; i < end; ++i) {
            const bool negative = in.Flag();
            const uint32_t f = in.Read(width);
            previous = uint16_t(negative ? previous - f : previous + f);
            out[i] = previous;
            if (wide) wide[i] = previous;
        }
    }
    if (in.Overrun()) return "packed indices use more bits than they hold";
    return nullptr;
}

bool PackedStream::ReadIndices(MetaStream& stream, const char* who, int count, uint16_t* out, uint32_t* wide) {
    Block block;
    const char* fault = LocateIndices(stream, count, block, false);
    if (!fault) fault = DecodeIndices(block, out, wide);
    return !fault || Fail(stream, who, fault);
}

const char* PackedStream::LocatePositions(MetaStream& stream, int count, Block& block, bool later) {
    BlockAccess::Clear(block);
    if (!BlockAccess::Locate(stream, block, later) || count < 0) return "packed position data is cut short";
    block.mKind = -1;
    block.mCount = count;
    return nullptr;
}

const char* PackedStream::LocatePairs(MetaStream& stream, PairKind kind, int count, Block& block, bool later) {
    BlockAccess::Clear(block);
    uint8_t w[4] = {};
    float lo = 0, hi = 0, first0 = 0, first1 = 0;
    for (uint8_t& v : w) stream.serialize_uint8(v);
    stream.serialize_float(lo);
    stream.serialize_float(hi);
    stream.serialize_float(first0);
    stream.serialize_float(first1);
    if (w[0] > 32 || w[1] > 32 || w[2] > 32 || w[3] > 32) return "a packed field is wider than 32 bits";
    if (!BlockAccess::Locate(stream, block, later) || count < 0) return "packed vertex data is cut short";
    block.mKind = kind;
    block.mCount = count;
    std::copy(w, w + 4, block.mWidths);
    block.mLo = lo;
    block.mHi = hi;
    block.mFirst[0] = first0;
    block.mFirst[1] = first1;
    return nullptr;
}

const char* PackedStream::Decode(const Block& block, const float* predicted, Sink& sink, bool angles) {
    return BlockAccess::Decode(block, predicted, sink, angles);
}

const char* PackedStream::BlockAccess::Decode(const Block& block, const float* predicted, Sink& sink, bool angles) {
    const int count = block.mCount;
    if (block.mKind < 0) {
        Bits in = Reader(block);
        if (!DecodePositions(in, sink, count))
            return in.TooWide() ? "a packed field is wider than 32 bits" : "packed positions use more bits than they hold";
        return nullptr;
    }
    if (count == 0) return nullptr;
    Bits in = Reader(block);
    const unsigned b = block.mWidths[0], a = block.mWidths[1], d = block.mWidths[2], n = block.mWidths[3];
    const float lo = block.mLo, hi = block.mHi, first0 = block.mFirst[0], first1 = block.mFirst[1];
    bool tooWide = false, ok = false;
    switch (block.mKind) {
    case eWeights: ok = DecodePairs<eWeights>(in, b, a, d, n, lo, hi, count, predicted, first0, first1, sink, tooWide); break;
    case eUVs: ok = DecodePairs<eUVs>(in, b, a, d, n, lo, hi, count, predicted, first0, first1, sink, tooWide); break;
    default:
        ok = DecodePairs<eNormals>(in, b, a, d, n, lo, hi, count, predicted, first0, first1, sink, tooWide, angles);
        break;
    }
    if (tooWide) return "a packed field is wider than 32 bits";
    if (!ok) return "packed vertices use more bits than they hold";
    return nullptr;
}

size_t PackedStream::UnpackedFloats(int count) {
    return count > 0 ? 2 * size_t(count) + (size_t(count) + 3) / 4 : 0;
}

void PackedStream::SetUnpackedStorage(Unpacked& u, float* storage, int count) {
    u.deltas = storage;
    u.flags = storage ? reinterpret_cast<uint8_t*>(storage + 2 * size_t(std::max(count, 0))) : nullptr;
}

const char* PackedStream::Unpack(const Block& block, Unpacked& u) { return BlockAccess::Unpack(block, u); }

const char* PackedStream::BlockAccess::Unpack(const Block& block, Unpacked& u) {
    if (block.mKind != eNormals) return "not a packed normal stream";
    const int count = block.mCount;
    u.count = count;
    u.first[0] = block.mFirst[0];
    u.first[1] = block.mFirst[1];
    u.longestFlagged = 0;
    if (count == 0) return nullptr;
    if (!u.deltas || !u.flags) return "no memory to decode the normals";
    u.flags[0] = 0;
    Bits in = Reader(block);
    int flagged = 0, longest = 0;
    bool tooWide = false;
    const bool ok = WalkPairs<eNormals>(in, block.mWidths[0], block.mWidths[1], block.mWidths[2], block.mWidths[3],
                                        block.mLo, block.mHi, count, tooWide,
                                        [&](int i, int m, const uint32_t* flag, const float* dl) {
        std::memcpy(u.deltas + 2 * size_t(i), dl, size_t(m) * 8);
        uint8_t* const to = u.flags + i;
        for (int k = 0; k < m; ++k) {
            to[k] = uint8_t(flag[k]);
            flagged = flag[k] ? flagged + 1 : 0;
            longest = std::max(longest, flagged);
        }
    }, [](int, int, const uint8_t*, uint64_t, uint64_t&, unsigned, unsigned, float) { return 0; });
    u.longestFlagged = longest;
    if (tooWide) return "a packed field is wider than 32 bits";
    if (!ok) return "packed vertices use more bits than they hold";
    return nullptr;
}

namespace {

// The pair of vertex j, which does not lean on its predecessor (or is vertex 0).
void UnpackedPair(const PackedStream::Unpacked& u, const float* predicted, int j, float& v0, float& v1) {
    if (j == 0) {
        v0 = u.first[0];
        v1 = u.first[1];
        return;
    }
    v0 = predicted[2 * j] + u.deltas[2 * j];
    v1 = predicted[2 * j + 1] + u.deltas[2 * j + 1];
}

// The deltas of vertices [from, to) added to the running pair, one at a time in order.
void AddDeltas(const PackedStream::Unpacked& u, int from, int to, float& v0, float& v1) {
    for (int j = from; j < to; ++j) {
        v0 = v0 + u.deltas[2 * j];
        v1 = v1 + u.deltas[2 * j + 1];
    }
}

}  // namespace

void PackedStream::Apply(const Unpacked& u, const float* predicted, int first, int count, const float* previous,
                         float* values) {
    if (count <= 0 || first < 0 || first + count > u.count) return;
    const uint8_t* const flags = u.flags;
    const float* const d = u.deltas;
    float run0, run1;
    int k = first;
    if (first == 0) {
        run0 = values[0] = u.first[0];
        run1 = values[1] = u.first[1];
        k = 1;
    } else if (predicted && !flags[first]) {
        run0 = run1 = 0.0f;   // the first vertex needs no pair before it
    } else if (previous) {
        run0 = previous[0];
        run1 = previous[1];
    } else {
        // Flags chain: the pair before the range is added up again from the
        // nearest vertex that does not lean on its predecessor.
        int j = first - 1;
        while (j > 0 && (!predicted || flags[j])) --j;
        UnpackedPair(u, predicted, j, run0, run1);
        AddDeltas(u, j + 1, first, run0, run1);
    }
    float* out = values + 2 * size_t(k - first);
    for (const int end = first + count; k < end; ++k, out += 2) {
        const bool fromRunning = !predicted || flags[k];
        const float base0 = fromRunning ? run0 : predicted[2 * k];
        const float base1 = fromRunning ? run1 : predicted[2 * k + 1];
        run0 = base0 + d[2 * k];
        run1 = base1 + d[2 * k + 1];
        out[0] = run0;
        out[1] = run1;
    }
}

void PackedStream::PairsBefore(const Unpacked& u, const float* predicted, int run, float* before) {
    if (run <= 0) return;
    const uint8_t* const flags = u.flags;
    int at = -1;   // the last vertex whose pair is in v0, v1
    float v0 = 0.0f, v1 = 0.0f;
    for (int r = 1; int64_t(r) * run < u.count; ++r) {
        const int b = r * run;
        before[2 * r] = before[2 * r + 1] = 0.0f;
        if (predicted && !flags[b]) continue;
        int j = b - 1;
        while (j > at && j > 0 && (!predicted || flags[j])) --j;
        if (j > at) UnpackedPair(u, predicted, j, v0, v1);
        AddDeltas(u, j + 1, b, v0, v1);
        at = b - 1;
        before[2 * r] = v0;
        before[2 * r + 1] = v1;
    }
}

bool PackedStream::ReadPositions(MetaStream& stream, const char* who, int count, float* out, int stride) {
    StrideSink sink(out, stride, 3);
    return ReadPositions(stream, who, count, sink);
}

bool PackedStream::ReadPositions(MetaStream& stream, const char* who, int count, Sink& sink) {
    Block block;
    const char* fault = LocatePositions(stream, count, block, false);
    if (!fault) fault = Decode(block, nullptr, sink);
    return !fault || Fail(stream, who, fault);
}

bool PackedStream::ReadPairs(MetaStream& stream, const char* who, PairKind kind, int count, const float* predicted,
                             float* out, int stride) {
    StrideSink sink(out, stride, kind == eNormals ? 3 : 2);
    return ReadPairs(stream, who, kind, count, predicted, sink);
}

bool PackedStream::ReadPairs(MetaStream& stream, const char* who, PairKind kind, int count, const float* predicted,
                             Sink& sink) {
    Block block;
    const char* fault = LocatePairs(stream, kind, count, block, false);
    if (!fault) fault = Decode(block, predicted, sink);
    return !fault || Fail(stream, who, fault);
}
