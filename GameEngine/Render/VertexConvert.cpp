// Raw vertex conversions. The SSE2 loops take four vertices at a time and
// leave the last one or two of a run to the scalar loop, so no load reaches
// past the run; min(hi, v) then max(., lo) is the scalar clamp's order, which
// turns NaN into lo on both paths.
#include "Render/VertexConvert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// SSE4.1 code is compiled for its own functions and run where the processor has it.
#if defined(__SSE2__) && defined(__GNUC__)
#include <smmintrin.h>
#define QV_HAVE_SSE41_PATH 1
#endif

namespace VertexConvert {

namespace {

inline float Clamp(float v, float lo, float hi) { return v > hi ? hi : (v >= lo ? v : lo); }

inline float FloatAt(const char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void NormalScalar(const char* __restrict src, char* __restrict dst) {
    for (int a = 0; a < 3; ++a) dst[a] = char(int8_t(int(Clamp(FloatAt(src + 4 * a), -1.0f, 1.0f) * 127.0f)));
}

inline bool UVScalar(const char* __restrict src, char* __restrict dst, float ku, float kv, float range) {
    const float u = FloatAt(src), v = FloatAt(src + 4);
    const int16_t s[2] = {int16_t(int(Clamp(u * ku, -1.0f, 1.0f) * 32767.0f)),
                          int16_t(int(Clamp(v * kv, -1.0f, 1.0f) * 32767.0f))};
    std::memcpy(dst, s, 4);
    return (int(std::fabs(u) > range) | int(std::fabs(v) > range)) != 0;
}

#if defined(__SSE2__)
inline void Store4(char* dst, __m128i v) {
    const int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(dst, &w, 4);
}

// The four 32-bit lanes of v to four vertices.
inline void Scatter4(char* dst, size_t stride, __m128i v) {
    Store4(dst, v);
    Store4(dst + stride, _mm_srli_si128(v, 4));
    Store4(dst + 2 * stride, _mm_srli_si128(v, 8));
    Store4(dst + 3 * stride, _mm_srli_si128(v, 12));
}

// The low three bytes of the four 32-bit lanes of v: the byte after each is not touched.
inline void Store3(char* dst, __m128i v) {
    const int32_t w = _mm_cvtsi128_si32(v);
    const int16_t low = int16_t(w);
    std::memcpy(dst, &low, 2);
    dst[2] = char(w >> 16);
}
inline void Scatter3(char* dst, size_t stride, __m128i v) {
    Store3(dst, v);
    Store3(dst + stride, _mm_srli_si128(v, 4));
    Store3(dst + 2 * stride, _mm_srli_si128(v, 8));
    Store3(dst + 3 * stride, _mm_srli_si128(v, 12));
}

// (movq loads at any alignment; the double-load intrinsic is a typed double load.)
inline __m128 Load2(const char* p) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
#endif

}  // namespace

static inline __attribute__((always_inline)) void CopyBody(const char* __restrict src, int srcStride, char* __restrict dst, int dstStride, int count, int bytes) {
    const size_t ss = size_t(srcStride), ds = size_t(dstStride);
    if (ss == size_t(bytes) && ds == size_t(bytes)) {
        std::memcpy(dst, src, size_t(count) * size_t(bytes));
        return;
    }
    switch (bytes) {
    case 12:
        for (int k = 0; k < count; ++k, src += ss, dst += ds) std::memcpy(dst, src, 12);
        break;
    case 8:
        for (int k = 0; k < count; ++k, src += ss, dst += ds) std::memcpy(dst, src, 8);
        break;
    default:
        for (int k = 0; k < count; ++k, src += ss, dst += ds) std::memcpy(dst, src, 4);
        break;
    }
}

static inline __attribute__((always_inline)) void Copy12PadBody(const char* __restrict src, int srcStride, char* __restrict dst, int dstStride, int count) {
    const size_t ss = size_t(srcStride), ds = size_t(dstStride);
    int k = 0;
#if defined(__SSE2__)
    // 16 bytes are loaded: the last vertex of a run is left over when they reach past it.
    const int last = ss >= 16 ? count : count - 1;
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    for (; k < last; ++k, src += ss, dst += ds)
        _mm_storeu_ps(reinterpret_cast<float*>(dst), _mm_and_ps(_mm_loadu_ps(reinterpret_cast<const float*>(src)), xyz));
#endif
    for (; k < count; ++k, src += ss, dst += ds) {
        std::memcpy(dst, src, 12);
        std::memset(dst + 12, 0, 4);
    }
}

namespace {

template <bool kFourth>
inline __attribute__((always_inline)) void NormalRun(const char* __restrict src, int srcStride, char* __restrict dst, int dstStride, int count) {
    const size_t ss = size_t(srcStride), ds = size_t(dstStride);
    int k = 0;
#if defined(__SSE2__)
    // A vertex is loaded as 16 bytes: the fourth float belongs to the next
    // vertex (or is its own padding), so the last vertex of a run is left over.
    const int last = ss >= 16 ? count : count - 1;
    const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), scale = _mm_set1_ps(127.0f);
    auto convert = [&](const char* p) {
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_max_ps(_mm_min_ps(hi, _mm_loadu_ps(reinterpret_cast<const float*>(p))), lo), scale));
    };
    for (; k + 4 <= last; k += 4, src += 4 * ss, dst += 4 * ds) {
        const __m128i a = convert(src), b = convert(src + ss), c = convert(src + 2 * ss), d = convert(src + 3 * ss);
        const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        if (kFourth) Scatter4(dst, ds, _mm_and_si128(bytes, _mm_set1_epi32(0x00FFFFFF)));
        else Scatter3(dst, ds, bytes);
    }
#endif
    for (; k < count; ++k, src += ss, dst += ds) {
        NormalScalar(src, dst);
        if (kFourth) dst[3] = 0;
    }
}

}  // namespace

