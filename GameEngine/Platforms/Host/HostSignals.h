// Process signals as host events: SIGINT and SIGTERM ask to quit, SIGUSR1 raises
// a memory warning. The handlers only set flags; the display link collects them.
#pragma once

#include <vector>

#include "Platforms/Host/HostEvent.h"

class HostSignals {
public:
    static void Install();
    static void Uninstall();
    // Appends a kMemoryWarning and/or kQuit event for each signal seen since the last call.
    static void TakeEvents(std::vector<HostEvent>& out);
};
