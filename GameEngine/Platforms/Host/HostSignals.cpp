// Signal handlers that only set flags, read back on the main thread.
#include "Platforms/Host/HostSignals.h"

#include <csignal>

static volatile std::sig_atomic_t sQuitRaised = 0;
static volatile std::sig_atomic_t sMemoryWarningRaised = 0;

static void OnQuitSignal(int) { sQuitRaised = 1; }
static void OnMemorySignal(int) { sMemoryWarningRaised = 1; }

static void SetHandler(int sig, void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void HostSignals::Install() {
    SetHandler(SIGINT, OnQuitSignal);
    SetHandler(SIGTERM, OnQuitSignal);
    SetHandler(SIGUSR1, OnMemorySignal);
}

void HostSignals::Uninstall() {
    SetHandler(SIGINT, SIG_DFL);
    SetHandler(SIGTERM, SIG_DFL);
    SetHandler(SIGUSR1, SIG_DFL);
}

void HostSignals::TakeEvents(std::vector<HostEvent>& out) {
    if (sMemoryWarningRaised) {
        sMemoryWarningRaised = 0;
        out.push_back(HostEvent{HostEvent::kMemoryWarning, 0, 0.0f, 0.0f});
    }
    if (sQuitRaised) {
        sQuitRaised = 0;
        out.push_back(HostEvent{HostEvent::kQuit, 0, 0.0f, 0.0f});
    }
}