static inline __attribute__((always_inline)) void NormalBytesBody(const char* src, int srcStride, char* dst,
                                                                  int dstStride, int count) {
    NormalRun<false>(src, srcStride, dst, dstStride, count);
}

static inline __attribute__((always_inline)) void NormalBytes4Body(const char* src, int srcStride, char* dst,
                                                                   int dstStride, int count) {
    NormalRun<true>(src, srcStride, dst, dstStride, count);
}

static inline __attribute__((always_inline)) bool UVShortsBody(const char* __restrict src, int srcStride, char* __restrict dst, int dstStride, int count, float ku,
              float kv, float range) {
    const size_t ss = size_t(srcStride), ds = size_t(dstStride);
    int k = 0;
    bool outside = false;
#if defined(__SSE2__)
    const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), scale = _mm_set1_ps(32767.0f);
    const __m128 k2 = _mm_setr_ps(ku, kv, ku, kv), limit = _mm_set1_ps(range);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 over = _mm_setzero_ps();
    auto convert = [&](__m128 uv) {
        over = _mm_or_ps(over, _mm_cmpgt_ps(_mm_and_ps(uv, magnitude), limit));
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_max_ps(_mm_min_ps(hi, _mm_mul_ps(uv, k2)), lo), scale));
    };
    for (; k + 4 <= count; k += 4, src += 4 * ss, dst += 4 * ds) {
        __m128 a, b;
        if (ss == 8) {
            a = _mm_loadu_ps(reinterpret_cast<const float*>(src));
            b = _mm_loadu_ps(reinterpret_cast<const float*>(src + 16));
        } else {
            a = _mm_movelh_ps(Load2(src), Load2(src + ss));
            b = _mm_movelh_ps(Load2(src + 2 * ss), Load2(src + 3 * ss));
        }
        Scatter4(dst, ds, _mm_packs_epi32(convert(a), convert(b)));
    }
    outside = _mm_movemask_ps(over) != 0;
#endif
    for (; k < count; ++k, src += ss, dst += ds) outside |= UVScalar(src, dst, ku, kv, range);
    return outside;
}

namespace {

#if defined(__SSE2__)
// The eight bytes of lanes 0-1 and of lanes 2-3 of v to two vertices.
inline void StorePairs(char* dst, size_t stride, __m128i v) {
    // (movq stores at any alignment; the high-half store intrinsic is a typed double store.)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_unpackhi_epi64(v, v));
}
// Vertex k of a and of b interleaved, four vertices: [a0 b0 a1 b1] [a2 b2 a3 b3].
inline void StoreInterleaved(char* dst, size_t stride, __m128i a, __m128i b) {
    const __m128i lo = _mm_unpacklo_epi32(a, b), hi = _mm_unpackhi_epi32(a, b);
    if (stride == 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), hi);
    } else {
        StorePairs(dst, stride, lo);
        StorePairs(dst + 2 * stride, stride, hi);
    }
}
#endif

}  // namespace

