// A point on the system's absolute clock. ResetAll restarts every stamp at
// once, so that time spent suspended is not measured.
#pragma once

class TimeStamp {
public:
    TimeStamp() { Reset(); }
    // Takes the present moment.
    void   Reset();
    // Seconds since the stamp was taken (or since the last ResetAll).
    double Elapsed() const;

    static unsigned long long GetCycles();
    static double SecondsPerCycle();
    static void   ResetAll();
    // Where the cycles come from (nanoseconds); null restores the monotonic clock.
    static void   SetClock(unsigned long long (*cycles)());

private:
    unsigned long long mCycles;
};
