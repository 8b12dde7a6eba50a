// Signal handlers that only set flags, read back on the main thread, and the
// last resort for a quit signal nothing answers.
#include "Platforms/Host/HostSignals.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

static volatile std::sig_atomic_t sQuitRaised = 0;
// Quit signals since Install; threads may take two signals at once, so exactly one is first.
static std::atomic<int> sQuitSignals{0};
static_assert(std::atomic<int>::is_always_lock_free, "counted in signal handlers");
static volatile std::sig_atomic_t sUnanswered = 0;    // the quit signal not yet taken, or 0
static volatile std::sig_atomic_t sMemoryWarningRaised = 0;
static void (*sInterrupt)() = nullptr;

// Only async-signal-safe calls from here on.
static void EndAtOnce(int sig, const char* why) {
    const char* name = sig == SIGINT ? "SIGINT" : "SIGTERM";
    for (const char* part : {"HostSignals: ", name, why, ", ending at once\n"})
        if (write(STDERR_FILENO, part, std::strlen(part)) < 0) break;
    _exit(128 + sig);
}

static void OnQuitSignal(int sig) {
    if (sQuitSignals.fetch_add(1) > 0) EndAtOnce(sig, " a second time");
    sUnanswered = sig;
    sQuitRaised = 1;
    if (sInterrupt) sInterrupt();
    alarm(HostSignals::kAnswerSeconds);
}

static void OnAnswerTimeout(int) {
    if (const int sig = sUnanswered) EndAtOnce(sig, " not answered in time (a long native call?)");
}

static void OnMemorySignal(int) { sMemoryWarningRaised = 1; }

static void SetHandler(int sig, void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void HostSignals::Install(void (*interrupt)()) {
    sInterrupt = interrupt;
    sQuitSignals = 0;
    sUnanswered = 0;
    SetHandler(SIGALRM, OnAnswerTimeout);
    SetHandler(SIGINT, OnQuitSignal);
    SetHandler(SIGTERM, OnQuitSignal);
    SetHandler(SIGUSR1, OnMemorySignal);
}

void HostSignals::Uninstall() { sInterrupt = nullptr; }

void HostSignals::TakeEvents(std::vector<HostEvent>& out) {
    if (sMemoryWarningRaised) {
        sMemoryWarningRaised = 0;
        out.push_back(HostEvent{HostEvent::kMemoryWarning, 0, 0.0f, 0.0f});
    }
    if (sQuitRaised) {
        sUnanswered = 0;
        alarm(0);
        sQuitRaised = 0;
        out.push_back(HostEvent{HostEvent::kQuit, 0, 0.0f, 0.0f});
    }
}
