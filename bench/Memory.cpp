// Allocator speed: pools and arenas against malloc, the TLSF heap against
// glibc on a mixed-size workload.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "Foundation/GPool.h"
#include "Foundation/Heap.h"
#include "Foundation/LinearHeap.h"

namespace {

constexpr int kBatch = 256;

// ---- fixed-size blocks: a batch taken, then given back

void BM_GPool_AllocFree(benchmark::State& state) {
    GPool pool(false, "Bench", 44, 1024, 1024);
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = pool.Alloc(44, "Bench");
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch; i-- > 0;) pool.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_GPool_AllocFree);

void BM_Malloc_AllocFree(benchmark::State& state) {
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = malloc(44);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch; i-- > 0;) free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Malloc_AllocFree);

// ---- per-frame data: many small requests, then everything at once

constexpr int kFrameAllocs = 2048;

void BM_LinearHeap_Alloc(benchmark::State& state) {
    LinearHeap heap(128 << 10);
    for (auto _ : state) {
        for (int i = 0; i < kFrameAllocs; ++i) benchmark::DoNotOptimize(heap.Alloc(48, 16));
        heap.FreeAll();
    }
    state.SetItemsProcessed(state.iterations() * kFrameAllocs);
}
BENCHMARK(BM_LinearHeap_Alloc);

void BM_Malloc_Frame(benchmark::State& state) {
    std::vector<void*> blocks(kFrameAllocs);
    for (auto _ : state) {
        for (int i = 0; i < kFrameAllocs; ++i) benchmark::DoNotOptimize(blocks[size_t(i)] = malloc(48));
        for (void* p : blocks) free(p);
    }
    state.SetItemsProcessed(state.iterations() * kFrameAllocs);
}
BENCHMARK(BM_Malloc_Frame);

// ---- mixed sizes: random frees and allocations over a set of live slots

struct Op {
    int slot;
    int size;
};

const std::vector<Op>& MixedOps() {
    static const std::vector<Op> ops = [] {
        std::mt19937 rng(42);
        std::vector<Op> v(1 << 16);
        for (Op& op : v) {
            op.slot = int(rng() % 1024);
            const unsigned r = rng() % 100;
            op.size = r < 70 ? int(8 + rng() % 120) : r < 95 ? int(128 + rng() % 2000) : int(2048 + rng() % 30000);
        }
        return v;
    }();
    return ops;
}

template <class Alloc, class Free>
void RunMixed(benchmark::State& state, Alloc alloc, Free release) {
    const std::vector<Op>& ops = MixedOps();
    std::vector<void*> slots(1024, nullptr);
    for (auto _ : state) {
        for (const Op& op : ops) {
            void*& s = slots[size_t(op.slot)];
            if (s) release(s);
            s = alloc(op.size);
            benchmark::DoNotOptimize(s);
        }
    }
    for (void* s : slots)
        if (s) release(s);
    state.SetItemsProcessed(state.iterations() * int64_t(ops.size()));
}

void BM_TLSFHeap_Mixed(benchmark::State& state) {
    std::vector<char> mem(64 << 20);
    Heap heap;
    heap.Initialize(eHeapType_Default, mem.data(), mem.data() + mem.size());
    RunMixed(state, [&](int n) { return heap.Alloc(n); }, [&](void* p) { heap.Free(p); });
}
BENCHMARK(BM_TLSFHeap_Mixed);

void BM_Glibc_Mixed(benchmark::State& state) {
    RunMixed(state, [](int n) { return malloc(size_t(n)); }, [](void* p) { free(p); });
}
BENCHMARK(BM_Glibc_Mixed);

}  // namespace
