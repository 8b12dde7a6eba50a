// Geometry helpers.
#include "Foundation/Geometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/ConsoleBase.h"

// Centre, half extents and the three axes of a placed box, in world space.
struct PlacedBox {
    Vector3 centre;
    Vector3 half;
    Vector3 axis[3];
};

static PlacedBox Place(const BoundingBox& box, const Transform& t) {
    PlacedBox p;
    p.centre = box.Center() * t;
    p.half = box.Extents();
    p.axis[0] = Vector3(1, 0, 0) * t.mRot;
    p.axis[1] = Vector3(0, 1, 0) * t.mRot;
    p.axis[2] = Vector3(0, 0, 1) * t.mRot;
    return p;
}

static float Radius(const PlacedBox& b, const Vector3& axis) {
    return std::fabs(b.half.x * Dot(b.axis[0], axis)) + std::fabs(b.half.y * Dot(b.axis[1], axis)) +
           std::fabs(b.half.z * Dot(b.axis[2], axis));
}

static bool Separated(const PlacedBox& a, const PlacedBox& b, const Vector3& axis) {
    if (axis.LengthSquared() < 1e-12f) return false;  // parallel edges give no axis
    const float dist = std::fabs(Dot(b.centre - a.centre, axis));
    return dist > Radius(a, axis) + Radius(b, axis);
}

bool IsOverlapping(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb) {
    const PlacedBox pa = Place(a, ta), pb = Place(b, tb);
    for (int i = 0; i < 3; ++i) {
        if (Separated(pa, pb, pa.axis[i]) || Separated(pa, pb, pb.axis[i])) return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (Separated(pa, pb, pa.axis[i] ^ pb.axis[j])) return false;
    return true;
}

bool IsContaining(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb) {
    Vector3 corners[8];
    b.GetCorners(corners);
    for (const Vector3& c : corners)
        if (!a.PointInBox((c * tb) / ta)) return false;
    return true;
}

Vector3 SegPointNearestPoint(const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 ab = b - a;
    const float len2 = ab.LengthSquared();
    if (len2 == 0.0f) return a;
    const float t = Dot(p - a, ab) / len2;
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    return a + ab * t;
}

void SegSegNearestPoints(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1,
                         Vector3* outA, Vector3* outB) {
    const Vector3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
    const float a = Dot(d1, d1), e = Dot(d2, d2), b = Dot(d1, d2);
    const float c = Dot(d1, r), f = Dot(d2, r);
    const float denom = a * e - b * b;
    float s = 0.0f, t = 0.0f;
    if (denom > 1e-12f * a * e && denom != 0.0f) {
        s = (b * f - c * e) / denom;
        t = (a * f - b * c) / denom;
    } else if (e > 0.0f) {
        t = f / e;  // parallel (or a point): a0's projection onto the other line
    }
    s = Clamp(s, 0.0f, 1.0f);
    t = Clamp(t, 0.0f, 1.0f);
    if (outA) *outA = a0 + d1 * s;
    if (outB) *outB = b0 + d2 * t;
}

float PointLineDist(const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 ab = b - a;
    const float len2 = ab.LengthSquared();
    if (len2 == 0.0f) return (p - a).Length();
    return std::sqrt((ab ^ (a - p)).LengthSquared() / len2);
}

Vector2 NormalToSpherical(const Vector3& n) {
    if (std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) {
        static std::atomic<int> sReported{0};
        if (sReported.load() < 50 && sReported.fetch_add(1) < 50) ConsoleMessage(0) << "NormalToSpherical - given invalid normal\n";
        return {0.0f, 0.0f};
    }
    const float theta = (n.x == 0.0f && n.y == 0.0f) ? 0.0f : std::atan2(n.y, n.x);
    float phi;
    if (n.z >= 1.0f) phi = 0.0f;
    else if (n.z <= -1.0f) phi = 3.14159265358979323846f;
    else phi = std::acos(n.z);
    return {theta, phi};
}

Vector3 SphericalToNormal(const Vector2& angles) {
    const float ct = std::cos(angles.x), st = std::sin(angles.x);
    const float cp = std::cos(angles.y), sp = std::sin(angles.y);
    return {(float)((double)ct * (double)sp), (float)((double)st * (double)sp), cp};
}

// ---------------------------------------------------------------- batched angles

namespace {

std::atomic<bool> sSphericalLibrary{false};

// The C library's forms, one value at a time.
Vector2 DirectionToSphericalLibrary(float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 0.0f)) return Vector2(0, 0);
    x /= len;
    y /= len;
    z /= len;
    const float theta = (x == 0.0f && y == 0.0f) ? 0.0f : std::atan2(y, x);
    const float phi = z >= 1.0f ? 0.0f : (z <= -1.0f ? 3.14159265358979f : std::acos(z));
    return Vector2(theta, phi);
}

