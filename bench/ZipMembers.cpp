// Zip members read through the engine against libdeflate on one thread over
// the same deflate streams: 16 members of 1 MB of text-like data, read whole
// (one read of the member's size) and in 4 KB pieces (inflated as a stream).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <zip.h>

#include "FileSystem/DirectoryZip.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"

namespace {

constexpr int kMembers = 16;
constexpr size_t kMemberSize = 1 << 20;

// Words and numbers, deflating to about a third.
std::vector<char> Text(unsigned seed) {
    static const char* kWords[] = {"Agent ", "position ", "0.5 ", "rotation\n", "chore ", "true ", "{ ", "} "};
    std::mt19937 rng(seed);
    std::vector<char> v;
    while (v.size() < kMemberSize) {
        const char* w = kWords[rng() % 8];
        v.insert(v.end(), w, w + strlen(w));
        if (rng() % 3 == 0) v.push_back(char('0' + rng() % 10));
    }
    v.resize(kMemberSize);
    return v;
}

std::string Name(int i) { return "member" + std::to_string(i) + ".txt"; }

struct Fixture {
    std::filesystem::path folder;
    DirectoryZip* zip = nullptr;
    std::vector<std::vector<unsigned char>> streams;   // each member's raw deflate data

    Fixture() {
        ConsoleBase::Get().SetEchoToStdErr(false);
        folder = std::filesystem::temp_directory_path() / ("qvzip_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        zipFile out = zipOpen((folder / "bench.zip").string().c_str(), APPEND_STATUS_CREATE);
        libdeflate_compressor* c = libdeflate_alloc_compressor(6);
        for (int i = 0; i < kMembers; ++i) {
            const std::vector<char> text = Text(unsigned(i));
            std::vector<unsigned char> raw(libdeflate_deflate_compress_bound(c, text.size()));
            raw.resize(libdeflate_deflate_compress(c, text.data(), text.size(), raw.data(), raw.size()));
            // Written raw, so that the zip holds these very streams.
            zipOpenNewFileInZip2(out, Name(i).c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1);
            zipWriteInFileInZip(out, raw.data(), unsigned(raw.size()));
            zipCloseFileInZipRaw(out, text.size(), libdeflate_crc32(0, text.data(), text.size()));
            streams.push_back(std::move(raw));
        }
        libdeflate_free_compressor(c);
        zipClose(out, nullptr);
        // The folder lists what it holds when it is added.
        auto* fileSys = new FileSysBase;
        auto* dir = new DirectoryiPhone;
        dir->Init(folder.string(), false, eFileType_ROM);
        fileSys->AddDirectory(dir, true);
        zip = new DirectoryZip;
        zip->InitZip("bench.zip");
    }
    // The engine objects stay: at exit the console they would log to may be gone.
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void ReadMembers(benchmark::State& state, size_t piece) {
    Fixture& f = Get();
    std::vector<char> buffer(piece);
    for (auto _ : state) {
        long long total = 0;
        for (int i = 0; i < kMembers; ++i) {
            FileInterface* file = f.zip->OpenFile(Name(i), eFileMode_Read);
            if (!file) {
                state.SkipWithError("no member");
                return;
            }
            for (int n; (n = file->Read(buffer.data(), int(piece))) > 0;) total += n;
            f.zip->CloseFile(file);
        }
        if (total != (long long)kMembers * (long long)kMemberSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * (long long)kMembers * (long long)kMemberSize);
}

void BM_ZipMembersWhole(benchmark::State& state) { ReadMembers(state, kMemberSize); }
void BM_ZipMembers4KB(benchmark::State& state) { ReadMembers(state, 4096); }

// Baseline: the same streams inflated by libdeflate into one buffer.
void BM_LibdeflateOneThread(benchmark::State& state) {
    Fixture& f = Get();
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::vector<char> buffer(kMemberSize);
    for (auto _ : state) {
        for (const auto& raw : f.streams)
            if (libdeflate_deflate_decompress(d, raw.data(), raw.size(), buffer.data(), buffer.size(), nullptr) !=
                LIBDEFLATE_SUCCESS)
                state.SkipWithError("inflate");
        benchmark::DoNotOptimize(buffer.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(state.iterations() * (long long)kMembers * (long long)kMemberSize);
}

}  // namespace

BENCHMARK(BM_LibdeflateOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipMembersWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipMembers4KB)->Unit(benchmark::kMillisecond);
