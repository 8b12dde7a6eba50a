// Reading a mesh's position, normal and UV streams bit-packed against reading
// the same streams raw, into the components of one vertex buffer; bytes of
// decoded output per second. 10 000, 100 000 and 1 000 000 vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "../tests/Render/PackedEncoder.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/VertexDecompress.h"

namespace {

class MeshFile : public FileMemory {
public:
    MeshFile() { SetFilename("bench.d3dmesh"); }
};

struct Streams {
    int count = 0;
    bool packed = false;
    MeshFile file;
    std::vector<float> predicted;
};

void PutPairs(MetaStream& s, const PackedEncoder::Pairs& p) {
    uint8_t b = p.layout.b, a = p.layout.a, d = p.layout.d, n = p.layout.n;
    float lo = p.layout.lo, hi = p.layout.hi, f0 = p.first0, f1 = p.first1;
    uint32_t length = uint32_t(p.packed.size());
    s.serialize_uint8(b); s.serialize_uint8(a); s.serialize_uint8(d); s.serialize_uint8(n);
    s.serialize_float(lo); s.serialize_float(hi); s.serialize_float(f0); s.serialize_float(f1);
    s.serialize_uint32(length);
    s.serialize_bytes(const_cast<uint8_t*>(p.packed.data()), int(length));
}

// A smooth surface: a grid of vertices on a sphere, as meshes are.
void Make(Streams& st, int count, bool packed) {
    st.count = count;
    st.packed = packed;
    std::vector<PackedEncoder::V3> pos(static_cast<size_t>(count));
    std::vector<float> angles(size_t(count) * 2), uv(size_t(count) * 2);
    st.predicted.resize(size_t(count) * 2);
    const int side = int(std::sqrt(double(count))) + 1;
    for (int i = 0; i < count; ++i) {
        const float t = 0.1f + 2.9f * float(i % side) / float(side), p = 0.1f + 2.9f * float(i / side) / float(side);
        pos[size_t(i)] = {std::cos(t) * std::sin(p) * 10, std::sin(t) * std::sin(p) * 10, std::cos(p) * 10};
        angles[2 * size_t(i)] = t;
        angles[2 * size_t(i) + 1] = p;
        st.predicted[2 * size_t(i)] = t + 0.001f;
        st.predicted[2 * size_t(i) + 1] = p;
        uv[2 * size_t(i)] = t / 3;
        uv[2 * size_t(i) + 1] = p / 3;
    }
    MetaStream out;
    out.Open(Ptr<FileInterface>(&st.file), MetaStream::eMetaStream_Write);
    if (packed) {
        PackedEncoder::Layout3 l;
        l.groupSize = 60;
        const auto bytes = PackedEncoder::EncodePositions(pos, l);
        uint32_t n = uint32_t(bytes.size());
        out.serialize_uint32(n);
        out.serialize_bytes(const_cast<uint8_t*>(bytes.data()), int(n));
        PackedEncoder::PairLayout pl;
        PutPairs(out, PackedEncoder::EncodePairs(PackedEncoder::eNormals, angles, pl, st.predicted));
        PutPairs(out, PackedEncoder::EncodePairs(PackedEncoder::eUVs, uv, pl));
    } else {
        out.serialize_bytes(pos.data(), count * 12);
        for (int i = 0; i < count; ++i) {
            float n[3] = {pos[size_t(i)].x / 10, pos[size_t(i)].y / 10, pos[size_t(i)].z / 10};
            out.serialize_bytes(n, 12);
        }
        out.serialize_bytes(uv.data(), count * 8);
    }
    out.Close();
}

void Read(benchmark::State& state, bool packed) {
    static const bool kInit = [] {
        Thread::InitMainThread();
        ConsoleBase::Get().SetEchoToStdErr(false);
        return true;
    }();
    (void)kInit;
    Streams st;
    Make(st, int(state.range(0)), packed);
    Q5VertexBuffer dst;
    dst.CreateStream(st.count, 32, 0, eVBUsage_Memory);
    for (auto _ : state) {
        st.file.Seek(0, eSeek_Begin);
        MetaStream in;
        in.Open(Ptr<FileInterface>(&st.file), MetaStream::eMetaStream_Read);
        Q5VertexBuffer p, n, uv;
        p.mNumVerts = n.mNumVerts = uv.mNumVerts = st.count;
        p.mVertSize = n.mVertSize = 12;
        uv.mVertSize = 8;
        p.mFlags.mFlags = n.mFlags.mFlags = uv.mFlags.mFlags = packed ? 1u : 0u;
        p.SerializePositionToBufferFloat(in, nullptr, &dst, 0, 32);
        n.SerializeNormalToBufferFloat(in, nullptr, &dst, 12, 32, st.predicted.data());
        uv.SerializeUVToBufferFloat(in, nullptr, &dst, 24, 32);
        benchmark::DoNotOptimize(dst.mpData);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * st.count * 32);
}

void BM_Streams_Raw(benchmark::State& state) { Read(state, false); }
void BM_Streams_Packed(benchmark::State& state) { Read(state, true); }
BENCHMARK(BM_Streams_Raw)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Streams_Packed)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The position stream alone, packed, into plain floats: arg 1 is the share of
// vertices (percent) that repeat the one before, coded by their flag alone.
void BM_Streams_PackedPositions(benchmark::State& state) {
    Thread::InitMainThread();
    ConsoleBase::Get().SetEchoToStdErr(false);
    const int count = int(state.range(0)), repeats = int(state.range(1));
    std::vector<PackedEncoder::V3> pos(static_cast<size_t>(count));
    std::mt19937 random(7);
    const int side = int(std::sqrt(double(count))) + 1;
    for (int i = 0; i < count; ++i) {
        const float t = 0.1f + 2.9f * float(i % side) / float(side), p = 0.1f + 2.9f * float(i / side) / float(side);
        pos[size_t(i)] = {std::cos(t) * std::sin(p) * 10, std::sin(t) * std::sin(p) * 10, std::cos(p) * 10};
        if (i > 0 && int(random() % 100) < repeats) pos[size_t(i)] = pos[size_t(i) - 1];
    }
    PackedEncoder::Layout3 l;
    l.groupSize = 60;
    const auto bytes = PackedEncoder::EncodePositions(pos, l);
    MeshFile file;
    {
        MetaStream out;
        out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        uint32_t n = uint32_t(bytes.size());
        out.serialize_uint32(n);
        out.serialize_bytes(const_cast<uint8_t*>(bytes.data()), int(n));
        out.Close();
    }
    std::vector<float> floats(size_t(count) * 3);
    for (auto _ : state) {
        file.Seek(0, eSeek_Begin);
        MetaStream in;
        in.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
        PackedStream::ReadPositions(in, "bench", count, floats.data(), 12);
        benchmark::DoNotOptimize(floats.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_Streams_PackedPositions)->Args({100000, 0})->Args({100000, 10})->Args({100000, 50})->Unit(benchmark::kMicrosecond);

}  // namespace
