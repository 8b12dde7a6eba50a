// The predictions four triangles at a time where SSE2 is (AVX2-encoded where the
// processor has it), adding each face back to its corners in triangle order.
#include "Render/MeshPrediction.h"

#include <algorithm>
#include <atomic>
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
// Where the face vectors of four triangles go: added to the sums of their
// corners at once, or kept, 4 floats a triangle, for the owners of the
// corners to add.
struct ScatterSums {
    float* sums;
    __attribute__((always_inline)) void operator()(const uint32_t* tri, int, __m128 x, __m128 y, __m128 z,
                                                   __m128 w) const {
        Scatter(sums, tri, x, y, z, w);
    }
};
struct KeepFaces {
    float* faces;   // of the first triangle given
    __attribute__((always_inline)) void operator()(const uint32_t*, int t, __m128 x, __m128 y, __m128 z,
                                                   __m128 w) const {
        _MM_TRANSPOSE4_PS(x, y, z, w);
        float* f = faces + size_t(t) * 4;
        _mm_storeu_ps(f, x);
        _mm_storeu_ps(f + 4, y);
        _mm_storeu_ps(f + 8, z);
        _mm_storeu_ps(f + 12, w);
    }
};

// The face vectors four triangles at a time, each lane as one triangle alone
// would give it; they return how many triangles they took (a multiple of 4).
// Compiled twice: as SSE2, and with the AVX2 encoding where the processor has it
// (the same operations, so the same vectors bit for bit).
template <class Put>
__attribute__((always_inline)) inline int NormalFaces4(const float* positions, const uint32_t* tri, int triangles,
                                                       Put put) {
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
        put(tri, t, nx, ny, nz, one);
    }
    return t;
}

template <class Put>
__attribute__((always_inline)) inline int TangentFaces4(const float* positions, const float* uv, const uint32_t* tri,
                                                        int triangles, Put put) {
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
        put(tri, t, axis(ax, bx, cx), axis(ay, by, cy), axis(az, bz, cz), one);   // and a face
    }
    return t;
}

// One triangle's face vector and a face, (x, y, z, 1), as the four-lane forms give it.
inline __m128 NormalFace(const float* positions, const uint32_t* tri) {
    const __m128 a = Load3(positions, tri[0]), b = Load3(positions, tri[1]), c = Load3(positions, tri[2]);
    __m128 n = Cross(_mm_sub_ps(a, b), _mm_sub_ps(a, c));
    const __m128 sq = _mm_mul_ps(n, n);
    const __m128 len = _mm_sqrt_ss(_mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, 1)), _mm_movehl_ps(sq, sq)));
    if (_mm_cvtss_f32(len) > 0.0f) n = _mm_div_ps(n, _mm_shuffle_ps(len, len, 0));
    return _mm_or_ps(_mm_and_ps(n, XYZ()), _mm_set_ps(1.0f, 0, 0, 0));
}
inline __m128 TangentFace(const float* positions, const float* uv, const uint32_t* tri) {
    const float ua = uv[2 * tri[0]], va = uv[2 * tri[0] + 1], ub = uv[2 * tri[1]], vb = uv[2 * tri[1] + 1],
                uc = uv[2 * tri[2]], vc = uv[2 * tri[2] + 1];
    const float d = (ub - ua) * (vc - va) - (uc - ua) * (vb - va);
    const float r = d == 0.0f ? 1.0f : 1.0f / d;
    const __m128 a = Load3(positions, tri[0]), b = Load3(positions, tri[1]), c = Load3(positions, tri[2]);
    const __m128 tangent = _mm_and_ps(
        _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(vc - va)),
                              _mm_mul_ps(_mm_sub_ps(c, a), _mm_set1_ps(vb - va))),
                   _mm_set1_ps(r)),
        XYZ());
    return _mm_or_ps(tangent, _mm_set_ps(1.0f, 0, 0, 0));
}
inline void Add(float* sums, uint32_t i, __m128 v) {
    float* s = sums + size_t(i) * 4;
    _mm_storeu_ps(s, _mm_add_ps(_mm_loadu_ps(s), v));
}

// Triangles a share of kept face vectors covers, and the range of indices
// each such run of triangles has, so owners skip runs without their vertices.
constexpr int kFaceRun = 64;

