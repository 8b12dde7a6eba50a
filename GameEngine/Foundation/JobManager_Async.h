// The job queue: worker threads that run jobs (archive-chunk inflation) for
// job sets. A job set counts the jobs it was given and waits for them.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Foundation/CriticalSection.h"
#include "Platforms/Apple/Event_Apple.h"
#include "Platforms/Apple/Semaphore_Apple.h"

class JobSet_Async;

// What a raw-inflate job reports when its caller asks: zlib's code and the
// bytes it produced (0 unless the stream ended).
struct ZlibJobResult {
    int           mCode = 0;
    unsigned long mLength = 0;
};

class JobManager {
public:
    virtual ~JobManager() = default;
    // A new set bound to the manager's workers; the caller deletes it.
    virtual JobSet_Async* CreateJobSet() = 0;
};

class JobManager_Async : public JobManager {
public:
    // The platform passes the worker count of its system information; the
    // manager starts at least one worker.
    explicit JobManager_Async(int workerCount = 1);
    // Finishes the queued jobs, then stops the workers.
    ~JobManager_Async() override;

    JobSet_Async* CreateJobSet() override;
    int GetNumWorkers() const { return (int)mWorkers.size(); }
    // How many jobs each worker has run so far (for tests and diagnostics).
    std::vector<int> GetJobsRunByWorker() const;

private:
    friend class JobSet_Async;
    struct Job {
        JobSet_Async* set;
        const void*   source;
        int           sourceLen;
        void*         dest;
        int           destCap;
        ZlibJobResult* result;
        bool          whole;      // destCap is the exact inflated size
        void        (*call)(void*) = nullptr;   // a plain call instead of an inflate
        void*         arg = nullptr;
    };

    void Queue(const Job& job);
    void WorkerMain(int index);

    CRITICAL_SECTION         mLock;
    // A ring that only grows: once warm, queueing a job allocates nothing.
    std::vector<Job>         mQueue;
    size_t                   mQueueHead = 0;
    size_t                   mQueueCount = 0;
    Semaphore_Apple          mWork;      // one count per queued job or stop request
    bool                     mbStopping = false;
    std::vector<std::thread> mWorkers;
    std::unique_ptr<std::atomic<int>[]> mpJobsRun;
};

class JobSet_Async {
public:
    // Waits for the set's queued jobs first.
    virtual ~JobSet_Async();

    // Starts a batch of about `expected` jobs and clears the completion state.
    void Reset(int expected);
    // A job that is done at once (data that needed no work).
    void AddJob_Null();
    // Queues a raw inflate of `source` into `dest` (at most `destCap` bytes).
    // Neither buffer may be touched until Wait returns; the result is
    // reported only through `result` (when given), also valid after Wait.
    void AddJob_ZlibDecompress(const void* source, int sourceLen, void* dest, int destCap,
                               ZlibJobResult* result = nullptr);
    // The same for a stream that inflates to exactly `destLen` bytes (a whole
    // chunk); anything else is reported as Z_DATA_ERROR.
    void AddJob_InflateWhole(const void* source, int sourceLen, void* dest, int destLen,
                             ZlibJobResult* result = nullptr);
    // Queues call(arg) (a share of a decode); arg must live until Wait returns.
    void AddJob_Call(void (*call)(void*), void* arg);
    // Returns once every job added since Reset is done (jobs never added are
    // not waited for); always true.
    bool Wait();

    int GetNumJobsAdded() const { return mAdded; }

private:
    friend class JobManager_Async;
    explicit JobSet_Async(JobManager_Async* manager);
    void Add(const void* source, int sourceLen, void* dest, int destCap, ZlibJobResult* result, bool whole);
    void Add(const JobManager_Async::Job& job);
    void JobDone();

    JobManager_Async* mpManager;
    CRITICAL_SECTION  mLock;
    Event_Apple       mDone{true};   // signalled while nothing is pending
    int               mExpected = 0;
    int               mAdded = 0;
    int               mPending = 0;
};
