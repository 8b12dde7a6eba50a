// The periodic list.
#include "Foundation/Periodic.h"

#include <cassert>

Periodic* Periodic::PeriodicList = nullptr;
Periodic* Periodic::smpWalkNext = nullptr;

Periodic::Periodic() : mpNext(PeriodicList) {
    if (PeriodicList) PeriodicList->mpPrev = this;
    PeriodicList = this;
}

Periodic::~Periodic() {
    if (smpWalkNext == this) smpWalkNext = mpNext;
    (mpPrev ? mpPrev->mpNext : PeriodicList) = mpNext;
    if (mpNext) mpNext->mpPrev = mpPrev;
}

void Periodic::CallPeriodics() {
    assert(!smpWalkNext && "CallPeriodics is not re-entrant");
    for (Periodic* p = PeriodicList; p; p = smpWalkNext) {
        smpWalkNext = p->mpNext;
        // Many periodics lie apart in memory: the next one loads during this call.
        if (smpWalkNext) __builtin_prefetch(smpWalkNext);
        p->PeriodicCall();
    }
}
