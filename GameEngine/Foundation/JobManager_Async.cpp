// Worker threads and job sets.
#include "Foundation/JobManager_Async.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "Foundation/Q5Zlib.h"

JobManager_Async::JobManager_Async(int workerCount) {
    InitializeCriticalSection(&mLock);
    const int count = std::max(1, workerCount);
    mpJobsRun.reset(new std::atomic<int>[(size_t)count]);
    for (int i = 0; i < count; ++i) mpJobsRun[(size_t)i] = 0;
    for (int i = 0; i < count; ++i) mWorkers.emplace_back([this, i] { WorkerMain(i); });
}

JobManager_Async::~JobManager_Async() {
    EnterCriticalSection(&mLock);
    mbStopping = true;
    LeaveCriticalSection(&mLock);
    for (size_t i = 0; i < mWorkers.size(); ++i) mWork.Post();
    for (std::thread& t : mWorkers) t.join();
    DeleteCriticalSection(&mLock);
}

JobSet_Async* JobManager_Async::CreateJobSet() { return new JobSet_Async(this); }

std::vector<int> JobManager_Async::GetJobsRunByWorker() const {
    std::vector<int> counts(mWorkers.size());
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = mpJobsRun[i].load();
    return counts;
}

void JobManager_Async::Queue(const Job& job) {
    EnterCriticalSection(&mLock);
    assert(!mbStopping);
    if (mQueueCount == mQueue.size()) {
        // Unwrap into a ring twice the size.
        std::vector<Job> grown;
        grown.reserve(std::max<size_t>(16, mQueue.size() * 2));
        for (size_t i = 0; i < mQueueCount; ++i) grown.push_back(mQueue[(mQueueHead + i) % mQueue.size()]);
        grown.resize(grown.capacity());
        mQueue.swap(grown);
        mQueueHead = 0;
    }
    mQueue[(mQueueHead + mQueueCount) % mQueue.size()] = job;
    ++mQueueCount;
    LeaveCriticalSection(&mLock);
    mWork.Post();
}

void JobManager_Async::WorkerMain(int index) {
    for (;;) {
        mWork.Wait();
        EnterCriticalSection(&mLock);
        if (mQueueCount == 0) {
            // Only stop requests arrive without a job.
            assert(mbStopping);
            LeaveCriticalSection(&mLock);
            return;
        }
        const Job job = mQueue[mQueueHead];
        mQueueHead = (mQueueHead + 1) % mQueue.size();
        --mQueueCount;
        LeaveCriticalSection(&mLock);

        if (job.call) {
            job.call(job.arg);
            mpJobsRun[(size_t)index].fetch_add(1, std::memory_order_relaxed);
            job.set->JobDone();
            continue;
        }
        unsigned long destLen = (unsigned long)job.destCap;
        const int code =
            job.whole ? Q5InflateWhole((unsigned char*)job.dest, destLen, (const unsigned char*)job.source,
                                       (unsigned long)job.sourceLen)
                      : Q5ZlibUncompress((unsigned char*)job.dest, &destLen, (const unsigned char*)job.source,
                                         (unsigned long)job.sourceLen);
        mpJobsRun[(size_t)index].fetch_add(1, std::memory_order_relaxed);
        if (job.result) {
            job.result->mCode = code;
            job.result->mLength = code == 0 ? destLen : 0;
        }
        job.set->JobDone();
    }
}

JobSet_Async::JobSet_Async(JobManager_Async* manager) : mpManager(manager) {
    InitializeCriticalSection(&mLock);
}

JobSet_Async::~JobSet_Async() {
    Wait();
    // The last worker may still be leaving the lock after signalling.
    EnterCriticalSection(&mLock);
    LeaveCriticalSection(&mLock);
    DeleteCriticalSection(&mLock);
}

void JobSet_Async::Reset(int expected) {
    EnterCriticalSection(&mLock);
    assert(mPending == 0 && "Reset while jobs are still running");
    // The completion state follows the pending count, so a batch that ends
    // with fewer jobs than expected never waits for the missing ones.
    mExpected = expected;
    mAdded = 0;
    LeaveCriticalSection(&mLock);
}

void JobSet_Async::AddJob_Null() {
    EnterCriticalSection(&mLock);
    ++mAdded;
    assert(mAdded <= mExpected && "more jobs than Reset announced");
    LeaveCriticalSection(&mLock);
}

void JobSet_Async::AddJob_ZlibDecompress(const void* source, int sourceLen, void* dest, int destCap,
                                         ZlibJobResult* result) {
    Add(source, sourceLen, dest, destCap, result, false);
}

void JobSet_Async::AddJob_InflateWhole(const void* source, int sourceLen, void* dest, int destLen,
                                       ZlibJobResult* result) {
    Add(source, sourceLen, dest, destLen, result, true);
}

void JobSet_Async::AddJob_Call(void (*call)(void*), void* arg) {
    JobManager_Async::Job job{this, nullptr, 0, nullptr, 0, nullptr, false};
    job.call = call;
    job.arg = arg;
    Add(job);
}

void JobSet_Async::Add(const void* source, int sourceLen, void* dest, int destCap, ZlibJobResult* result,
                       bool whole) {
    Add({this, source, sourceLen, dest, destCap, result, whole});
}

void JobSet_Async::Add(const JobManager_Async::Job& job) {
    EnterCriticalSection(&mLock);
    // A set announced as endless (INT_MAX) keeps counting without overflowing.
    if (mAdded < INT_MAX) ++mAdded;
    assert(mAdded <= mExpected && "more jobs than Reset announced");
    if (mPending++ == 0) mDone.Reset();
    LeaveCriticalSection(&mLock);
    mpManager->Queue(job);
}

bool JobSet_Async::Wait() {
    mDone.Wait();
    return true;
}

void JobSet_Async::JobDone() {
    EnterCriticalSection(&mLock);
    assert(mPending > 0);
    if (--mPending == 0) mDone.Set();
    LeaveCriticalSection(&mLock);
}
