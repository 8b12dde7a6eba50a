#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Foundation/JobManager_Async.h"
#include "Foundation/JobShares.h"

namespace {

// Every share runs once, whoever runs it, and the batch returns only after all are done.
void ExpectEachShareOnce(JobShares& shares, int count, int helpers) {
    std::vector<std::atomic<int>> runs(size_t(count > 0 ? count : 1));
    std::atomic<int> finished{0};
    auto work = [&](int share) {
        ++runs[size_t(share)];
        ++finished;
    };
    shares.Run(count, work, helpers);
    EXPECT_EQ(finished.load(), count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) EXPECT_EQ(runs[size_t(i)].load(), 1) << "share " << i;
}

}  // namespace

TEST(JobShares, EveryShareRunsOnceWithOrWithoutWorkers) {
    JobShares alone(nullptr);
    EXPECT_EQ(alone.GetNumHelpers(), 0);
    JobManager_Async jobs(4);
    JobShares shared(&jobs);
    EXPECT_EQ(shared.GetNumHelpers(), 4);
    for (int count : {0, 1, 3, 4, 5, 64, 1000})
        for (int helpers : {-1, 0, 1, 2, 16}) {
            SCOPED_TRACE(testing::Message() << count << " shares, " << helpers << " helpers");
            ExpectEachShareOnce(alone, count, helpers);
            ExpectEachShareOnce(shared, count, helpers);
        }
}

TEST(JobShares, WorkersTakeSharesAlongsideTheCaller) {
    JobManager_Async jobs(3);
    JobShares shares(&jobs);
    // Each share waits until another thread has begun one too, so a batch can
    // only end once a worker has joined the caller (or the wait gives up).
    std::atomic<int> started{0};
    std::set<std::thread::id> threads;
    std::mutex lock;
    auto work = [&](int) {
        ++started;
        for (int spins = 0; started.load() < 2 && spins < 20000000; ++spins) std::this_thread::yield();
        std::lock_guard<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
    };
    shares.Run(2, work);
    EXPECT_EQ(started.load(), 2);
    EXPECT_EQ(threads.size(), 2u);
}

TEST(JobShares, ABusyQueueNeverStallsABatch) {
    // The only worker is held by a job that ends only after the batch has:
    // the caller must run every share itself rather than wait for it.
    JobManager_Async jobs(1);
    JobShares shares(&jobs);
    std::unique_ptr<JobSet_Async> other(jobs.CreateJobSet());
    std::atomic<bool> release{false};
    auto hold = [](void* arg) {
        auto* flag = static_cast<std::atomic<bool>*>(arg);
        while (!flag->load()) std::this_thread::yield();
    };
    other->Reset(1);
    other->AddJob_Call(hold, &release);
    ExpectEachShareOnce(shares, 8, -1);
    release = true;
    other->Wait();
}

TEST(JobShares, ABatchRunsWhileTheCallerDoesOtherWork) {
    JobManager_Async jobs(2);
    JobShares shares(&jobs);
    std::vector<int> out(100, 0);
    auto fill = [&](int share) { out[size_t(share)] = share * 2; };
    using Fill = decltype(fill);
    JobShares::Batch batch;
    batch.Start(&shares, 100, [](void* a, int s) { (*static_cast<Fill*>(a))(s); }, &fill);
    int mine = 0;
    for (int i = 0; i < 1000; ++i) mine += i;
    batch.Finish();
    EXPECT_EQ(mine, 499500);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(out[size_t(i)], i * 2);
    // Finishing again, or a batch never started, does nothing.
    batch.Finish();
    JobShares::Batch idle;
    idle.Finish();
}

namespace {

// Counts the runs of each share of one batch.
struct Counted {
    std::vector<std::atomic<int>> runs;
    explicit Counted(int count) : runs(size_t(count > 0 ? count : 1)) {}
    static void Share(void* arg, int share) { ++static_cast<Counted*>(arg)->runs[size_t(share)]; }
    void ExpectEachOnce(int count) const {
        for (int i = 0; i < count; ++i) EXPECT_EQ(runs[size_t(i)].load(), 1) << "share " << i;
        if (count <= 0) {
            EXPECT_EQ(runs[0].load(), 0);
        }
    }
};

}  // namespace

