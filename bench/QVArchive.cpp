// Chunked archive reads against a bare single-threaded inflate loop over the
// same stored chunks: a 64 MB mode-2 archive with 64 KB chunks, read member by
// member in 4 KB pieces and whole.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include <zlib.h>

#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"
#include "FileSystem/QVArchiveBuilder.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Q5Zlib.h"

namespace {

constexpr int kMembers = 64;
constexpr int kMemberSize = 1 << 20;
constexpr int kChunk = 65536;

// Text-like data that deflates to roughly a third, like scripts and props.
std::vector<char> MemberBytes(unsigned seed) {
    static const char* kWords[] = {"Agent ", "Scene ", "position ", "0.25 ", "1.0 ", "rotation\n", "chore_", "light ",
                                   "mesh ", "prop ", "true ", "false ", "{ ", "} ", "= ", "\"name\" "};
    std::mt19937 rng(seed);
    std::vector<char> v;
    v.reserve(kMemberSize);
    while ((int)v.size() < kMemberSize) {
        const char* w = kWords[rng() % 16];
        v.insert(v.end(), w, w + strlen(w));
        if (rng() % 4 == 0) v.push_back((char)('a' + rng() % 26));
    }
    v.resize(kMemberSize);
    return v;
}

struct Fixture {
    std::filesystem::path folder;
    FileSysBase* fileSys = nullptr;
    DirectoryiPhone* dir = nullptr;
    QVArchive* archive = nullptr;
    String path;

    Fixture() {
        ConsoleBase::Get().SetEchoToStdErr(false);
        folder = std::filesystem::temp_directory_path() / ("qvarch_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        fileSys = new FileSysBase;
        dir = new DirectoryiPhone;
        dir->Init(folder.string(), false, eFileType_ROM);
        fileSys->AddDirectory(dir, true);
        path = (folder / "bench.qvarch").string();
        QVArchiveBuilder::Options options;
        options.mMode = 2;
        QVArchiveBuilder builder(options);
        for (int i = 0; i < kMembers; ++i) {
            const auto bytes = MemberBytes((unsigned)i);
            builder.AddFile("member" + std::to_string(i) + ".txt", bytes.data(), (int)bytes.size());
        }
        {
            QVArchive writer;
            builder.Compose(writer, path);
        }
        archive = new QVArchive;
        archive->SetFileType(eFileType_ROM);
        archive->InitAchive(path);
    }
    ~Fixture() {
        delete archive;
        delete dir;
        delete fileSys;
        std::filesystem::remove_all(folder);
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void ReadMembers(benchmark::State& state, int piece) {
    Fixture& f = Get();
    std::vector<char> buffer((size_t)piece);
    for (auto _ : state) {
        long long total = 0;
        for (int i = 0; i < kMembers; ++i) {
            FileInterface* file = f.archive->OpenFile("member" + std::to_string(i) + ".txt", eFileMode_Read);
            for (int n; (n = file->Read(buffer.data(), piece)) > 0;) total += n;
            f.archive->CloseFile(file);
        }
        if (total != (long long)kMembers * kMemberSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * (long long)kMembers * kMemberSize);
}

void BM_BareInflateLoop(benchmark::State& state) {
    Fixture& f = Get();
    const std::vector<int>& sizes = f.archive->GetChunkSizes();
    std::vector<unsigned char> stored(1 << 20), out(kChunk);
    FILE* in = fopen(f.path.c_str(), "rb");
    for (auto _ : state) {
        fseek(in, f.archive->GetDataStart(), SEEK_SET);
        for (int s : sizes) {
            if (fread(stored.data(), 1, (size_t)s, in) != (size_t)s) state.SkipWithError("short read");
            unsigned long len = kChunk;
            if (s >= kChunk) memcpy(out.data(), stored.data(), kChunk);
            else Q5ZlibUncompress(out.data(), &len, stored.data(), (unsigned long)s);
            benchmark::DoNotOptimize(out.data());
        }
    }
    fclose(in);
    state.SetBytesProcessed(state.iterations() * (long long)kMembers * kMemberSize);
}

void BM_ArchiveRead4KB(benchmark::State& state) { ReadMembers(state, 4096); }
void BM_ArchiveReadWhole(benchmark::State& state) { ReadMembers(state, kMemberSize); }

}  // namespace

BENCHMARK(BM_BareInflateLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ArchiveRead4KB)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ArchiveReadWhole)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
