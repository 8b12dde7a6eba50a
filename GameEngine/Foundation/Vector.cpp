// Vector3 length operations.
#include "Foundation/Vector.h"

float Vector3::DistanceXZ(const Vector3& v) const {
    const float dx = x - v.x, dz = z - v.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The direction of v scaled by a power of two (exact) so that its largest
// component has magnitude in [1, 2): squares can neither overflow nor
// underflow. Gives false for the zero vector and for non-finite components.
static bool ScaledDirection(const Vector3& v, Vector3& unit, float& length) {
    const float big = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    if (!(big > 0.0f) || !std::isfinite(big)) return false;
    const int e = std::ilogb(big);
    const Vector3 s(std::ldexp(v.x, -e), std::ldexp(v.y, -e), std::ldexp(v.z, -e));
    const float scaled = s.Length();
    unit = s * (1.0f / scaled);
    length = std::ldexp(scaled, e);
    return true;
}

float Vector3::Normalize(float length) {
    Vector3 unit;
    float old = 0.0f;
    if (!ScaledDirection(*this, unit, old)) return Length();
    *this = unit * length;
    return old;
}

// Only a zero vector, which has no direction, comes back as it is.
Vector3 Vector3::Normalized(float length) const {
    Vector3 unit;
    float old = 0.0f;
    return ScaledDirection(*this, unit, old) ? unit * length : *this;
}

bool Vector3::IsNormal() const {
    return std::fabs(LengthSquared() - 1.0f) < 1e-4f;
}
