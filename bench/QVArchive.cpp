// Chunked archive reads against bare inflate loops (zlib, and libdeflate on
// one to four threads) over the same stored chunks: a 64 MB mode-2 archive
// with 64 KB chunks, read member by member in 4 KB pieces and whole, by one
// reader or several at once (each its share of the members), with one job
// worker or more. A read's threads are its readers plus the workers it keeps
// busy: 4 KB reads inflate on their reader, whole reads on reader and workers.
// BM_ArchiveBesideLibdeflate runs each pair in turns for a ratio that a
// shared machine's load does not tilt.
// Then random 40-byte reads of archives of 1,000, 10,000 and
// 100,000 small members, and name completion in tables of 10 to 100,000 names.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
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

// Runs share(0) … share(n - 1) on n threads, the calling one among them.
template <class F>
void OnThreads(int n, F&& share) {
    std::vector<std::thread> others;
    for (int t = 1; t < n; ++t) others.emplace_back([&share, t] { share(t); });
    share(0);
    for (std::thread& t : others) t.join();
}

// Every member read in pieces by `readers` threads, each its share.
struct ArchivePass {
    int piece, readers;
    std::vector<std::vector<char>> buffers;
    std::vector<long long> totals;

    ArchivePass(int p, int r)
        : piece(p), readers(r), buffers((size_t)r, std::vector<char>((size_t)p)), totals((size_t)r) {}
    bool operator()() {
        Fixture& f = Get();
        OnThreads(readers, [&](int t) {
            long long total = 0;
            std::vector<char>& buffer = buffers[(size_t)t];
            for (int i = t; i < kMembers; i += readers) {
                FileInterface* file = f.archive->OpenFile("member" + std::to_string(i) + ".txt", eFileMode_Read);
                for (int n; (n = file->Read(buffer.data(), piece)) > 0;) total += n;
                f.archive->CloseFile(file);
            }
            totals[(size_t)t] = total;
            benchmark::DoNotOptimize(buffer.data());
        });
        long long total = 0;
        for (long long n : totals) total += n;
        return total == (long long)kMembers * kMemberSize;
    }
};

// Args: readers, job workers.
void ReadMembers(benchmark::State& state, int piece) {
    Workers workers((int)state.range(1));
    ArchivePass pass(piece, (int)state.range(0));
    for (auto _ : state)
        if (!pass()) state.SkipWithError("short read");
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

// Every stored chunk read (pread) and inflated by libdeflate on `threads`
// threads, each taking every n-th chunk.
class LibdeflatePass {
public:
    explicit LibdeflatePass(int threads) : mThreads(threads), mShares((size_t)threads) {
        Fixture& f = Get();
        mSizes = f.archive->GetChunkSizes();
        for (long long at = f.archive->GetDataStart(); int s : mSizes) mStarts.push_back(at), at += s;
        mIn = open(f.path.c_str(), O_RDONLY);
    }
    ~LibdeflatePass() {
        for (Share& share : mShares) libdeflate_free_decompressor(share.d);
        close(mIn);
    }
    bool operator()() {
        OnThreads(mThreads, [&](int t) {
            Share& share = mShares[(size_t)t];
            for (size_t i = (size_t)t; i < mSizes.size(); i += (size_t)mThreads) {
                const int s = mSizes[i];
                if (pread(mIn, share.stored.data(), (size_t)s, (off_t)mStarts[i]) != (ssize_t)s) share.failed = true;
                if (s >= kChunk) memcpy(share.out.data(), share.stored.data(), kChunk);
                else libdeflate_deflate_decompress(share.d, share.stored.data(), (size_t)s, share.out.data(), kChunk, nullptr);
                benchmark::DoNotOptimize(share.out.data());
            }
        });
        bool ok = true;
        for (const Share& share : mShares) ok = ok && !share.failed;
        return ok;
    }

private:
    struct Share {
        std::vector<unsigned char> stored = std::vector<unsigned char>(1 << 20), out = std::vector<unsigned char>(kChunk);
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        bool failed = false;
    };
    int mThreads;
    std::vector<Share> mShares;
    std::vector<int> mSizes;
    std::vector<long long> mStarts;
    int mIn = -1;
};

// Arg: threads.
void BM_BareLibdeflateLoop(benchmark::State& state) {
    LibdeflatePass pass((int)state.range(0));
    for (auto _ : state)
        if (!pass()) state.SkipWithError("short read");
    state.SetBytesProcessed(state.iterations() * (long long)kMembers * kMemberSize);
}

// The archive's read and libdeflate's on as many threads, in turns, the
// order swapped every pass, so the load of a shared machine falls on both
// alike. Args: piece (0: whole members), readers, workers, libdeflate's
// threads. The time is the archive's; "ratio" is libdeflate's time over it
// (above 1: the archive is faster).
void BM_ArchiveBesideLibdeflate(benchmark::State& state) {
    const int piece = state.range(0) > 0 ? (int)state.range(0) : kMemberSize;
    Workers workers((int)state.range(2));
    ArchivePass archive(piece, (int)state.range(1));
    LibdeflatePass bare((int)state.range(3));
    using Clock = std::chrono::steady_clock;
    double a = 0, b = 0;
    bool swap = false;
    auto timed = [&](auto& pass) {
        const auto t0 = Clock::now();
        if (!pass()) state.SkipWithError("short read");
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        const double tb0 = swap ? timed(bare) : 0;
        const double ta = timed(archive);
        const double tb = swap ? tb0 : timed(bare);
        a += ta;
        b += tb;
        state.SetIterationTime(ta);
        swap = !swap;
    }
    state.counters["ratio"] = a > 0 ? b / a : 0;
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
BENCHMARK(BM_BareLibdeflateLoop)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// Readers, workers: threads 1 and 4 for 4 KB pieces; 2 and 4 for whole members.
BENCHMARK(BM_ArchiveRead4KB)->Args({1, 1})->Args({4, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ArchiveReadWhole)
    ->Args({1, 1})->Args({1, 3})->Args({4, 1})->Args({2, 2})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// Piece, readers, workers, libdeflate's threads.
BENCHMARK(BM_ArchiveBesideLibdeflate)
    ->Args({4096, 1, 1, 1})->Args({4096, 4, 1, 4})->Args({0, 1, 1, 2})->Args({0, 1, 3, 4})->Args({0, 4, 1, 4})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_SmallMemberSequentialRead)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK(BM_SmallMemberRandomRead)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK(BM_CompleteFileName)->Arg(10)->Arg(100)->Arg(1000)->Arg(100000)->UseRealTime();
