// Counting semaphore over a POSIX semaphore.
#include "Platforms/Apple/Semaphore_Apple.h"

#include <cassert>
#include <cerrno>

Semaphore_Apple::Semaphore_Apple(int initialCount) {
    const int rc = sem_init(&mSem, 0, unsigned(initialCount));
    assert(rc == 0);
    (void)rc;
}

Semaphore_Apple::~Semaphore_Apple() { sem_destroy(&mSem); }

void Semaphore_Apple::Post() { sem_post(&mSem); }

void Semaphore_Apple::Wait() {
    while (sem_wait(&mSem) != 0 && errno == EINTR) {}
}

bool Semaphore_Apple::TryWait() {
    int rc;
    while ((rc = sem_trywait(&mSem)) != 0 && errno == EINTR) {}
    return rc == 0;
}
