// The phone's platform object: the Apple family's, with the device's user folder.
#pragma once

#include "Game/Platform.h"

class Platform_iPhone : public Platform_Apple {
public:
    // One worker thread per processor the engine may run on.
    void GetSystemInformation(SystemInformation& info) override;
    // The user's documents folder, created with mode 0700 when missing.
    Ptr<FileSys_Directory> CreateUserDirectory() override;
};
