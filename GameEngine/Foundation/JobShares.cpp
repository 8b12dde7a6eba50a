#include "Foundation/JobShares.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/JobManager_Async.h"

// An open batch. The share count and the next share to claim share one word,
// so a claim that lands after the slot was reused still reads a count and an
// index of one batch: it either owns a share of the batch now in the slot or
// owns nothing.
struct JobShares::Slot {
    alignas(64) std::atomic<uint64_t> state{0};   // count << 32 | next
    void (*fn)(void*, int) = nullptr;
    void* arg = nullptr;
    bool background = false;
    std::atomic<int> limit{0};    // helpers it may wake
    alignas(64) std::atomic<int> done{0};
};

namespace {

// Set while a share of a background batch runs on this thread.
thread_local bool tBackground = false;

inline void Pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

inline int Count(uint64_t state) { return int(state >> 32); }
inline int Next(uint64_t state) { return int(uint32_t(state)); }
inline bool Open(uint64_t state) { return Next(state) < Count(state); }

}  // namespace

JobShares::JobShares(JobManager_Async* jobs) {
    if (!jobs) return;
    mpSet.reset(jobs->CreateJobSet());
    // Helpers are never waited for as a set, only by the shares they took.
    mpSet->Reset(INT_MAX);
    mHelpers = jobs->GetNumWorkers();
    mpSlots.reset(new Slot[kSlots]);
}

JobShares::~JobShares() {
    mbClosing.store(true);
    // Helpers use the set until the last one leaves; it may not go away before.
    if (mpSet) mpSet->Wait();
}

// Claims and runs one share; false when none was left.
bool JobShares::RunOne(Slot& s) {
    if (!Open(s.state.load())) return false;
    const uint64_t st = s.state.fetch_add(1, std::memory_order_acq_rel);
    if (!Open(st)) return false;
    // The batch cannot end before this share is counted, so the slot holds it still.
    void (*fn)(void*, int) = s.fn;
    void* arg = s.arg;
    const bool was = tBackground;
    tBackground = s.background;
    fn(arg, Next(st));
    tBackground = was;
    s.done.fetch_add(1, std::memory_order_release);
    return true;
}

// An open batch this thread may take shares of, foreground ones first; -1 if none.
int JobShares::Pick(bool foregroundOnly) {
    const unsigned used = mUsed.load(), background = mBackground.load();
    for (unsigned pass = 0; pass < (foregroundOnly ? 1u : 2u); ++pass) {
        for (unsigned open = used & (pass ? background : ~background); open; open &= open - 1) {
            const int i = __builtin_ctz(open);
            Slot& s = mpSlots[i];
            if (!Open(s.state.load())) continue;
            // Start sets the class before it opens the slot: read again, so a
            // slot reused since the first look is not served in the wrong pass.
            if (((mBackground.load() >> i) & 1u) != pass) continue;
            return i;
        }
    }
    return -1;
}

void JobShares::Spawn(int most) {
    // Shares left in the open batches (up to the helpers each asked for),
    // against the helpers already on their way.
    int want = 0;
    for (unsigned used = mUsed.load(); used; used &= used - 1) {
        Slot& s = mpSlots[__builtin_ctz(used)];
        const uint64_t st = s.state.load(std::memory_order_relaxed);
        const int left = Count(st) - Next(st);
        want += std::max(0, std::min(left, s.limit.load(std::memory_order_relaxed)));
    }
    int spawn = mbClosing.load() ? 0 : std::min(most, want - mQueued.load());
    for (; spawn > 0; --spawn) {
        int up = mUp.load(std::memory_order_relaxed);
        do {
            if (up >= mHelpers) return;
        } while (!mUp.compare_exchange_weak(up, up + 1));
        mQueued.fetch_add(1);
        mpSet->AddJob_Call(Help, this);
    }
}

void JobShares::Help(void* arg) {
    JobShares& js = *static_cast<JobShares*>(arg);
    js.mQueued.fetch_sub(1);
    // Helpers wake one another two at a time, so no thread pays for every wake-up.
    js.Spawn(2);
    for (;;) {
        int i = js.Pick(false);
        if (i < 0) {
            // Out of the count first: a batch published meanwhile is seen either
            // by this last look or by its starter, which then wakes a helper.
            js.mUp.fetch_sub(1);
            if ((i = js.Pick(false)) < 0) return;
            js.mUp.fetch_add(1);
        }
        RunOne(js.mpSlots[i]);
    }
}

void JobShares::Batch::Start(JobShares* shares, int count, void (*fn)(void*, int), void* arg, int helpers,
                             bool background) {
    Finish();
    if (count <= 0) return;
    mpShares = shares;
    mFn = fn;
    mpArg = arg;
    mCount = count;
    mbBackground = background || tBackground;
    mSlot = -1;
    if (!shares || !shares->mpSet) return;
    const int most = shares->mHelpers, limit = helpers < 0 ? most : std::min(helpers, most);
    if (limit <= 0) return;
    unsigned used = shares->mUsed.load(), bit;
    do {
        // Every slot taken: this batch runs on its caller alone.
        if (used == ~0u) return;
        bit = ~used & (used + 1);
    } while (!shares->mUsed.compare_exchange_weak(used, used | bit));
    mSlot = __builtin_ctz(bit);
    Slot& s = shares->mpSlots[mSlot];
    s.fn = fn;
    s.arg = arg;
    s.background = mbBackground;
    s.limit.store(limit, std::memory_order_relaxed);
    s.done.store(0, std::memory_order_relaxed);
    if (mbBackground) shares->mBackground.fetch_or(bit);
    else shares->mBackground.fetch_and(~bit);
    s.state.store(uint64_t(count) << 32);
    shares->Spawn(2);
}

void JobShares::Batch::Finish() {
    if (mCount <= 0) return;
    const int count = mCount, slot = mSlot;
    mCount = 0;
    mSlot = -1;
    if (slot < 0) {
        const bool was = tBackground;
        tBackground = mbBackground;
        for (int i = 0; i < count; ++i) mFn(mpArg, i);
        tBackground = was;
        return;
    }
    JobShares& js = *mpShares;
    Slot& s = js.mpSlots[slot];
    for (;;) {
        // Background work gives way to a foreground share between its own, but
        // only one: foreground runs that keep coming must not stall it.
        if (mbBackground) {
            const int f = js.Pick(true);
            if (f >= 0) RunOne(js.mpSlots[f]);
        }
        if (!RunOne(s)) break;
    }
    // Only shares a helper has claimed remain; they are running now.
    for (unsigned spins = 0; s.done.load(std::memory_order_acquire) < count; ++spins) {
        if (spins < 256) Pause();
        else std::this_thread::yield();
    }
    s.state.store(0);
    const unsigned bit = 1u << slot;
    js.mBackground.fetch_and(~bit);
    js.mUsed.fetch_and(~bit);
}

void JobShares::Run(int count, void (*fn)(void*, int), void* arg, int helpers) {
    Batch b;
    b.Start(this, count, fn, arg, helpers);
    b.Finish();
}
