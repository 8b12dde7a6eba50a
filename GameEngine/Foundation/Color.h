// Color {r, g, b, a} in floats and Color8, the packed four-byte form
// stored as b, g, r, a.
#pragma once

#include <cstdint>

class Color {
public:
    float r, g, b, a;

    // Constant-initialised, so global records that default to them copy real values.
    static const Color Black;  // (0, 0, 0, 1)
    static const Color White;  // (1, 1, 1, 1)
    static const Color Red;    // (1, 0, 0, 1)

    constexpr Color() : r(0.0f), g(0.0f), b(0.0f), a(1.0f) {}
    constexpr Color(float cr, float cg, float cb, float ca = 1.0f) : r(cr), g(cg), b(cb), a(ca) {}

    constexpr Color operator+(const Color& c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    constexpr Color operator-(const Color& c) const { return {r - c.r, g - c.g, b - c.b, a - c.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    // Multiplies all four channels, alpha too, by the reciprocal.
    Color operator/(float s) const { return *this * (1.0f / s); }
    Color& operator+=(const Color& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    constexpr bool operator==(const Color& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    // True when any of r, g, b, a differs.
    constexpr bool operator!=(const Color& c) const { return !(*this == c); }
};

inline constexpr Color Color::Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Red{1.0f, 0.0f, 0.0f, 1.0f};

class Color8 {
public:
    uint8_t b, g, r, a;

    constexpr Color8() : b(0), g(0), r(0), a(0) {}
    constexpr Color8(uint8_t cr, uint8_t cg, uint8_t cb, uint8_t ca) : b(cb), g(cg), r(cr), a(ca) {}
    // Each channel times 255, truncated toward zero, low eight bits kept;
    // negative (and NaN) channels give 0.
    explicit Color8(const Color& c);

    // The four bytes as one little-endian word (b in the low byte).
    constexpr uint32_t GetPacked() const {
        return (uint32_t)b | ((uint32_t)g << 8) | ((uint32_t)r << 16) | ((uint32_t)a << 24);
    }
};
