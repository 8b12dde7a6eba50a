// Objects called once per frame. Each links itself at the front of the
// periodic list while it lives; CallPeriodics walks the list from the front
// and survives objects that unlink themselves (or the next one) during
// their call.
//
// An object whose call would do nothing for a while may leave the walk
// (Sleep) and come back (Wake) at the place its age gives it, so the order of
// the calls that do something is the order the full list would give.
#pragma once

#include <cstdint>

class Periodic {
public:
    Periodic();
    virtual ~Periodic();
    Periodic(const Periodic&) = delete;
    Periodic& operator=(const Periodic&) = delete;

    virtual void PeriodicCall() = 0;

    static void CallPeriodics();

    // The head of the list.
    static Periodic* PeriodicList;

    Periodic* GetNext() const { return mpNext; }
    bool IsAsleep() const { return mbAsleep; }

protected:
    // Only for an object whose call does nothing until it wakes.
    void Sleep();
    // Back in the list among the others by age; during a walk that has not
    // yet reached its place, it is called in that walk.
    void Wake();

private:
    void Link(Periodic* before);
    void Unlink();

    Periodic* mpNext;
    Periodic* mpPrev = nullptr;
    uint64_t  mSerial;           // order of construction: the list runs from the newest
    bool      mbAsleep = false;

    static Periodic* smpWalkNext;   // the walk's next object, kept valid by unlinking
    static uint64_t  smWalkSerial;  // the serial of the object the walk calls
    static bool      smbWalking;
    static uint64_t  smNextSerial;
};
