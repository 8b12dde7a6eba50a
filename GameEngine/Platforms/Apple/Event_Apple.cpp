// Manual-reset event over a mutex and a condition variable.
#include "Platforms/Apple/Event_Apple.h"

Event_Apple::Event_Apple(bool signalled) : mbSignalled(signalled) {
    pthread_mutex_init(&mMutex, nullptr);
    pthread_cond_init(&mCond, nullptr);
}

Event_Apple::~Event_Apple() {
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

void Event_Apple::Set() {
    pthread_mutex_lock(&mMutex);
    mbSignalled = true;
    pthread_cond_broadcast(&mCond);
    pthread_mutex_unlock(&mMutex);
}

void Event_Apple::Reset() {
    pthread_mutex_lock(&mMutex);
    mbSignalled = false;
    pthread_mutex_unlock(&mMutex);
}

void Event_Apple::Wait() {
    pthread_mutex_lock(&mMutex);
    while (!mbSignalled) pthread_cond_wait(&mCond, &mMutex);
    pthread_mutex_unlock(&mMutex);
}

bool Event_Apple::IsSet() {
    pthread_mutex_lock(&mMutex);
    const bool set = mbSignalled;
    pthread_mutex_unlock(&mMutex);
    return set;
}
