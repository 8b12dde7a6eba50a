// Quaternion {x, y, z, w}: rotations. Products are Hamilton products, so
// (a * b) turns by b first, then by a; vectors turn as q v q*.
#pragma once

#include <cstdint>

#include "Foundation/Vector.h"

class Quaternion {
public:
    float x, y, z, w;

    static const Quaternion kIdentity;   // (0, 0, 0, 1)
    static const Quaternion kBackward;   // a half turn about Vector3::Up

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}
    // Rotation about an axis by an angle in radians, normalised.
    Quaternion(const Vector3& axis, float angle);

    // Hamilton product.
    constexpr Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }
    // The conjugate of the argument times this quaternion: this rotation relative to q.
    constexpr Quaternion operator/(const Quaternion& q) const { return q.Conjugate() * *this; }
    constexpr Quaternion Conjugate() const { return {-x, -y, -z, w}; }
    constexpr bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    constexpr bool operator!=(const Quaternion& q) const { return !(*this == q); }

    // Unit length; a quaternion shorter than 1e-20 becomes the identity.
    void Normalize();
    constexpr float Dot(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

    // Angles in radians: a rotation by a1 about X, then a2 about Y, then a3 about Z.
    void SetEuler(float a1, float a2, float a3);
    // The inverse of SetEuler; near the poles (|pitch| of the Y turn close to 90°)
    // the Z angle is 0 and the X angle carries the whole remaining turn.
    void GetEuler(float& a1, float& a2, float& a3) const;
    // For a unit direction: pitch -asin(y), yaw atan2(x, z), no roll, so that
    // Vector3::Forward turns to it. A direction that is not unit leaves this unchanged.
    void SetDirection(const Vector3& dir);

    // Interpolates toward q along the shorter arc (linear when nearly parallel);
    // the result is not normalised and t may lie outside [0, 1]. Slerp and NLerp
    // are the same operation.
    void Slerp(const Quaternion& q, float t, Quaternion& out) const;
    void NLerp(const Quaternion& q, float t, Quaternion& out) const { Slerp(q, t, out); }

    // 32-bit form: bits 0-2 signs of x, y, z (with w made non-negative),
    // bits 3-13 int(sqrt(1 - w) * 2047), bits 14-31 the axis direction's
    // row and cell on a polar grid. Compress normalises this quaternion first.
    uint32_t Compress();
    static Quaternion Decompress(unsigned long code);
};

inline constexpr Quaternion Quaternion::kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Quaternion Quaternion::kBackward{0.0f, 1.0f, 0.0f, 0.0f};

// The vector turned by the quaternion, and by its inverse.
Vector3 operator*(const Vector3& v, const Quaternion& q);
Vector3 operator/(const Vector3& v, const Quaternion& q);
