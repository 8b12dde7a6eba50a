// Color8 packing.
#include "Foundation/Color.h"

#include <cmath>

// Truncation of c * 255 kept to its low eight bits. Huge values would be
// undefined to convert to an integer, so they are reduced modulo 256 first.
static uint8_t PackChannel(float c) {
    const double v = (double)c * 255.0;
    if (!(v > 0.0) || std::isinf(v)) return 0;
    return (uint8_t)(uint64_t)std::fmod(std::trunc(v), 256.0);
}

Color8::Color8(const Color& c)
    : b(PackChannel(c.b)), g(PackChannel(c.g)), r(PackChannel(c.r)), a(PackChannel(c.a)) {}
