// Objects called once per updated frame (path movers, physics, light groups,
// footsteps, lip sync, idles, subtitles, timed text, the dialog interfaces).
#pragma once

class Periodic {
public:
    Periodic();
    virtual ~Periodic();
    virtual void PeriodicCall() = 0;

    // Calls every periodic object once, from the head of the list. An object may
    // leave the list (or delete itself) during its own call.
    static void CallPeriodics();

private:
    Periodic* mpPrev = nullptr;
    Periodic* mpNext = nullptr;
    static Periodic* smpHead;
    static Periodic* smpTail;
    static Periodic* smpWalkCurrent;   // the object being called, null once it is gone
    static Periodic* smpWalkNext;      // where the walk resumes after such a removal
};
