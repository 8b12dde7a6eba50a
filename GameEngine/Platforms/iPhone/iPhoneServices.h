// What the iPhone layer needs of the layers above it, one group per class that
// needs it. Filled in by the engine's ConnectServices() (and by tests); an
// operation not filled in does nothing and answers false, 0 or null.
#pragma once

#include "Platforms/iPhone/GameWindow_iPhone.h"

struct iPhoneServices {
    GameWindow_iPhone::Services mGameWindow;
};

inline iPhoneServices& GetiPhoneServices() {
    static iPhoneServices sServices;
    return sServices;
}
