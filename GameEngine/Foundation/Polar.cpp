// Polar conversions to and from Cartesian vectors.
#include "Foundation/Polar.h"

#include <algorithm>

Polar::Polar(const Vector3& v) {
    Vector3 unit = v;
    r = unit.Normalize();
    yaw = std::atan2(unit.x, unit.z);
    pitch = -std::asin(std::clamp(unit.y, -1.0f, 1.0f));
}

Vector3 Polar::GetVector3() const {
    const float c = std::cos(pitch);
    return {r * c * std::sin(yaw), -r * std::sin(pitch), r * c * std::cos(yaw)};
}
