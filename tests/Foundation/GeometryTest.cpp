#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Foundation/BoundingBox.h"
#include "Foundation/Color.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Geometry.h"
#include "Foundation/MathText.h"
#include "Foundation/Plane.h"
#include "Foundation/Polar.h"

static constexpr float kPi = 3.14159265358979323846f;
static const float kNaN = std::numeric_limits<float>::quiet_NaN();

static void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A global record that copies the constants during static initialisation.
static const Color sCopiedWhite = Color::White;
static const Vector3 sCopiedUp = Vector3::Up;

TEST(Vector3, ConstantsAreReadyForStaticInitialisers) {
    EXPECT_EQ(sCopiedWhite, Color(1, 1, 1, 1));
    EXPECT_EQ(sCopiedUp, Vector3(0, 1, 0));
    const struct { Vector3 v, expect; } table[] = {
        {Vector3::Zero, {0, 0, 0}},     {Vector3::Identity, {1, 1, 1}}, {Vector3::Up, {0, 1, 0}},
        {Vector3::Down, {0, -1, 0}},    {Vector3::Right, {-1, 0, 0}},   {Vector3::Left, {1, 0, 0}},
        {Vector3::Forward, {0, 0, 1}},  {Vector3::Backward, {0, 0, -1}},
    };
    for (const auto& row : table) EXPECT_EQ(row.v, row.expect);
    EXPECT_EQ(Color::Black, Color(0, 0, 0, 1));
    EXPECT_EQ(Color::Red, Color(1, 0, 0, 1));
    EXPECT_EQ(sizeof(Vector3), 3 * sizeof(float));
    EXPECT_EQ(sizeof(Quaternion), 4 * sizeof(float));
    EXPECT_EQ(sizeof(Color), 4 * sizeof(float));
}

TEST(Vector3, NormalizeAndDistances) {
    Vector3 v(3, 0, 4);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    ExpectNear(v, Vector3(0.6f, 0, 0.8f));
    Vector3 w(3, 0, 4);
    EXPECT_FLOAT_EQ(w.Normalize(10.0f), 5.0f);
    ExpectNear(w, Vector3(6, 0, 8));
    ExpectNear(Vector3(0, 2, 0).Normalized(), Vector3(0, 1, 0));
    EXPECT_TRUE(Vector3(0, 2, 0).Normalized().IsNormal());
    // A zero vector has no direction and stays zero rather than turning into NaNs.
    Vector3 zero = Vector3::Zero;
    EXPECT_EQ(zero.Normalize(), 0.0f);
    EXPECT_EQ(zero, Vector3::Zero);
    EXPECT_EQ(Vector3::Zero.Normalized(3.0f), Vector3::Zero);
    EXPECT_FALSE(Vector3(0, 1.01f, 0).IsNormal());

    EXPECT_FLOAT_EQ(Vector3(1, 2, 3).Distance2(Vector3(2, 4, 6)), 14.0f);
    EXPECT_FLOAT_EQ(Vector3(0, 100, 0).DistanceXZ(Vector3(3, -5, 4)), 5.0f);
    EXPECT_EQ(Vector3(1, 0, 0) ^ Vector3(0, 1, 0), Vector3(0, 0, 1));
}

// Squaring overflows above about 1.8e19 and underflows below about 1e-19; the
// direction must come out of unit length at every finite, non-zero length.
TEST(Vector3, NormalizeGivesUnitLengthAtTheExtremes) {
    const float kMax = std::numeric_limits<float>::max();
    const float kTrueMin = std::numeric_limits<float>::denorm_min();
    const Vector3 cases[] = {
        {3e19f, 0, 4e19f},      {1e30f, -1e30f, 1e30f}, {kMax, kMax, kMax}, {kMax, 0, -1},
        {1e-20f, 2e-20f, 0},    {3e-30f, 0, -4e-30f},   {1e-40f, 3e-41f, 0}, {kTrueMin, 0, 0},
        {0, -kTrueMin, kTrueMin}, {-5e19f, 1, 2},       {0.5f, 0.25f, -1},
    };
    for (const Vector3& v : cases) {
        const double len = std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
        const Vector3 want((float)(v.x / len), (float)(v.y / len), (float)(v.z / len));
        const Vector3 got = v.Normalized();
        ExpectNear(got, want, 2e-7f);
        EXPECT_NEAR(got.Length(), 1.0f, 2e-7f) << v.x << " " << v.y << " " << v.z;
        Vector3 inPlace = v;
        const float old = inPlace.Normalize(2.0f);
        ExpectNear(inPlace, want * 2.0f, 4e-7f);
        if (len <= kMax && len >= std::numeric_limits<float>::min()) {   // denormal lengths round
            EXPECT_NEAR(old / len, 1.0, 1e-6) << v.x << " " << v.y << " " << v.z;
        }
    }
}

