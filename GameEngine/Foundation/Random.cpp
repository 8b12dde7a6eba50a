// Random integers.
#include "Foundation/Random.h"

#include <cstdlib>

int Random::RandomInt(int lo, int hi) {
    // Single precision on purpose: the same draws give the same picks. The
    // draw is scaled by the generator's own range, so every value is reachable
    // whatever RAND_MAX is.
    const float unit = float(rand()) / (float(RAND_MAX) + 1.0f);
    const int v = lo + int(float(hi + 1 - lo) * unit);
    return v > hi ? hi : v;
}
