// The skinning kernels over four-float vectors (the compiler's vector
// extension, SSE or NEON underneath). This file is built without
// floating-point contraction, so results do not depend on whether the target
// fuses multiply-adds. Every kernel computes in the same order: the weights
// scale the bone matrices, the scaled matrices are summed, and the point and
// the normal are mapped by the sum.

#include "Render/RenderObject_MeshSkinning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "Foundation/ConsoleBase.h"

namespace {

typedef float F4 __attribute__((vector_size(16)));
typedef int I4 __attribute__((vector_size(16)));

struct Rows {
    F4 r0, r1, r2, r3;
};

inline F4 LoadRow(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Rows LoadRows(const Matrix34& m) { return {LoadRow(m.m[0]), LoadRow(m.m[1]), LoadRow(m.m[2]), LoadRow(m.m[3])}; }

inline Rows Scaled(const Rows& a, float w) { return {a.r0 * w, a.r1 * w, a.r2 * w, a.r3 * w}; }

inline Rows Sum(const Rows& a, const Rows& b) { return {a.r0 + b.r0, a.r1 + b.r1, a.r2 + b.r2, a.r3 + b.r3}; }

#if defined(__clang__)
#define QV_SPLAT(v, i) __builtin_shufflevector(v, v, i, i, i, i)
#else
#define QV_SPLAT(v, i) __builtin_shuffle(v, I4{i, i, i, i})
#endif

// p x M (with the translation row) and v x M (without), the coordinates taken from the lanes.
inline F4 PointV(const Rows& m, F4 v) {
    return ((m.r0 * QV_SPLAT(v, 0) + m.r1 * QV_SPLAT(v, 1)) + m.r2 * QV_SPLAT(v, 2)) + m.r3;
}
inline F4 DirectionV(const Rows& m, F4 v) {
    return (m.r0 * QV_SPLAT(v, 0) + m.r1 * QV_SPLAT(v, 1)) + m.r2 * QV_SPLAT(v, 2);
}

// Four bytes at p: the first three as floats in lanes 0 to 2 (16 bytes of
// the vertex are read; every layout has them at these offsets).
inline F4 LoadFloat3(const unsigned char* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Three signed bytes at p as floats (four bytes are read).
inline F4 LoadBytes(const unsigned char* p) {
#if defined(__SSE2__)
    int32_t w;
    std::memcpy(&w, p, sizeof w);
    __m128i v = _mm_cvtsi32_si128(w);
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    return _mm_cvtepi32_ps(_mm_srai_epi32(v, 24));
#else
    const auto* b = reinterpret_cast<const signed char*>(p);
    return F4{float(b[0]), float(b[1]), float(b[2]), float(b[3])};
#endif
}

// Truncation toward zero of values held inside [lo, hi] (NaN goes to lo), so
// that the conversion is defined for every input.
inline I4 Truncate(F4 v, float lo, float hi) {
    const F4 l = {lo, lo, lo, lo}, h = {hi, hi, hi, hi};
#if defined(__SSE2__)
    // The same selection as below, one instruction each.
    v = _mm_min_ps(_mm_max_ps(v, l), h);
#else
    v = v > l ? v : l;
    v = v < h ? v : h;
#endif
    return __builtin_convertvector(v, I4);
}

// The int32 range a float can hold exactly at both ends.
constexpr float kIntLo = -2147483648.0f;
constexpr float kIntHi = 2147483520.0f;

inline float ReadFloat(const unsigned char* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

inline void StoreFloat3(unsigned char* p, F4 v) {
    const float f[3] = {v[0], v[1], v[2]};
    std::memcpy(p, f, sizeof f);
}

// Byte normals: x 127, truncated and held in the signed byte range (a bone
// scaled above 1 would otherwise wrap and flip the normal).
inline void StoreNormal(unsigned char* p, F4 n, bool zeroFourth) {
    const I4 b = Truncate(n, -128.0f, 127.0f);
#if defined(__SSE2__)
    const __m128i w = _mm_packs_epi32(__m128i(b), __m128i(b));
    const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packs_epi16(w, w)));
    if (zeroFourth) {
        const uint32_t three = bytes & 0x00FFFFFFu;
        std::memcpy(p, &three, 4);
    } else {
        std::memcpy(p, &bytes, 2);
        p[2] = static_cast<unsigned char>(bytes >> 16);
    }
#else
    p[0] = static_cast<unsigned char>(static_cast<signed char>(b[0]));
    p[1] = static_cast<unsigned char>(static_cast<signed char>(b[1]));
    p[2] = static_cast<unsigned char>(static_cast<signed char>(b[2]));
    if (zeroFourth) p[3] = 0;
#endif
}

// Positions and outline positions in their low 16 bits at 0 and 6. The
// vector path writes four shorts each, in order, so the outline overwrites
// the fourth position and the normal (written next) the fourth outline value.
inline void StoreShorts(unsigned char* p, I4 a, I4 o) {
#if defined(__SSE2__)
    const __m128i low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(__m128i(a), 16), 16),
                                        _mm_srai_epi32(_mm_slli_epi32(__m128i(o), 16), 16));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 6), _mm_unpackhi_epi64(low, low));