void Put3(float* p, const Vector3& v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

}  // namespace

#if defined(__SSE2__)

namespace {

// Larger angles (and NaN) go to the library: the reduction below keeps its
// accuracy up to here.
constexpr float kSinCosLimit = 8192.0f;

inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
inline __m128 Splat(float v) { return _mm_set1_ps(v); }
inline __m128 SignBit() { return _mm_castsi128_ps(_mm_set1_epi32(int(0x80000000u))); }
inline __m128 Abs(__m128 v) { return _mm_andnot_ps(SignBit(), v); }

// Sine and cosine of four angles below kSinCosLimit in magnitude: reduction by
// quarter turns in three parts (the first exact for the quotients possible
// here), then minimax polynomials on [-pi/4, pi/4].
void SinCos4(__m128 x, __m128& outSin, __m128& outCos) {
    const __m128i q = _mm_cvtps_epi32(_mm_mul_ps(x, Splat(0.636619772367581f)));
    const __m128 j = _mm_cvtepi32_ps(q);
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(j, Splat(1.5703125f)));
    r = _mm_sub_ps(r, _mm_mul_ps(j, Splat(4.837512969970703125e-4f)));
    r = _mm_sub_ps(r, _mm_mul_ps(j, Splat(7.54978995489188216e-8f)));
    const __m128 z = _mm_mul_ps(r, r);
    __m128 s = _mm_add_ps(_mm_mul_ps(Splat(-1.9515295891e-4f), z), Splat(8.3321608736e-3f));
    s = _mm_add_ps(_mm_mul_ps(s, z), Splat(-1.6666654611e-1f));
    s = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s, z), r), r);
    __m128 c = _mm_add_ps(_mm_mul_ps(Splat(2.443315711809948e-5f), z), Splat(-1.388731625493765e-3f));
    c = _mm_add_ps(_mm_mul_ps(c, z), Splat(4.166664568298827e-2f));
    c = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(c, z), z), _mm_mul_ps(Splat(0.5f), z)), Splat(1.0f));
    const __m128 swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    const __m128 sinSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(q, _mm_set1_epi32(2)), 30));
    const __m128 cosSign =
        _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(_mm_add_epi32(q, _mm_set1_epi32(1)), _mm_set1_epi32(2)), 30));
    outSin = _mm_xor_ps(Select(swap, c, s), sinSign);
    outCos = _mm_xor_ps(Select(swap, s, c), cosSign);
}

// Lanes whose magnitude is below kSinCosLimit (false for NaN).
inline int InRange(__m128 v) { return _mm_movemask_ps(_mm_cmple_ps(Abs(v), Splat(kSinCosLimit))); }

