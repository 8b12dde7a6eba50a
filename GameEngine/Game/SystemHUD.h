// The system's heads-up display: this platform has none to show.
#pragma once

#include "Foundation/String.h"

class SystemHUD {
public:
    bool CanActivate() const { return false; }
    bool Activate() { return false; }
    void SetBGTexture(const String&) {}

    static SystemHUD msHUD;
};