#else
    const int16_t shorts[6] = {int16_t(a[0]), int16_t(a[1]), int16_t(a[2]), int16_t(o[0]), int16_t(o[1]), int16_t(o[2])};
    std::memcpy(p, shorts, sizeof shorts);
#endif
}

inline float Weight3(float w0, float w1) { return 1.0f - w0 - w1; }

// The bones of a run, their matrix for this vertex.
template <int B>
inline Rows Blend(const Rows* m, float w0, float w1, float w2) {
    if constexpr (B == 1) return m[0];
    else if constexpr (B == 2) return Sum(Scaled(m[0], w0), Scaled(m[1], w1));
    else return Sum(Sum(Scaled(m[0], w0), Scaled(m[1], w1)), Scaled(m[2], w2));
}

template <int B>
void LoadBones(Rows* out, const Matrix34* bones, const SkinningRun& run) {
    for (int i = 0; i < B; ++i) out[i] = LoadRows(bones[run.mBoneIndex[i]]);
}

#if defined(__SSE2__)
// Four vertices at a time, one vertex per lane: each lane does the very
// operations of the one-vertex path below (the same products and sums in the
// same order), so the results are the same bits; the unused fourth matrix
// column is not computed, and no lane shuffles are needed between the steps.
struct Lanes4 {
    F4 e[3][12];   // bone b's element (row r, column c) at [b][r * 3 + c], in every lane
};

template <int B>
inline void SplatBones(Lanes4& l, const Rows* m) {
    for (int b = 0; b < B; ++b) {
        const F4* rows[4] = {&m[b].r0, &m[b].r1, &m[b].r2, &m[b].r3};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) {
                const float v = (*rows[r])[c];
                l.e[b][r * 3 + c] = F4{v, v, v, v};
            }
    }
}

template <int B>
inline F4 BlendLane(const Lanes4& l, int e, F4 w0, F4 w1, F4 w2) {
    if constexpr (B == 1) return l.e[0][e];
    else if constexpr (B == 2) return l.e[0][e] * w0 + l.e[1][e] * w1;
    else return (l.e[0][e] * w0 + l.e[1][e] * w1) + l.e[2][e] * w2;
}

inline F4 ByteLane(__m128i bits, int shift) {
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(bits, shift), 24));
}

// Four source vertices transposed: position lanes, the byte normals' bits,
// and (for two or more bones) the first two weights after the 16 bytes.
template <int B>
struct Source4 {
    F4 x, y, z;
    __m128i nbits;
    F4 w0 = {1.0f, 1.0f, 1.0f, 1.0f}, w1 = {0, 0, 0, 0};
    Source4(const unsigned char* src, int stride) {
        __m128 v0 = _mm_loadu_ps(reinterpret_cast<const float*>(src));
        __m128 v1 = _mm_loadu_ps(reinterpret_cast<const float*>(src + stride));
        __m128 v2 = _mm_loadu_ps(reinterpret_cast<const float*>(src + 2 * stride));
        __m128 v3 = _mm_loadu_ps(reinterpret_cast<const float*>(src + 3 * stride));
        _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
        x = v0;
        y = v1;
        z = v2;
        nbits = _mm_castps_si128(v3);
        if constexpr (B >= 2) {
            const auto pair = [&](int j) {
                return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(src + j * stride + 16)));
            };
            const __m128 a = _mm_unpacklo_ps(pair(0), pair(1)), b = _mm_unpacklo_ps(pair(2), pair(3));
            w0 = _mm_movelh_ps(a, b);
            w1 = _mm_movehl_ps(b, a);
        }
    }
};

