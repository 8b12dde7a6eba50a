// Random integers.
#include "Foundation/Random.h"

#include <cstdlib>

int Random::RandomInt(int lo, int hi) {
    // Single precision on purpose: the same draws give the same picks.
    const float unit = float(rand()) * (1.0f / 2147483648.0f);
    const int v = lo + int(float(hi + 1 - lo) * unit);
    return v > hi ? hi : v;
}