// Four (theta, phi) pairs to four normals.
void Normals4(const float* angles, float* out) {
    const __m128 a = _mm_loadu_ps(angles), b = _mm_loadu_ps(angles + 4);
    const __m128 t = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), p = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    __m128 st, ct, sp, cp;
    SinCos4(t, st, ct);
    SinCos4(p, sp, cp);
    const __m128 x = _mm_mul_ps(ct, sp), y = _mm_mul_ps(st, sp), z = cp;
    // (x0 y0 z0 x1) (y1 z1 x2 y2) (z2 x3 y3 z3), shuffled in registers.
    const __m128 xy01 = _mm_unpacklo_ps(x, y), xy23 = _mm_unpackhi_ps(x, y);
    const __m128 z0x1 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(1, 1, 0, 0)), y1z1 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z2x3 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(3, 3, 2, 2)), y3z3 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(3, 3, 3, 3));
    _mm_storeu_ps(out, _mm_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));
    const int ok = InRange(t) & InRange(p);
    if (ok != 15)
        for (int k = 0; k < 4; ++k)
            if (!(ok & (1 << k))) Put3(out + 3 * k, SphericalToNormal(Vector2(angles[2 * k], angles[2 * k + 1])));
}

// atan(a / b) for 0 <= a <= b, with one division: past tan(pi/8) the ratio is
// taken as (a - b) / (a + b), whose atan is pi/4 less.
inline __m128 AtanRatio(__m128 a, __m128 b) {
    const __m128 big = _mm_cmpgt_ps(a, _mm_mul_ps(b, Splat(0.414213562373095f)));
    const __m128 u = _mm_div_ps(Select(big, _mm_sub_ps(a, b), a), Select(big, _mm_add_ps(a, b), b));
    const __m128 z = _mm_mul_ps(u, u);
    __m128 p = _mm_add_ps(_mm_mul_ps(Splat(8.05374449538e-2f), z), Splat(-1.38776856032e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), Splat(1.99777106478e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), Splat(-3.33329491539e-1f));
    p = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), u), u);
    return _mm_add_ps(p, _mm_and_ps(big, Splat(0.785398163397448f)));
}

// acos of values in (-1, 1).
inline __m128 Acos(__m128 v) {
    const __m128 a = Abs(v);
    const __m128 big = _mm_cmpgt_ps(a, Splat(0.5f));
    const __m128 zz = Select(big, _mm_mul_ps(Splat(0.5f), _mm_sub_ps(Splat(1.0f), a)), _mm_mul_ps(a, a));
    const __m128 s = Select(big, _mm_sqrt_ps(zz), a);
    __m128 p = _mm_add_ps(_mm_mul_ps(Splat(4.2163199048e-2f), zz), Splat(2.4181311049e-2f));
    p = _mm_add_ps(_mm_mul_ps(p, zz), Splat(4.5470025998e-2f));
    p = _mm_add_ps(_mm_mul_ps(p, zz), Splat(7.4953002686e-2f));
    p = _mm_add_ps(_mm_mul_ps(p, zz), Splat(1.6666752422e-1f));
    p = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, zz), s), s);   // asin(s)
    const __m128 negative = _mm_cmplt_ps(v, _mm_setzero_ps());
    const __m128 twice = _mm_add_ps(p, p);
    const __m128 far = Select(negative, _mm_add_ps(_mm_sub_ps(Splat(3.14159274f), twice), Splat(-8.74227766e-8f)), twice);
    const __m128 near = _mm_add_ps(_mm_sub_ps(Splat(1.57079637f), _mm_xor_ps(p, _mm_and_ps(negative, SignBit()))),
                                   Splat(-4.37113883e-8f));
    return Select(big, far, near);
}

