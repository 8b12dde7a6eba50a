// Process signals as host events: SIGINT and SIGTERM ask to quit, SIGUSR1 raises
// a memory warning. The handlers only set flags (and, for a quit, call the
// interrupt given to Install, which must be as safe); the display link collects them.
// A quit signal must be answered (taken by TakeEvents) within kAnswerSeconds,
// and may come only once: a second one, or one not answered in time (the main
// thread is stuck in a long native call), ends the program at once with exit
// code 128 + the signal's number and a message on standard error.
#pragma once

#include <vector>

#include "Platforms/Host/HostEvent.h"

class HostSignals {
public:
    static constexpr unsigned kAnswerSeconds = 3;

    // interrupt: called in the handler of the first quit signal (may be null).
    static void Install(void (*interrupt)() = nullptr);
    // No more interrupts. The handlers stay until the process exits: a quit
    // signal that comes after the stop (while the process ends) still ends it
    // with its exit code and message, not by the signal's default action.
    static void Uninstall();
    // Appends a kMemoryWarning and/or kQuit event for each signal seen since the last call.
    static void TakeEvents(std::vector<HostEvent>& out);
};
