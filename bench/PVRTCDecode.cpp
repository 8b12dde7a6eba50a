// Software PVRTC decoding against what the driver does with its result:
// decoding every level of a 4-bpp texture, side by side with uploading the
// decoded RGBA levels with glTexImage2D on Mesa. Sides of 1024 (the target
// case), 2048 and 4096 (4x and 16x the pixels). The decode runs on the calling
// thread alone, split across a job queue with one worker per further core level
// by level, and with the whole chain handed over at once (as textures load).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Foundation/JobManager_Async.h"
#include "Platforms/GL/PVRTCDecoder.h"
#include "Platforms/Host/HostDisplay.h"

namespace {

struct Level {
    unsigned w, h;
    std::vector<uint8_t> data, rgba;
};

std::vector<Level> MakeLevels(unsigned side) {
    std::mt19937 rng(side);
    std::vector<Level> levels;
    for (unsigned w = side, h = side;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        Level l{w, h, std::vector<uint8_t>(PVRTCDecoder::LevelSize(w, h, false)), std::vector<uint8_t>(size_t(w) * h * 4)};
        for (auto& b : l.data) b = uint8_t(rng());
        levels.push_back(std::move(l));
        if (w == 1 && h == 1) break;
    }
    return levels;
}

HostDisplay* Display() {
    static std::unique_ptr<HostDisplay> display = [] {
        HostDisplayConfig c;
        c.mbHeadless = true;
        c.mWidth = 16;
        c.mHeight = 16;
        return std::unique_ptr<HostDisplay>(HostDisplay::Create(c));
    }();
    return display.get();
}

JobManager_Async* Jobs() {
    static JobManager_Async jobs(int(std::max(2u, std::thread::hardware_concurrency())) - 1);
    return &jobs;
}

void DecodeAllLevels(benchmark::State& state, JobManager_Async* jobs) {
    auto levels = MakeLevels(unsigned(state.range(0)));
    PVRTCDecoder::SetJobManager(jobs);
    size_t bytes = 0;
    for (auto _ : state) {
        for (auto& l : levels) {
            PVRTCDecoder::DecodeLevel(l.data.data(), l.data.size(), l.w, l.h, false, true, l.rgba.data());
            bytes += l.rgba.size();
        }
        benchmark::DoNotOptimize(levels.front().rgba.data());
    }
    PVRTCDecoder::SetJobManager(nullptr);
    state.SetBytesProcessed(int64_t(bytes));
}

void BM_PVRTC4_DecodeAllLevels(benchmark::State& state) { DecodeAllLevels(state, nullptr); }
BENCHMARK(BM_PVRTC4_DecodeAllLevels)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PVRTC4_DecodeAllLevels_Jobs(benchmark::State& state) {
    state.counters["threads"] = Jobs()->GetNumWorkers() + 1;
    DecodeAllLevels(state, Jobs());
}
BENCHMARK(BM_PVRTC4_DecodeAllLevels_Jobs)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PVRTC4_DecodeChain_Jobs(benchmark::State& state) {
    state.counters["threads"] = Jobs()->GetNumWorkers() + 1;
    auto levels = MakeLevels(unsigned(state.range(0)));
    std::vector<PVRTCDecoder::LevelData> chain;
    for (auto& l : levels) chain.push_back({l.data.data(), l.data.size(), l.w, l.h, l.rgba.data()});
    PVRTCDecoder::SetJobManager(Jobs());
    size_t bytes = 0;
    for (auto _ : state) {
        PVRTCDecoder::DecodeLevels(chain.data(), chain.size(), false, true);
        for (auto& l : levels) bytes += l.rgba.size();
        benchmark::DoNotOptimize(levels.front().rgba.data());
    }
    PVRTCDecoder::SetJobManager(nullptr);
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_PVRTC4_DecodeChain_Jobs)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GL_UploadDecodedLevels(benchmark::State& state) {
    if (!Display()) {
        state.SkipWithError("no GL context");
        return;
    }
    auto levels = MakeLevels(unsigned(state.range(0)));
    for (auto& l : levels) PVRTCDecoder::DecodeLevel(l.data.data(), l.data.size(), l.w, l.h, false, true, l.rgba.data());
    size_t bytes = 0;
    for (auto _ : state) {
        // A fresh texture each time, as loading makes one.
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        for (size_t i = 0; i < levels.size(); ++i) {
            const Level& l = levels[i];
            glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA, GLsizei(l.w), GLsizei(l.h), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         l.rgba.data());
            bytes += l.rgba.size();
        }
        glFinish();
        glDeleteTextures(1, &tex);
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_GL_UploadDecodedLevels)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