// Plain float output of four vertices (16 bytes each: position, then the
// byte normal with a zero fourth byte, as the one-vertex path writes them).
template <int B>
inline void SkinFloat4(const Lanes4& l, unsigned char* dst, const unsigned char* src, int srcStride,
                       int dstStride) {
    const Source4<B> in(src, srcStride);
    const F4 x = in.x, y = in.y, z = in.z;
    const __m128i nbits = in.nbits;
    F4 w0 = in.w0, w1 = in.w1, w2 = {0, 0, 0, 0};
    if constexpr (B == 3) {
        const F4 one = {1.0f, 1.0f, 1.0f, 1.0f};
        w2 = one - w0 - w1;
    }
    const F4 nx = ByteLane(nbits, 24), ny = ByteLane(nbits, 16), nz = ByteLane(nbits, 8);
    const F4 lo = {-128.0f, -128.0f, -128.0f, -128.0f}, hi = {127.0f, 127.0f, 127.0f, 127.0f};
    // Column c of the point, and the normal's byte c in place.
    const auto column = [&](auto cTag, F4& point) {
        constexpr int c = decltype(cTag)::value;
        const F4 k0 = BlendLane<B>(l, c, w0, w1, w2), k1 = BlendLane<B>(l, 3 + c, w0, w1, w2),
                 k2 = BlendLane<B>(l, 6 + c, w0, w1, w2), k3 = BlendLane<B>(l, 9 + c, w0, w1, w2);
        point = ((k0 * x + k1 * y) + k2 * z) + k3;
        const F4 n = (k0 * nx + k1 * ny) + k2 * nz;
        const __m128i b = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(n, lo), hi));
        return _mm_slli_epi32(_mm_and_si128(b, _mm_set1_epi32(0xFF)), 8 * c);
    };
    F4 px, py, pz;
    const __m128i bx = column(std::integral_constant<int, 0>(), px);
    const __m128i by = column(std::integral_constant<int, 1>(), py);
    const __m128i bz = column(std::integral_constant<int, 2>(), pz);
    __m128 o0 = px, o1 = py, o2 = pz, o3 = _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(bx, by), bz));
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
    _mm_storeu_ps(reinterpret_cast<float*>(dst), o0);
    _mm_storeu_ps(reinterpret_cast<float*>(dst + dstStride), o1);
    _mm_storeu_ps(reinterpret_cast<float*>(dst + 2 * dstStride), o2);
    _mm_storeu_ps(reinterpret_cast<float*>(dst + 3 * dstStride), o3);
}

