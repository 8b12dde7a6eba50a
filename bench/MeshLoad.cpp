// Loading a mesh file into its buffers on a headless ES 2.0 context: the packed
// form against the raw form of the same mesh (positions, normals, tangents,
// two UV sets, blend weights), and the raw load against a memcpy of the raw
// vertex bytes; 10 000, 100 000 and 1 000 000 vertices. Both loads run with a
// job queue of one worker a processor set for meshes (the engine's setup), and
// are timed on the wall clock; the packed load is also timed on one thread,
// and shared at every size around the least size it is shared at by default
// (SharedFromZero against OneThread there shows where sharing starts to pay).
// "allocs" counts the heap allocations (operator new and malloc) of one load:
// it must not grow with the vertex count. "cpu_ms" is the process's CPU time a
// load (all threads).
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "../tools/MeshWriter.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/JobManager_Async.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Platforms/GL/GLApi.h"
#include "Platforms/Host/HostSystem.h"
#include "Render/D3DMesh.h"
#include "Shell/EAGLView.h"

namespace {

std::atomic<long> gAllocs{0};

}  // namespace

extern "C" void* __libc_malloc(size_t);

void* operator new(size_t n) {
    ++gAllocs;
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    ++gAllocs;
    return __libc_malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

// malloc itself (the GL driver's and the C library's), through the C library's own.
extern "C" void* malloc(size_t n) {
    ++gAllocs;
    return __libc_malloc(n);
}

namespace {

constexpr int kRawBytesPerVertex = 12 + 12 + 12 + 8 + 8 + 12;

class File : public FileMemory {
public:
    File() { SetFilename("bench.d3dmesh"); }
};

struct Fixture {
    std::vector<char> raw, packed;
};

EAGLView* View() {
    static std::unique_ptr<EAGLView> sView = [] {
        Thread::InitMainThread();
        ConsoleBase::Get().SetEchoToStdErr(false);
        HostDisplayConfig config;
        config.mbHeadless = true;
        config.mWidth = config.mHeight = 16;
        std::unique_ptr<EAGLView> v(EAGLView::initWithConfig(config));
        if (v) gGL.Load(v->GetDisplay()->IsOpenGL2());
        return v;
    }();
    return sView.get();
}

std::vector<char> Bytes(MeshWriter::Mesh& m) {
    File f;
    MetaStream out;
    out.Open(Ptr<FileInterface>(&f), MetaStream::eMetaStream_Write);
    MeshWriter::Write(out, m);
    out.Close();
    std::vector<char> bytes(size_t(f.FileSize()));
    f.Seek(0, eSeek_Begin);
    f.Read(bytes.data(), int(bytes.size()));
    return bytes;
}

// A bent grid of about `count` vertices, two triangles a cell, skinned on the CPU by two bones.
const Fixture& Get(int count) {
    static std::map<int, Fixture> sFixtures;
    auto it = sFixtures.find(count);
    if (it != sFixtures.end()) return it->second;
    const int w = int(std::sqrt(double(count))), h = count / w;
    MeshWriter::Mesh m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = float(x) / float(w - 1), fy = float(y) / float(h - 1);
            m.positions.push_back({fx * 8 - 4, fy * 8 - 4, std::sin(fx * 6) * std::cos(fy * 5)});
            const float nx = -6 * std::cos(fx * 6) * std::cos(fy * 5) / 8, ny = 5 * std::sin(fx * 6) * std::sin(fy * 5) / 8;
            const float len = std::sqrt(nx * nx + ny * ny + 1);
            m.normals.push_back({nx / len, ny / len, 1 / len});
            m.tangents.push_back({1 / std::sqrt(1 + nx * nx), 0, -nx / std::sqrt(1 + nx * nx)});
            m.uv0.insert(m.uv0.end(), {fx * 4, fy * 4});
            m.uv1.insert(m.uv1.end(), {fx, fy});
            m.weights.insert(m.weights.end(), {fx, 1 - fx, 0});
        }
    // 16-bit indices reach 65 536 vertices: larger grids repeat the first strip's triangles.
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const int a = y * w + x;
            if (a + w + 1 > 65535) break;
            m.indices.insert(m.indices.end(), {uint16_t(a), uint16_t(a + 1), uint16_t(a + w + 1), uint16_t(a),
                                                uint16_t(a + w + 1), uint16_t(a + w)});
        }
    MeshWriter::AddSet(m, 0, int(m.indices.size() / 3));
    m.members.mBoneData.Push_Back();
    m.members.mBoneData.Push_Back();
    D3DMesh::SkinningEntry& run = m.members.mSkinningData.Push_Back();
    run.mNumVerts = unsigned(m.positions.size());
    run.mBoneCount = 2;
    run.mBoneIndex[1] = 1;
    MeshWriter::SetBounds(m);
    Fixture& f = sFixtures[count];
    f.raw = Bytes(m);
    m.packed = m.packedIndices = true;
    f.packed = Bytes(m);
    return f;
}

// The process's CPU time so far, in ms.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
           (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) * 1e-3;
}

JobManager_Async* Jobs() {
    static JobManager_Async sJobs(HostSystem::GetProcessorCount());
    return &sJobs;
}

void Load(benchmark::State& state, bool packed, bool workers, int minShared = D3DMesh::kMinSharedVertices) {
    if (!View()) {
        state.SkipWithError("no ES 2.0 context");
        return;
    }
    D3DMesh::SetJobManager(workers ? Jobs() : nullptr, minShared);
    const int count = int(state.range(0));
    const std::vector<char>& bytes = packed ? Get(count).packed : Get(count).raw;
    File file;
    file.Write(bytes.data(), int(bytes.size()));
    long allocs = 0;
    int vertices = 0;
    const double cpuBefore = CpuMs();
    for (auto _ : state) {
        file.Seek(0, eSeek_Begin);
        const long before = gAllocs.load();
        {
            MetaStream in;
            in.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
            D3DMesh mesh;
            if (!PerformMetaSerialize(&in, &mesh)) state.SkipWithError("the mesh was refused");
            vertices = mesh.GetVertCount();
            benchmark::DoNotOptimize(mesh.mpVertexBuffer);
        }
        allocs = gAllocs.load() - before;
    }
    state.counters["cpu_ms"] = (CpuMs() - cpuBefore) / double(std::max<int64_t>(1, state.iterations()));
    D3DMesh::SetJobManager(nullptr);
    state.counters["allocs"] = double(allocs);
    state.counters["vertices"] = vertices;
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(vertices) * kRawBytesPerVertex);
}

void BM_MeshLoadRaw(benchmark::State& state) { Load(state, false, true); }
void BM_MeshLoadPacked(benchmark::State& state) { Load(state, true, true); }
void BM_MeshLoadPackedOneThread(benchmark::State& state) { Load(state, true, false); }
void BM_MeshLoadPackedSharedFromZero(benchmark::State& state) { Load(state, true, true, 0); }

// The baseline: a memcpy of the raw vertex bytes.
void BM_MemcpyRawVertexBytes(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * kRawBytesPerVertex;
    std::vector<char> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

BENCHMARK(BM_MemcpyRawVertexBytes)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshLoadRaw)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshLoadPacked)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshLoadPackedOneThread)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Around the threshold: a quarter, a half, once and twice it.
void AroundTheThreshold(benchmark::internal::Benchmark* b) {
    for (int share : {1, 2, 4, 8}) b->Arg(D3DMesh::kMinSharedVertices * share / 4);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_MeshLoadPackedSharedFromZero)->Apply(AroundTheThreshold);
BENCHMARK(BM_MeshLoadPackedOneThread)->Apply(AroundTheThreshold);
