// Worker threads and job sets.
#include "Foundation/JobManager_Async.h"

#include <algorithm>
#include <cassert>

#include "Foundation/Q5Zlib.h"

JobManager_Async::JobManager_Async(int workerCount) {
    InitializeCriticalSection(&mLock);
    const int count = std::max(1, workerCount);
    for (int i = 0; i < count; ++i) mWorkers.emplace_back([this] { WorkerMain(); });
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

void JobManager_Async::Queue(const Job& job) {
    EnterCriticalSection(&mLock);
    assert(!mbStopping);
    mQueue.push_back(job);
    LeaveCriticalSection(&mLock);
    mWork.Post();
}

void JobManager_Async::WorkerMain() {
    for (;;) {
        mWork.Wait();
        EnterCriticalSection(&mLock);
        if (mQueue.empty()) {
            // Only stop requests arrive without a job.
            assert(mbStopping);
            LeaveCriticalSection(&mLock);
            return;
        }
        const Job job = mQueue.front();
        mQueue.pop_front();
        LeaveCriticalSection(&mLock);

        unsigned long destLen = (unsigned long)job.destCap;
        const int code = Q5ZlibUncompress((unsigned char*)job.dest, &destLen, (const unsigned char*)job.source,
                                          (unsigned long)job.sourceLen);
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
    EnterCriticalSection(&mLock);
    ++mAdded;
    assert(mAdded <= mExpected && "more jobs than Reset announced");
    if (mPending++ == 0) mDone.Reset();
    LeaveCriticalSection(&mLock);
    mpManager->Queue({this, source, sourceLen, dest, destCap, result});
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
