// The list of periodic objects and its walk.
#include "Game/Periodic.h"

Periodic* Periodic::smpHead = nullptr;
Periodic* Periodic::smpTail = nullptr;
Periodic* Periodic::smpWalkCurrent = nullptr;
Periodic* Periodic::smpWalkNext = nullptr;

Periodic::Periodic() : mpPrev(smpTail) {
    if (smpTail) smpTail->mpNext = this;
    else smpHead = this;
    smpTail = this;
}

Periodic::~Periodic() {
    // A walk whose current object goes away resumes at its successor.
    if (smpWalkCurrent == this) {
        smpWalkCurrent = nullptr;
        smpWalkNext = mpNext;
    } else if (smpWalkNext == this) {
        smpWalkNext = mpNext;
    }
    if (mpPrev) mpPrev->mpNext = mpNext;
    else smpHead = mpNext;
    if (mpNext) mpNext->mpPrev = mpPrev;
    else smpTail = mpPrev;
}

void Periodic::CallPeriodics() {
    Periodic* p = smpHead;
    while (p) {
        smpWalkCurrent = p;
        p->PeriodicCall();
        p = smpWalkCurrent ? smpWalkCurrent->mpNext : smpWalkNext;
    }
    smpWalkCurrent = smpWalkNext = nullptr;
}
