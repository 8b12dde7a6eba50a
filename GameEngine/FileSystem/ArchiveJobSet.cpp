// One worker thread shared by all archive job sets, fed through a queue.
#include "FileSystem/ArchiveJobSet.h"

#include <deque>
#include <thread>

#include "FileSystem/Q5Zlib.h"

class ArchiveJobWorker {
public:
    struct Job {
        ArchiveJobSet*         mpSet;
        const void*            mpSource;
        int                    mSourceLen;
        void*                  mpDest;
        int                    mDestCap;
        ArchiveJobSet::Result* mpResult;
    };

    static ArchiveJobWorker& Get() {
        static ArchiveJobWorker worker;
        return worker;
    }

    void Push(const Job& job) {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mQueue.push_back(job);
        }
        mWake.notify_one();
    }

    ~ArchiveJobWorker() {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mbQuit = true;
        }
        mWake.notify_one();
        mThread.join();
    }

private:
    ArchiveJobWorker() : mThread([this] { Run(); }) {}

    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> hold(mMutex);
                mWake.wait(hold, [this] { return mbQuit || !mQueue.empty(); });
                if (mQueue.empty()) return;
                job = mQueue.front();
                mQueue.pop_front();
            }
            unsigned long length = job.mDestCap > 0 ? (unsigned long)job.mDestCap : 0;
            const int code = Q5ZlibUncompress(static_cast<unsigned char*>(job.mpDest), &length,
                                              static_cast<const unsigned char*>(job.mpSource),
                                              job.mSourceLen > 0 ? (unsigned long)job.mSourceLen : 0);
            job.mpResult->mCode = code;
            job.mpResult->mLength = code == 0 ? length : 0;
            job.mpSet->JobDone();
        }
    }

    std::mutex              mMutex;
    std::condition_variable mWake;
    std::deque<Job>         mQueue;
    bool                    mbQuit = false;
    std::thread             mThread;
};

ArchiveJobSet::~ArchiveJobSet() { Wait(); }

void ArchiveJobSet::Reset(int) {
    std::lock_guard<std::mutex> hold(mMutex);
    mPending = 0;
}

void ArchiveJobSet::AddJob_Null() {}

void ArchiveJobSet::AddJob_ZlibDecompress(const void* source, int sourceLen, void* dest, int destCap, Result* result) {
    {
        std::lock_guard<std::mutex> hold(mMutex);
        ++mPending;
    }
    ArchiveJobWorker::Get().Push({this, source, sourceLen, dest, destCap, result});
}

bool ArchiveJobSet::Wait() {
    std::unique_lock<std::mutex> hold(mMutex);
    mDone.wait(hold, [this] { return mPending == 0; });
    return true;
}

void ArchiveJobSet::JobDone() {
    std::lock_guard<std::mutex> hold(mMutex);
    if (--mPending == 0) mDone.notify_all();
}

