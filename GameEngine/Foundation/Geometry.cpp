// Geometry helpers.
#include "Foundation/Geometry.h"

#include <atomic>
#include <cmath>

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
