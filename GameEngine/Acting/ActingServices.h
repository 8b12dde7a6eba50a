// What the acting layer needs of the layers above it. Filled in by the engine's
// ConnectServices() (and by tests); an operation not filled in does nothing and
// answers 0.
#pragma once

#include "Foundation/Service.h"

struct ActingServices {
    // The classic dialog instance a mood change belongs to (-1: none); the
    // classic dialog manager answers once it is connected.
    Service<int()> mCurrentSingleDialogInstanceID;
};

inline ActingServices& GetActingServices() {
    static ActingServices sServices;
    return sServices;
}
