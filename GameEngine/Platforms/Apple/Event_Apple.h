// Manual-reset event: stays signalled from Set until Reset; Wait returns at
// once while it is signalled.
#pragma once

#include <pthread.h>

class Event_Apple {
public:
    explicit Event_Apple(bool signalled = false);
    ~Event_Apple();
    Event_Apple(const Event_Apple&) = delete;
    Event_Apple& operator=(const Event_Apple&) = delete;

    void Set();
    void Reset();
    void Wait();
    bool IsSet();

private:
    pthread_mutex_t mMutex;
    pthread_cond_t  mCond;
    bool            mbSignalled;
};