void Spherical4(const float* px, const float* py, const float* pz, float* out) {
    const __m128 x = _mm_loadu_ps(px), y = _mm_loadu_ps(py), z0 = _mm_loadu_ps(pz);
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z0, z0)));
    const __m128 some = _mm_cmpgt_ps(len, _mm_setzero_ps());
    // NaN and infinite lengths go to the library; zero gives (0, 0).
    const int ok = _mm_movemask_ps(_mm_or_ps(_mm_cmpeq_ps(len, _mm_setzero_ps()),
                                             _mm_and_ps(some, _mm_cmple_ps(len, Splat(3.4e38f)))));
    // theta does not depend on the length: atan2 of the components as they are.
    const __m128 ax = Abs(x), ay = Abs(y);
    const __m128 steep = _mm_cmpgt_ps(ay, ax);
    __m128 theta = AtanRatio(_mm_min_ps(ax, ay), _mm_max_ps(ax, ay));
    // pi/2 and pi in two parts: the float constant, then what it misses.
    theta = Select(steep, _mm_add_ps(_mm_sub_ps(Splat(1.57079637f), theta), Splat(-4.37113883e-8f)), theta);
    theta = Select(_mm_cmplt_ps(x, _mm_setzero_ps()),
                   _mm_add_ps(_mm_sub_ps(Splat(3.14159274f), theta), Splat(-8.74227766e-8f)), theta);
    theta = _mm_or_ps(theta, _mm_and_ps(y, SignBit()));
    const __m128 flat = _mm_and_ps(_mm_cmpeq_ps(x, _mm_setzero_ps()), _mm_cmpeq_ps(y, _mm_setzero_ps()));
    theta = _mm_and_ps(some, _mm_andnot_ps(flat, theta));
    const __m128 z = _mm_div_ps(z0, len);
    __m128 phi = Acos(z);
    phi = _mm_andnot_ps(_mm_cmpge_ps(z, Splat(1.0f)), phi);
    phi = Select(_mm_cmple_ps(z, Splat(-1.0f)), Splat(3.14159265358979f), phi);
    phi = _mm_and_ps(some, phi);
    _mm_storeu_ps(out, _mm_unpacklo_ps(theta, phi));
    _mm_storeu_ps(out + 4, _mm_unpackhi_ps(theta, phi));
    if (ok != 15)
        for (int k = 0; k < 4; ++k)
            if (!(ok & (1 << k))) {
                const Vector2 v = DirectionToSphericalLibrary(px[k], py[k], pz[k]);
                out[2 * k] = v.x;
                out[2 * k + 1] = v.y;
            }
}

#if defined(__x86_64__) || defined(__i386__)
#define QV_GEOMETRY_AVX2 1
#include <immintrin.h>

// The same operations as the four-lane forms above, eight lanes at a time (no
// fused multiply-add), so every value comes out bit for bit as there.
#define QV_AVX2 __attribute__((target("avx2")))

QV_AVX2 inline __m256 Select8(__m256 mask, __m256 a, __m256 b) {
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}
QV_AVX2 inline __m256 Splat8(float v) { return _mm256_set1_ps(v); }
QV_AVX2 inline __m256 SignBit8() { return _mm256_castsi256_ps(_mm256_set1_epi32(int(0x80000000u))); }
QV_AVX2 inline __m256 Abs8(__m256 v) { return _mm256_andnot_ps(SignBit8(), v); }
QV_AVX2 inline __m256 Gt8(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
QV_AVX2 inline __m256 Lt8(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
QV_AVX2 inline __m256 Le8(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
QV_AVX2 inline __m256 Ge8(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
QV_AVX2 inline __m256 Eq8(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }

QV_AVX2 inline void SinCos8(__m256 x, __m256& outSin, __m256& outCos) {
    const __m256i q = _mm256_cvtps_epi32(_mm256_mul_ps(x, Splat8(0.636619772367581f)));
    const __m256 j = _mm256_cvtepi32_ps(q);
    __m256 r = _mm256_sub_ps(x, _mm256_mul_ps(j, Splat8(1.5703125f)));
    r = _mm256_sub_ps(r, _mm256_mul_ps(j, Splat8(4.837512969970703125e-4f)));
    r = _mm256_sub_ps(r, _mm256_mul_ps(j, Splat8(7.54978995489188216e-8f)));
    const __m256 z = _mm256_mul_ps(r, r);
    __m256 s = _mm256_add_ps(_mm256_mul_ps(Splat8(-1.9515295891e-4f), z), Splat8(8.3321608736e-3f));
    s = _mm256_add_ps(_mm256_mul_ps(s, z), Splat8(-1.6666654611e-1f));
    s = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(s, z), r), r);
    __m256 c = _mm256_add_ps(_mm256_mul_ps(Splat8(2.443315711809948e-5f), z), Splat8(-1.388731625493765e-3f));
    c = _mm256_add_ps(_mm256_mul_ps(c, z), Splat8(4.166664568298827e-2f));
    c = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(c, z), z), _mm256_mul_ps(Splat8(0.5f), z)), Splat8(1.0f));
    const __m256i one = _mm256_set1_epi32(1), two = _mm256_set1_epi32(2);
    const __m256 swap = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(q, one), one));
    const __m256 sinSign = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_and_si256(q, two), 30));
    const __m256 cosSign = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(q, one), two), 30));
    outSin = _mm256_xor_ps(Select8(swap, c, s), sinSign);
    outCos = _mm256_xor_ps(Select8(swap, s, c), cosSign);
}

