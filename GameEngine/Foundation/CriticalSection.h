// Critical sections: recursive pthread mutexes behind the Win32-style calls
// the engine uses everywhere (the owning thread may enter again).
#pragma once

#include <pthread.h>

typedef pthread_mutex_t CRITICAL_SECTION;
typedef pthread_mutex_t _opaque_pthread_mutex_t;

void InitializeCriticalSection(CRITICAL_SECTION* cs);
// The spin count has no meaning for a pthread mutex and is ignored.
void InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, int spinCount);
void EnterCriticalSection(CRITICAL_SECTION* cs);
// Enters without waiting when no other thread holds it; false when one does.
bool TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// Holds a critical section for the lifetime of a scope.
class ScopedCriticalSection {
public:
    explicit ScopedCriticalSection(CRITICAL_SECTION* cs) : mpCS(cs) { EnterCriticalSection(mpCS); }
    ~ScopedCriticalSection() { LeaveCriticalSection(mpCS); }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

private:
    CRITICAL_SECTION* mpCS;
};
