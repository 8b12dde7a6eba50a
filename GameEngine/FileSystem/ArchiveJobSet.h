// The inflate jobs of one chunked archive read, run on a worker thread.
// Unlike a plain job count, every job reports its zlib result and output
// length, so a chunk that fails to inflate fails the read.
#pragma once

#include <condition_variable>
#include <mutex>

class ArchiveJobSet {
public:
    // Filled in by the worker once the job ran.
    struct Result {
        int           mCode = 0;
        unsigned long mLength = 0;
    };

    ArchiveJobSet() = default;
    ~ArchiveJobSet();

    // Starts a new read; jobs of the previous one must have been waited for.
    void Reset(int expected);
    void AddJob_Null();
    // Inflates raw deflate into dest (capacity destCap); result must outlive Wait.
    void AddJob_ZlibDecompress(const void* source, int sourceLen, void* dest, int destCap, Result* result);
    // Returns once every job queued so far has run (never for jobs not queued).
    bool Wait();

private:
    friend class ArchiveJobWorker;
    void JobDone();

    std::mutex              mMutex;
    std::condition_variable mDone;
    int                     mPending = 0;
};