// Four (theta, phi) pairs to four normals: the eight sines and cosines at once.
QV_AVX2 void Normals4Avx2(const float* angles, float* out) {
    const __m128 a = _mm_loadu_ps(angles), b = _mm_loadu_ps(angles + 4);
    const __m128 t = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), p = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    __m256 sines, cosines;
    SinCos8(_mm256_set_m128(p, t), sines, cosines);
    const __m128 st = _mm256_castps256_ps128(sines), sp = _mm256_extractf128_ps(sines, 1);
    const __m128 ct = _mm256_castps256_ps128(cosines), cp = _mm256_extractf128_ps(cosines, 1);
    const __m128 x = _mm_mul_ps(ct, sp), y = _mm_mul_ps(st, sp), z = cp;
    const __m128 xy01 = _mm_unpacklo_ps(x, y), xy23 = _mm_unpackhi_ps(x, y);
    const __m128 z0x1 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(1, 1, 0, 0)), y1z1 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z2x3 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(3, 3, 2, 2)), y3z3 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(3, 3, 3, 3));
    _mm_storeu_ps(out, _mm_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));
    const int ok = InRange(t) & InRange(p);
    if (ok != 15)
        for (int k = 0; k < 4; ++k)
            if (!(ok & (1 << k))) Put3(out + 3 * k, SphericalToNormal(Vector2(angles[2 * k], angles[2 * k + 1])));
}

QV_AVX2 inline __m256 AtanRatio8(__m256 a, __m256 b) {
    const __m256 big = Gt8(a, _mm256_mul_ps(b, Splat8(0.414213562373095f)));
    const __m256 u = _mm256_div_ps(Select8(big, _mm256_sub_ps(a, b), a), Select8(big, _mm256_add_ps(a, b), b));
    const __m256 z = _mm256_mul_ps(u, u);
    __m256 p = _mm256_add_ps(_mm256_mul_ps(Splat8(8.05374449538e-2f), z), Splat8(-1.38776856032e-1f));
    p = _mm256_add_ps(_mm256_mul_ps(p, z), Splat8(1.99777106478e-1f));
    p = _mm256_add_ps(_mm256_mul_ps(p, z), Splat8(-3.33329491539e-1f));
    p = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(p, z), u), u);
    return _mm256_add_ps(p, _mm256_and_ps(big, Splat8(0.785398163397448f)));
}