// The quantised layout of four vertices (24-byte source, 16-byte
// destination); byte 15 of each destination vertex is kept.
template <int B>
inline void SkinCompressed4(const Lanes4& l, const SkinningQuantization& q, float third, unsigned char* dst,
                            const unsigned char* src) {
    constexpr int SS = RenderObject_MeshSkinning::kCompressedSourceStride;
    constexpr int DS = RenderObject_MeshSkinning::kCompressedStride;
    const Source4<B> in(src, SS);
    const F4 x = in.x, y = in.y, z = in.z;
    const __m128i nbits = in.nbits;
    F4 w0 = in.w0, w1 = in.w1, w2 = {0, 0, 0, 0};
    if constexpr (B == 3) w2 = F4{third, third, third, third} - (w0 + w1);
    const F4 nx = ByteLane(nbits, 24), ny = ByteLane(nbits, 16), nz = ByteLane(nbits, 8);
    const F4 c = {q.mOffset, q.mOffset, q.mOffset, q.mOffset};
    const float sc = q.mScale, st = q.mOutlineStep;
    const F4 lo = {-128.0f, -128.0f, -128.0f, -128.0f}, hi = {127.0f, 127.0f, 127.0f, 127.0f};
    const F4 ilo = {kIntLo, kIntLo, kIntLo, kIntLo}, ihi = {kIntHi, kIntHi, kIntHi, kIntHi};
    __m128i a[3], o[3], nb[3];
    const auto column = [&](auto cTag) {
        constexpr int k = decltype(cTag)::value;
        const F4 k0 = BlendLane<B>(l, k, w0, w1, w2), k1 = BlendLane<B>(l, 3 + k, w0, w1, w2),
                 k2 = BlendLane<B>(l, 6 + k, w0, w1, w2), k3 = BlendLane<B>(l, 9 + k, w0, w1, w2);
        const F4 p = ((k0 * x + k1 * y) + k2 * z) + k3;
        const F4 n = (k0 * nx + k1 * ny) + k2 * nz;
        const F4 qp = (p - c) * sc;
        const F4 op = qp - n * st;
        a[k] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(qp, ilo), ihi));
        o[k] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(op, ilo), ihi));
        const __m128i b = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(n, lo), hi));
        nb[k] = _mm_slli_epi32(_mm_and_si128(b, _mm_set1_epi32(0xFF)), 8 * k);
    };
    column(std::integral_constant<int, 0>());
    column(std::integral_constant<int, 1>());
    column(std::integral_constant<int, 2>());
    const __m128i low = _mm_set1_epi32(0xFFFF);
    const auto two = [&](__m128i first, __m128i second) {
        return _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(first, low), _mm_slli_epi32(second, 16)));
    };
    __m128 o0 = two(a[0], a[1]), o1 = two(a[2], o[0]), o2 = two(o[1], o[2]);
    __m128 o3 = _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(nb[0], nb[1]), nb[2]));
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
    const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, int(0xFF000000u)));
    __m128 out[4] = {o0, o1, o2, o3};
    for (int j = 0; j < 4; ++j) {
        float* d = reinterpret_cast<float*>(dst + j * DS);
        _mm_storeu_ps(d, _mm_or_ps(out[j], _mm_and_ps(_mm_loadu_ps(d), keep)));
    }
}
#endif

// Float output: position (3 floats) at 0; the normal at normalAt, and with a
// second direction, that at normalAt + 4, both as 4 bytes.
template <int B, bool Second>
void SkinFloat(void* dstVoid, const void* srcVoid, int srcStride, int dstStride, const Matrix34* bones, int count,
               const SkinningRun& run) {
    Rows m[B];
    LoadBones<B>(m, bones, run);
    const int normalAt = Second ? 16 : 12;
    const int weightsAt = Second ? 24 : 16;
    const auto* src = static_cast<const unsigned char*>(srcVoid);
    auto* dst = static_cast<unsigned char*>(dstVoid);
    int i = 0;
#if defined(__SSE2__)
    // Stores of one vertex must not reach the next one's.
    if constexpr (!Second) {
        if (dstStride >= 16 && count >= 4) {
            alignas(16) Lanes4 lanes;
            SplatBones<B>(lanes, m);
            for (; i + 4 <= count; i += 4, src += 4 * srcStride, dst += 4 * dstStride)
                SkinFloat4<B>(lanes, dst, src, srcStride, dstStride);
        }
    }
#endif
    for (; i < count; ++i, src += srcStride, dst += dstStride) {
        float w0 = 1.0f, w1 = 0.0f, w2 = 0.0f;
        if constexpr (B >= 2) {
            w0 = ReadFloat(src + weightsAt);
            w1 = ReadFloat(src + weightsAt + 4);
        }
        if constexpr (B == 3) w2 = Weight3(w0, w1);
        const Rows k = Blend<B>(m, w0, w1, w2);
        StoreFloat3(dst, PointV(k, LoadFloat3(src)));
        // (M x bytes/127) x 127, taken as M x bytes.
        StoreNormal(dst + normalAt, DirectionV(k, LoadBytes(src + normalAt)), true);
        if constexpr (Second) StoreNormal(dst + normalAt + 4, DirectionV(k, LoadBytes(src + normalAt + 4)), true);
    }
}

