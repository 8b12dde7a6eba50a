// CPU skinning of three-bone vertices: a plain memcpy of the source vertices
// (the baseline), the float kernel into the plain 16-byte layout, and the
// quantised cartoon kernel into its 16-byte layout, each through the run
// walk, at 10,000, 100,000 and 1,000,000 vertices. Compare the times of one
// size side by side.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Render/RenderObject_MeshSkinning.h"

namespace {

using K = RenderObject_MeshSkinning;

struct Setup {
    std::vector<unsigned char> src, dst;
    Matrix34 bones[8];
    std::vector<SkinningRun> runs;
    SkinningQuantization q;
    int count = 0;

    explicit Setup(int n) : src(size_t(n) * 24), dst(size_t(n) * 24), count(n) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < n; ++i) {
            float f[5] = {u(rng), u(rng), u(rng), 0.3f + 0.2f * u(rng), 0.2f + 0.1f * u(rng)};
            unsigned char* v = &src[size_t(i) * 24];
            std::memcpy(v, f, 12);
            for (int c = 0; c < 4; ++c) v[12 + c] = static_cast<unsigned char>(int(u(rng) * 127.0f));
            std::memcpy(v + 16, f + 3, 8);
        }
        for (Matrix34& m : bones) {
            Vector3 axis(u(rng), u(rng), 1.0f);
            axis.Normalize();
            MatrixTransformation(&m, Vector3(1, 1, 1), Quaternion(axis, u(rng)), Vector3(u(rng), u(rng), u(rng)));
            for (auto& row : m.m) row[3] = 1.0f;
        }
        // Runs of 500 vertices over changing bones, as a mesh's skinning data cuts them.
        for (int left = n, k = 0; left > 0; left -= 500, ++k)
            runs.push_back({uint32_t(std::min(left, 500)), 3,
                            {uint16_t(k % 8), uint16_t((k + 3) % 8), uint16_t((k + 5) % 8)}});
        q = K::QuantizationFor(-3.0f, 3.0f, 0.05f, -1.0f, 1.0f);
    }
};

void BM_Skinning_Memcpy(benchmark::State& state) {
    Setup s(int(state.range(0)));
    for (auto _ : state) {
        std::memcpy(s.dst.data(), s.src.data(), s.src.size());
        benchmark::DoNotOptimize(s.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * s.count);
}

void Run(benchmark::State& state, const SkinningKernel* table, int dstStride) {
    Setup s(int(state.range(0)));
    for (auto _ : state) {
        K::RunSkinning(table, s.q, s.dst.data(), dstStride, s.count, s.src.data(), 24, s.count, nullptr, 0, s.bones,
                       8, s.runs.data(), s.runs.size());
        benchmark::DoNotOptimize(s.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * s.count);
}

void BM_Skinning_Float3(benchmark::State& state) { Run(state, K::sgSkinningTable, K::kPlainStride); }
void BM_Skinning_Compressed3(benchmark::State& state) { Run(state, K::sgSkinningTable_C_VFP, K::kCompressedStride); }

}  // namespace

BENCHMARK(BM_Skinning_Memcpy)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Skinning_Float3)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Skinning_Compressed3)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