// The direction is the vector scaled by the power of two that brings its
// largest component into [1, 2), then divided by its length: bit for bit what
// the scaling by ldexp gives, whatever the exponent (routes compare points
// exactly, so a last-bit change would move them).
TEST(Vector3, NormalizedMatchesTheScalingByLdexpExactly) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> mant(-2.0f, 2.0f);
    std::uniform_int_distribution<int> expo(-150, 127);
    const float kMax = std::numeric_limits<float>::max();
    std::vector<Vector3> cases = {{kMax, 1, 0}, {1e-40f, -3e-39f, 0}, {1.17549435e-38f, 1e-45f, 0},
                                  {1.7e38f, 1.7e38f, -1}, {0.3f, -0.7f, 0.2f}, {-0.0f, 5, 0}};
    for (int i = 0; i < 2000; ++i) {
        const int e = expo(rng);
        cases.push_back({std::ldexp(mant(rng), e), std::ldexp(mant(rng), e - int(rng() % 30)),
                         std::ldexp(mant(rng), e - int(rng() % 60))});
    }
    for (const Vector3& v : cases) {
        const float big = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
        if (!(big > 0) || !std::isfinite(big)) continue;
        const int e = std::ilogb(big);
        const Vector3 s(std::ldexp(v.x, -e), std::ldexp(v.y, -e), std::ldexp(v.z, -e));
        const float scaled = s.Length();
        const Vector3 want = s * (1.0f / scaled) * 3.0f;
        const Vector3 got = v.Normalized(3.0f);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << v.x << " " << v.y << " " << v.z;
        Vector3 inPlace = v;
        const float old = inPlace.Normalize(3.0f);
        const float wantOld = std::ldexp(scaled, e);
        EXPECT_EQ(std::memcmp(&old, &wantOld, sizeof old), 0) << v.x << " " << v.y << " " << v.z;
    }
}

TEST(Color, Color8PacksBgraTruncating) {
    const struct { Color c; uint8_t bytes[4]; } table[] = {
        {{1, 0.5f, 0, 1}, {0, 127, 255, 255}},
        {{0.999f, 0.999f, 0.999f, 0.999f}, {254, 254, 254, 254}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-0.5f, kNaN, 1, 0.2f}, {255, 0, 0, 51}},       // negative and NaN channels give 0
        {{2.0f, 0, 0, 1}, {0, 0, 254, 255}},             // low eight bits of 510
        {{1e30f, 0, 0, 1}, {0, 0, Color8(Color(1e30f, 0, 0, 1)).r, 255}},  // no undefined conversion
    };
    for (const auto& row : table) {
        const Color8 c8(row.c);
        uint8_t bytes[4];
        std::memcpy(bytes, &c8, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], row.bytes[i]) << i;
    }
    EXPECT_EQ(Color8(Color(1, 0.5f, 0, 1)).GetPacked(), 0xFFFF7F00u);
}

TEST(Color, Arithmetic) {
    EXPECT_EQ(Color(1, 1, 1, 1) / 4.0f, Color(0.25f, 0.25f, 0.25f, 0.25f));
    Color c(0.1f, 0.2f, 0.3f, 0.4f);
    c += Color(1, 1, 1, 1);
    EXPECT_FLOAT_EQ(c.a, 1.4f);
    EXPECT_FLOAT_EQ(c.r, 1.1f);
    const Color base(1, 2, 3, 4);
    EXPECT_FALSE(base != Color(1, 2, 3, 4));
    EXPECT_TRUE(base != Color(1, 2, 3, 5));
    EXPECT_TRUE(base != Color(0, 2, 3, 4));
}

