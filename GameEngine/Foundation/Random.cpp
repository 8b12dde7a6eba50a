// Random integers.
#include "Foundation/Random.h"

#include <cstdint>
#include <cstdlib>

int Random::RandomInt(int lo, int hi) {
    // Single precision on purpose: the same draws give the same picks. The
    // draw is scaled by the generator's own range, so every value is reachable
    // whatever RAND_MAX is. The span and the sum are wider than an int, so
    // any two ints give a value of the span.
    const float unit = float(rand()) / (float(RAND_MAX) + 1.0f);
    const int64_t span = int64_t(hi) + 1 - int64_t(lo);
    const int64_t v = int64_t(lo) + int64_t(float(span) * unit);
    return v > hi ? hi : int(v);
}
