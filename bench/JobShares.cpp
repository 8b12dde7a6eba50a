// Job shares on a queue of one worker a processor (the mesh loads' setup): Run of 16 and 64
// shares of about 2, 7.5 and 30 us of arithmetic each, against the same work
// on one thread; and foreground runs while a background batch (one share that
// runs a nested batch of its own, as the mesh reader's background work does)
// keeps the helpers busy. "fg_us" is the wall time of one foreground run, "bg_us"
// that of the whole background batch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Foundation/JobManager_Async.h"
#include "Foundation/JobShares.h"
#include "Platforms/Host/HostSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

JobManager_Async* Jobs() {
    static JobManager_Async sJobs(HostSystem::GetProcessorCount());
    return &sJobs;
}

JobShares* Shares() {
    static JobShares sShares(Jobs());
    return &sShares;
}

// A chain of dependent multiply-adds the compiler cannot fold.
double Spin(long steps) {
    volatile double seed = 1.0;
    double x = seed;
    for (long i = 0; i < steps; ++i) x = x * 0.999999 + 1e-7;
    return x;
}

// Spin steps a microsecond, measured once.
double StepsPerUs() {
    static const double steps = [] {
        const long n = 4000000;
        Spin(n / 8);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(Spin(n));
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        return double(n) / std::max(us, 1.0);
    }();
    return steps;
}

struct Work {
    long steps = 0;
    double sink[256] = {};
};

void Share(void* arg, int share) {
    Work& w = *static_cast<Work*>(arg);
    w.sink[share & 255] = Spin(w.steps);
}

long Steps(double us) { return long(us * StepsPerUs()); }

// range(0) shares of range(1)/10 us each.
void BM_JobSharesRun(benchmark::State& state) {
    const int count = int(state.range(0));
    Work w;
    w.steps = Steps(double(state.range(1)) / 10.0);
    JobShares* shares = Shares();
    for (auto _ : state) shares->Run(count, Share, &w);
    benchmark::DoNotOptimize(w.sink);
    state.counters["ideal_us"] = double(state.range(1)) / 10.0 *
                                 std::ceil(double(count) / double(shares->GetNumHelpers() + 1));
}

void BM_JobSharesOneThread(benchmark::State& state) {
    const int count = int(state.range(0));
    Work w;
    w.steps = Steps(double(state.range(1)) / 10.0);
    for (auto _ : state)
        for (int i = 0; i < count; ++i) Share(&w, i);
    benchmark::DoNotOptimize(w.sink);
}

struct Background {
    Work work;
    int count = 0;
    JobShares* shares = nullptr;
};

void BackgroundShare(void* arg, int) {
    Background& b = *static_cast<Background*>(arg);
    b.shares->Run(b.count, Share, &b.work);
}

void StartBackground(JobShares::Batch& batch, JobShares* shares, Background& b) {
    batch.Start(shares, 1, BackgroundShare, &b, -1, true);
}

// Eight foreground runs of 16 shares of 7.5 us beside a background batch of
// range(0) shares of 30 us.
void BM_JobSharesBesideBackground(benchmark::State& state) {
    JobShares* shares = Shares();
    Background b;
    b.work.steps = Steps(30.0);
    b.count = int(state.range(0));
    b.shares = shares;
    Work fg;
    fg.steps = Steps(7.5);
    double fgUs = 0, bgUs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        JobShares::Batch batch;
        StartBackground(batch, shares, b);
        for (int k = 0; k < 8; ++k) {
            const auto f0 = Clock::now();
            shares->Run(16, Share, &fg);
            fgUs += std::chrono::duration<double, std::micro>(Clock::now() - f0).count();
        }
        batch.Finish();
        bgUs += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    benchmark::DoNotOptimize(fg.sink);
    benchmark::DoNotOptimize(b.work.sink);
    const double runs = double(std::max<int64_t>(1, state.iterations()));
    state.counters["fg_us"] = fgUs / runs / 8.0;
    state.counters["bg_us"] = bgUs / runs;
}

}  // namespace

BENCHMARK(BM_JobSharesRun)->ArgsProduct({{16, 64}, {20, 75, 300}})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_JobSharesOneThread)->ArgsProduct({{16, 64}, {20, 75, 300}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JobSharesBesideBackground)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();
