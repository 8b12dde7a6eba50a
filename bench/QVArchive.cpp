// Chunked archive reads against bare single-threaded inflate loops (zlib and
// libdeflate) over the same stored chunks: a 64 MB mode-2 archive with 64 KB
// chunks, read member by member in 4 KB pieces and whole, with one job worker
// and with eight. Then random 40-byte reads of archives of 1,000, 10,000 and
// 100,000 small members, and name completion in tables of 10 to 100,000 names.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"
#include "FileSystem/QVArchiveBuilder.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/JobManager_Async.h"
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
    // The engine objects stay: at exit the console they would log to may be gone.
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

// The archive's job queue for one benchmark: state.range(0) workers.
struct Workers {
    JobManager_Async manager;
    explicit Workers(int count) : manager(count) { QVArchive::SetJobManager(&manager); }
    ~Workers() { QVArchive::SetJobManager(nullptr); }
};

void ReadMembers(benchmark::State& state, int piece) {
    Fixture& f = Get();
    Workers workers((int)state.range(0));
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

void BM_BareLibdeflateLoop(benchmark::State& state) {
    Fixture& f = Get();
    const std::vector<int>& sizes = f.archive->GetChunkSizes();
    std::vector<unsigned char> stored(1 << 20), out(kChunk);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    FILE* in = fopen(f.path.c_str(), "rb");
    for (auto _ : state) {
        fseek(in, f.archive->GetDataStart(), SEEK_SET);
        for (int s : sizes) {
            if (fread(stored.data(), 1, (size_t)s, in) != (size_t)s) state.SkipWithError("short read");
            if (s >= kChunk) memcpy(out.data(), stored.data(), kChunk);
            else libdeflate_deflate_decompress(d, stored.data(), (size_t)s, out.data(), kChunk, nullptr);
            benchmark::DoNotOptimize(out.data());
        }
    }
    fclose(in);
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(state.iterations() * (long long)kMembers * kMemberSize);
}

void BM_ArchiveRead4KB(benchmark::State& state) { ReadMembers(state, 4096); }
void BM_ArchiveReadWhole(benchmark::State& state) { ReadMembers(state, kMemberSize); }

// ---- random reads of small members

constexpr int kSmallMember = 40;

// An archive of `count` 40-byte members, made once per count.
QVArchive* SmallMemberArchive(int count) {
    static std::map<int, QVArchive*> sArchives;
    QVArchive*& archive = sArchives[count];
    if (archive) return archive;
    Fixture& f = Get();
    const String path = (f.folder / ("small" + std::to_string(count) + ".qvarch")).string();
    QVArchiveBuilder::Options options;
    options.mMode = 2;
    QVArchiveBuilder builder(options);
    const std::vector<char> bytes = MemberBytes(7);
    for (int i = 0; i < count; ++i)
        builder.AddFile("m" + std::to_string(i) + ".txt", bytes.data() + (i * 97) % 4096, kSmallMember);
    {
        QVArchive writer;
        builder.Compose(writer, path);
    }
    archive = new QVArchive;
    archive->SetFileType(eFileType_ROM);
    archive->InitAchive(path);
    return archive;
}

void ReadSmallMembers(benchmark::State& state, bool random) {
    const int count = (int)state.range(0);
    QVArchive* archive = SmallMemberArchive(count);
    std::mt19937 rng(11);
    char buffer[kSmallMember], name[32];
    int next = 0;
    for (auto _ : state) {
        const int i = random ? (int)(rng() % (unsigned)count) : next++ % count;
        snprintf(name, sizeof name, "m%d.txt", i);
        FileInterface* file = archive->OpenFile(name, eFileMode_Read);
        if (!file || file->Read(buffer, kSmallMember) != kSmallMember) state.SkipWithError("short read");
        archive->CloseFile(file);
        benchmark::DoNotOptimize(buffer);
    }
}

void BM_SmallMemberRandomRead(benchmark::State& state) { ReadSmallMembers(state, true); }
void BM_SmallMemberSequentialRead(benchmark::State& state) { ReadSmallMembers(state, false); }

// ---- name completion

QVArchive* NameTable(int count) {
    static std::map<int, QVArchive*> sTables;
    QVArchive*& table = sTables[count];
    if (table) return table;
    table = new QVArchive;
    for (int i = 0; i < count; ++i) table->AddFileEntry(String::Format("scene_%06d.prop", i), i, 1);
    return table;
}

// Completes an exact name, a head with a wildcard, and a missing name in turn.
void BM_CompleteFileName(benchmark::State& state) {
    const int count = (int)state.range(0);
    QVArchive* table = NameTable(count);
    const String names[3] = {String::Format("scene_%06d.prop", count / 2), String::Format("Scene_%06d*", count - 1),
                             "zz_missing.prop"};
    int i = 0;
    for (auto _ : state) {
        String name = names[i++ % 3];
        benchmark::DoNotOptimize(table->CompleteFileName(name));
    }
}

}  // namespace

BENCHMARK(BM_BareInflateLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareLibdeflateLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ArchiveRead4KB)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ArchiveReadWhole)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SmallMemberSequentialRead)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK(BM_SmallMemberRandomRead)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK(BM_CompleteFileName)->Arg(10)->Arg(100)->Arg(1000)->Arg(100000)->UseRealTime();
