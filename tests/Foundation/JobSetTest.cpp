#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>
#include <zlib.h>

#include "Foundation/JobManager_Async.h"
#include "Foundation/Q5Zlib.h"

namespace {

// Raw deflate made by zlib itself, independent of the code under test.
std::vector<unsigned char> RawDeflate(const std::vector<unsigned char>& in, int level = 6) {
    z_stream s = {};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<unsigned char> out(deflateBound(&s, in.size()));
    s.next_in = const_cast<unsigned char*>(in.data());
    s.avail_in = unsigned(in.size());
    s.next_out = out.data();
    s.avail_out = unsigned(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::vector<unsigned char> Chunk(int seed, size_t size) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = (unsigned char)(rng() % 7 == 0 ? rng() : 'a' + (i % 13));
    return v;
}

}  // namespace

TEST(Q5Zlib, RoundTripsAndReportsErrors) {
    const auto plain = Chunk(1, 65536);
    const auto packed = RawDeflate(plain);
    std::vector<unsigned char> out(plain.size());
    unsigned long len = out.size();
    ASSERT_EQ(Q5ZlibUncompress(out.data(), &len, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(len, plain.size());
    EXPECT_EQ(out, plain);

    len = out.size();
    EXPECT_EQ(Q5ZlibUncompress(out.data(), &len, packed.data(), packed.size() / 2), Z_DATA_ERROR);
    len = 100;
    EXPECT_EQ(Q5ZlibUncompress(out.data(), &len, packed.data(), packed.size()), Z_BUF_ERROR);

    std::vector<unsigned char> repacked(plain.size());
    len = repacked.size();
    ASSERT_EQ(Q5ZlibCompress(repacked.data(), &len, plain.data(), plain.size(), 9), Z_OK);
    repacked.resize(len);
    std::vector<unsigned char> back(plain.size());
    unsigned long backLen = back.size();
    ASSERT_EQ(Q5ZlibUncompress(back.data(), &backLen, repacked.data(), repacked.size()), Z_OK);
    EXPECT_EQ(back, plain);
    len = 10;
    EXPECT_EQ(Q5ZlibCompress(repacked.data(), &len, plain.data(), plain.size(), 9), Z_BUF_ERROR);
}

TEST(JobSet, InflatesEveryQueuedChunk) {
    for (int workers : {1, 3}) {
        JobManager_Async manager(workers);
        EXPECT_EQ(manager.GetNumWorkers(), workers);
        std::unique_ptr<JobSet_Async> set(manager.CreateJobSet());
        constexpr int kJobs = 8, kNulls = 3, kChunk = 65536;
        std::vector<std::vector<unsigned char>> plain, packed, out;
        for (int i = 0; i < kJobs; ++i) {
            plain.push_back(Chunk(i, i == kJobs - 1 ? 1234 : kChunk));  // a short last chunk
            packed.push_back(RawDeflate(plain.back()));
            out.emplace_back(kChunk, 0xEE);
        }
        for (int round = 0; round < 2; ++round) {  // a set is reused after Reset
            set->Reset(kJobs + kNulls);
            for (int i = 0; i < kJobs; ++i) {
                if (i % 3 == 0) set->AddJob_Null();
                set->AddJob_ZlibDecompress(packed[i].data(), int(packed[i].size()), out[i].data(), kChunk);
            }
            EXPECT_EQ(set->GetNumJobsAdded(), kJobs + kNulls);
            EXPECT_TRUE(set->Wait());
            for (int i = 0; i < kJobs; ++i)
                EXPECT_TRUE(std::equal(plain[i].begin(), plain[i].end(), out[i].begin())) << i;
            std::fill(out.back().begin(), out.back().end(), 0);
        }
    }
}

TEST(JobSet, WaitsOnlyForJobsActuallyAdded) {
    JobManager_Async manager(0);  // clamped to one worker
    EXPECT_EQ(manager.GetNumWorkers(), 1);
    std::unique_ptr<JobSet_Async> set(manager.CreateJobSet());
    EXPECT_TRUE(set->Wait());  // nothing added yet
    set->Reset(10);            // a read that stops early adds fewer
    set->AddJob_Null();
    EXPECT_TRUE(set->Wait());
    const auto packed = RawDeflate(Chunk(9, 4096));
    std::vector<unsigned char> out(4096);
    set->AddJob_ZlibDecompress(packed.data(), int(packed.size()), out.data(), 4096);
    EXPECT_TRUE(set->Wait());
    EXPECT_EQ(out, Chunk(9, 4096));
}

TEST(JobSet, DamagedDataDoesNotStopTheQueue) {
    JobManager_Async manager(1);
    std::unique_ptr<JobSet_Async> set(manager.CreateJobSet());
    std::vector<unsigned char> junk(300, 0xFF), out(1024);
    const auto good = RawDeflate(Chunk(3, 1024));
    set->Reset(2);
    set->AddJob_ZlibDecompress(junk.data(), int(junk.size()), out.data(), 1024);
    std::vector<unsigned char> out2(1024);
    set->AddJob_ZlibDecompress(good.data(), int(good.size()), out2.data(), 1024);
    EXPECT_TRUE(set->Wait());
    EXPECT_EQ(out2, Chunk(3, 1024));
}

TEST(JobSet, DestroyingASetWaitsForItsJobs) {
    JobManager_Async manager(2);
    const auto plain = Chunk(5, 65536);
    const auto packed = RawDeflate(plain, 9);
    std::vector<std::vector<unsigned char>> out(16, std::vector<unsigned char>(65536));
    {
        std::unique_ptr<JobSet_Async> set(manager.CreateJobSet());
        set->Reset(16);
        for (auto& o : out) set->AddJob_ZlibDecompress(packed.data(), int(packed.size()), o.data(), 65536);
    }
    for (auto& o : out) EXPECT_EQ(o, plain);
}

TEST(JobSet, OneWorkerRunsQueuedCallsInOrderWhileTheQueueGrowsAndWraps) {
    JobManager_Async jobs(1);
    std::unique_ptr<JobSet_Async> set(jobs.CreateJobSet());
    std::vector<int> order;
    std::atomic<bool> release{false};
    struct Call {
        std::vector<int>* order;
        int index;
    };
    std::vector<Call> calls;
    for (int i = 0; i < 300; ++i) calls.push_back({&order, i});
    auto record = [](void* a) {
        Call& c = *static_cast<Call*>(a);
        c.order->push_back(c.index);
    };
    auto hold = [](void* a) {
        while (!static_cast<std::atomic<bool>*>(a)->load()) std::this_thread::yield();
    };
    // A first round moves the queue's head, so the held round below wraps before it grows.
    set->Reset(10);
    for (int i = 0; i < 10; ++i) set->AddJob_Call(record, &calls[size_t(i)]);
    set->Wait();
    set->Reset(291);
    set->AddJob_Call(hold, &release);
    for (int i = 10; i < 300; ++i) set->AddJob_Call(record, &calls[size_t(i)]);
    release = true;
    set->Wait();
    ASSERT_EQ(order.size(), 300u);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(order[size_t(i)], i);
}
