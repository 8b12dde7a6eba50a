// Per-thread pointer slots. Each thread's record is made on its first use
// through the instance's _New and destroyed through _Delete when the thread
// ends (or, for the calling thread, when the slot itself goes).
#pragma once

#include <pthread.h>

class TlsPtrBase {
public:
    TlsPtrBase();
    virtual ~TlsPtrBase();
    TlsPtrBase(const TlsPtrBase&) = delete;
    TlsPtrBase& operator=(const TlsPtrBase&) = delete;

    // The calling thread's record, made on first use.
    void* GetRaw();

protected:
    virtual void* _New() = 0;
    virtual void  _Delete(void* record) = 0;
    // Destroys the calling thread's record; derived destructors call it
    // while _Delete is still theirs.
    void ReleaseCurrent();

private:
    struct Slot {
        TlsPtrBase* owner;
        void*       record;
    };
    static void ThreadExit(void* slot);

    pthread_key_t mKey;
};

template <class T>
class TlsPtr : public TlsPtrBase {
public:
    ~TlsPtr() override { ReleaseCurrent(); }

    T* Get() { return static_cast<T*>(GetRaw()); }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

protected:
    void* _New() override { return new T(); }
    void  _Delete(void* record) override { delete static_cast<T*>(record); }
};
