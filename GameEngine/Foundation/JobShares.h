// Work cut into shares that the calling thread and idle workers of a job queue
// claim one at a time. The caller always takes shares itself, so a batch never
// waits for a worker that is busy elsewhere: it waits only for shares a worker
// has already begun. A helper serves every open batch of its JobShares until
// none has shares left, so batches side by side or in a row reuse the helpers
// already running instead of waking new ones.
#pragma once

#include <atomic>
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

    // One use: fn(arg, share) for every share in [0, count). Start wakes up
    // to `helpers` workers for the shares (all when negative; none: they run
    // on the caller alone), helpers already awake may join too, and it
    // returns; Finish takes what is still unclaimed on this thread and returns
    // once every share is done. fn and arg must live until then. A batch
    // never started does nothing; a started one is finished by its destructor.
    // Helpers take the shares of a background batch only when no foreground
    // batch has shares left, and look again between its shares; its caller
    // takes one foreground share between two of its own. Batches started
    // from inside a share of a background batch are background too.
    class Batch {
    public:
        Batch() = default;
        ~Batch() { Finish(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        void Start(JobShares* shares, int count, void (*fn)(void*, int), void* arg, int helpers = -1,
                   bool background = false);
        void Finish();

    private:
        JobShares* mpShares = nullptr;
        int mSlot = -1;   // none: the shares run in Finish, here alone
        void (*mFn)(void*, int) = nullptr;
        void* mpArg = nullptr;
        int mCount = 0;
        bool mbBackground = false;
    };

    // Start and Finish at once: the shares run here and on helpers.
    void Run(int count, void (*fn)(void*, int), void* arg, int helpers = -1);
    template <class F>
    void Run(int count, F& f, int helpers = -1) {
        Run(count, [](void* a, int share) { (*static_cast<F*>(a))(share); }, &f, helpers);
    }

private:
    struct Slot;
    static constexpr int kSlots = 32;
    static void Help(void* shares);
    static bool RunOne(Slot& slot);
    int Pick(bool foregroundOnly);
    void Spawn(int most);

    std::unique_ptr<JobSet_Async> mpSet;
    int mHelpers = 0;
    std::unique_ptr<Slot[]> mpSlots;
    std::atomic<unsigned> mUsed{0}, mBackground{0};   // a bit a slot
    std::atomic<int> mUp{0};       // helper jobs queued or running
    std::atomic<int> mQueued{0};   // of those, not yet running
    std::atomic<bool> mbClosing{false};
};