TEST(Geometry, ClampAndWithin) {
    EXPECT_EQ(Clamp(kNaN, 1.0f, 2.0f), 1.0f);
    const struct { float x, lo, hi, expect; } table[] = {
        {0.5f, 0, 1, 0.5f}, {-1, 0, 1, 0}, {3, 0, 1, 1}, {0, 0, 1, 0}, {1, 0, 1, 1},
    };
    for (const auto& row : table) EXPECT_EQ(Clamp(row.x, row.lo, row.hi), row.expect);
    EXPECT_EQ(Clamp(7, 0, 5), 5);
    EXPECT_EQ(Clamp(-7, 0, 5), 0);
    EXPECT_TRUE(Within(1.0f, 1.0f, 2.0f));
    EXPECT_TRUE(Within(2.0f, 1.0f, 2.0f));
    EXPECT_FALSE(Within(2.5f, 1.0f, 2.0f));
    EXPECT_FALSE(Within(kNaN, 1.0f, 2.0f));
}

TEST(Geometry, NearestPointsAndLineDistance) {
    const Vector3 a(0, 0, 0), b(10, 0, 0);
    ExpectNear(SegPointNearestPoint(a, b, Vector3(4, 3, 0)), Vector3(4, 0, 0));
    ExpectNear(SegPointNearestPoint(a, b, Vector3(-4, 3, 0)), a);
    ExpectNear(SegPointNearestPoint(a, b, Vector3(14, 3, 0)), b);
    ExpectNear(SegPointNearestPoint(a, a, Vector3(1, 1, 1)), a);

    Vector3 pa, pb;
    // Skew segments crossing above each other.
    SegSegNearestPoints(Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 2), Vector3(0, 1, 2), &pa, &pb);
    ExpectNear(pa, Vector3(0, 0, 0));
    ExpectNear(pb, Vector3(0, 0, 2));
    // Line parameters beyond the ends are clamped, each on its own.
    SegSegNearestPoints(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(3, -1, 1), Vector3(3, 1, 1), &pa, &pb);
    ExpectNear(pa, Vector3(1, 0, 0));
    ExpectNear(pb, Vector3(3, 0, 1));
    // Parallel segments and a missing output.
    SegSegNearestPoints(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0.5f, 1, 0), Vector3(1.5f, 1, 0), &pa, nullptr);
    ExpectNear(pa, Vector3(0, 0, 0));
    SegSegNearestPoints(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0.5f, 1, 0), Vector3(1.5f, 1, 0), nullptr, &pb);
    ExpectNear(pb, Vector3(0.5f, 1, 0));

    EXPECT_FLOAT_EQ(PointLineDist(a, b, Vector3(-20, 3, 4)), 5.0f);  // the infinite line
    EXPECT_FLOAT_EQ(PointLineDist(a, a, Vector3(3, 4, 0)), 5.0f);
}

TEST(Geometry, SphericalAngles) {
    const struct { Vector3 n; float theta, phi; } table[] = {
        {{0, 0, 1}, 0, 0},
        {{0, 0, -1}, 0, kPi},
        {{0, 0, 1.5f}, 0, 0},
        {{1, 0, 0}, 0, kPi / 2},
        {{0, 1, 0}, kPi / 2, kPi / 2},
        {{-1, 0, 0}, kPi, kPi / 2},
    };
    for (const auto& row : table) {
        const Vector2 s = NormalToSpherical(row.n);
        EXPECT_NEAR(s.x, row.theta, 1e-6f);
        EXPECT_NEAR(s.y, row.phi, 1e-6f);
    }
    const Vector3 n = Vector3(1, -2, 0.5f).Normalized();
    ExpectNear(SphericalToNormal(NormalToSpherical(n)), n);

    ConsoleCapture console;
    for (int i = 0; i < 60; ++i) {
        const Vector2 bad = NormalToSpherical(Vector3(kNaN, 0, 1));
        EXPECT_EQ(bad, Vector2(0, 0));
    }
    const long reports = std::count(console.mLines.begin(), console.mLines.end(),
                                    "NormalToSpherical - given invalid normal");
    EXPECT_EQ(reports, 50);
}

