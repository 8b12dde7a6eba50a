// The predictions four triangles at a time where SSE2 is (AVX2-encoded where the
// processor has it), adding each face back to its corners in triangle order.
#include "Render/MeshPrediction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/Geometry.h"
#include "Foundation/JobShares.h"
#include "Render/D3DMesh.h"

namespace {

const Vector3& At3(const float* base, int i) { return *reinterpret_cast<const Vector3*>(base + size_t(i) * 3); }

#if defined(__SSE2__)
// Vertex i of packed 3-float positions as (x, y, z, 0), reading no further.
inline __m128 Load3(const float* base, uint32_t i) {
    const float* p = base + size_t(i) * 3;
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));   // unaligned
    return _mm_movelh_ps(xy, _mm_load_ss(p + 2));
}
// (y u.z - z u.y, ...): the cross product as Vector3 forms it.
inline __m128 Cross(__m128 u, __m128 v) {
    const __m128 uyzx = _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 0, 2, 1)), uzxy = _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 vyzx = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)), vzxy = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(uyzx, vzxy), _mm_mul_ps(uzxy, vyzx));
}
inline __m128 XYZ() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }
inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// Two floats at p and at q as (p0, p1, q0, q1).
inline __m128 Pairs(const float* p, const float* q) {
    return _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                        reinterpret_cast<const __m64*>(q));
}
// Corner k of four triangles (indices tri[3 j + k], j = 0..3) as the lanes of x, y, z.
inline void Corners(const float* positions, const uint32_t* tri, int k, __m128& x, __m128& y, __m128& z) {
    const float *p0 = positions + size_t(tri[k]) * 3, *p1 = positions + size_t(tri[3 + k]) * 3,
                *p2 = positions + size_t(tri[6 + k]) * 3, *p3 = positions + size_t(tri[9 + k]) * 3;
    const __m128 xy01 = Pairs(p0, p1), xy23 = Pairs(p2, p3);
    x = _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(2, 0, 2, 0));
    y = _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 1, 3, 1));
    z = _mm_movelh_ps(_mm_unpacklo_ps(_mm_load_ss(p0 + 2), _mm_load_ss(p1 + 2)),
                      _mm_unpacklo_ps(_mm_load_ss(p2 + 2), _mm_load_ss(p3 + 2)));
}
// Lane j of (x, y, z, w) added to the sums of the corners of triangle j, in
// triangle order, so every vertex adds its faces in the order one at a time would.
inline void Scatter(float* sums, const uint32_t* tri, __m128 x, __m128 y, __m128 z, __m128 w) {
    _MM_TRANSPOSE4_PS(x, y, z, w);
    auto add = [sums](uint32_t i, __m128 v) {
        float* s = sums + size_t(i) * 4;
        _mm_storeu_ps(s, _mm_add_ps(_mm_loadu_ps(s), v));
    };
    add(tri[0], x), add(tri[1], x), add(tri[2], x);
    add(tri[3], y), add(tri[4], y), add(tri[5], y);
    add(tri[6], z), add(tri[7], z), add(tri[8], z);
    add(tri[9], w), add(tri[10], w), add(tri[11], w);
}
// The 4-float sums of vertices i..i+3 as x, y, z, w lanes.
inline void Sums(const float* sums, int i, __m128& x, __m128& y, __m128& z, __m128& w) {
    const float* s = sums + size_t(i) * 4;
    x = _mm_loadu_ps(s);
    y = _mm_loadu_ps(s + 4);
    z = _mm_loadu_ps(s + 8);
    w = _mm_loadu_ps(s + 12);
    _MM_TRANSPOSE4_PS(x, y, z, w);
}
// The face sums four triangles at a time, each lane as one triangle alone in
// the predictors; they return how many triangles they took (a multiple of 4).
// Compiled twice: as SSE2, and with the AVX2 encoding where the processor has it
// (the same operations, so the same sums bit for bit).
__attribute__((always_inline)) inline int NormalFaceSums4(const float* positions, const uint32_t* tri, int triangles,
                                                          float* sums) {
    int t = 0;
    for (; t + 4 <= triangles; t += 4, tri += 12) {
        __m128 ax, ay, az, bx, by, bz, cx, cy, cz;
        Corners(positions, tri, 0, ax, ay, az);
        Corners(positions, tri, 1, bx, by, bz);
        Corners(positions, tri, 2, cx, cy, cz);
        const __m128 ux = _mm_sub_ps(ax, bx), uy = _mm_sub_ps(ay, by), uz = _mm_sub_ps(az, bz);
        const __m128 vx = _mm_sub_ps(ax, cx), vy = _mm_sub_ps(ay, cy), vz = _mm_sub_ps(az, cz);
        __m128 nx = _mm_sub_ps(_mm_mul_ps(uy, vz), _mm_mul_ps(uz, vy));
        __m128 ny = _mm_sub_ps(_mm_mul_ps(uz, vx), _mm_mul_ps(ux, vz));
        __m128 nz = _mm_sub_ps(_mm_mul_ps(ux, vy), _mm_mul_ps(uy, vx));
        const __m128 len = _mm_sqrt_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)));
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 divisor = Select(_mm_cmpgt_ps(len, _mm_setzero_ps()), len, one);   // n / 1 is n
        nx = _mm_div_ps(nx, divisor);
        ny = _mm_div_ps(ny, divisor);
        nz = _mm_div_ps(nz, divisor);
        Scatter(sums, tri, nx, ny, nz, one);
    }
    return t;
}

