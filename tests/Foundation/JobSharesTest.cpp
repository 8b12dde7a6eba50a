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