// The batched forms against the library, one value at a time: a sweep over
// every angle a normal takes and past it (with odd counts for the padded tail),
// the special directions, and values the vectors hand to the library.
TEST(Geometry, BatchedSphericalFollowsTheLibrary) {
    std::vector<float> angles;
    for (int i = 0; i <= 20001; ++i) {
        const float u = float(i) / 20001.0f;
        angles.push_back(-7.0f + 14.0f * u);                    // theta, beyond a full turn either way
        angles.push_back(-1.0f + (kPi + 2.0f) * (1.0f - u));   // phi
    }
    for (float big : {8191.0f, 8193.0f, -1.0e6f, 3.0e38f, kNaN, std::numeric_limits<float>::infinity()})
        angles.insert(angles.end(), {big, 0.5f, 0.25f, big});
    const int count = int(angles.size() / 2);
    std::vector<float> fast(size_t(count) * 3), library(fast.size());
    SphericalToNormals(angles.data(), count, fast.data());
    SetSphericalBatchLibrary(true);
    SphericalToNormals(angles.data(), count, library.data());
    SetSphericalBatchLibrary(false);
    for (int i = 0; i < count; ++i) {
        const Vector3 want = SphericalToNormal(Vector2(angles[2 * i], angles[2 * i + 1]));
        for (int k = 0; k < 3; ++k) {
            const float w = (&want.x)[k], got = fast[3 * i + k];
            if (std::isnan(w)) {
                EXPECT_TRUE(std::isnan(got)) << i;
                continue;
            }
            EXPECT_EQ(w, library[3 * i + k]);
            ASSERT_NEAR(got, w, 2.5e-7f) << "angles " << angles[2 * i] << ", " << angles[2 * i + 1];
        }
    }

    // Directions: the axes and diagonals, unnormalised, degenerate, then a sweep.
    std::vector<float> x, y, z;
    auto add = [&](float a, float b, float c) { x.push_back(a), y.push_back(b), z.push_back(c); };
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
            for (int c = -1; c <= 1; ++c) add(float(a) * 3.0f, float(b) * 3.0f, float(c) * 3.0f);
    add(-0.0f, 0.0f, -2.0f);
    add(-1.0f, -0.0f, 0.0f);
    add(1e-30f, -1e-30f, 0.0f);
    add(kNaN, 0.0f, 1.0f);
    add(3e38f, 3e38f, 0.0f);
    add(0.0f, 0.0f, 1.0000001f);
    for (int i = 0; i < 20001; ++i) {
        const float t = float(i) * 0.000314f - 3.1416f, p = float(i % 997) * 0.00316f;
        add(std::cos(t) * std::sin(p) * 2.5f, std::sin(t) * std::sin(p) * 2.5f, std::cos(p) * 2.5f);
    }
    const int directions = int(x.size());
    std::vector<float> got(size_t(directions) * 2), ref(got.size());
    DirectionsToSpherical(x.data(), y.data(), z.data(), directions, got.data());
    SetSphericalBatchLibrary(true);
    DirectionsToSpherical(x.data(), y.data(), z.data(), directions, ref.data());
    SetSphericalBatchLibrary(false);
    EXPECT_EQ(Vector2(ref[2 * 13], ref[2 * 13 + 1]), Vector2(0, 0)) << "the zero direction";
    for (int i = 0; i < directions; ++i) {
        SCOPED_TRACE(::testing::Message() << x[i] << ", " << y[i] << ", " << z[i]);
        for (int k = 0; k < 2; ++k) {
            if (std::isnan(ref[2 * i + k])) EXPECT_TRUE(std::isnan(got[2 * i + k]));
            else ASSERT_NEAR(got[2 * i + k], ref[2 * i + k], 5e-7f);
        }
    }
}

