#include "Foundation/JobShares.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/JobManager_Async.h"

struct JobShares::Batch::Work {
    void (*fn)(void*, int);
    void* arg;
    int count;
    JobSet_Async* set;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<int> toSpawn{0};
    std::atomic<int> refs{1};
};

namespace {

template <class W>
void Release(W* w) {
    if (w->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete w;
}

template <class W>
void Take(W* w) {
    for (;;) {
        const int i = w->next.fetch_add(1, std::memory_order_relaxed);
        if (i >= w->count) return;
        w->fn(w->arg, i);
        w->done.fetch_add(1, std::memory_order_release);
    }
}

template <class W>
void Help(void* arg);

// Helpers start one another two at a time, so the caller pays for two wake-ups,
// not one per worker, and all are running after a few hand-overs.
template <class W>
void Spawn(W* w) {
    if (w->next.load(std::memory_order_relaxed) >= w->count) return;
    if (w->toSpawn.fetch_sub(1, std::memory_order_relaxed) <= 0) return;
    w->refs.fetch_add(1, std::memory_order_relaxed);
    w->set->AddJob_Call(Help<W>, w);
}

template <class W>
void Help(void* arg) {
    W* w = static_cast<W*>(arg);
    Spawn(w);
    Spawn(w);
    Take(w);
    Release(w);
}

}  // namespace

JobShares::JobShares(JobManager_Async* jobs) {
    if (!jobs) return;
    mpSet.reset(jobs->CreateJobSet());
    // Helpers are never waited for as a set, only by the shares they took.
    mpSet->Reset(INT_MAX);
    mHelpers = jobs->GetNumWorkers();
}

JobShares::~JobShares() = default;

void JobShares::Batch::Start(JobShares* shares, int count, void (*fn)(void*, int), void* arg, int helpers) {
    Finish();
    if (count <= 0) return;
    mpWork = new Work{fn, arg, count, shares ? shares->mpSet.get() : nullptr};
    const int most = shares ? shares->mHelpers : 0;
    const int spawn = std::min({helpers < 0 ? most : std::min(helpers, most), count});
    if (spawn <= 0 || !mpWork->set) return;
    mpWork->toSpawn.store(spawn, std::memory_order_relaxed);
    Spawn(mpWork);
    Spawn(mpWork);
}

void JobShares::Batch::Finish() {
    Work* w = mpWork;
    if (!w) return;
    mpWork = nullptr;
    Take(w);
    // Only shares a helper has claimed remain; they are running now.
    for (unsigned spins = 0; w->done.load(std::memory_order_acquire) < w->count; ++spins) {
        if (spins < 256) {
#if defined(__SSE2__)
            _mm_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
    Release(w);
}

void JobShares::Run(int count, void (*fn)(void*, int), void* arg, int helpers) {
    Batch b;
    b.Start(this, count, fn, arg, helpers);
    b.Finish();
}
