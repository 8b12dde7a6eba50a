// Vector3 length operations.
#include "Foundation/Vector.h"

#include <cstdint>
#include <cstring>

float Vector3::DistanceXZ(const Vector3& v) const {
    const float dx = x - v.x, dz = z - v.z;
    return std::sqrt(dx * dx + dz * dz);
}

// 2^k for a normal float exponent, made from its bits.
static float PowerOfTwo(int k) {
    const uint32_t bits = uint32_t(k + 127) << 23;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// fmax without the library call: a NaN loses to a number.
static float Larger(float a, float b) { return (a >= b || b != b) ? a : b; }

// The direction of v scaled by a power of two (exact) so that its largest
// component has magnitude in [1, 2): squares can neither overflow nor
// underflow. Gives false for the zero vector and for non-finite components.
static bool ScaledDirection(const Vector3& v, Vector3& unit, float& length) {
    const float big = Larger(std::fabs(v.x), Larger(std::fabs(v.y), std::fabs(v.z)));
    if (!(big > 0.0f) || !std::isfinite(big)) return false;
    uint32_t bits;
    std::memcpy(&bits, &big, sizeof bits);
    const int e = int(bits >> 23) - 127;
    Vector3 s;
    float scaled;
    if (e >= -126 && e <= 126) {
        // A product with a power of two rounds as ldexp does, so the
        // multiplications give ldexp's results without its calls.
        const float down = PowerOfTwo(-e);
        s = Vector3(v.x * down, v.y * down, v.z * down);
        scaled = s.Length();
        length = scaled * PowerOfTwo(e);
    } else {   // 2^-e is past a float: a denormal or the top exponent
        const int d = std::ilogb(big);
        s = Vector3(std::ldexp(v.x, -d), std::ldexp(v.y, -d), std::ldexp(v.z, -d));
        scaled = s.Length();
        length = std::ldexp(scaled, d);
    }
    unit = s * (1.0f / scaled);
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