// Adds the kept faces of `triangles` triangles to the sums of their corners in
// [lo, hi), in corner order.
void AddOwned(const uint32_t* tri, int triangles, const float* faces, uint32_t lo, uint32_t hi, float* sums) {
    const uint32_t span = hi - lo;
    float* own = sums + size_t(lo) * 4;
    for (int t = 0; t < triangles; ++t, tri += 3, faces += 4) {
        const uint32_t a = tri[0] - lo, b = tri[1] - lo, c = tri[2] - lo;   // above span when outside
        const bool ina = a < span, inb = b < span, inc = c < span;
        if (ina & inb & inc) {
            const __m128 face = _mm_loadu_ps(faces);
            Add(own, a, face);
            Add(own, b, face);
            Add(own, c, face);
        } else if (ina | inb | inc) {
            const __m128 face = _mm_loadu_ps(faces);
            if (ina) Add(own, a, face);
            if (inb) Add(own, b, face);
            if (inc) Add(own, c, face);
        }
    }
}

// The lowest and highest of n indices, all below 2^31, taken into lo and hi.
__attribute__((always_inline)) inline void Bounds4(const uint32_t* c, int n, uint32_t& lo, uint32_t& hi) {
    __m128i vlo = _mm_set1_epi32(int(lo)), vhi = _mm_set1_epi32(int(hi));
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j));
        const __m128i below = _mm_cmplt_epi32(v, vlo), above = _mm_cmpgt_epi32(v, vhi);
        vlo = _mm_or_si128(_mm_and_si128(below, v), _mm_andnot_si128(below, vlo));
        vhi = _mm_or_si128(_mm_and_si128(above, v), _mm_andnot_si128(above, vhi));
    }
    alignas(16) uint32_t l[4], h[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), vlo);
    _mm_store_si128(reinterpret_cast<__m128i*>(h), vhi);
    for (int k = 0; k < 4; ++k) lo = std::min(lo, l[k]), hi = std::max(hi, h[k]);
    for (; j < n; ++j) lo = std::min(lo, c[j]), hi = std::max(hi, c[j]);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) int NormalFaceSumsAvx2(const float* p, const uint32_t* tri, int triangles, float* sums) {
    return NormalFaces4(p, tri, triangles, ScatterSums{sums});
}
__attribute__((target("avx2"))) int TangentFaceSumsAvx2(const float* p, const float* uv, const uint32_t* tri,
                                                         int triangles, float* sums) {
    return TangentFaces4(p, uv, tri, triangles, ScatterSums{sums});
}
__attribute__((target("avx2"))) int NormalFacesAvx2(const float* p, const uint32_t* tri, int triangles, float* faces) {
    return NormalFaces4(p, tri, triangles, KeepFaces{faces});
}
__attribute__((target("avx2"))) int TangentFacesAvx2(const float* p, const float* uv, const uint32_t* tri,
                                                      int triangles, float* faces) {
    return TangentFaces4(p, uv, tri, triangles, KeepFaces{faces});
}
__attribute__((target("avx2"))) void BoundsAvx2(const uint32_t* c, int n, uint32_t& lo, uint32_t& hi) {
    Bounds4(c, n, lo, hi);
}
bool HasAvx2() {
    static const bool sHas = __builtin_cpu_supports("avx2");
    return sHas;
}
#define QV_PREDICT(avx2, sse2) return HasAvx2() ? avx2 : sse2
#else
#define QV_PREDICT(avx2, sse2) return sse2
#endif

int NormalFaceSumsSimd(const float* positions, const uint32_t* tri, int triangles, float* sums) {
    QV_PREDICT(NormalFaceSumsAvx2(positions, tri, triangles, sums),
               NormalFaces4(positions, tri, triangles, ScatterSums{sums}));
}
int TangentFaceSumsSimd(const float* positions, const float* uv, const uint32_t* tri, int triangles, float* sums) {
    QV_PREDICT(TangentFaceSumsAvx2(positions, uv, tri, triangles, sums),
               TangentFaces4(positions, uv, tri, triangles, ScatterSums{sums}));
}
int NormalFacesSimd(const float* positions, const uint32_t* tri, int triangles, float* faces) {
    QV_PREDICT(NormalFacesAvx2(positions, tri, triangles, faces),
               NormalFaces4(positions, tri, triangles, KeepFaces{faces}));
}
int TangentFacesSimd(const float* positions, const float* uv, const uint32_t* tri, int triangles, float* faces) {
    QV_PREDICT(TangentFacesAvx2(positions, uv, tri, triangles, faces),
               TangentFaces4(positions, uv, tri, triangles, KeepFaces{faces}));
}
void Bounds(const uint32_t* c, int n, uint32_t& lo, uint32_t& hi) {
    QV_PREDICT(BoundsAvx2(c, n, lo, hi), Bounds4(c, n, lo, hi));
}
#undef QV_PREDICT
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