QV_AVX2 inline __m256 Acos8(__m256 v) {
    const __m256 a = Abs8(v);
    const __m256 big = Gt8(a, Splat8(0.5f));
    const __m256 zz = Select8(big, _mm256_mul_ps(Splat8(0.5f), _mm256_sub_ps(Splat8(1.0f), a)), _mm256_mul_ps(a, a));
    const __m256 s = Select8(big, _mm256_sqrt_ps(zz), a);
    __m256 p = _mm256_add_ps(_mm256_mul_ps(Splat8(4.2163199048e-2f), zz), Splat8(2.4181311049e-2f));
    p = _mm256_add_ps(_mm256_mul_ps(p, zz), Splat8(4.5470025998e-2f));
    p = _mm256_add_ps(_mm256_mul_ps(p, zz), Splat8(7.4953002686e-2f));
    p = _mm256_add_ps(_mm256_mul_ps(p, zz), Splat8(1.6666752422e-1f));
    p = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(p, zz), s), s);
    const __m256 negative = Lt8(v, _mm256_setzero_ps());
    const __m256 twice = _mm256_add_ps(p, p);
    const __m256 far =
        Select8(negative, _mm256_add_ps(_mm256_sub_ps(Splat8(3.14159274f), twice), Splat8(-8.74227766e-8f)), twice);
    const __m256 near = _mm256_add_ps(
        _mm256_sub_ps(Splat8(1.57079637f), _mm256_xor_ps(p, _mm256_and_ps(negative, SignBit8()))), Splat8(-4.37113883e-8f));
    return Select8(big, far, near);
}

QV_AVX2 void Spherical8(const float* px, const float* py, const float* pz, float* out) {
    const __m256 x = _mm256_loadu_ps(px), y = _mm256_loadu_ps(py), z0 = _mm256_loadu_ps(pz);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 len = _mm256_sqrt_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z0, z0)));
    const __m256 some = Gt8(len, zero);
    const int ok = _mm256_movemask_ps(_mm256_or_ps(Eq8(len, zero), _mm256_and_ps(some, Le8(len, Splat8(3.4e38f)))));
    const __m256 ax = Abs8(x), ay = Abs8(y);
    const __m256 steep = Gt8(ay, ax);
    __m256 theta = AtanRatio8(_mm256_min_ps(ax, ay), _mm256_max_ps(ax, ay));
    theta = Select8(steep, _mm256_add_ps(_mm256_sub_ps(Splat8(1.57079637f), theta), Splat8(-4.37113883e-8f)), theta);
    theta = Select8(Lt8(x, zero), _mm256_add_ps(_mm256_sub_ps(Splat8(3.14159274f), theta), Splat8(-8.74227766e-8f)),
                    theta);
    theta = _mm256_or_ps(theta, _mm256_and_ps(y, SignBit8()));
    const __m256 flat = _mm256_and_ps(Eq8(x, zero), Eq8(y, zero));
    theta = _mm256_and_ps(some, _mm256_andnot_ps(flat, theta));
    const __m256 z = _mm256_div_ps(z0, len);
    __m256 phi = Acos8(z);
    phi = _mm256_andnot_ps(Ge8(z, Splat8(1.0f)), phi);
    phi = Select8(Le8(z, Splat8(-1.0f)), Splat8(3.14159265358979f), phi);
    phi = _mm256_and_ps(some, phi);
    const __m256 lo = _mm256_unpacklo_ps(theta, phi), hi = _mm256_unpackhi_ps(theta, phi);
    _mm256_storeu_ps(out, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
    if (ok != 255)
        for (int k = 0; k < 8; ++k)
            if (!(ok & (1 << k))) {
                const Vector2 v = DirectionToSphericalLibrary(px[k], py[k], pz[k]);
                out[2 * k] = v.x;
                out[2 * k + 1] = v.y;
            }
}

bool HasAvx2() {
    static const bool sHas = __builtin_cpu_supports("avx2");
    return sHas;
}

// Sixteen lanes: the sines and cosines of eight normals' two angles in one go.
// (GCC 12's AVX-512 header passes placeholder registers it warns about.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// AVX-512 brings fused multiply-adds: contraction is turned off on the
// functions themselves, whatever a precompiled header carries.
#if defined(__clang__)
#define QV_AVX512 __attribute__((target("avx512f")))
#else
#define QV_AVX512 __attribute__((target("avx512f"), optimize("fp-contract=off")))
#endif

