// Quaternion construction, Euler angles, interpolation and the 32-bit packed form.
#include "Foundation/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Polar.h"

static constexpr float kPi = 3.14159265358979323846f;
static constexpr float kRadToDeg = 180.0f / kPi;
static constexpr float kDegToRad = kPi / 180.0f;

Quaternion::Quaternion(const Vector3& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle * 0.5f);
    Normalize();
}

void Quaternion::Normalize() {
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-20f) {
        *this = kIdentity;
        return;
    }
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
    w *= inv;
}

void Quaternion::SetEuler(float a1, float a2, float a3) {
    const float s1 = std::sin(a1 * 0.5f), c1 = std::cos(a1 * 0.5f);
    const float s2 = std::sin(a2 * 0.5f), c2 = std::cos(a2 * 0.5f);
    const float s3 = std::sin(a3 * 0.5f), c3 = std::cos(a3 * 0.5f);
    x = s1 * c2 * c3 - c1 * s2 * s3;
    y = c1 * s2 * c3 + s1 * c2 * s3;
    z = c1 * c2 * s3 - s1 * s2 * c3;
    w = c1 * c2 * c3 + s1 * s2 * s3;
    Normalize();
}

void Quaternion::GetEuler(float& a1, float& a2, float& a3) const {
    // test = sin(a2) / 2; beyond ±0.499 a1 and a3 can no longer be told apart.
    const float test = w * y - x * z;
    if (test > 0.499f) {
        a1 = 2.0f * std::atan2(x, w);
        a2 = kPi * 0.5f;
        a3 = 0.0f;
        return;
    }
    if (test < -0.499f) {
        a1 = 2.0f * std::atan2(x, w);
        a2 = -kPi * 0.5f;
        a3 = 0.0f;
        return;
    }
    a1 = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y));
    a2 = std::asin(2.0f * test);
    a3 = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
}

void Quaternion::SetDirection(const Vector3& dir) {
    if (!dir.IsNormal()) return;
    const float pitch = -std::asin(std::clamp(dir.y, -1.0f, 1.0f));
    const float yaw = std::atan2(dir.x, dir.z);
    SetEuler(pitch, yaw, 0.0f);
}

void Quaternion::Slerp(const Quaternion& to, float t, Quaternion& out) const {
    Quaternion q = to;
    float d = Dot(q);
    if (d < 0.0f) {
        q = {-q.x, -q.y, -q.z, -q.w};
        d = -d;
    }
    float wa, wb;
    if (1.0 - (double)d > 0.000001) {
        const float theta = std::acos(std::min(d, 1.0f));
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    } else {
        wa = 1.0f - t;
        wb = t;
    }
    out = {x * wa + q.x * wb, y * wa + q.y * wb, z * wa + q.z * wb, w * wa + q.w * wb};
}

uint32_t Quaternion::Compress() {
    Normalize();
    // A NaN would make the integer conversions below undefined.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) return 0;
    Quaternion q = *this;
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    uint32_t code = 0;
    if (q.x < 0.0f) code |= 1u;
    if (q.y < 0.0f) code |= 2u;
    if (q.z < 0.0f) code |= 4u;
    const float wc = std::clamp(q.w, 0.0f, 1.0f);
    code |= (uint32_t)(int)(std::sqrt(1.0f - wc) * 2047.0f) << 3;

    const Vector3 axis(std::fabs(q.x), std::fabs(q.y), std::fabs(q.z));
    if (axis.LengthSquared() > 0.0f) {
        const Polar p(axis);
        const float first = std::fabs(p.yaw) * kRadToDeg;
        const float second = std::fabs(p.pitch) * kRadToDeg;
        const int row = std::clamp(510 - (int)(second / 90.0f * 510.0f), 0, 510);
        const int cell = std::clamp((int)(first / 90.0f * (float)(2 * row)), 0, 2 * row);
        code |= (uint32_t)(row * row + cell) << 14;
    }
    return code;
}

Quaternion Quaternion::Decompress(unsigned long code) {
    const uint32_t bits = (uint32_t)code;
    const uint32_t wbits = (bits >> 3) & 0x7FFu;
    if (wbits == 0) return kIdentity;
    const float a = (float)wbits / 2047.0f;
    const float w = 1.0f - a * a;

    const uint32_t i = bits >> 14;
    const uint32_t row = (uint32_t)std::sqrt((double)i);
    const uint32_t cell = i - row * row;
    const float first = row ? (float)cell / (float)(2 * row) * 90.0f : 0.0f;
    const float second = (float)(510.0f - (float)row) / 510.0f * 90.0f;
    // The angles are magnitudes; the sign bits alone say which way each axis points.
    const Vector3 dir = Polar(1.0f, first * kDegToRad, second * kDegToRad).GetVector3();
    Vector3 axis(std::fabs(dir.x), std::fabs(dir.y), std::fabs(dir.z));
    axis *= std::sqrt(std::max(0.0f, 1.0f - w * w));
    if (bits & 1u) axis.x = -axis.x;
    if (bits & 2u) axis.y = -axis.y;
    if (bits & 4u) axis.z = -axis.z;
    Quaternion q(axis.x, axis.y, axis.z, w);
    q.Normalize();
    return q;
}

Vector3 operator*(const Vector3& v, const Quaternion& q) {
    const Vector3 u(q.x, q.y, q.z);
    const Vector3 t = (u ^ v) * 2.0f;
    return v + t * q.w + (u ^ t);
}

Vector3 operator/(const Vector3& v, const Quaternion& q) {
    return v * q.Conjugate();
}