// The quantised cartoon layout; B = 0 quantises the vertices unskinned.
template <int B>
void SkinCompressed(const SkinningQuantization& q, void* dstVoid, const void* srcVoid, const Matrix34* bones,
                    int count, const SkinningRun& run) {
    Rows m[B > 0 ? B : 1];
    if constexpr (B == 0) {
        Matrix34 identity;
        identity.Identity();
        m[0] = LoadRows(identity);
    } else {
        LoadBones<B>(m, bones, run);
    }
    const F4 c = {q.mOffset, q.mOffset, q.mOffset, q.mOffset};
    const float s = q.mScale, k = q.mOutlineStep;
    const auto* src = static_cast<const unsigned char*>(srcVoid);
    auto* dst = static_cast<unsigned char*>(dstVoid);
    int i = 0;
#if defined(__SSE2__)
    if (count >= 4) {
        constexpr int BB = B > 0 ? B : 1;   // no bones: the identity, as below
        alignas(16) Lanes4 lanes;
        SplatBones<BB>(lanes, m);
        const float third = m[BB - 1].r0[3];
        for (; i + 4 <= count; i += 4, src += 4 * RenderObject_MeshSkinning::kCompressedSourceStride,
                               dst += 4 * RenderObject_MeshSkinning::kCompressedStride)
            SkinCompressed4<BB>(lanes, q, third, dst, src);
    }
#endif
    for (; i < count; ++i, src += RenderObject_MeshSkinning::kCompressedSourceStride,
             dst += RenderObject_MeshSkinning::kCompressedStride) {
        Rows r = m[0];
        if constexpr (B >= 2) {
            const float w0 = ReadFloat(src + 16), w1 = ReadFloat(src + 20);
            // The third weight from the matrix's fourth float (1.0 in joint matrices).
            const float w2 = B == 3 ? m[B - 1].r0[3] - (w0 + w1) : 0.0f;
            r = Blend<B>(m, w0, w1, w2);
        }
        const F4 p = PointV(r, LoadFloat3(src));
        const F4 n = DirectionV(r, LoadBytes(src + 12));
        const F4 qp = (p - c) * s;
        const F4 op = qp - n * k;
        const I4 a = Truncate(qp, kIntLo, kIntHi);
        const I4 o = Truncate(op, kIntLo, kIntHi);
        StoreShorts(dst, a, o);
        StoreNormal(dst + 12, n, false);
    }
}

}  // namespace

void RenderObject_MeshSkinning::DoSkinning0(const SkinningQuantization&, void* dst, const void* src, int srcStride,
                                            int dstStride, const Matrix34*, int count, const SkinningRun&) {
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    const size_t bytes = size_t(std::max(0, std::min(srcStride, dstStride)));
    for (int i = 0; i < count; ++i, s += srcStride, d += dstStride) std::memcpy(d, s, bytes);
}

#define QV_FLOAT_KERNEL(name, bones, second)                                                                  \
    void RenderObject_MeshSkinning::name(const SkinningQuantization&, void* dst, const void* src, int srcStride, \
                                         int dstStride, const Matrix34* m, int count, const SkinningRun& run) { \
        SkinFloat<bones, second>(dst, src, srcStride, dstStride, m, count, run);                               \
    }
QV_FLOAT_KERNEL(DoSkinning1, 1, false)
QV_FLOAT_KERNEL(DoSkinning2, 2, false)
QV_FLOAT_KERNEL(DoSkinning3, 3, false)
QV_FLOAT_KERNEL(DoSkinning1_T, 1, true)
QV_FLOAT_KERNEL(DoSkinning2_T, 2, true)
QV_FLOAT_KERNEL(DoSkinning3_T, 3, true)
#undef QV_FLOAT_KERNEL

#define QV_COMPRESSED_KERNEL(name, bones)                                                                     \
    void RenderObject_MeshSkinning::name(const SkinningQuantization& q, void* dst, const void* src, int, int, \
                                         const Matrix34* m, int count, const SkinningRun& run) {              \
        SkinCompressed<bones>(q, dst, src, m, count, run);                                                    \
    }