TEST(JobShares, BackgroundBatchesRunEveryShareOnce) {
    JobShares alone(nullptr);
    JobManager_Async jobs(3);
    JobShares shared(&jobs);
    for (JobShares* shares : {&alone, &shared})
        for (int count : {0, 1, 2, 7, 300})
            for (int helpers : {-1, 0, 1}) {
                SCOPED_TRACE(testing::Message() << (shares == &alone ? "no workers, " : "") << count << " shares, "
                                                << helpers << " helpers");
                Counted c(count);
                JobShares::Batch batch;
                batch.Start(shares, count, Counted::Share, &c, helpers, true);
                batch.Finish();
                c.ExpectEachOnce(count);
            }
}

TEST(JobShares, ABackgroundBatchFinishesWhileForegroundRunsKeepComing) {
    JobManager_Async jobs(2);
    JobShares shares(&jobs);
    std::atomic<bool> stop{false};
    std::atomic<int> foreground{0};
    std::thread other([&] {
        auto work = [&](int) { ++foreground; };
        while (!stop.load()) shares.Run(4, work);
    });
    // Foreground runs have begun, and keep coming until the batch is done.
    while (foreground.load() == 0) std::this_thread::yield();
    Counted c(500);
    JobShares::Batch batch;
    batch.Start(&shares, 500, Counted::Share, &c, -1, true);
    batch.Finish();
    stop = true;
    other.join();
    c.ExpectEachOnce(500);
    EXPECT_EQ(foreground.load() % 4, 0);
}

TEST(JobShares, AForegroundRunCompletesBesideABackgroundBatch) {
    // The background shares hold every worker until the foreground run is
    // over: it must not wait for them, and must run each of its shares once.
    for (int workers : {1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        JobManager_Async jobs(workers);
        JobShares shares(&jobs);
        std::atomic<bool> foregroundDone{false};
        std::atomic<int> held{0};
        auto hold = [&](int) {
            ++held;
            for (int spins = 0; !foregroundDone.load() && spins < 20000000; ++spins) std::this_thread::yield();
        };
        using Hold = decltype(hold);
        JobShares::Batch batch;
        batch.Start(&shares, workers, [](void* a, int s) { (*static_cast<Hold*>(a))(s); }, &hold, -1, true);
        ExpectEachShareOnce(shares, 64, -1);
        foregroundDone = true;
        batch.Finish();
        EXPECT_EQ(held.load(), workers);
    }
}

TEST(JobShares, NestedRunsInForegroundAndBackgroundShares) {
    JobManager_Async jobs(4);
    JobShares shares(&jobs);
    constexpr int kOuter = 12, kInner = 40;
    struct Nest {
        JobShares* shares;
        std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(kOuter * kInner);
        static void Outer(void* arg, int outer) {
            Nest& n = *static_cast<Nest*>(arg);
            auto inner = [&](int i) { ++n.runs[size_t(outer * kInner + i)]; };
            n.shares->Run(kInner, inner);
        }
    };
    Nest foreground{&shares}, background{&shares};
    JobShares::Batch batch;
    batch.Start(&shares, kOuter, Nest::Outer, &background, -1, true);
    shares.Run(kOuter, Nest::Outer, &foreground);
    batch.Finish();
    for (Nest* n : {&foreground, &background})
        for (int i = 0; i < kOuter * kInner; ++i) EXPECT_EQ(n->runs[size_t(i)].load(), 1) << i;
}

TEST(JobShares, BatchesBeyondTheOpenSlotsRunOnTheirCaller) {
    JobManager_Async jobs(2);
    JobShares shares(&jobs);
    constexpr int kBatches = 40;
    std::vector<std::unique_ptr<Counted>> counts;
    std::vector<JobShares::Batch> batches(kBatches);
    for (int b = 0; b < kBatches; ++b) {
        counts.push_back(std::make_unique<Counted>(b + 1));
        batches[size_t(b)].Start(&shares, b + 1, Counted::Share, counts.back().get(), -1, b % 2 == 1);
    }
    for (int b = kBatches - 1; b >= 0; --b) batches[size_t(b)].Finish();
    for (int b = 0; b < kBatches; ++b) counts[size_t(b)]->ExpectEachOnce(b + 1);
    // The slots are free again.
    ExpectEachShareOnce(shares, 100, -1);
}
