// BoundingBox {mMin, mMax}: an axis-aligned box by its two corners, with the
// point, segment and triangle tests that culling and picking use.
#pragma once

#include "Foundation/Vector.h"

class BoundingBox {
public:
    Vector3 mMin;
    Vector3 mMax;

    constexpr BoundingBox() = default;
    constexpr BoundingBox(const Vector3& lo, const Vector3& hi) : mMin(lo), mMax(hi) {}

    // (min + max) * 0.5 and (max - min) * 0.5, per axis.
    Vector3 Center() const { return (mMin + mMax) * 0.5f; }
    Vector3 Extents() const { return (mMax - mMin) * 0.5f; }
    void GetCenter(Vector3* out) const { *out = Center(); }

    // Sets the box to one point; grows it to include a point.
    void Start(const Vector3& p) { mMin = mMax = p; }
    void AddPoint(const Vector3& p);

    // Corner i: bit 0 chooses x, bit 1 y, bit 2 z; a set bit chooses the minimum.
    void GetCorner(int i, Vector3* out) const;
    // The eight corners, in GetCorner order.
    void GetCorners(Vector3* out) const;

    // Bounds inclusive.
    bool PointInBox(const Vector3& p) const;

    // Whether the segment a-b touches the box. With t: 0 when a is inside,
    // 1 when only b is inside, else the fraction at which the segment enters.
    // With entry: also the point at that fraction.
    bool CollideWithLine(const Vector3& a, const Vector3& b) const;
    bool CollideWithLine(const Vector3& a, const Vector3& b, float* t) const;
    bool CollideWithLine(const Vector3& a, const Vector3& b, float* t, Vector3* entry) const;

    // Whether the triangle meets the box (separating-axis test).
    bool CollideWithTriangle(const Vector3& a, const Vector3& b, const Vector3& c) const;

    constexpr bool operator==(const BoundingBox& o) const { return mMin == o.mMin && mMax == o.mMax; }
    constexpr bool operator!=(const BoundingBox& o) const { return !(*this == o); }
};
