// What the render frame benches share: a headless GL device, an effect that
// only sends draws, a heap allocation count per frame, and the timing of a
// frame and of its baseline draw list. Include from one
// source per program: it replaces the global operator new.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "BenchDevice.h"
#include "BenchNullGL.h"
#include "Effects/Q5Effect.h"
#include "Platforms/GL/GLCallRecorder.h"

static std::atomic<long> gAllocations{0};

void* operator new(size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

// An effect of one pass and no parameters; subclasses send the draws.
class LiteEffectBase : public Q5Effect {
public:
    LiteEffectBase() : Q5Effect(eEffect_NormalMap3Lights) {}
    int  InternalGetNumPasses(int) override { return 1; }
    int  InternalBegin(int) override { return 1; }
    void InternalEnd() override {}
    void InternalBeginPass(unsigned) override { gGL.UseProgram(0); }
    void InternalEndPass() override {}
    bool InternalValidateTechnique(int) override { return true; }
    void InternalGetNeededParameters(Q5EffectParameters&) override {}
};

// The program's world, made on first use; null, and the bench skipped, when
// it has no GL view.
template <class World>
World* BenchWorld(benchmark::State& state) {
    static World w;
    if (w.mpView) return &w;
    state.SkipWithError("no GL view");
    return nullptr;
}

// The time of an iteration per item, as the counter `perItem`.
inline void CountTimePerItem(benchmark::State& state, int items, const char* perItem) {
    state.counters[perItem] =
        benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Times `frame` over `items` items with GL behind the call recorder, after
// counting the allocations of a frame after the first (the recorder keeps an
// argument list per call, so it is left out of the count).
// With `noDriver` the recorder forwards to a GL table with no driver work
// behind it, so only the engine's share is timed.
template <class Frame>
void TimeFrames(benchmark::State& state, int items, const char* perItem, Frame frame, bool noDriver = false) {
    frame();   // the first frame takes the arena's pages
    const long before = gAllocations.load();
    frame();
    state.counters["heap_allocs_per_frame"] = double(gAllocations.load() - before);
    std::optional<NullGLDevice> nullGL;
    if (noDriver) nullGL.emplace();
    GLCallRecorder recorder(false);
    frame();
    state.counters["gl_calls_per_frame"] = double(recorder.GetNumCalls());
    for (auto _ : state) frame();
    CountTimePerItem(state, items, perItem);
}

// The baseline of a frame: times sending a prepared, sorted list of draws
// over `items` items with GL behind the call recorder, each change of
// `mpEffect` ending the last effect and beginning the next; `send` sends one.
template <class Draw, class Send>
void TimeDrawList(benchmark::State& state, int items, const char* perItem, const std::vector<Draw>& draws,
                  Send send, bool noDriver = false) {
    std::optional<NullGLDevice> nullGL;
    if (noDriver) nullGL.emplace();
    GLCallRecorder recorder(false);
    auto list = [&] {
        Q5Effect* current = nullptr;
        for (const Draw& d : draws) {
            if (d.mpEffect != current) {
                if (current) current->End();
                current = d.mpEffect;
                current->Begin();
                current->BeginPass(0);
            }
            send(d);
        }
        if (current) current->End();
    };
    list();
    state.counters["gl_calls_per_frame"] = double(recorder.GetNumCalls());
    for (auto _ : state) list();
    CountTimePerItem(state, items, perItem);
}
