// Vector2, Vector3 and Vector4: plain float vectors, laid out as their components.
// Vector3 is {x, y, z}; points are row vectors (see Matrix.h).
#pragma once

#include <cmath>

class Vector2 {
public:
    float x, y;

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    constexpr Vector2(float vx, float vy) : x(vx), y(vy) {}

    constexpr Vector2 operator+(const Vector2& v) const { return {x + v.x, y + v.y}; }
    constexpr Vector2 operator-(const Vector2& v) const { return {x - v.x, y - v.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& v) { x += v.x; y += v.y; return *this; }
    Vector2& operator-=(const Vector2& v) { x -= v.x; y -= v.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vector2& v) const { return !(*this == v); }

    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float LengthSquared() const { return x * x + y * y; }
};

class Vector3 {
public:
    float x, y, z;

    // Engine-wide constants; constant-initialised, so any global may copy them.
    static const Vector3 Zero;      // (0, 0, 0)
    static const Vector3 Identity;  // (1, 1, 1)
    static const Vector3 Up;        // (0, 1, 0)
    static const Vector3 Down;      // (0, -1, 0)
    static const Vector3 Right;     // (-1, 0, 0)
    static const Vector3 Left;      // (1, 0, 0)
    static const Vector3 Forward;   // (0, 0, 1): a node looks along it
    static const Vector3 Backward;  // (0, 0, -1)

    constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}

    constexpr Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    // Cross product.
    constexpr Vector3 operator^(const Vector3& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    Vector3& operator+=(const Vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3& operator-=(const Vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    constexpr bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vector3& v) const { return !(*this == v); }

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    float Length() const { return std::sqrt(LengthSquared()); }
    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    float Distance(const Vector3& v) const { return (*this - v).Length(); }
    constexpr float Distance2(const Vector3& v) const { return (*this - v).LengthSquared(); }
    // Distance over x and z only (the ground plane).
    float DistanceXZ(const Vector3& v) const;

    // Scales in place to the given length and returns the old length. Every
    // finite non-zero vector, however long or short, gets the length; the zero
    // vector is left unchanged (0 returned).
    float Normalize(float length = 1.0f);
    // A copy scaled to the given length; a zero vector comes back unchanged.
    Vector3 Normalized(float length = 1.0f) const;
    // Of unit length, within float rounding.
    bool IsNormal() const;
};

constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
// Componentwise product.
constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

inline constexpr Vector3 Vector3::Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Identity{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::Up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::Down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::Right{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Left{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::Backward{0.0f, 0.0f, -1.0f};

class Vector4 {
public:
    float x, y, z, w;

    constexpr Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}
    constexpr Vector4(const Vector3& v, float vw) : x(v.x), y(v.y), z(v.z), w(vw) {}

    constexpr Vector4 operator+(const Vector4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    constexpr Vector4 operator-(const Vector4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    constexpr bool operator!=(const Vector4& v) const { return !(*this == v); }
};