static inline __attribute__((always_inline)) void UVShortsPairBody(const char* __restrict a, int aStride, const char* __restrict b, int bStride, char* __restrict dst,
                  int dstStride, int count, UVScale& sa, UVScale& sb) {
    const size_t as = size_t(aStride), bs = size_t(bStride), ds = size_t(dstStride);
    int k = 0;
#if defined(__SSE2__)
    const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), scale = _mm_set1_ps(32767.0f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 ka = _mm_setr_ps(sa.ku, sa.kv, sa.ku, sa.kv), kb = _mm_setr_ps(sb.ku, sb.kv, sb.ku, sb.kv);
    const __m128 limitA = _mm_set1_ps(sa.range), limitB = _mm_set1_ps(sb.range);
    __m128 overA = _mm_setzero_ps(), overB = overA;
    auto load4 = [](const char* p, size_t ss, __m128& x, __m128& y) {
        if (ss == 8) {
            x = _mm_loadu_ps(reinterpret_cast<const float*>(p));
            y = _mm_loadu_ps(reinterpret_cast<const float*>(p + 16));
        } else {
            x = _mm_movelh_ps(Load2(p), Load2(p + ss));
            y = _mm_movelh_ps(Load2(p + 2 * ss), Load2(p + 3 * ss));
        }
    };
    auto convert = [&](__m128 uv, __m128 k2, __m128 limit, __m128& over) {
        over = _mm_or_ps(over, _mm_cmpgt_ps(_mm_and_ps(uv, magnitude), limit));
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_max_ps(_mm_min_ps(hi, _mm_mul_ps(uv, k2)), lo), scale));
    };
    for (; k + 4 <= count; k += 4, a += 4 * as, b += 4 * bs, dst += 4 * ds) {
        __m128 a0, a1, b0, b1;
        load4(a, as, a0, a1);
        load4(b, bs, b0, b1);
        const __m128i pa = _mm_packs_epi32(convert(a0, ka, limitA, overA), convert(a1, ka, limitA, overA));
        const __m128i pb = _mm_packs_epi32(convert(b0, kb, limitB, overB), convert(b1, kb, limitB, overB));
        StoreInterleaved(dst, ds, pa, pb);
    }
    sa.outside |= _mm_movemask_ps(overA) != 0;
    sb.outside |= _mm_movemask_ps(overB) != 0;
#endif
    for (; k < count; ++k, a += as, b += bs, dst += ds) {
        sa.outside |= UVScalar(a, dst, sa.ku, sa.kv, sa.range);
        sb.outside |= UVScalar(b, dst + 4, sb.ku, sb.kv, sb.range);
    }
}

static inline __attribute__((always_inline)) void NormalBytes4PairBody(const char* __restrict a, int aStride, const char* __restrict b, int bStride,
                      char* __restrict dst, int dstStride, int count) {
    const size_t as = size_t(aStride), bs = size_t(bStride), ds = size_t(dstStride);
    int k = 0;
#if defined(__SSE2__)
    // As NormalRun: a vertex is loaded as 16 bytes, so the last one of a run may be left over.
    const int last = std::min(as >= 16 ? count : count - 1, bs >= 16 ? count : count - 1);
    const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), scale = _mm_set1_ps(127.0f);
    const __m128i low3 = _mm_set1_epi32(0x00FFFFFF);
    auto convert = [&](const char* p) {
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_max_ps(_mm_min_ps(hi, _mm_loadu_ps(reinterpret_cast<const float*>(p))), lo), scale));
    };
    auto four = [&](const char* p, size_t ss) {
        const __m128i x = convert(p), y = convert(p + ss), z = convert(p + 2 * ss), w = convert(p + 3 * ss);
        return _mm_and_si128(_mm_packs_epi16(_mm_packs_epi32(x, y), _mm_packs_epi32(z, w)), low3);
    };
    for (; k + 4 <= last; k += 4, a += 4 * as, b += 4 * bs, dst += 4 * ds) StoreInterleaved(dst, ds, four(a, as), four(b, bs));
#endif
    for (; k < count; ++k, a += as, b += bs, dst += ds) {
        NormalScalar(a, dst);
        dst[3] = 0;
        NormalScalar(b, dst + 4);
        dst[7] = 0;
    }
}

