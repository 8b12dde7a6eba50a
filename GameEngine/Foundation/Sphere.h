// Sphere {mCenter, mRadius}: the culling sphere of meshes.
#pragma once

#include "Foundation/Vector.h"

class Sphere {
public:
    Vector3 mCenter;
    float   mRadius = 0.0f;

    constexpr Sphere() = default;
    constexpr Sphere(const Vector3& centre, float radius) : mCenter(centre), mRadius(radius) {}

    constexpr bool operator==(const Sphere& s) const { return mCenter == s.mCenter && mRadius == s.mRadius; }
    constexpr bool operator!=(const Sphere& s) const { return !(*this == s); }
};
