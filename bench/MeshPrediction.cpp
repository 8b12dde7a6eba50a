// The normal and tangent predictions of a packed mesh load on one thread
// (threads 0) against shares over as many job workers as the engine starts
// (one a processor; threads 1), side by side, on the bent grid of the mesh
// load benchmark: 10 000, 100 000 and 1 000 000 vertices, faces up to the
// 16-bit index limit. Wall time (the shares run on other threads).
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Foundation/JobManager_Async.h"
#include "Foundation/JobShares.h"
#include "Platforms/Host/HostSystem.h"
#include "Render/D3DMesh.h"
#include "Render/MeshPrediction.h"

namespace {

struct Fixture {
    D3DMesh mesh;
    std::vector<float> positions, uv, normals;
};

const Fixture& Get(int count) {
    static std::map<int, std::unique_ptr<Fixture>> sFixtures;
    std::unique_ptr<Fixture>& f = sFixtures[count];
    if (f) return *f;
    f.reset(new Fixture);
    const int w = int(std::sqrt(double(count))), h = count / w;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = float(x) / float(w - 1), fy = float(y) / float(h - 1);
            f->positions.insert(f->positions.end(), {fx * 8 - 4, fy * 8 - 4, std::sin(fx * 6) * std::cos(fy * 5)});
            const float nx = -6 * std::cos(fx * 6) * std::cos(fy * 5) / 8, ny = 5 * std::sin(fx * 6) * std::sin(fy * 5) / 8;
            const float len = std::sqrt(nx * nx + ny * ny + 1);
            f->normals.insert(f->normals.end(), {nx / len, ny / len, 1 / len});
            f->uv.insert(f->uv.end(), {fx * 4, fy * 4});
        }
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const uint32_t a = uint32_t(y * w + x);
            if (a + w + 1 > 65535) break;
            f->mesh.mIndices.insert(f->mesh.mIndices.end(), {a, a + 1, a + w + 1, a, a + w + 1, a + w});
        }
    D3DMesh::TriangleSet& set = f->mesh.mTriangleSets.Push_Back();
    set.mNumPrimitives = int(f->mesh.mIndices.size() / 3);
    return *f;
}

JobShares* Shares(bool on) {
    static JobManager_Async sJobs(HostSystem::GetProcessorCount());
    static JobShares sShares(&sJobs);
    return on ? &sShares : nullptr;
}

void BM_PredictNormals(benchmark::State& state) {
    const Fixture& f = Get(int(state.range(0)));
    JobShares* shares = Shares(state.range(1) != 0);
    const int n = int(f.positions.size() / 3);
    std::vector<float> scratch(MeshPrediction::ScratchFloats(n, MeshPrediction::Triangles(f.mesh), shares)),
        out(2 * size_t(n));
    for (auto _ : state) {
        MeshPrediction::PredictNormals(f.mesh, f.positions.data(), n, out.data(), scratch.data(), shares);
        benchmark::ClobberMemory();
    }
    state.counters["helpers"] = shares ? shares->GetNumHelpers() : 0;
}

// Both steps: the face sums, then the projection on the normals.
void BM_PredictTangents(benchmark::State& state) {
    const Fixture& f = Get(int(state.range(0)));
    JobShares* shares = Shares(state.range(1) != 0);
    const int n = int(f.positions.size() / 3);
    std::vector<float> scratch(MeshPrediction::ScratchFloats(n, MeshPrediction::Triangles(f.mesh), shares)),
        out(2 * size_t(n));
    for (auto _ : state) {
        MeshPrediction::TangentFaceSums(f.mesh, f.positions.data(), f.uv.data(), n, scratch.data(), shares);
        MeshPrediction::PredictTangents(f.normals.data(), n, scratch.data(), out.data(), shares);
        benchmark::ClobberMemory();
    }
    state.counters["helpers"] = shares ? shares->GetNumHelpers() : 0;
}

// Both steps in one call.
void BM_PredictTangentsInOne(benchmark::State& state) {
    const Fixture& f = Get(int(state.range(0)));
    JobShares* shares = Shares(state.range(1) != 0);
    const int n = int(f.positions.size() / 3);
    std::vector<float> scratch(MeshPrediction::ScratchFloats(n, MeshPrediction::Triangles(f.mesh), shares)),
        out(2 * size_t(n));
    for (auto _ : state) {
        MeshPrediction::PredictTangents(f.mesh, f.positions.data(), f.uv.data(), f.normals.data(), n, out.data(),
                                        scratch.data(), shares);
        benchmark::ClobberMemory();
    }
    state.counters["helpers"] = shares ? shares->GetNumHelpers() : 0;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int count : {10000, 100000, 1000000})
        for (int threads : {0, 1}) b->Args({count, threads});
    b->ArgNames({"vertices", "threads"})->UseRealTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_PredictNormals)->Apply(Sizes);
BENCHMARK(BM_PredictTangents)->Apply(Sizes);
BENCHMARK(BM_PredictTangentsInOne)->Apply(Sizes);
