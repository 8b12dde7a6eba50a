// What the Host layer needs of the layers above it, one group per class that
// needs it. Filled in by the engine's ConnectServices() (and by tests); an
// operation not filled in does nothing and answers false, 0 or null.
#pragma once

#include "Platforms/Host/AppleLayer.h"
#include "Platforms/Host/HostDisplay.h"

struct HostServices {
    QVN_AlertDelegate::Services mAlert;
    HostDisplay::Services       mDisplay;
};

inline HostServices& GetHostServices() {
    static HostServices sServices;
    return sServices;
}
