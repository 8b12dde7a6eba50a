// Work cut into shares that the calling thread and idle workers of a job queue
// claim one at a time. The caller always takes shares itself, so a batch never
// waits for a worker that is busy elsewhere: it waits only for shares a worker
// has already begun. Helpers that start after their batch is done find nothing
// and leave.
#pragma once

#include <memory>

class JobManager_Async;
class JobSet_Async;

class JobShares {
public:
    // Helpers are queued on jobs; without one every share runs on the caller.
    explicit JobShares(JobManager_Async* jobs);
    // Waits for helpers still queued (they find nothing left to do).
    ~JobShares();
    JobShares(const JobShares&) = delete;
    JobShares& operator=(const JobShares&) = delete;

    // Threads besides the caller that may take shares.
    int GetNumHelpers() const { return mHelpers; }

    // One use: fn(arg, share) for every share in [0, count). Start hands the
    // shares to up to `helpers` workers (all of them when negative) and
    // returns; Finish takes what is still unclaimed on this thread and returns
    // once every share is done. fn and arg must live until then. A batch
    // never started does nothing; a started one is finished by its destructor.
    class Batch {
    public:
        Batch() = default;
        ~Batch() { Finish(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        void Start(JobShares* shares, int count, void (*fn)(void*, int), void* arg, int helpers = -1);
        void Finish();

    private:
        struct Work;
        Work* mpWork = nullptr;
    };

    // Start and Finish at once: the shares run here and on helpers.
    void Run(int count, void (*fn)(void*, int), void* arg, int helpers = -1);
    template <class F>
    void Run(int count, F& f, int helpers = -1) {
        Run(count, [](void* a, int share) { (*static_cast<F*>(a))(share); }, &f, helpers);
    }

private:
    std::unique_ptr<JobSet_Async> mpSet;
    int mHelpers = 0;
};