// The mean face normals of vertices [first, first + run) (run <= kRun) to
// angles. A vertex without a face takes the previous vertex's angles, or (0,
// 0) at `from`; returns the faceless ones as bits.
__attribute__((always_inline)) inline uint64_t NormalRun(const float* sums, int first, int run, int from, float* out) {
    float x[kRun], y[kRun], z[kRun];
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
    float theta = 0.0f, phi = 0.0f;   // of the vertex before i
    for (uint64_t left = faceless, after = 0; left; left &= left - 1) {
        const int k = __builtin_ctzll(left), i = first + k;
        if (!(after >> k & 1)) {   // else the previous is one written here
            theta = i > from ? out[2 * i - 2] : 0.0f;
            phi = i > from ? out[2 * i - 1] : 0.0f;
        }
        out[2 * i] = theta;
        out[2 * i + 1] = phi;
        after = uint64_t(1) << k << 1;   // the next vertex follows a faceless one
    }
    return faceless;
}

// The face sums of vertices [first, first + run) less their part along the
// decoded normals, to angles.
__attribute__((always_inline)) inline void TangentRun(const float* normals, const float* sums, int first, int run, float* out) {
    float x[kRun], y[kRun], z[kRun];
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

// One thread: each triangle's face added to its corners as it is made.
void NormalSumsFused(const D3DMesh& m, const float* positions, int count, float* sums) {
    std::memset(sums, 0, size_t(count) * 16);   // x, y, z, faces
    const uint32_t* indices = m.mIndices.data();
    for (const D3DMesh::TriangleSet& set : m.mTriangleSets) {
        const uint32_t* tri = indices + size_t(set.mStartIndex);
        int t = 0;
#if defined(__SSE2__)
        t = NormalFaceSumsSimd(positions, tri, set.mNumPrimitives, sums);
        tri += 3 * size_t(t);
        for (; t < set.mNumPrimitives; ++t, tri += 3) {
            const __m128 n = NormalFace(positions, tri);
            for (int k = 0; k < 3; ++k) Add(sums, tri[k], n);
        }
#else
        for (; t < set.mNumPrimitives; ++t, tri += 3) {
            const Vector3 &a = At3(positions, int(tri[0])), &b = At3(positions, int(tri[1])),
                          &c = At3(positions, int(tri[2]));
            Vector3 n = (a - b) ^ (a - c);
            const float len = std::sqrt(Dot(n, n));
            if (len > 0.0f) n /= len;
            for (int k = 0; k < 3; ++k) Add4(sums + size_t(tri[k]) * 4, n.x, n.y, n.z, 1.0f);
        }
#endif
    }
}

void TangentSumsFused(const D3DMesh& m, const float* positions, const float* uv, int count, float* sums) {
    std::memset(sums, 0, size_t(count) * 16);   // x, y, z, faces
    const uint32_t* indices = m.mIndices.data();
    for (const D3DMesh::TriangleSet& set : m.mTriangleSets) {
        const uint32_t* tri = indices + size_t(set.mStartIndex);
        int t = 0;
#if defined(__SSE2__)
        t = TangentFaceSumsSimd(positions, uv, tri, set.mNumPrimitives, sums);
        tri += 3 * size_t(t);
        for (; t < set.mNumPrimitives; ++t, tri += 3) {
            const __m128 face = TangentFace(positions, uv, tri);
            for (int k = 0; k < 3; ++k) Add(sums, tri[k], face);
        }
#else
        for (; t < set.mNumPrimitives; ++t, tri += 3) {
            const float ua = uv[2 * tri[0]], va = uv[2 * tri[0] + 1], ub = uv[2 * tri[1]], vb = uv[2 * tri[1] + 1],
                        uc = uv[2 * tri[2]], vc = uv[2 * tri[2] + 1];
            const float d = (ub - ua) * (vc - va) - (uc - ua) * (vb - va);
            const float r = d == 0.0f ? 1.0f : 1.0f / d;
            const Vector3 &a = At3(positions, int(tri[0])), &b = At3(positions, int(tri[1])),
                          &c = At3(positions, int(tri[2]));
            const Vector3 tangent = ((b - a) * (vc - va) - (c - a) * (vb - va)) * r;
            for (int k = 0; k < 3; ++k) Add4(sums + size_t(tri[k]) * 4, tangent.x, tangent.y, tangent.z, 1.0f);
        }
#endif
    }
}

#if defined(__SSE2__)
// Below this many vertices handing work over costs more than it saves, and
// each thread woken must have about kVerticesPerThread to do.
constexpr int kMinSharedVertices = 8192;
constexpr int kVerticesPerThread = 2048;
// Most owners of vertex ranges: each reads the ranges of all face runs.
constexpr int kMaxOwners = 64;
// Shares of each kind a thread: some have less to do (ranges with fewer
// faces), so threads that finish early take another.
constexpr int kSharesPerThread = 4;

int Threads(int vertices, const JobShares* shares) {
    return std::clamp(vertices / kVerticesPerThread, 2, shares->GetNumHelpers() + 1);
}

bool Shared(int vertices, int64_t triangles, const JobShares* shares) {
    return shares && shares->GetNumHelpers() > 0 && vertices >= kMinSharedVertices && triangles > 0 &&
           // Sets may overlap: a file naming far more triangles than a mesh has
           // must not make the face scratch outgrow the vertices.
           triangles <= int64_t(vertices) * 4 &&
           // what a scratch buffer can hold
           (int64_t(vertices) + triangles) * 4 + (triangles / kFaceRun + 1) * 2 <= 0x1FFFFFFC;
}

// A shared prediction: run shares take the index range of every run of
// triangles, then owners of vertex ranges add the faces of the runs that reach
// their vertices in corner order, making the face vectors themselves. Only a
// run reaching the vertices of more than two owners has its faces made once,
// by its run share, and kept.
struct Work {
    const D3DMesh* mesh = nullptr;
    const float* positions = nullptr;
    const float* uv = nullptr;        // tangents only
    const float* normals = nullptr;   // the projection only
    int count = 0;
    int64_t triangles = 0;
    float* sums = nullptr;            // 4 floats a vertex
    float* faces = nullptr;           // 4 floats a triangle, of the wide runs
    uint32_t* bounds = nullptr;       // lowest and highest index of each face run
    float* out = nullptr;
    int threads = 0, faceShares = 0, owners = 0, runShares = 0;
    int firstFaced[kMaxOwners] = {};
    // Each run share flags its own end, after the index range of all its runs.
    std::atomic<int> runsDone[kMaxOwners] = {};
    uint32_t shareBounds[2 * kMaxOwners] = {};
};

int Blocks(int count) { return (count + kRun - 1) / kRun; }
// Share k of n of [0, total), in whole units of `unit`.
void Cut(int64_t total, int64_t unit, int n, int k, int64_t& first, int64_t& end) {
    const int64_t units = (total + unit - 1) / unit;
    first = std::min(total, units * k / n * unit);
    end = std::min(total, units * (k + 1) / n * unit);
}

// The owner whose range (OwnerRange) holds vertex v.
int OwnerOf(const Work& w, uint32_t v) {
    return int(((int64_t(v / kRun) + 1) * w.owners - 1) / Blocks(w.count));
}
// A run whose faces are kept rather than made by each owner it reaches.
bool Wide(const Work& w, const uint32_t* bound) { return OwnerOf(w, bound[1]) - OwnerOf(w, bound[0]) > 1; }

// The triangles [g, end) of the sets in pieces within one set, g growing from
// call to call.
struct SetCursor {
    const DCArray<D3DMesh::TriangleSet>& sets;
    const uint32_t* indices;
    int set = 0;
    int64_t setFirst = 0;   // the number of the set's first triangle

    template <class F>
    __attribute__((always_inline)) void Pieces(int64_t g, int64_t end, F fn) {
        while (g < end) {
            while (setFirst + sets[set].mNumPrimitives <= g) setFirst += sets[set++].mNumPrimitives;
            const int64_t n = std::min<int64_t>(end, setFirst + sets[set].mNumPrimitives) - g;
            fn(indices + size_t(sets[set].mStartIndex) + 3 * size_t(g - setFirst), int(n), g);
            g += n;
        }
    }
};

template <bool kTangents>
void MakeFaces(const Work& w, const uint32_t* tri, int n, float* faces) {
    int t = kTangents ? TangentFacesSimd(w.positions, w.uv, tri, n, faces)
                      : NormalFacesSimd(w.positions, tri, n, faces);
    for (; t < n; ++t)
        _mm_storeu_ps(faces + 4 * size_t(t), kTangents ? TangentFace(w.positions, w.uv, tri + 3 * size_t(t))
                                                       : NormalFace(w.positions, tri + 3 * size_t(t)));
}

// Each face added to its corners as it is made, as on one thread.
template <bool kTangents>
void AddFaces(const Work& w, const uint32_t* tri, int n) {
    int t = kTangents ? TangentFaceSumsSimd(w.positions, w.uv, tri, n, w.sums)
                      : NormalFaceSumsSimd(w.positions, tri, n, w.sums);
    for (tri += 3 * size_t(t); t < n; ++t, tri += 3) {
        const __m128 face = kTangents ? TangentFace(w.positions, w.uv, tri) : NormalFace(w.positions, tri);
        for (int k = 0; k < 3; ++k) Add(w.sums, tri[k], face);
    }
}

// Share `share` of the face runs: the index range of each, and the faces of the wide ones.
template <bool kTangents>
void RunShare(Work& w, int share) {
    int64_t first, end;
    Cut(w.triangles, kFaceRun, w.faceShares, share, first, end);
    for (int64_t run = first; run < end; run += kFaceRun) {
        w.bounds[2 * (run / kFaceRun)] = 0x7FFFFFFF;   // above every index
        w.bounds[2 * (run / kFaceRun) + 1] = 0;
    }
    SetCursor sets{w.mesh->mTriangleSets, w.mesh->mIndices.data()};
    sets.Pieces(first, end, [&](const uint32_t* tri, int n, int64_t a) {
        for (int64_t g = a; g < a + n;) {
            const int64_t piece = std::min(a + n - g, kFaceRun - g % kFaceRun);
            uint32_t* bound = w.bounds + 2 * (g / kFaceRun);
            Bounds(tri + 3 * size_t(g - a), int(3 * piece), bound[0], bound[1]);
            g += piece;
        }
    });
    uint32_t* all = w.shareBounds + 2 * share;
    all[0] = 0x7FFFFFFF, all[1] = 0;
    SetCursor wide{w.mesh->mTriangleSets, w.mesh->mIndices.data()};
    for (int64_t run = first; run < end; run += kFaceRun) {
        const uint32_t* bound = w.bounds + 2 * (run / kFaceRun);
        all[0] = std::min(all[0], bound[0]), all[1] = std::max(all[1], bound[1]);
        if (Wide(w, bound))
            wide.Pieces(run, std::min(run + kFaceRun, end), [&](const uint32_t* tri, int n, int64_t g) {
                MakeFaces<kTangents>(w, tri, n, w.faces + 4 * size_t(g));
            });
    }
    w.runsDone[share].store(1, std::memory_order_release);
}

// The sums of an owner's vertices [lo, hi): every corner among them adds its
// face, sets, triangles and corners in order, as one thread would.
template <bool kTangents>
void OwnSums(Work& w, uint32_t lo, uint32_t hi) {
    std::memset(w.sums + 4 * size_t(lo), 0, size_t(hi - lo) * 16);
    SetCursor sets{w.mesh->mTriangleSets, w.mesh->mIndices.data()};
    alignas(16) float made[4 * kFaceRun];
    for (int share = 0; share < w.faceShares; ++share) {
        // A run share not done yet (its thread may have been put aside) is not
        // waited for: its ranges are taken here and its faces made here.
        const bool ready = w.runsDone[share].load(std::memory_order_acquire);
        if (ready && (w.shareBounds[2 * share + 1] < lo || w.shareBounds[2 * share] >= hi)) continue;
        int64_t first, end;
        Cut(w.triangles, kFaceRun, w.faceShares, share, first, end);
        for (int64_t run = first; run < end; run += kFaceRun) {
            const int64_t runEnd = std::min(run + kFaceRun, end);
            uint32_t own[2] = {0x7FFFFFFF, 0};
            const uint32_t* b = own;
            if (ready) b = w.bounds + 2 * (run / kFaceRun);
            else   // on a copy: the cursor does not go back
                SetCursor(sets).Pieces(run, runEnd, [&](const uint32_t* tri, int n, int64_t) {
                    Bounds(tri, 3 * n, own[0], own[1]);
                });
            if (b[1] < lo || b[0] >= hi) continue;
            if (b[0] >= lo && b[1] < hi) {
                sets.Pieces(run, runEnd, [&](const uint32_t* tri, int n, int64_t) { AddFaces<kTangents>(w, tri, n); });
                continue;
            }
            const bool wide = ready && Wide(w, b);
            sets.Pieces(run, runEnd, [&](const uint32_t* tri, int n, int64_t g) {
                float* faces = wide ? w.faces + 4 * size_t(g) : made + 4 * size_t(g - run);
                if (!wide) MakeFaces<kTangents>(w, tri, n, faces);
                AddOwned(tri, n, faces, lo, hi, w.sums);
            });
        }
    }
}

void OwnerRange(const Work& w, int share, int& lo, int& hi) {
    int64_t a, b;
    Cut(w.count, kRun, w.owners, share, a, b);
    lo = int(a);
    hi = int(b);
}

void NormalOwnerShare(void* arg, int share) {
    Work& w = *static_cast<Work*>(arg);
    int lo, hi;
    OwnerRange(w, share, lo, hi);
    w.firstFaced[share] = hi;
    if (lo >= hi) return;
    OwnSums<false>(w, uint32_t(lo), uint32_t(hi));
    bool seen = false;
    for (int first = lo; first < hi; first += kRun) {
        const int run = std::min(kRun, hi - first);
        const uint64_t faceless = NormalRun(w.sums, first, run, lo, w.out);
        const uint64_t all = run == kRun ? ~uint64_t(0) : (uint64_t(1) << run) - 1;
        if (!seen && faceless != all) {
            w.firstFaced[share] = first + __builtin_ctzll(~faceless);
            seen = true;
        }
    }
}

void TangentOwnerShare(void* arg, int share) {
    Work& w = *static_cast<Work*>(arg);
    int lo, hi;
    OwnerRange(w, share, lo, hi);
    if (lo >= hi) return;
    OwnSums<true>(w, uint32_t(lo), uint32_t(hi));
    // In one call with the projection, while the sums are still in this cache.
    if (w.out)
        for (int first = lo; first < hi; first += kRun)
            TangentRun(w.normals, w.sums, first, std::min(kRun, hi - first), w.out);
}

void TangentRunShare(void* arg, int share) {
    Work& w = *static_cast<Work*>(arg);
    int64_t a, b;
    Cut(w.count, kRun, w.runShares, share, a, b);
    for (int first = int(a); first < int(b); first += kRun)
        TangentRun(w.normals, w.sums, first, std::min(kRun, int(b) - first), w.out);
}

// Run shares and then owner shares in one batch, so the helpers woken for
// the runs go on to the owners. Owners wait for nothing.
template <bool kTangents>
void RunsThenOwnersShare(void* arg, int share) {
    Work& w = *static_cast<Work*>(arg);
    if (share < w.faceShares) {
        RunShare<kTangents>(w, share);
        return;
    }
    (kTangents ? TangentOwnerShare : NormalOwnerShare)(arg, share - w.faceShares);
}

void MakeWork(Work& w, const D3DMesh& m, const float* positions, int count, float* scratch, JobShares* shares) {
    w.mesh = &m;
    w.positions = positions;
    w.count = count;
    w.triangles = MeshPrediction::Triangles(m);
    w.sums = scratch;
    w.faces = scratch + 4 * size_t(count);
    w.bounds = reinterpret_cast<uint32_t*>(w.faces + 4 * size_t(w.triangles));
    const int threads = w.threads = Threads(count, shares);
    const int64_t runs = (w.triangles + kFaceRun - 1) / kFaceRun;
    w.faceShares = int(std::min<int64_t>({runs, int64_t(kSharesPerThread) * threads, kMaxOwners}));
    w.owners = std::min({Blocks(count), kSharesPerThread * threads, kMaxOwners});
}
#endif

}  // namespace