// A value's result does not depend on the batch it comes in: alone, at any
// position of batches of any size, or in one long batch (where the wide forms
// the processor offers take most of it), the bits are the same.
TEST(Geometry, BatchedSphericalIsTheSameInAnyBatch) {
    std::vector<float> angles, x, y, z;
    for (int i = 0; i < 1003; ++i) {
        const float u = float(i) / 1003.0f;
        angles.insert(angles.end(), {-7.0f + 14.0f * u, -1.0f + (kPi + 2.0f) * (1.0f - u)});
        x.push_back(std::cos(float(i)) * (1.0f + u));
        y.push_back(std::sin(float(i) * 0.7f) * 2.0f);
        z.push_back(-1.5f + 3.0f * u);
    }
    // Inputs the wide forms hand to the library, among ordinary ones.
    angles[2 * 17] = 9000.0f;
    angles[2 * 40 + 1] = kNaN;
    x[23] = kNaN;
    x[24] = y[24] = z[24] = 0.0f;
    x[25] = 3e38f;
    y[25] = 3e38f;
    const int count = int(x.size());
    std::vector<float> normals(size_t(count) * 3), spherical(size_t(count) * 2);
    SphericalToNormals(angles.data(), count, normals.data());
    DirectionsToSpherical(x.data(), y.data(), z.data(), count, spherical.data());
    auto same = [](const float* a, const float* b, int n) { return std::memcmp(a, b, size_t(n) * sizeof(float)) == 0; };
    for (int batch : {1, 3, 4, 7, 8, 13, 64}) {
        SCOPED_TRACE(batch);
        for (int first = 0; first < count; first += batch) {
            const int n = std::min(batch, count - first);
            float outN[3 * 64], outS[2 * 64];
            SphericalToNormals(angles.data() + 2 * first, n, outN);
            DirectionsToSpherical(x.data() + first, y.data() + first, z.data() + first, n, outS);
            ASSERT_TRUE(same(outN, normals.data() + 3 * first, 3 * n)) << "normals from " << first;
            ASSERT_TRUE(same(outS, spherical.data() + 2 * first, 2 * n)) << "angles from " << first;
        }
    }
}

TEST(BoundingBox, CornersAndPoints) {
    BoundingBox box;
    box.Start(Vector3(1, 1, 1));
    box.AddPoint(Vector3(-1, 3, 0));
    box.AddPoint(Vector3(0, 2, 5));
    EXPECT_EQ(box.mMin, Vector3(-1, 1, 0));
    EXPECT_EQ(box.mMax, Vector3(1, 3, 5));
    EXPECT_EQ(box.Center(), Vector3(0, 2, 2.5f));
    EXPECT_EQ(box.Extents(), Vector3(1, 1, 2.5f));
    Vector3 c;
    box.GetCenter(&c);
    EXPECT_EQ(c, box.Center());

    // A set bit chooses the minimum.
    const Vector3 expect[8] = {{1, 3, 5}, {-1, 3, 5}, {1, 1, 5}, {-1, 1, 5},
                               {1, 3, 0}, {-1, 3, 0}, {1, 1, 0}, {-1, 1, 0}};
    Vector3 corners[8];
    box.GetCorners(corners);
    for (int i = 0; i < 8; ++i) {
        box.GetCorner(i, &c);
        EXPECT_EQ(c, expect[i]) << i;
        EXPECT_EQ(corners[i], expect[i]) << i;
        EXPECT_TRUE(box.PointInBox(c));  // bounds inclusive
    }
    EXPECT_FALSE(box.PointInBox(Vector3(0, 0.999f, 1)));
}