QV_COMPRESSED_KERNEL(DoSkinning0_C, 0)
QV_COMPRESSED_KERNEL(DoSkinning1_C_VFP, 1)
QV_COMPRESSED_KERNEL(DoSkinning2_C_VFP, 2)
QV_COMPRESSED_KERNEL(DoSkinning3_C_VFP, 3)
#undef QV_COMPRESSED_KERNEL

const SkinningKernel RenderObject_MeshSkinning::sgSkinningTable[4] = {&DoSkinning0, &DoSkinning1, &DoSkinning2,
                                                                      &DoSkinning3};
const SkinningKernel RenderObject_MeshSkinning::sgSkinningTable_T[4] = {&DoSkinning0, &DoSkinning1_T, &DoSkinning2_T,
                                                                        &DoSkinning3_T};
const SkinningKernel RenderObject_MeshSkinning::sgSkinningTable_C_VFP[4] = {
    &DoSkinning0_C, &DoSkinning1_C_VFP, &DoSkinning2_C_VFP, &DoSkinning3_C_VFP};

namespace {

bool RunIsUsable(const SkinningRun& r, int numBones) {
    if (r.mBoneCount > 3) return false;
    for (uint32_t b = 0; b < r.mBoneCount; ++b)
        if (int(r.mBoneIndex[b]) >= numBones) return false;
    return true;
}

}  // namespace

bool RenderObject_MeshSkinning::ValidateSkinningRuns(const SkinningRun* runs, size_t numRuns, int numBones,
                                                     int numSourceVerts, const char* meshName) {
    const char* name = meshName ? meshName : "";
    uint64_t total = 0;
    for (size_t i = 0; i < numRuns; ++i) {
        const SkinningRun& r = runs[i];
        if (r.mBoneCount > 3) {
            ConsoleMessage(0, "Render") << "DoSoftwareSkinning: mesh \"" << name << "\" skinning entry " << int(i)
                                        << " has " << int(r.mBoneCount) << " bones per vertex (at most 3)\n";
            return false;
        }
        for (uint32_t b = 0; b < r.mBoneCount; ++b)
            if (int(r.mBoneIndex[b]) >= numBones) {
                ConsoleMessage(0, "Render") << "DoSoftwareSkinning: mesh \"" << name << "\" skinning entry "
                                            << int(i) << " names bone " << int(r.mBoneIndex[b]) << " of "
                                            << numBones << "\n";
                return false;
            }
        total += r.mNumVerts;
    }
    if (total > uint64_t(std::max(numSourceVerts, 0))) {
        ConsoleMessage(0, "Render") << "DoSoftwareSkinning: mesh \"" << name << "\" skinning entries cover "
                                    << (unsigned long long)total << " vertices of " << numSourceVerts << "\n";
        return false;
    }
    return true;
}

int RenderObject_MeshSkinning::RunSkinning(const SkinningKernel table[4], const SkinningQuantization& q, void* dst,
                                           int dstStride, int numDestVerts, const void* src, int srcStride,
                                           int numSourceVerts, const void* animated, int numAnimated,
                                           const Matrix34* bones, int numBones, const SkinningRun* runs,
                                           size_t numRuns) {
    const int total = std::max(0, std::min(numSourceVerts, numDestVerts));
    if (!animated) numAnimated = 0;
    numAnimated = std::clamp(numAnimated, 0, total);
    auto* d = static_cast<unsigned char*>(dst);
    const auto* from = static_cast<const unsigned char*>(numAnimated ? animated : src);
    int leftInSource = numAnimated ? numAnimated : total;
    bool inAnimated = numAnimated > 0;
    int done = 0;
    size_t e = 0;
    while (e < numRuns && runs[e].mNumVerts == 0) ++e;
    uint32_t leftInRun = e < numRuns ? runs[e].mNumVerts : 0;
    while (e < numRuns && done < total) {
        if (!RunIsUsable(runs[e], numBones)) break;
        const int n = int(std::min<uint32_t>(leftInRun, uint32_t(leftInSource)));
        if (n <= 0) break;
        table[runs[e].mBoneCount](q, d, from, srcStride, dstStride, bones, n, runs[e]);
        d += size_t(n) * size_t(dstStride);
        from += size_t(n) * size_t(srcStride);
        done += n;
        leftInRun -= uint32_t(n);
        leftInSource -= n;
        if (leftInSource == 0 && inAnimated) {
            inAnimated = false;
            from = static_cast<const unsigned char*>(src) + size_t(numAnimated) * size_t(srcStride);
            leftInSource = total - numAnimated;
        }
        if (leftInRun == 0) {
            ++e;
            while (e < numRuns && runs[e].mNumVerts == 0) ++e;
            leftInRun = e < numRuns ? runs[e].mNumVerts : 0;
        }
    }
    return done;
}

