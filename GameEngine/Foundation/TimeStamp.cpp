// Time stamps over the monotonic clock, in nanosecond cycles.
#include "Foundation/TimeStamp.h"

#include <algorithm>
#include <atomic>
#include <ctime>

// Stamps older than the last ResetAll count from it instead.
static std::atomic<unsigned long long> sResetCycles{0};
static unsigned long long (*sClock)() = nullptr;

void TimeStamp::SetClock(unsigned long long (*cycles)()) { sClock = cycles; }

unsigned long long TimeStamp::GetCycles() {
    if (sClock) return sClock();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (unsigned long long)ts.tv_sec * 1000000000ull + (unsigned long long)ts.tv_nsec;
}

double TimeStamp::SecondsPerCycle() { return 1e-9; }

void TimeStamp::ResetAll() { sResetCycles.store(GetCycles(), std::memory_order_relaxed); }

void TimeStamp::Reset() { mCycles = GetCycles(); }

double TimeStamp::Elapsed() const {
    const unsigned long long start = std::max(mCycles, sResetCycles.load(std::memory_order_relaxed));
    const unsigned long long now = GetCycles();
    return now > start ? double(now - start) * SecondsPerCycle() : 0.0;
}