QV_AVX512 inline __m512 Splat16(float v) { return _mm512_set1_ps(v); }
QV_AVX512 inline __m512 Xor16(__m512 a, __m512i b) {
    return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a), b));
}

QV_AVX512 inline void SinCos16(__m512 x, __m512& outSin, __m512& outCos) {
    const __m512i q = _mm512_cvtps_epi32(_mm512_mul_ps(x, Splat16(0.636619772367581f)));
    const __m512 j = _mm512_cvtepi32_ps(q);
    __m512 r = _mm512_sub_ps(x, _mm512_mul_ps(j, Splat16(1.5703125f)));
    r = _mm512_sub_ps(r, _mm512_mul_ps(j, Splat16(4.837512969970703125e-4f)));
    r = _mm512_sub_ps(r, _mm512_mul_ps(j, Splat16(7.54978995489188216e-8f)));
    const __m512 z = _mm512_mul_ps(r, r);
    __m512 s = _mm512_add_ps(_mm512_mul_ps(Splat16(-1.9515295891e-4f), z), Splat16(8.3321608736e-3f));
    s = _mm512_add_ps(_mm512_mul_ps(s, z), Splat16(-1.6666654611e-1f));
    s = _mm512_add_ps(_mm512_mul_ps(_mm512_mul_ps(s, z), r), r);
    __m512 c = _mm512_add_ps(_mm512_mul_ps(Splat16(2.443315711809948e-5f), z), Splat16(-1.388731625493765e-3f));
    c = _mm512_add_ps(_mm512_mul_ps(c, z), Splat16(4.166664568298827e-2f));
    c = _mm512_add_ps(_mm512_sub_ps(_mm512_mul_ps(_mm512_mul_ps(c, z), z), _mm512_mul_ps(Splat16(0.5f), z)),
                      Splat16(1.0f));
    const __m512i one = _mm512_set1_epi32(1), two = _mm512_set1_epi32(2);
    const __mmask16 swap = _mm512_cmpeq_epi32_mask(_mm512_and_si512(q, one), one);
    const __m512i sinSign = _mm512_slli_epi32(_mm512_and_si512(q, two), 30);
    const __m512i cosSign = _mm512_slli_epi32(_mm512_and_si512(_mm512_add_epi32(q, one), two), 30);
    outSin = Xor16(_mm512_mask_blend_ps(swap, s, c), sinSign);
    outCos = Xor16(_mm512_mask_blend_ps(swap, c, s), cosSign);
}

// Eight (theta, phi) pairs to eight normals, by the operations of Normals4.
QV_AVX512 void Normals8Avx512(const float* angles, float* out) {
    const __m512 a = _mm512_loadu_ps(angles);
    // t0..t7 in the low half, p0..p7 in the high one.
    const __m512 tp = _mm512_permutexvar_ps(_mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15), a);
    __m512 sines, cosines;
    SinCos16(tp, sines, cosines);
    const __m512 sp = _mm512_shuffle_f32x4(sines, sines, _MM_SHUFFLE(3, 2, 3, 2));   // in both halves
    const __m512 cp = _mm512_shuffle_f32x4(cosines, cosines, _MM_SHUFFLE(3, 2, 3, 2));
    // x in lanes 0-7 and y in 8-15; z in 0-7 of the other.
    const __m512 xy = _mm512_mul_ps(_mm512_shuffle_f32x4(cosines, sines, _MM_SHUFFLE(1, 0, 1, 0)), sp);
    const __m512i first = _mm512_setr_epi32(0, 8, 16, 1, 9, 17, 2, 10, 18, 3, 11, 19, 4, 12, 20, 5);
    const __m512i rest = _mm512_setr_epi32(13, 21, 6, 14, 22, 7, 15, 23, 0, 0, 0, 0, 0, 0, 0, 0);
    _mm512_storeu_ps(out, _mm512_permutex2var_ps(xy, first, cp));
    _mm256_storeu_ps(out + 16, _mm512_castps512_ps256(_mm512_permutex2var_ps(xy, rest, cp)));
    const __m512i magnitude = _mm512_set1_epi32(0x7FFFFFFF);
    const __mmask16 in = _mm512_cmp_ps_mask(_mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(tp), magnitude)),
                                            Splat16(kSinCosLimit), _CMP_LE_OQ);
    const int ok = int(in) & int(in >> 8) & 0xFF;
    if (ok != 255)
        for (int k = 0; k < 8; ++k)
            if (!(ok & (1 << k))) Put3(out + 3 * k, SphericalToNormal(Vector2(angles[2 * k], angles[2 * k + 1])));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool HasAvx512() {
    static const bool sHas = __builtin_cpu_supports("avx512f");
    return sHas;
}
#endif

}  // namespace