TEST(BoundingBox, CollideWithLineFractions) {
    const BoundingBox box(Vector3(0, 0, 0), Vector3(1, 1, 1));
    const struct { Vector3 a, b; bool hit; float t; } table[] = {
        {{0.5f, 0.5f, 0.5f}, {5, 5, 5}, true, 0.0f},      // a inside
        {{-1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true, 1.0f},  // only b inside
        {{-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, true, 0.25f},  // crossing
        {{0.5f, 0.5f, 3}, {0.5f, 0.5f, -1}, true, 0.5f},
        {{-1, 0.5f, 0.5f}, {-2, 5, 5}, false, 0},          // both beyond the same face
        {{-1, 2, 0.5f}, {2, 5, 0.5f}, false, 0},           // misses a corner
        {{-1, 1.5f, 0.5f}, {1.5f, -1, 0.5f}, true, 0.4f},  // enters through x = 0, later than y = 1
    };
    for (const auto& row : table) {
        float t = -7;
        Vector3 entry;
        EXPECT_EQ(box.CollideWithLine(row.a, row.b), row.hit);
        EXPECT_EQ(box.CollideWithLine(row.a, row.b, &t, &entry), row.hit);
        if (row.hit) {
            EXPECT_NEAR(t, row.t, 1e-6f);
            ExpectNear(entry, row.a + (row.b - row.a) * row.t);
            float t3 = -7;
            EXPECT_TRUE(box.CollideWithLine(row.a, row.b, &t3));
            EXPECT_EQ(t3, t);
        }
    }
}

TEST(BoundingBox, CollideWithTriangle) {
    const BoundingBox box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    // A large triangle cutting through the box with every vertex outside.
    EXPECT_TRUE(box.CollideWithTriangle(Vector3(-10, -10, 0), Vector3(10, -10, 0), Vector3(0, 10, 0)));
    EXPECT_TRUE(box.CollideWithTriangle(Vector3(0, 0, 0), Vector3(5, 5, 5), Vector3(5, 0, 5)));
    EXPECT_FALSE(box.CollideWithTriangle(Vector3(2, 2, 2), Vector3(3, 2, 2), Vector3(2, 3, 2)));
    // In a plane that cuts the box, beyond its (1, 1) edge: only the cross
    // product of a triangle edge with the z axis separates it.
    EXPECT_FALSE(box.CollideWithTriangle(Vector3(2, 0.5f, 0), Vector3(0.5f, 2, 0), Vector3(2, 2, 0)));
    EXPECT_TRUE(box.CollideWithTriangle(Vector3(1.2f, 0.5f, 0), Vector3(0.5f, 1.2f, 0), Vector3(2, 2, 0)));
}

TEST(Geometry, PlacedBoxOverlapAndContainment) {
    const BoundingBox unit(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
    const Quaternion z45(Vector3(0, 0, 1), kPi / 4);
    const struct { Transform tb; bool overlap; } table[] = {
        {{Quaternion::kIdentity, Vector3(0.9f, 0, 0)}, true},
        {{Quaternion::kIdentity, Vector3(1.1f, 0, 0)}, false},
        {{z45, Vector3(1.1f, 0, 0)}, true},    // the turned box reaches 0.707 along x
        {{z45, Vector3(1.25f, 0, 0)}, false},
        {{z45, Vector3(1.1f, 1.1f, 0)}, false},  // separated on the turned box's own face normal
    };
    for (const auto& row : table) {
        EXPECT_EQ(IsOverlapping(unit, Transform::kIdentity, unit, row.tb), row.overlap);
        EXPECT_EQ(IsOverlapping(unit, row.tb, unit, Transform::kIdentity), row.overlap);
    }
    // Edge against edge: b is turned so that one of its edges runs along (1, -1, 0)
    // and points at a's vertical edge at x = y = 0.5; only the cross product of
    // the two edges, (1, 1, 0), can separate them.
    const Quaternion wedge = Quaternion(Vector3(0, 0, 1), -kPi / 4) * Quaternion(Vector3(1, 0, 0), kPi / 4);
    const Vector3 u = Vector3(1, 1, 0).Normalized();
    const float edgeDist = 0.5f * std::sqrt(2.0f);  // a's edge along u
    for (const float gap : {0.03f, -0.03f}) {
        const Vector3 centre = u * (edgeDist + gap + 0.5f * std::sqrt(2.0f));
        EXPECT_EQ(IsOverlapping(unit, Transform::kIdentity, unit, Transform(wedge, centre)), gap < 0) << gap;
    }
    const BoundingBox big(Vector3(-2, -2, -2), Vector3(2, 2, 2));
    EXPECT_TRUE(IsContaining(big, Transform::kIdentity, unit, Transform(z45, Vector3(1, 0, 0))));
    EXPECT_FALSE(IsContaining(big, Transform::kIdentity, unit, Transform(z45, Vector3(1.5f, 0, 0))));
    EXPECT_TRUE(IsContaining(big, Transform(z45, Vector3(5, 0, 0)), unit, Transform(z45, Vector3(6, 0, 0))));
}

TEST(Plane, TransformByAndRayIntersect) {
    Plane ground(Vector3(0, 1, 0), 0);
    ground.TransformBy(Transform(Quaternion::kIdentity, Vector3(0, 2, 0)));
    ExpectNear(ground.mNormal, Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(ground.mD, -2.0f);
    ground.TransformBy(Transform(Quaternion(Vector3(0, 0, 1), kPi / 2), Vector3::Zero));
    ExpectNear(ground.mNormal, Vector3(-1, 0, 0));
    EXPECT_NEAR(ground.mD, -2.0f, 1e-6f);
    EXPECT_NEAR(ground.Distance(Vector3(-2, 7, 3)), 0.0f, 1e-5f);

    const Plane p(Vector3(0, 1, 0), -1);  // y = 1
    Vector3 out(9, 9, 9);
    EXPECT_FALSE(p.RayIntersect(Vector3(0, 0, 0), Vector3(1, 0, 0), out));
    EXPECT_EQ(out, Vector3(9, 9, 9));
    EXPECT_TRUE(p.RayIntersect(Vector3(0, 0, 0), Vector3(0, 2, 1), out));
    ExpectNear(out, Vector3(0, 1, 0.5f));
    EXPECT_TRUE(p.RayIntersect(Vector3(0, 0, 0), Vector3(0, -1, 0), out));  // behind the origin
    ExpectNear(out, Vector3(0, 1, 0));
}

TEST(Polar, FromAndToCartesian) {
    const Polar fwd(Vector3(0, 0, 2));
    EXPECT_FLOAT_EQ(fwd.r, 2.0f);
    EXPECT_FLOAT_EQ(fwd.yaw, 0.0f);
    EXPECT_FLOAT_EQ(fwd.pitch, 0.0f);
    const Polar left(Vector3(3, 0, 0));
    EXPECT_FLOAT_EQ(left.yaw, kPi / 2);
    const Polar up(Vector3(0, 5, 0));
    EXPECT_FLOAT_EQ(up.pitch, -kPi / 2);
    const Polar zero(Vector3::Zero);
    EXPECT_EQ(zero, Polar(0, 0, 0));
    for (const Vector3& v : {Vector3(1, 2, 3), Vector3(-4, -1, 0.5f), Vector3(0, -3, 0), Vector3(0.1f, 0, -7)})
        ExpectNear(Polar(v).GetVector3(), v, 1e-5f);
}

TEST(MathText, RoundTripAndAcceptedForms) {
    const Vector3 samples[] = {{0, 0, 0}, {1, -2.5f, 3}, {0.1f, 1e-7f, -123456.78f}, {1e30f, -0.0f, 3.3333333f}};
    for (const Vector3& v : samples) {
        Vector3 back(7, 7, 7);
        ASSERT_TRUE(FromString(ToString(v), back)) << ToString(v);
        EXPECT_EQ(back, v);
    }
    EXPECT_EQ(ToString(Vector3(1, -2.5f, 0.1f)), "1 -2.5 0.1");
    EXPECT_EQ(ToString(Quaternion::kIdentity), "0 0 0 1");
    EXPECT_EQ(ToString(Color::Red), "1 0 0 1");

    const struct { const char* text; bool ok; } table[] = {
        {"1 2 3", true}, {"1,2,3", true}, {"(1, 2, 3)", true}, {"  ( 1 2 3 ) ", true}, {"+1 2 3", true},
        {"1 2", false}, {"1 2 3 4", false}, {"(1 2 3", false}, {"1 2 3)", false}, {"a b c", false}, {"", false},
    };
    for (const auto& row : table) {
        Vector3 v(7, 7, 7);
        EXPECT_EQ(FromString(row.text, v), row.ok) << row.text;
        EXPECT_EQ(v, row.ok ? Vector3(1, 2, 3) : Vector3(7, 7, 7)) << row.text;
    }
    Transform t;
    ASSERT_TRUE(FromString(ToString(Transform(Quaternion(0, 0.6f, 0, 0.8f), Vector3(1, 2, 3))), t));
    EXPECT_EQ(t, Transform(Quaternion(0, 0.6f, 0, 0.8f), Vector3(1, 2, 3)));
    Polar p;
    ASSERT_TRUE(FromString("1 0.5 -0.25", p));
    EXPECT_EQ(p, Polar(1, 0.5f, -0.25f));
}
