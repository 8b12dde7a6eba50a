// The audio kit: Vorbis decoding through the kit against a bare ov_read loop
// on the same file, and mixing 24 playing channels (Vorbis streams and
// resampled PCM) against the real time they cover. Fixtures are made with
// sox and oggenc in /tmp at the first run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>
#include <speex/speex.h>
#include <vorbis/vorbisfile.h>

#include "Audio/VoiceData.h"
#include "FileSystem/FileiPhone.h"
#include "ObjectModel/MetaStream.h"

#include "Audio/Kit/AudioKit.h"

using namespace AudioKit;

namespace {

std::string Fixture(const char* ext) {
    static const std::string base = "/tmp/qv-bench-audio-" + std::to_string(getpid());
    static const bool made = [] {
        const std::string wav = base + ".wav";
        return std::system(("sox -D -n -r 44100 -c 1 -b 16 " + wav + " synth 20 sine 300-3000 vol 0.5 >/dev/null 2>&1 && "
                            "oggenc -Q -q 4 -o " + base + ".ogg " + wav + " >/dev/null 2>&1 && "
                            "sox -D " + wav + " -r 16000 " + base + "-16k.wav && "
                            "speexenc -w " + base + "-16k.wav " + base + ".spx >/dev/null 2>&1 && " +
                            QV_BINARY_DIR "/audpack vox " + base + ".spx " + base + ".vox")
                               .c_str()) == 0;
    }();
    if (!made) std::fprintf(stderr, "bench: sox or oggenc failed\n");
    return base + ext;
}

class Sink : public Output {
public:
    int FramesWanted() override { return mWanted; }
    void Write(const int16_t*, int) override {}
    int mWanted = 0;
};

// 20 s of 44.1 kHz Vorbis, decoded whole, `reps` times.
void BM_VorbisBareOvRead(benchmark::State& state) {
    const std::string ogg = Fixture(".ogg");
    std::vector<char> buf(4096);
    for (auto _ : state) {
        for (int r = 0; r < state.range(0); ++r) {
            OggVorbis_File vf;
            if (ov_fopen(ogg.c_str(), &vf) != 0) {
                state.SkipWithError("ov_fopen");
                return;
            }
            long total = 0, got;
            int bs = 0;
            while ((got = ov_read(&vf, buf.data(), int(buf.size()), 0, 2, 1, &bs)) > 0) total += got;
            benchmark::DoNotOptimize(total);
            ov_clear(&vf);
        }
    }
}
BENCHMARK(BM_VorbisBareOvRead)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_VorbisThroughKit(benchmark::State& state) {
    const std::string ogg = Fixture(".ogg");
    System* sys = nullptr;
    System::Create(&sys);
    sys->init(24, 0, nullptr);
    for (auto _ : state) {
        for (int r = 0; r < state.range(0); ++r) {
            Sound* s = nullptr;
            if (sys->createSound(ogg.c_str(), eMode_CreateSample, nullptr, &s) != eResult_OK) {
                state.SkipWithError("createSound");
                break;
            }
            s->release();
        }
    }
    sys->release();
}
BENCHMARK(BM_VorbisThroughKit)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// One second of mix (48000 frames) per repetition, with 24 channels playing:
// 8 Vorbis streams and 16 PCM samples at odd rates (resampled).
void BM_Mix24Channels(benchmark::State& state) {
    const std::string ogg = Fixture(".ogg"), wav = Fixture(".wav");
    System* sys = nullptr;
    System::Create(&sys);
    sys->init(24, 0, nullptr);
    Sink sink;
    sys->setOutput(&sink);
    std::vector<Sound*> sounds;
    Sound* pcm = nullptr;
    sys->createSound(wav.c_str(), eMode_CreateSample, nullptr, &pcm);
    pcm->setMode(eMode_LoopNormal);
    for (int i = 0; i < 8; ++i) {
        Sound* s = nullptr;
        sys->createStream(ogg.c_str(), 0, nullptr, &s);
        s->setMode(eMode_LoopNormal);
        sounds.push_back(s);
        Channel ch;
        sys->playSound(s, false, &ch);
        ch.setVolume(0.04f);
    }
    for (int i = 0; i < 16; ++i) {
        Channel ch;
        sys->playSound(pcm, false, &ch);
        ch.setFrequency(44100.f * (0.7f + 0.05f * float(i)));
        ch.setVolume(0.04f);
    }
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        for (int s = 0; s < seconds; ++s) {
            sink.mWanted = kMixRate;
            sys->update();
        }
    }
    // Share of one core: processing time over the audio time it made.
    state.counters["core_share"] = benchmark::Counter(double(seconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (sys->GetChannelsPlaying() != 24) state.SkipWithError("channels ended");
    for (Sound* s : sounds) s->release();
    pcm->release();
    sys->release();
}
BENCHMARK(BM_Mix24Channels)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// 20 s of wideband Speex: every packet decoded by a bare speex_decode_int loop
// over packets held in memory ...
void BM_SpeexBareDecode(benchmark::State& state) {
    MetaStream::Initialize();
    FileiPhone::UseForMetaStreams();
    VoiceData* v = VoiceData::Load(Fixture(".vox"));
    if (!v) {
        state.SkipWithError("vox");
        return;
    }
    std::vector<char> payload(size_t(v->mAllPacketsSize));
    FILE* f = std::fopen(Fixture(".vox").c_str(), "rb");
    std::fseek(f, v->mPayloadOffset, SEEK_SET);
    const size_t got = std::fread(payload.data(), 1, payload.size(), f);
    std::fclose(f);
    if (got != payload.size()) state.SkipWithError("payload");
    std::vector<int16_t> out(640);
    for (auto _ : state) {
        for (int r = 0; r < state.range(0); ++r) {
            SpeexBits bits;
            speex_bits_init(&bits);
            void* dec = speex_decoder_init(speex_mode_list[v->mMode]);
            int enh = 1;
            speex_decoder_ctl(dec, SPEEX_SET_ENH, &enh);
            const int n = v->mPacketPositions.GetSize();
            for (int i = 0; i < n; ++i) {
                const int start = v->mPacketPositions[i];
                const int end = i + 1 < n ? v->mPacketPositions[i + 1] : v->mAllPacketsSize;
                speex_bits_read_from(&bits, payload.data() + start, end - start);
                speex_decode_int(dec, &bits, out.data());
            }
            benchmark::DoNotOptimize(out.data());
            speex_decoder_destroy(dec);
            speex_bits_destroy(&bits);
        }
    }
    delete v;
}
BENCHMARK(BM_SpeexBareDecode)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// ... and through the voice data's on-demand path, in the 4 KB reads a stream makes.
void BM_SpeexThroughVoiceData(benchmark::State& state) {
    MetaStream::Initialize();
    FileiPhone::UseForMetaStreams();
    VoiceData::Initialize();
    VoiceData* v = VoiceData::Load(Fixture(".vox"));
    if (!v) {
        state.SkipWithError("vox");
        return;
    }
    std::vector<int16_t> out(2048);
    const int64_t total = v->GetSampleCount();
    for (auto _ : state) {
        for (int r = 0; r < state.range(0); ++r) {
            SpeexBits bits;
            void* dec = nullptr;
            v->Initialize(&bits, &dec);
            int last = -1;
            for (int64_t s = 0; s < total; s += 2048) v->GetPCMData(&bits, dec, last, s, out.data(), 4096);
            benchmark::DoNotOptimize(out.data());
            VoiceData::Release(&bits, &dec);
        }
    }
    delete v;
}
BENCHMARK(BM_SpeexThroughVoiceData)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
