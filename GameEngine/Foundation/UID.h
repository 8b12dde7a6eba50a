// Unique ids: a generator hands out increasing ids from 1; an owner holds
// one id (-1 for none).
#pragma once

#include "Foundation/String.h"

namespace UID {

class Generator {
public:
    static constexpr int kMaxID = 0x7FFFFFFF;

    // The id that stands for no id.
    static int UninitUID() { return -1; }

    // Returns the current id and moves past it when `advance` is set. At
    // kMaxID the generator first wraps back to 1 (and says so).
    int  GetNextUniqueID(bool advance);
    void Reset() { miNextUniqueID = 1; }

    int miNextUniqueID = 1;
};

class Owner {
public:
    Owner() = default;
    explicit Owner(Generator& generator) : miUniqueID(generator.GetNextUniqueID(true)) {}

    int miUniqueID = Generator::UninitUID();
};

}  // namespace UID

// A fresh GUID text where the platform has one; this platform has none and
// answers the empty string.
String GetSystemGUIDString();