SkinningQuantization RenderObject_MeshSkinning::QuantizationFor(float lo, float hi, float pad, float meshLo,
                                                                float meshHi) {
    if (!(lo <= hi)) {
        lo = meshLo;
        hi = meshHi;
    }
    SkinningQuantization q;
    const float a = lo - pad, b = hi + pad;
    q.mOffset = (a + b) * 0.5f;
    // A flat range keeps a finite scale.
    q.mScale = b - a > 0.0f ? kQuantizedSpan / (b - a) : 1.0f;
    q.mOutlineStep = q.mScale * pad * 0.007874016f;
    return q;
}

bool RenderObject_MeshSkinning::ToonOutlineChanged(float cached, float pad) {
    const float d = std::fabs(cached - pad);
    if (!(d > 1e-6f)) return false;
    if (cached == 0.0f) return true;
    return d / std::fabs(cached) > 0.1f;
}

bool RenderObject_MeshSkinning::ToonLightMoved(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return !(d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f);
}

int RenderObject_MeshSkinning::ToonOutlineUnits(float pad, float scale) {
    const float units = pad * scale;
    if (!(units == units)) return 0;
    return int(std::clamp(units, float(-kToonOutlineMax), float(kToonOutlineMax)));
}

signed char RenderObject_MeshSkinning::ToonLightingByte(float sum) {
    const float v = (sum - 0.5f) * 255.0f;
    if (!(v == v)) return 0;
    return static_cast<signed char>(int(std::clamp(v, -128.0f, 127.0f)));
}

void RenderObject_MeshSkinning::DoToonVertices(void* dstVoid, int dstStride, const void* srcVoid, int srcStride,
                                               int count, int outline, const SkinningQuantization& q,
                                               const Vector3* l0, const Vector3* l1, const Vector3* towards,
                                               int normalAt, int outlineNormalAt) {
    static const signed char kNone[3] = {0, 0, 0};
    const auto* src = static_cast<const unsigned char*>(srcVoid);
    auto* dst = static_cast<unsigned char*>(dstVoid);
    const int lights = (l0 ? 1 : 0) + (l1 ? 1 : 0) + (towards ? 1 : 0);
    const float inverseScale = q.mScale != 0.0f ? 1.0f / q.mScale : 0.0f;
    for (int i = 0; i < count; ++i, src += srcStride, dst += dstStride) {
        int16_t p[3];
        std::memcpy(p, src, sizeof p);
        const auto* n = normalAt >= 0 ? reinterpret_cast<const signed char*>(src + normalAt) : kNone;
        const auto* o = outlineNormalAt >= 0 ? reinterpret_cast<const signed char*>(src + outlineNormalAt) : kNone;
        int16_t out[3];
        for (int c = 0; c < 3; ++c) out[c] = int16_t(p[c] - ((outline * int(o[c])) >> 7));
        std::memcpy(dst, out, sizeof out);
        if (!lights) continue;
        const Vector3 at(q.mOffset + p[0] * inverseScale, q.mOffset + p[1] * inverseScale,
                         q.mOffset + p[2] * inverseScale);
        const Vector3 normal(n[0] / 127.0f, n[1] / 127.0f, n[2] / 127.0f);
        float sum = 0.0f;
        for (const Vector3* l : {l0, l1}) {
            if (!l) continue;
            Vector3 d = *l - at;
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (len > 0.0f) d = d / len;
            sum += std::max(0.0f, normal.x * d.x + normal.y * d.y + normal.z * d.z);
        }
        if (towards) sum += std::max(0.0f, normal.x * towards->x + normal.y * towards->y + normal.z * towards->z);
        if (lights > 1) sum = std::min(sum, 1.0f);
        dst[6] = static_cast<unsigned char>(ToonLightingByte(sum));
        dst[7] = 0;
    }
}