// A whole 32-byte skinning-source vertex: position and 4 bytes 0, two byte
// normals (4-byte slots), two floats; each part as Copy12Pad, NormalBytes4 and
// Copy do it.
static inline __attribute__((always_inline)) void SourceVerticesBody(const char* __restrict pos, int posStride,
                                                                     const char* __restrict n, int nStride,
                                                                     const char* __restrict t, int tStride,
                                                                     const char* __restrict w, int wStride,
                                                                     char* __restrict dst, int count) {
    const size_t ps = size_t(posStride), ns = size_t(nStride), ts = size_t(tStride), ws = size_t(wStride);
    int k = 0;
#if defined(__SSE2__)
    // 16 bytes are loaded from positions and normals: the last vertex of a run may be left over.
    const int last = std::min({ps >= 16 ? count : count - 1, ns >= 16 ? count : count - 1, ts >= 16 ? count : count - 1});
    const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), scale = _mm_set1_ps(127.0f);
    const __m128i low3 = _mm_set1_epi32(0x00FFFFFF);
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    auto convert = [&](const char* p) {
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_max_ps(_mm_min_ps(hi, _mm_loadu_ps(reinterpret_cast<const float*>(p))), lo), scale));
    };
    auto four = [&](const char* p, size_t ss) {
        const __m128i x = convert(p), y = convert(p + ss), z = convert(p + 2 * ss), v = convert(p + 3 * ss);
        return _mm_and_si128(_mm_packs_epi16(_mm_packs_epi32(x, y), _mm_packs_epi32(z, v)), low3);
    };
    auto position = [&](const char* p) {
        return _mm_castps_si128(_mm_and_ps(_mm_loadu_ps(reinterpret_cast<const float*>(p)), xyz));
    };
    auto weights = [&](const char* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    auto put = [&](char* d, __m128i first, __m128i second) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), second);
    };
    for (; k + 4 <= last; k += 4, pos += 4 * ps, n += 4 * ns, t += 4 * ts, w += 4 * ws, dst += 128) {
        const __m128i nn = four(n, ns), tt = four(t, ts);
        const __m128i nt01 = _mm_unpacklo_epi32(nn, tt), nt23 = _mm_unpackhi_epi32(nn, tt);
        put(dst, position(pos), _mm_unpacklo_epi64(nt01, weights(w)));
        put(dst + 32, position(pos + ps), _mm_unpackhi_epi64(nt01, _mm_slli_si128(weights(w + ws), 8)));
        put(dst + 64, position(pos + 2 * ps), _mm_unpacklo_epi64(nt23, weights(w + 2 * ws)));
        put(dst + 96, position(pos + 3 * ps), _mm_unpackhi_epi64(nt23, _mm_slli_si128(weights(w + 3 * ws), 8)));
    }
#endif
    for (; k < count; ++k, pos += ps, n += ns, t += ts, w += ws, dst += 32) {
        std::memcpy(dst, pos, 12);
        std::memset(dst + 12, 0, 4);
        NormalScalar(n, dst + 16);
        dst[19] = 0;
        NormalScalar(t, dst + 20);
        dst[23] = 0;
        std::memcpy(dst + 24, w, 8);
    }
}

void UVMagnitudes(const char* __restrict src, int srcStride, int count, float& mu, float& mv) {
    const size_t ss = size_t(srcStride);
    for (int k = 0; k < count; ++k, src += ss) {
        // std::max keeps the first argument when the second is NaN.
        mu = std::max(mu, std::fabs(FloatAt(src)));
        mv = std::max(mv, std::fabs(FloatAt(src + 4)));
    }
}

void Widen16(const char* __restrict src, uint32_t* __restrict dst, int count) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k + 8 <= count; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * size_t(k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_unpacklo_epi16(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + 4), _mm_unpackhi_epi16(v, zero));
    }
#endif
    for (; k < count; ++k) {
        uint16_t v;
        std::memcpy(&v, src + 2 * size_t(k), 2);
        dst[k] = v;
    }
}

static inline __attribute__((always_inline)) uint32_t CopyIndices16Body(const char* __restrict src, char* __restrict dst, uint32_t* __restrict wide, int count) {
    int k = 0;
    uint32_t top = 0;
#if defined(__SSE2__)
    // Unsigned 16-bit maximum in SSE2: max(a, b) = b + (a - b saturated at 0).
    const __m128i zero = _mm_setzero_si128();
    __m128i best = zero;
    for (; k + 8 <= count; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * size_t(k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * size_t(k)), v);
        best = _mm_adds_epu16(best, _mm_subs_epu16(v, best));
        if (wide) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + k), _mm_unpacklo_epi16(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + k + 4), _mm_unpackhi_epi16(v, zero));
        }
    }
    uint16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), best);
    for (const uint16_t v : lanes) top = std::max<uint32_t>(top, v);
#endif
    for (; k < count; ++k) {
        uint16_t v;
        std::memcpy(&v, src + 2 * size_t(k), 2);
        std::memcpy(dst + 2 * size_t(k), &v, 2);
        if (wide) wide[k] = v;
        top = std::max<uint32_t>(top, v);
    }
    return top;
}

