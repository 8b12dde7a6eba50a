// Symbol hashing throughput (target: 1 GB/s or more on one core).
#include <benchmark/benchmark.h>

#include <string>

#include "Foundation/CRC.h"
#include "Foundation/Symbol.h"

static void BM_SymbolHash(benchmark::State& state) {
    std::string text((size_t)state.range(0), 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char("AbCdEfGhIjKlMnOp: -_"[i % 20]);
    for (auto _ : state) {
        uint64_t h = CRC64_LowerCase(0, text.data(), text.size());
        benchmark::DoNotOptimize(h);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SymbolHash)->Arg(16)->Arg(64)->Arg(4096)->Arg(1 << 20);

// The whole construction path (length, folding, CRC) as resource lookups use it.
static void BM_SymbolFromText(benchmark::State& state) {
    std::string text((size_t)state.range(0), 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char("AbCdEfGhIjKlMnOp: -_"[i % 20]);
    for (auto _ : state) {
        Symbol s(text.c_str());
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SymbolFromText)->Arg(18)->Arg(64)->Arg(4096);
