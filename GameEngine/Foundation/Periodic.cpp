// The periodic list.
#include "Foundation/Periodic.h"

#include <cassert>

Periodic* Periodic::PeriodicList = nullptr;
Periodic* Periodic::smpWalkNext = nullptr;
uint64_t Periodic::smWalkSerial = 0;
bool Periodic::smbWalking = false;
uint64_t Periodic::smNextSerial = 0;

Periodic::Periodic() : mpNext(PeriodicList), mSerial(++smNextSerial) {
    if (PeriodicList) PeriodicList->mpPrev = this;
    PeriodicList = this;
}

Periodic::~Periodic() {
    if (!mbAsleep) Unlink();
}

void Periodic::Unlink() {
    if (smpWalkNext == this) smpWalkNext = mpNext;
    (mpPrev ? mpPrev->mpNext : PeriodicList) = mpNext;
    if (mpNext) mpNext->mpPrev = mpPrev;
    mpNext = mpPrev = nullptr;
}

// Links this object after `before` (null: at the front).
void Periodic::Link(Periodic* before) {
    mpPrev = before;
    mpNext = before ? before->mpNext : PeriodicList;
    (before ? before->mpNext : PeriodicList) = this;
    if (mpNext) mpNext->mpPrev = this;
}

void Periodic::Sleep() {
    if (mbAsleep) return;
    Unlink();
    mbAsleep = true;
}

void Periodic::Wake() {
    if (!mbAsleep) return;
    mbAsleep = false;
    // Its place is after the youngest of the newer ones. A walk's next object
    // is linked, so a search for an older object can start there: the objects
    // woken during a walk mostly belong a little further on.
    Periodic* before = nullptr;
    Periodic* next = PeriodicList;
    if (smbWalking && smpWalkNext && smpWalkNext->mSerial > mSerial) {
        before = smpWalkNext;
        next = smpWalkNext->mpNext;
    }
    while (next && next->mSerial > mSerial) {
        before = next;
        next = next->mpNext;
    }
    Link(before);
    // A place the walk has not reached yet: it calls this object in its turn.
    if (smbWalking && mSerial < smWalkSerial && (!smpWalkNext || smpWalkNext->mSerial < mSerial)) smpWalkNext = this;
}

void Periodic::CallPeriodics() {
    assert(!smbWalking && "CallPeriodics is not re-entrant");
    smbWalking = true;
    for (Periodic* p = PeriodicList; p; p = smpWalkNext) {
        smpWalkNext = p->mpNext;
        smWalkSerial = p->mSerial;
        // Many periodics lie apart in memory: the next one loads during this call.
        if (smpWalkNext) __builtin_prefetch(smpWalkNext);
        p->PeriodicCall();
    }
    smpWalkNext = nullptr;
    smbWalking = false;
}