#if defined(QV_HAVE_SSE41_PATH)
namespace {

__attribute__((target("sse4.1"))) uint32_t Largest41(const uint32_t* __restrict values, size_t count) {
    __m128i a = _mm_setzero_si128(), b = a;
    size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        a = _mm_max_epu32(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k)));
        b = _mm_max_epu32(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k + 4)));
    }
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_max_epu32(a, b));
    uint32_t top = 0;
    for (const uint32_t v : lanes) top = std::max(top, v);
    for (; k < count; ++k) top = std::max(top, values[k]);
    return top;
}

}  // namespace
#endif

uint32_t Largest(const uint32_t* __restrict values, size_t count) {
#if defined(QV_HAVE_SSE41_PATH)
    static const bool sSSE41 = __builtin_cpu_supports("sse4.1");
    if (sSSE41) return Largest41(values, count);
#endif
    uint32_t top = 0;
    size_t k = 0;
#if defined(__SSE2__)
    // Unsigned order through signed compares, the top bit flipped.
    const __m128i flip = _mm_set1_epi32(int(0x80000000u));
    __m128i best = flip;
    for (; k + 4 <= count; k += 4) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k)), flip);
        const __m128i more = _mm_cmpgt_epi32(v, best);
        best = _mm_or_si128(_mm_and_si128(more, v), _mm_andnot_si128(more, best));
    }
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_xor_si128(best, flip));
    for (const uint32_t v : lanes) top = std::max(top, v);
#endif
    for (; k < count; ++k) top = std::max(top, values[k]);
    return top;
}

// Every conversion above is compiled twice: as it is (SSE2) and, for
// processors with AVX2, in the 3-operand encodings, which save the register
// copies. The operations are the same, so are the results (no contraction
// into fused multiply-adds: the AVX2 target does not bring them).
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#define QV_HAVE_AVX2_PATH 1
#endif

#define QV_CONVERSIONS(X)                                                                                          \
    X(void, Copy, (const char* src, int srcStride, char* dst, int dstStride, int count, int bytes),                \
      (src, srcStride, dst, dstStride, count, bytes))                                                              \
    X(void, Copy12Pad, (const char* src, int srcStride, char* dst, int dstStride, int count),                      \
      (src, srcStride, dst, dstStride, count))                                                                     \
    X(void, NormalBytes, (const char* src, int srcStride, char* dst, int dstStride, int count),                    \
      (src, srcStride, dst, dstStride, count))                                                                     \
    X(void, NormalBytes4, (const char* src, int srcStride, char* dst, int dstStride, int count),                   \
      (src, srcStride, dst, dstStride, count))                                                                     \
    X(bool, UVShorts,                                                                                              \
      (const char* src, int srcStride, char* dst, int dstStride, int count, float ku, float kv, float range),      \
      (src, srcStride, dst, dstStride, count, ku, kv, range))                                                      \
    X(void, UVShortsPair,                                                                                          \
      (const char* a, int aStride, const char* b, int bStride, char* dst, int dstStride, int count, UVScale& sa,   \
       UVScale& sb),                                                                                               \
      (a, aStride, b, bStride, dst, dstStride, count, sa, sb))                                                     \
    X(void, NormalBytes4Pair,                                                                                      \
      (const char* a, int aStride, const char* b, int bStride, char* dst, int dstStride, int count),               \
      (a, aStride, b, bStride, dst, dstStride, count))                                                             \
    X(uint32_t, CopyIndices16, (const char* src, char* dst, uint32_t* wide, int count), (src, dst, wide, count))   \
    X(void, SourceVertices,                                                                                        \
      (const char* pos, int posStride, const char* n, int nStride, const char* t, int tStride, const char* w,      \
       int wStride, char* dst, int count),                                                                         \
      (pos, posStride, n, nStride, t, tStride, w, wStride, dst, count))

#if defined(QV_HAVE_AVX2_PATH)
namespace {
// Atomic: a test may switch paths while other threads convert.
std::atomic<bool> gAvx2{__builtin_cpu_supports("avx2") != 0};
#define QV_AVX2(ret, name, params, args) \
    __attribute__((target("avx2"))) ret name##Avx2 params { return name##Body args; }
QV_CONVERSIONS(QV_AVX2)
}  // namespace
#define QV_PUBLIC(ret, name, params, args) \
    ret name params { return gAvx2.load(std::memory_order_relaxed) ? name##Avx2 args : name##Body args; }
#else
#define QV_PUBLIC(ret, name, params, args) \
    ret name params { return name##Body args; }
#endif
QV_CONVERSIONS(QV_PUBLIC)

bool SetAvx2(bool on) {
#if defined(QV_HAVE_AVX2_PATH)
    return gAvx2.exchange(on && __builtin_cpu_supports("avx2"), std::memory_order_relaxed);
#else
    (void)on;
    return false;
#endif
}

}  // namespace VertexConvert
