// Counting semaphore over a POSIX semaphore.
#pragma once

#include <semaphore.h>

class Semaphore_Apple {
public:
    explicit Semaphore_Apple(int initialCount = 0);
    ~Semaphore_Apple();
    Semaphore_Apple(const Semaphore_Apple&) = delete;
    Semaphore_Apple& operator=(const Semaphore_Apple&) = delete;

    void Post();
    // Blocks until the count is above zero, then takes one.
    void Wait();
    // Takes one when the count is above zero, without waiting; false when it is zero.
    bool TryWait();

private:
    sem_t mSem;
};
