// Plane {mNormal, mD}: the points p with n . p + d = 0 for a unit normal n;
// a point is inside (in front) when n . p + d > 0.
#pragma once

#include "Foundation/Transform.h"
#include "Foundation/Vector.h"

class Plane {
public:
    Vector3 mNormal;
    float   mD = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3& normal, float d) : mNormal(normal), mD(d) {}

    // Signed distance n . p + d.
    constexpr float Distance(const Vector3& p) const { return Dot(mNormal, p) + mD; }

    // Moves the plane by a transform: the point -d * n is mapped, n is turned,
    // and d = -(n' . p').
    void TransformBy(const Transform& t);

    // The point where the line o + s * v meets the plane, also behind the origin.
    // False, with out untouched, when the line is parallel (n . v is 0).
    bool RayIntersect(const Vector3& o, const Vector3& v, Vector3& out) const;
};
