// Polar {r, yaw, pitch}: a vector as a length and two angles in radians,
// yaw about Y from +z toward +x, pitch about X (positive turns +z toward -y).
#pragma once

#include "Foundation/Vector.h"

class Polar {
public:
    float r, yaw, pitch;

    constexpr Polar() : r(0.0f), yaw(0.0f), pitch(0.0f) {}
    constexpr Polar(float pr, float pyaw, float ppitch) : r(pr), yaw(pyaw), pitch(ppitch) {}
    // r = |v|; yaw = atan2(x, z) and pitch = -asin(y) of v scaled to length 1.
    explicit Polar(const Vector3& v);

    // The Cartesian vector: the inverse of Polar(Vector3).
    Vector3 GetVector3() const;

    constexpr bool operator==(const Polar& p) const { return r == p.r && yaw == p.yaw && pitch == p.pitch; }
    constexpr bool operator!=(const Polar& p) const { return !(*this == p); }
};