__attribute__((always_inline)) inline int TangentFaceSums4(const float* positions, const float* uv,
                                                           const uint32_t* tri, int triangles, float* sums) {
    int t = 0;
    for (; t + 4 <= triangles; t += 4, tri += 12) {
        __m128 tu[3], tv[3];
        for (int k = 0; k < 3; ++k) {
            const __m128 uv01 = Pairs(uv + 2 * size_t(tri[k]), uv + 2 * size_t(tri[3 + k]));
            const __m128 uv23 = Pairs(uv + 2 * size_t(tri[6 + k]), uv + 2 * size_t(tri[9 + k]));
            tu[k] = _mm_shuffle_ps(uv01, uv23, _MM_SHUFFLE(2, 0, 2, 0));
            tv[k] = _mm_shuffle_ps(uv01, uv23, _MM_SHUFFLE(3, 1, 3, 1));
        }
        const __m128 dvb = _mm_sub_ps(tv[1], tv[0]), dvc = _mm_sub_ps(tv[2], tv[0]);
        const __m128 d = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(tu[1], tu[0]), dvc), _mm_mul_ps(_mm_sub_ps(tu[2], tu[0]), dvb));
        const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
        const __m128 r = Select(_mm_cmpeq_ps(d, zero), one, _mm_div_ps(one, d));
        __m128 ax, ay, az, bx, by, bz, cx, cy, cz;
        Corners(positions, tri, 0, ax, ay, az);
        Corners(positions, tri, 1, bx, by, bz);
        Corners(positions, tri, 2, cx, cy, cz);
        auto axis = [&](__m128 a, __m128 b, __m128 c) {
            return _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_sub_ps(b, a), dvc), _mm_mul_ps(_mm_sub_ps(c, a), dvb)), r);
        };
        Scatter(sums, tri, axis(ax, bx, cx), axis(ay, by, cy), axis(az, bz, cz), one);   // and a face
    }
    return t;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) int NormalFaceSumsAvx2(const float* p, const uint32_t* tri, int triangles, float* sums) {
    return NormalFaceSums4(p, tri, triangles, sums);
}
__attribute__((target("avx2"))) int TangentFaceSumsAvx2(const float* p, const float* uv, const uint32_t* tri,
                                                         int triangles, float* sums) {
    return TangentFaceSums4(p, uv, tri, triangles, sums);
}
bool HasAvx2() {
    static const bool sHas = __builtin_cpu_supports("avx2");
    return sHas;
}
#endif

int NormalFaceSumsSimd(const float* positions, const uint32_t* tri, int triangles, float* sums) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2()) return NormalFaceSumsAvx2(positions, tri, triangles, sums);
#endif
    return NormalFaceSums4(positions, tri, triangles, sums);
}
int TangentFaceSumsSimd(const float* positions, const float* uv, const uint32_t* tri, int triangles, float* sums) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2()) return TangentFaceSumsAvx2(positions, uv, tri, triangles, sums);
#endif
    return TangentFaceSums4(positions, uv, tri, triangles, sums);
}
#else
// Adds (x, y, z, w) to the four floats at s.
inline void Add4(float* s, float x, float y, float z, float w) {
    s[0] += x;
    s[1] += y;
    s[2] += z;
    s[3] += w;
}
#endif

// Vertices a run of directions is converted in.
constexpr int kRun = 64;   // at most 64: one bit a vertex
static_assert(kRun <= 64);

}  // namespace