namespace MeshPrediction {

int64_t Triangles(const D3DMesh& m) {
    int64_t t = 0;
    for (const D3DMesh::TriangleSet& set : m.mTriangleSets) t += set.mNumPrimitives;
    return t;
}

size_t ScratchFloats(int vertices, int64_t triangles, const JobShares* shares) {
    if (vertices <= 0) return 0;
    size_t floats = size_t(vertices) * 4;
#if defined(__SSE2__)
    if (Shared(vertices, triangles, shares)) floats += size_t(triangles) * 4 + size_t(triangles / kFaceRun + 1) * 2;
#else
    (void)triangles, (void)shares;
#endif
    return floats;
}

void PredictNormals(const D3DMesh& m, const float* positions, int count, float* out, float* scratch,
                    JobShares* shares) {
    if (count <= 0) return;
#if defined(__SSE2__)
    if (Shared(count, Triangles(m), shares)) {
        Work w;
        MakeWork(w, m, positions, count, scratch, shares);
        w.out = out;
        shares->Run(w.faceShares + w.owners, RunsThenOwnersShare<false>, &w, w.threads - 1);
        // A faceless run at the start of an owner's range takes the angles
        // before it, which another owner made.
        for (int k = 1; k < w.owners; ++k) {
            int lo, hi;
            OwnerRange(w, k, lo, hi);
            const float theta = out[2 * lo - 2], phi = out[2 * lo - 1];
            for (int i = lo; i < w.firstFaced[k]; ++i) {
                out[2 * i] = theta;
                out[2 * i + 1] = phi;
            }
        }
        return;
    }
#endif
    NormalSumsFused(m, positions, count, scratch);
    for (int first = 0; first < count; first += kRun) NormalRun(scratch, first, std::min(kRun, count - first), 0, out);
}

void TangentFaceSums(const D3DMesh& m, const float* positions, const float* uv, int count, float* scratch,
                     JobShares* shares) {
    if (count <= 0) return;
#if defined(__SSE2__)
    if (Shared(count, Triangles(m), shares)) {
        Work w;
        MakeWork(w, m, positions, count, scratch, shares);
        w.uv = uv;
        shares->Run(w.faceShares + w.owners, RunsThenOwnersShare<true>, &w, w.threads - 1);
        return;
    }
#endif
    TangentSumsFused(m, positions, uv, count, scratch);
}

void PredictTangents(const D3DMesh& m, const float* positions, const float* uv, const float* normals, int count,
                     float* out, float* scratch, JobShares* shares) {
    if (count <= 0) return;
#if defined(__SSE2__)
    if (Shared(count, Triangles(m), shares)) {
        Work w;
        MakeWork(w, m, positions, count, scratch, shares);
        w.uv = uv;
        w.normals = normals;
        w.out = out;
        shares->Run(w.faceShares + w.owners, RunsThenOwnersShare<true>, &w, w.threads - 1);
        return;
    }
#endif
    TangentSumsFused(m, positions, uv, count, scratch);
    for (int first = 0; first < count; first += kRun)
        TangentRun(normals, scratch, first, std::min(kRun, count - first), out);
}

void PredictTangents(const float* normals, int count, const float* sums, float* out, JobShares* shares) {
    if (count <= 0) return;
#if defined(__SSE2__)
    if (shares && shares->GetNumHelpers() > 0 && count >= kMinSharedVertices) {
        Work w;
        w.normals = normals;
        w.sums = const_cast<float*>(sums);
        w.out = out;
        w.count = count;
        w.threads = Threads(count, shares);
        w.runShares = std::min(Blocks(count), kSharesPerThread * w.threads);
        shares->Run(w.runShares, TangentRunShare, &w, w.threads - 1);
        return;
    }
#endif
    for (int first = 0; first < count; first += kRun) TangentRun(normals, sums, first, std::min(kRun, count - first), out);
}

}  // namespace MeshPrediction
