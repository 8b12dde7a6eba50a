// Meta stream reading: a tree of small blocked records through the generic
// walk, and a DCArray<Vector3> of a million elements against a plain memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Containers/DCArray.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Vector.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

struct BenchLeaf {
    int     miId = 0;
    float   mWeight = 0;
    bool    mbOn = false;
    Vector3 mPos{};
    String  mName;   // blocked
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, BenchLeaf, miId);
        META_MEMBER(d, BenchLeaf, mWeight);
        META_MEMBER(d, BenchLeaf, mbOn);
        META_MEMBER(d, BenchLeaf, mPos);
        META_MEMBER(d, BenchLeaf, mName);
    }
};

struct BenchNode {
    Symbol    mKey;
    BenchLeaf mLeaf;   // blocked
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, BenchNode, mKey);
        META_MEMBER(d, BenchNode, mLeaf);
    }
};

struct BenchTree {
    DCArray<BenchNode> mNodes;   // blocked
    static void InternalGetMetaClassDescription(MetaClassDescription* d) { META_MEMBER(d, BenchTree, mNodes); }
};

template <class T>
void Write(FileMemory& file, T& obj) {
    MetaStream s;
    s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
    PerformMetaSerialize(&s, &obj);
    s.Close();
}

void BM_ReadRecordTree(benchmark::State& state) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    BenchTree tree;
    for (int i = 0; i < 100000; ++i) {
        BenchNode n;
        n.mKey = Symbol(String::Format("node %d", i));
        n.mLeaf.miId = i;
        n.mLeaf.mWeight = i * 0.5f;
        n.mLeaf.mbOn = i & 1;
        n.mLeaf.mName = "leaf";
        tree.mNodes.Push_Back(n);
    }
    FileMemory file;
    Write(file, tree);
    for (auto _ : state) {
        BenchTree back;
        file.Seek(0, eSeek_Begin);
        MetaStream s;
        s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
        if (!PerformMetaSerialize(&s, &back) || back.mNodes.GetSize() != 100000) state.SkipWithError("read failed");
        s.Close();
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)file.FileSize());
    state.counters["file_bytes"] = file.FileSize();
}
BENCHMARK(BM_ReadRecordTree)->Unit(benchmark::kMillisecond);

struct VectorHolder {
    DCArray<Vector3> mValues;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) { META_MEMBER(d, VectorHolder, mValues); }
};

void BM_ReadDCArrayVector3(benchmark::State& state) {
    DCArray<Vector3> values;
    for (int i = 0; i < 1000000; ++i) values.Push_Back(Vector3{(float)i, 1.0f, 2.0f});
    FileMemory file;
    Write(file, values);
    for (auto _ : state) {
        DCArray<Vector3> back;
        file.Seek(0, eSeek_Begin);
        MetaStream s;
        s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
        if (!PerformMetaSerialize(&s, &back) || back.GetSize() != 1000000) state.SkipWithError("read failed");
        s.Close();
        benchmark::DoNotOptimize(back.GetData());
    }
    state.SetBytesProcessed(state.iterations() * 1000000LL * (int64_t)sizeof(Vector3));
}
BENCHMARK(BM_ReadDCArrayVector3)->Unit(benchmark::kMillisecond);

void BM_MemcpyVector3(benchmark::State& state) {
    std::vector<Vector3> src(1000000, Vector3{1.0f, 1.0f, 2.0f});
    for (auto _ : state) {
        std::vector<Vector3> dst(src.size());
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(Vector3));
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * 1000000LL * (int64_t)sizeof(Vector3));
}
BENCHMARK(BM_MemcpyVector3)->Unit(benchmark::kMillisecond);

}  // namespace