namespace MeshPrediction {

int64_t Triangles(const D3DMesh& m) {
    int64_t t = 0;
    for (const D3DMesh::TriangleSet& set : m.mTriangleSets) t += set.mNumPrimitives;
    return t;
}

size_t ScratchFloats(int vertices, int64_t, const JobShares*) { return vertices > 0 ? size_t(vertices) * 4 : 0; }

void PredictNormals(const D3DMesh& m, const float* positions, int count, float* out, float* sums, JobShares*) {
    std::memset(sums, 0, size_t(count) * 16);   // x, y, z, faces
    const uint32_t* indices = m.mIndices.data();
    for (const D3DMesh::TriangleSet& set : m.mTriangleSets) {
        const uint32_t* tri = indices + size_t(set.mStartIndex);
        int t = 0;
#if defined(__SSE2__)
        t = NormalFaceSumsSimd(positions, tri, set.mNumPrimitives, sums);
        tri += 3 * size_t(t);
#endif
        for (; t < set.mNumPrimitives; ++t, tri += 3) {
#if defined(__SSE2__)
            const __m128 a = Load3(positions, tri[0]), b = Load3(positions, tri[1]), c = Load3(positions, tri[2]);
            __m128 n = Cross(_mm_sub_ps(a, b), _mm_sub_ps(a, c));
            const __m128 sq = _mm_mul_ps(n, n);
            const __m128 len = _mm_sqrt_ss(_mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, 1)), _mm_movehl_ps(sq, sq)));
            if (_mm_cvtss_f32(len) > 0.0f) n = _mm_div_ps(n, _mm_shuffle_ps(len, len, 0));
            n = _mm_or_ps(_mm_and_ps(n, XYZ()), _mm_set_ps(1.0f, 0, 0, 0));
            for (int k = 0; k < 3; ++k) {
                float* s = sums + size_t(tri[k]) * 4;
                _mm_storeu_ps(s, _mm_add_ps(_mm_loadu_ps(s), n));
            }
#else
            const Vector3 &a = At3(positions, int(tri[0])), &b = At3(positions, int(tri[1])),
                          &c = At3(positions, int(tri[2]));
            Vector3 n = (a - b) ^ (a - c);
            const float len = std::sqrt(Dot(n, n));
            if (len > 0.0f) n /= len;
            for (int k = 0; k < 3; ++k) Add4(sums + size_t(tri[k]) * 4, n.x, n.y, n.z, 1.0f);
#endif
        }
    }
    // The mean of the face normals, run by run; a run without faces needs no angles.
    float x[kRun], y[kRun], z[kRun];
    for (int first = 0; first < count; first += kRun) {
        const int run = std::min(kRun, count - first);
        uint64_t faceless = 0;
        int k = 0;
#if defined(__SSE2__)
        for (; k + 4 <= run; k += 4) {
            __m128 sx, sy, sz, faces;
            Sums(sums, first + k, sx, sy, sz, faces);
            const __m128 some = _mm_cmpgt_ps(faces, _mm_setzero_ps());
            faces = Select(some, faces, _mm_set1_ps(1.0f));
            _mm_storeu_ps(x + k, _mm_div_ps(sx, faces));
            _mm_storeu_ps(y + k, _mm_div_ps(sy, faces));
            _mm_storeu_ps(z + k, _mm_div_ps(sz, faces));
            faceless |= uint64_t(~_mm_movemask_ps(some) & 15) << k;
        }
#endif
        for (; k < run; ++k) {
            const float* s = sums + size_t(first + k) * 4;
            const float faces = s[3] > 0 ? s[3] : 1.0f;
            x[k] = s[0] / faces;
            y[k] = s[1] / faces;
            z[k] = s[2] / faces;
            if (!(s[3] > 0)) faceless |= uint64_t(1) << k;
        }
        const uint64_t all = run == kRun ? ~uint64_t(0) : (uint64_t(1) << run) - 1;
        if (faceless != all) DirectionsToSpherical(x, y, z, run, out + 2 * size_t(first));
        for (; faceless; faceless &= faceless - 1) {
            const int i = first + __builtin_ctzll(faceless);
            out[2 * i] = i > 0 ? out[2 * i - 2] : 0.0f;
            out[2 * i + 1] = i > 0 ? out[2 * i - 1] : 0.0f;
        }
    }
}