Transform RenderObject_MeshSkinning::JointTransform(const Transform& jointWorld, const Transform& agentWorld,
                                                   const Transform& rest) {
    return (jointWorld / agentWorld) * ~rest;
}

void RenderObject_MeshSkinning::BuildBoneMatrices(const Transform* joints, int numJoints, const Bone* bones,
                                                  int numBones, float lo, float hi, Matrix34* out, Vector3& min,
                                                  Vector3& max) {
    min = Vector3(hi, hi, hi);
    max = Vector3(lo, lo, lo);
    for (int b = 0; b < numBones; ++b) {
        const Bone& bone = bones[b];
        if (bone.mbHidden || bone.mSkeletonIndex >= uint32_t(std::max(numJoints, 0))) {
            out[b].Identity();
            continue;
        }
        const Transform& t = joints[bone.mSkeletonIndex];
        MatrixTransformation(&out[b], bone.mBoneScale, t.mRot, t.mTrans);
        Vector3 a, c;
        MatrixMultiplyPoint(a, Vector3(lo, lo, lo), out[b]);
        MatrixMultiplyPoint(c, Vector3(hi, hi, hi), out[b]);
        min = Vector3(std::min(min.x, a.x), std::min(min.y, a.y), std::min(min.z, a.z));
        max = Vector3(std::max(max.x, c.x), std::max(max.y, c.y), std::max(max.z, c.z));
        for (auto& row : out[b].m) row[3] = 1.0f;
    }
}

namespace {

// The vertices a sample run may touch: from start, no further than either end.
int BlendCount(int numVerts, int start, int numSamples) {
    if (start < 0 || start >= numVerts || numSamples <= 0) return 0;
    return std::min(numSamples, numVerts - start);
}

}  // namespace

bool RenderObject_MeshSkinning::BlendAnimatedPositions(void* vertices, int stride, int numVerts, int start,
                                                       const Vector3* samples, int numSamples, float c) {
    if (!(c > 1e-6f) || !samples) return false;
    auto* v = static_cast<unsigned char*>(vertices);
    const int n = BlendCount(numVerts, start, numSamples);
    for (int i = 0; i < n; ++i) {
        unsigned char* at = v + size_t(start + i) * size_t(stride);
        float p[3];
        std::memcpy(p, at, sizeof p);
        const float s[3] = {samples[i].x, samples[i].y, samples[i].z};
        for (int k = 0; k < 3; ++k) p[k] = p[k] + (s[k] - p[k]) * c;
        std::memcpy(at, p, sizeof p);
    }
    return true;
}

bool RenderObject_MeshSkinning::BlendAnimatedNormals(void* vertices, int stride, int normalAt, int numVerts,
                                                     int start, const Vector3* samples, int numSamples, float c) {
    if (!(c > 1e-6f) || !samples) return false;
    auto* v = static_cast<unsigned char*>(vertices);
    const int n = BlendCount(numVerts, start, numSamples);
    for (int i = 0; i < n; ++i) {
        auto* b = reinterpret_cast<signed char*>(v + size_t(start + i) * size_t(stride) + size_t(normalAt));
        Vector3 p(b[0] / 127.0f, b[1] / 127.0f, b[2] / 127.0f);
        p = p + (samples[i] - p) * c;
        p.Normalize();
        const float f[3] = {p.x * 127.0f, p.y * 127.0f, p.z * 127.0f};
        for (int k = 0; k < 3; ++k) b[k] = static_cast<signed char>(int(std::clamp(f[k] == f[k] ? f[k] : 0.0f, -128.0f, 127.0f)));
    }
    return true;
}
