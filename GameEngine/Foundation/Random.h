// Pseudo-random numbers from the C library's rand() (not seeded here).
#pragma once

class Random {
public:
    // lo..hi, both included.
    static int RandomInt(int lo, int hi);
};