void TangentFaceSums(const D3DMesh& m, const float* positions, const float* uv, int count, float* sums,
                     JobShares*) {
    std::memset(sums, 0, size_t(count) * 16);   // x, y, z, faces
    const uint32_t* indices = m.mIndices.data();
    for (const D3DMesh::TriangleSet& set : m.mTriangleSets) {
        const uint32_t* tri = indices + size_t(set.mStartIndex);
        int t = 0;
#if defined(__SSE2__)
        t = TangentFaceSumsSimd(positions, uv, tri, set.mNumPrimitives, sums);
        tri += 3 * size_t(t);
#endif
        for (; t < set.mNumPrimitives; ++t, tri += 3) {
            const float ua = uv[2 * tri[0]], va = uv[2 * tri[0] + 1], ub = uv[2 * tri[1]], vb = uv[2 * tri[1] + 1],
                        uc = uv[2 * tri[2]], vc = uv[2 * tri[2] + 1];
            const float d = (ub - ua) * (vc - va) - (uc - ua) * (vb - va);
            const float r = d == 0.0f ? 1.0f : 1.0f / d;
#if defined(__SSE2__)
            const __m128 a = Load3(positions, tri[0]), b = Load3(positions, tri[1]), c = Load3(positions, tri[2]);
            const __m128 tangent = _mm_and_ps(
                _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(vc - va)),
                                      _mm_mul_ps(_mm_sub_ps(c, a), _mm_set1_ps(vb - va))),
                           _mm_set1_ps(r)),
                XYZ());
            const __m128 faced = _mm_or_ps(tangent, _mm_set_ps(1.0f, 0, 0, 0));
            for (int k = 0; k < 3; ++k) {
                float* s = sums + size_t(tri[k]) * 4;
                _mm_storeu_ps(s, _mm_add_ps(_mm_loadu_ps(s), faced));
            }
#else
            const Vector3 &a = At3(positions, int(tri[0])), &b = At3(positions, int(tri[1])),
                          &c = At3(positions, int(tri[2]));
            const Vector3 tangent = ((b - a) * (vc - va) - (c - a) * (vb - va)) * r;
            for (int k = 0; k < 3; ++k) Add4(sums + size_t(tri[k]) * 4, tangent.x, tangent.y, tangent.z, 1.0f);
#endif
        }
    }
}

void PredictTangents(const float* normals, int count, const float* sums, float* out, JobShares*) {
    // The sum less its part along the decoded normal, run by run.
    float x[kRun], y[kRun], z[kRun];
    for (int first = 0; first < count; first += kRun) {
        const int run = std::min(kRun, count - first);
        int k = 0;
        bool faces = false;
#if defined(__SSE2__)
        for (; k + 4 <= run; k += 4) {
            const int i = first + k;
            __m128 sx, sy, sz, counts;
            Sums(sums, i, sx, sy, sz, counts);
            faces |= _mm_movemask_ps(_mm_cmpgt_ps(counts, _mm_setzero_ps())) != 0;
            __m128 nx = Load3(normals, uint32_t(i)), ny = Load3(normals, uint32_t(i + 1)),
                   nz = Load3(normals, uint32_t(i + 2)), nw = Load3(normals, uint32_t(i + 3));
            _MM_TRANSPOSE4_PS(nx, ny, nz, nw);
            const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, sx), _mm_mul_ps(ny, sy)), _mm_mul_ps(nz, sz));
            _mm_storeu_ps(x + k, _mm_sub_ps(sx, _mm_mul_ps(nx, dot)));
            _mm_storeu_ps(y + k, _mm_sub_ps(sy, _mm_mul_ps(ny, dot)));
            _mm_storeu_ps(z + k, _mm_sub_ps(sz, _mm_mul_ps(nz, dot)));
        }
#endif
        for (; k < run; ++k) {
            const Vector3& n = At3(normals, first + k);
            const float* s = sums + size_t(first + k) * 4;
            const Vector3 sum(s[0], s[1], s[2]);
            const Vector3 t = sum - n * Dot(n, sum);
            x[k] = t.x;
            y[k] = t.y;
            z[k] = t.z;
            faces |= s[3] > 0;
        }
        // Without a face the sum is 0, and so is what is left of it (NaN for a
        // normal that is not finite): (0, 0) either way.
        if (faces) DirectionsToSpherical(x, y, z, run, out + 2 * size_t(first));
        else std::fill(out + 2 * size_t(first), out + 2 * size_t(first + run), 0.0f);
    }
}

}  // namespace MeshPrediction
