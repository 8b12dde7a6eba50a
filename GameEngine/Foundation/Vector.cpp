// Vector3 length operations.
#include "Foundation/Vector.h"

float Vector3::DistanceXZ(const Vector3& v) const {
    const float dx = x - v.x, dz = z - v.z;
    return std::sqrt(dx * dx + dz * dz);
}

float Vector3::Normalize(float length) {
    const float old = Length();
    if (old < 1e-20f) return 0.0f;
    *this *= length / old;
    return old;
}

// No 1e-20 floor as in Normalize; only a zero vector, which has no direction,
// comes back as it is instead of as NaNs.
Vector3 Vector3::Normalized(float length) const {
    const float old = Length();
    return old == 0.0f ? *this : *this * (length / old);
}

bool Vector3::IsNormal() const {
    return std::fabs(LengthSquared() - 1.0f) < 1e-4f;
}
