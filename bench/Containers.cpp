// Reading a DCArray<Vector3> of one million elements from a memory stream,
// against a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Containers/DCArray.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/Vector.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

constexpr int kElements = 1000000;

FileMemory& StreamFile() {
    static FileMemory* sFile = [] {
        auto* file = new FileMemory();
        DCArray<Vector3> a;
        a.Resize(kElements);
        for (int i = 0; i < kElements; ++i) a.Push_Back(Vector3((float)i, (float)(i & 255), -(float)i));
        MetaStream stream;
        stream.Open(Ptr<FileInterface>(file), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&stream, &a);
        stream.Close();
        return file;
    }();
    return *sFile;
}

void BM_ReadDCArrayVector3(benchmark::State& state) {
    FileMemory& file = StreamFile();
    for (auto _ : state) {
        file.Seek(0, eSeek_Begin);
        MetaStream stream;
        stream.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
        DCArray<Vector3> a;
        if (!PerformMetaSerialize(&stream, &a) || a.GetSize() != kElements) state.SkipWithError("read failed");
        stream.Close();
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kElements * (int64_t)sizeof(Vector3));
}
BENCHMARK(BM_ReadDCArrayVector3)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
    const size_t bytes = (size_t)kElements * sizeof(Vector3);
    std::vector<char> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// The same copy into a fresh buffer each time: the page faults a new array pays too.
void BM_MemcpyIntoFreshBuffer(benchmark::State& state) {
    const size_t bytes = (size_t)kElements * sizeof(Vector3);
    std::vector<char> src(bytes, 1);
    for (auto _ : state) {
        char* dst = new char[bytes];
        std::memcpy(dst, src.data(), bytes);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
        delete[] dst;
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_MemcpyIntoFreshBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
