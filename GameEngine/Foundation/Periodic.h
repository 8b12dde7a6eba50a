// Objects called once per frame. Each links itself at the front of the
// periodic list while it lives; CallPeriodics walks the list from the front
// and survives objects that unlink themselves (or the next one) during
// their call.
#pragma once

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

private:
    Periodic* mpNext;
    Periodic* mpPrev = nullptr;

    static Periodic* smpWalkNext;   // the walk's next object, kept valid by unlinking
};