void SphericalToNormals(const float* angles, int count, float* normals) {
    if (sSphericalLibrary.load(std::memory_order_relaxed)) {
        for (int i = 0; i < count; ++i) Put3(normals + 3 * i, SphericalToNormal(Vector2(angles[2 * i], angles[2 * i + 1])));
        return;
    }
    int i = 0;
#if defined(QV_GEOMETRY_AVX2)
    if (HasAvx512())
        for (; i + 8 <= count; i += 8) Normals8Avx512(angles + 2 * i, normals + 3 * i);
    if (HasAvx2())
        for (; i + 4 <= count; i += 4) Normals4Avx2(angles + 2 * i, normals + 3 * i);
#endif
    for (; i + 4 <= count; i += 4) Normals4(angles + 2 * i, normals + 3 * i);
    if (i < count) {
        // The last few through a padded copy, computed as any other four.
        float a[8] = {}, n[12];
        std::copy(angles + 2 * i, angles + 2 * count, a);
        Normals4(a, n);
        std::copy(n, n + 3 * (count - i), normals + 3 * i);
    }
}

void DirectionsToSpherical(const float* x, const float* y, const float* z, int count, float* angles) {
    if (sSphericalLibrary.load(std::memory_order_relaxed)) {
        for (int i = 0; i < count; ++i) {
            const Vector2 v = DirectionToSphericalLibrary(x[i], y[i], z[i]);
            angles[2 * i] = v.x;
            angles[2 * i + 1] = v.y;
        }
        return;
    }
    int i = 0;
#if defined(QV_GEOMETRY_AVX2)
    if (HasAvx2())
        for (; i + 8 <= count; i += 8) Spherical8(x + i, y + i, z + i, angles + 2 * i);
#endif
    for (; i + 4 <= count; i += 4) Spherical4(x + i, y + i, z + i, angles + 2 * i);
    if (i < count) {
        float px[4] = {}, py[4] = {}, pz[4] = {}, a[8];
        std::copy(x + i, x + count, px);
        std::copy(y + i, y + count, py);
        std::copy(z + i, z + count, pz);
        Spherical4(px, py, pz, a);
        std::copy(a, a + 2 * (count - i), angles + 2 * i);
    }
}

#else

void SphericalToNormals(const float* angles, int count, float* normals) {
    for (int i = 0; i < count; ++i) Put3(normals + 3 * i, SphericalToNormal(Vector2(angles[2 * i], angles[2 * i + 1])));
}

void DirectionsToSpherical(const float* x, const float* y, const float* z, int count, float* angles) {
    for (int i = 0; i < count; ++i) {
        const Vector2 v = DirectionToSphericalLibrary(x[i], y[i], z[i]);
        angles[2 * i] = v.x;
        angles[2 * i + 1] = v.y;
    }
}

#endif

void SetSphericalBatchLibrary(bool library) { sSphericalLibrary.store(library, std::memory_order_relaxed); }
