// Critical sections over recursive pthread mutexes.
#include "Foundation/CriticalSection.h"

#include <cassert>

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    const int rc = pthread_mutex_init(cs, &attr);
    assert(rc == 0);
    (void)rc;
    pthread_mutexattr_destroy(&attr);
}

void InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, int /*spinCount*/) {
    InitializeCriticalSection(cs);
}

void EnterCriticalSection(CRITICAL_SECTION* cs) {
    const int rc = pthread_mutex_lock(cs);
    assert(rc == 0);
    (void)rc;
}

bool TryEnterCriticalSection(CRITICAL_SECTION* cs) { return pthread_mutex_trylock(cs) == 0; }

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    const int rc = pthread_mutex_unlock(cs);
    assert(rc == 0);
    (void)rc;
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
    pthread_mutex_destroy(cs);
}
