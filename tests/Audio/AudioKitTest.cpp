// The audio kit: memory routing, files, decoders, channels, groups, the mixer
// and the WAV output, checked against what sox and the Vorbis tools make.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Audio/Kit/AudioKit.h"
#include "Audio/Kit/AudioKitOutputs.h"
#include "AudioFixtures.h"

using namespace AudioKit;

namespace {

// Collects every mixed frame; each update mixes `mPerUpdate` frames.
class CaptureOutput : public Output {
public:
    int FramesWanted() override { return mPerUpdate; }
    void Write(const int16_t* f, int n) override { mFrames.insert(mFrames.end(), f, f + n); }
    int mPerUpdate = 4800;
    std::vector<int16_t> mFrames;
};

struct Events {
    int mEnd = 0, mVirtual = 0;
    static Result Callback(Channel ch, int type, void* data1, void*) {
        void* user = nullptr;
        EXPECT_EQ(ch.getUserData(&user), eResult_OK);
        auto* self = static_cast<Events*>(user);
        if (type == eChannelCallback_End) ++self->mEnd;
        if (type == eChannelCallback_VirtualVoice && data1 == reinterpret_cast<void*>(1)) ++self->mVirtual;
        return eResult_OK;
    }
};

class AudioKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = QVTestTempDir("audiokit");
        fs::create_directories(mDir);
        ASSERT_EQ(System::Create(&mSys), eResult_OK);
        ASSERT_EQ(mSys->setSoftwareFormat(48000, eFormat_PCM16, 0, 2, 1), eResult_OK);
        ASSERT_EQ(mSys->init(24, 0, nullptr), eResult_OK);
        mSys->setOutput(&mOut);
    }
    void TearDown() override {
        if (mSys) mSys->release();
        fs::remove_all(mDir);
    }
    std::string Sine(const char* name, double seconds, int hz, int rate = 48000, const char* extra = "") {
        const std::string p = (mDir / name).string();
        RunTool("sox -D -n -r " + std::to_string(rate) + " -c 1 -b 16 " + p + " synth " + std::to_string(seconds) +
                " sine " + std::to_string(hz) + " vol 0.5 " + extra);
        return p;
    }
    Sound* Create(const std::string& path, uint32_t mode = eMode_Default) {
        Sound* s = nullptr;
        EXPECT_EQ(mSys->createSound(path.c_str(), mode, nullptr, &s), eResult_OK) << path;
        return s;
    }

    fs::path      mDir;
    System*       mSys = nullptr;
    CaptureOutput mOut;
};

TEST_F(AudioKitTest, VolumeAndGroupVolumesMultiplyAlongTheChain) {
    Sound* s = Create(Sine("a.wav", 1.0, 1000));
    ASSERT_TRUE(s);
    ChannelGroup *master = nullptr, *music = nullptr;
    ASSERT_EQ(mSys->getMasterChannelGroup(&master), eResult_OK);
    ASSERT_EQ(mSys->createChannelGroup("music", &music), eResult_OK);
    ASSERT_EQ(master->addGroup(music), eResult_OK);

    const auto rmsWith = [&](float channelVolume, float masterVolume, float groupVolume, bool mute) {
        master->setVolume(masterVolume);
        music->setVolume(groupVolume);
        music->setMute(mute);
        Channel ch;
        EXPECT_EQ(mSys->playSound(s, true, &ch), eResult_OK);
        ch.setChannelGroup(music);
        ch.setVolume(channelVolume);
        ch.setPaused(false);
        mOut.mFrames.clear();
        mSys->update();
        ch.stop();
        return Rms(mOut.mFrames.data() + 480, mOut.mFrames.size() - 480);
    };
    const double full = rmsWith(1.0f, 1.0f, 1.0f, false);
    ASSERT_GT(full, 10000);
    EXPECT_NEAR(20 * std::log10(rmsWith(0.5f, 1.0f, 1.0f, false) / full), -6.02, 0.01);
    EXPECT_NEAR(20 * std::log10(rmsWith(1.0f, 0.5f, 0.5f, false) / full), -12.04, 0.01);
    EXPECT_EQ(rmsWith(1.0f, 1.0f, 1.0f, true), 0.0);
    EXPECT_FLOAT_EQ(music->EffectiveVolume(), 0.0f);
    music->setMute(false);
    master->setVolume(0.25f);
    music->setVolume(0.5f);
    EXPECT_FLOAT_EQ(music->EffectiveVolume(), 0.125f);
    EXPECT_NE(music->addGroup(master), eResult_OK);   // no cycles
    music->release();
    s->release();
}

TEST_F(AudioKitTest, FrequencyResamplesLinearlyIntoTheWavOutput) {
    // 22.05 kHz source, played at 1.5 times its rate: the 1 kHz tone comes out at 1.5 kHz.
    Sound* s = Create(Sine("b.wav", 2.0, 1000, 22050));
    ASSERT_TRUE(s);
    float freq = 0;
    s->getDefaults(&freq);
    EXPECT_EQ(freq, 22050.f);

    double clock = 0;
    WavFileOutput wav([](void* u) { return *static_cast<double*>(u); }, &clock);
    const fs::path out = mDir / "mix.wav";
    ASSERT_TRUE(wav.Open(out.c_str()));
    mSys->setOutput(&wav);
    Channel ch;
    ASSERT_EQ(mSys->playSound(s, false, &ch), eResult_OK);
    ch.setFrequency(freq * 1.5f);
    for (int frame = 1; frame <= 30; ++frame) {   // 30 frames of 1/60 s
        clock = frame / 60.0;
        mSys->update();
    }
    wav.Close();
    int rate = 0;
    const auto mixed = ReadWavS16(out, &rate);
    EXPECT_EQ(rate, 48000);
    ASSERT_EQ(mixed.size(), 24000u);
    const double at1500 = PowerAt(mixed.data(), mixed.size(), 1500, 48000);
    EXPECT_GT(at1500, 100 * PowerAt(mixed.data(), mixed.size(), 1000, 48000));
    EXPECT_GT(at1500, 100 * PowerAt(mixed.data(), mixed.size(), 2000, 48000));
    // Half a second at 33075 source frames a second.
    uint32_t ms = 0;
    ch.getPosition(&ms);
    EXPECT_NEAR(ms, 750, 1);
    s->release();
}

TEST_F(AudioKitTest, ChannelsEndOnceThenAnswerInvalidHandle) {
    Sound* s = Create(Sine("c.wav", 0.05, 440));
    ASSERT_TRUE(s);
    uint32_t len = 0;
    s->getLength(&len);
    EXPECT_EQ(len, 50u);
    Events ev;
    Channel ch;
    ASSERT_EQ(mSys->playSound(s, true, &ch), eResult_OK);
    ch.setUserData(&ev);
    ch.setCallback(&Events::Callback);
    bool playing = false, paused = false;
    EXPECT_EQ(ch.isPlaying(&playing), eResult_OK);
    EXPECT_TRUE(playing);
    EXPECT_EQ(ch.getPaused(&paused), eResult_OK);
    EXPECT_TRUE(paused);
    float v = 0;
    ch.getVolume(&v);
    EXPECT_EQ(v, 1.0f);
    mSys->update();   // paused: nothing moves
    EXPECT_EQ(ev.mEnd, 0);
    ch.setPaused(false);
    mSys->update();
    mSys->update();
    EXPECT_EQ(ev.mEnd, 1);
    EXPECT_EQ(ch.isPlaying(&playing), eResult_InvalidHandle);
    EXPECT_EQ(ch.setVolume(1), eResult_InvalidHandle);

    // A stopped channel gives no callback and no handle, even when its slot is reused.
    Channel a, b;
    ASSERT_EQ(mSys->playSound(s, false, &a), eResult_OK);
    a.setUserData(&ev);
    a.setCallback(&Events::Callback);
    EXPECT_EQ(a.stop(), eResult_OK);
    ASSERT_EQ(mSys->playSound(s, true, &b), eResult_OK);
    EXPECT_EQ(a.isPlaying(&playing), eResult_InvalidHandle);
    EXPECT_EQ(b.isPlaying(&playing), eResult_OK);
    mSys->update();
    EXPECT_EQ(ev.mEnd, 1);
    s->release();
    EXPECT_EQ(b.isPlaying(&playing), eResult_InvalidHandle);
}

TEST_F(AudioKitTest, LoopsPlayTheirCountAndKeepThePositionInsideTheSound) {
    Sound* s = Create(Sine("d.wav", 0.1, 440));
    ASSERT_TRUE(s);
    s->setMode(eMode_LoopNormal);
    Channel ch;
    ASSERT_EQ(mSys->playSound(s, false, &ch), eResult_OK);
    ch.setLoopCount(2);   // three times through: 0.3 s
    mOut.mPerUpdate = 4800 * 2 + 2400;   // 0.25 s
    mSys->update();
    uint32_t ms = 0;
    ASSERT_EQ(ch.getPosition(&ms), eResult_OK);
    EXPECT_NEAR(ms, 50, 1);
    bool playing = false;
    mSys->update();
    EXPECT_EQ(ch.isPlaying(&playing), eResult_InvalidHandle);
    // Three passes, then silence.
    ASSERT_EQ(mOut.mFrames.size(), size_t(2 * 12000));
    EXPECT_GT(Rms(mOut.mFrames.data() + 13000, 1000), 5000);
    EXPECT_EQ(Rms(mOut.mFrames.data() + 14500, 9000), 0.0);

    // Forever, and a position set inside it.
    ASSERT_EQ(mSys->playSound(s, false, &ch), eResult_OK);
    ch.setLoopCount(-1);
    for (int i = 0; i < 10; ++i) mSys->update();
    EXPECT_EQ(ch.isPlaying(&playing), eResult_OK);
    EXPECT_EQ(ch.setPosition(70), eResult_OK);
    ch.getPosition(&ms);
    EXPECT_EQ(ms, 70u);
    EXPECT_NE(ch.setPosition(100), eResult_OK);   // the length itself is past the end
    s->release();
}

TEST_F(AudioKitTest, TheTwentyFifthChannelMakesTheQuietestVirtual) {
    Sound* s = Create(Sine("e.wav", 1.0, 440));
    ASSERT_TRUE(s);
    Events quiet, loud;
    Channel chans[24];
    for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(mSys->playSound(s, false, &chans[i]), eResult_OK);
        chans[i].setUserData(i == 7 ? &quiet : &loud);
        chans[i].setCallback(&Events::Callback);
        chans[i].setVolume(i == 7 ? 0.1f : 0.5f);
    }
    EXPECT_EQ(mSys->GetChannelsPlaying(), 24);
    Channel extra;
    ASSERT_EQ(mSys->playSound(s, false, &extra), eResult_OK);
    EXPECT_EQ(mSys->GetChannelsPlaying(), 24);
    bool isVirtual = false;
    chans[7].isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    mSys->update();
    EXPECT_EQ(quiet.mVirtual, 1);
    EXPECT_EQ(loud.mVirtual, 0);
    // Equal volumes: the oldest goes.
    Channel another;
    ASSERT_EQ(mSys->playSound(s, false, &another), eResult_OK);
    chans[0].isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    s->release();
}

TEST_F(AudioKitTest, AVorbisPayloadAfterAnOffsetDecodesLikeOggdec) {
    const std::string wav = Sine("f.wav", 1.5, 700, 44100, "synth 1.5 sine fmod 300");
    const fs::path ogg = mDir / "f.ogg", raw = mDir / "f.raw";
    ASSERT_TRUE(RunTool("oggenc -Q -q 4 -o " + ogg.string() + " " + wav));
    ASSERT_TRUE(RunTool("oggdec -Q -R -o " + raw.string() + " " + ogg.string()));
    const auto expected = ReadRawS16(raw);
    ASSERT_GT(expected.size(), 60000u);

    // An 37-byte header of something else before the Ogg stream.
    std::vector<uint8_t> bytes(37, 0xAB);
    const auto oggBytes = ReadBytes(ogg);
    bytes.insert(bytes.end(), oggBytes.begin(), oggBytes.end());
    const fs::path wrapped = mDir / "f.bin";
    WriteBytes(wrapped, bytes);

    for (uint32_t mode : {uint32_t(eMode_CreateSample), uint32_t(eMode_CreateStream)}) {
        CreateSoundExInfo ex;
        ex.fileoffset = 37;
        ex.suggestedsoundtype = eSoundType_OggVorbis;
        Sound* s = nullptr;
        ASSERT_EQ(mSys->createSound(wrapped.c_str(), mode | eMode_LowMem, &ex, &s), eResult_OK);
        uint32_t ms = 0;
        s->getLength(&ms);
        EXPECT_EQ(ms, uint32_t(expected.size() * 1000 / 44100));
        // Played at 48 kHz so that every source frame lands on an output frame.
        Channel ch;
        ASSERT_EQ(mSys->playSound(s, false, &ch), eResult_OK);
        ch.setFrequency(48000);
        mOut.mFrames.clear();
        mOut.mPerUpdate = int(expected.size());
        mSys->update();
        ASSERT_EQ(mOut.mFrames.size(), expected.size());
        size_t diff = 0;
        for (size_t i = 0; i < expected.size(); ++i) diff += mOut.mFrames[i] != expected[i];
        EXPECT_EQ(diff, 0u) << (mode == eMode_CreateStream ? "stream" : "sample");
        s->release();
    }
}

// File callbacks that count what the kit does with them.
struct CountingFiles {
    static inline int sOpen = 0, sClose = 0, sReads = 0;
    static Result Open(const char* name, int, unsigned int* size, void** handle, void**) {
        FILE* f = std::fopen(name, "rb");
        if (!f) return eResult_FileNotFound;
        ++sOpen;
        std::fseek(f, 0, SEEK_END);
        *size = unsigned(std::ftell(f));
        std::fseek(f, 0, SEEK_SET);
        *handle = f;
        return eResult_OK;
    }
    static Result Close(void* h, void*) {
        ++sClose;
        std::fclose(static_cast<FILE*>(h));
        return eResult_OK;
    }
    static Result Read(void* h, void* buf, unsigned int n, unsigned int* got, void*) {
        ++sReads;
        *got = unsigned(std::fread(buf, 1, n, static_cast<FILE*>(h)));
        return *got == n ? eResult_OK : eResult_FileEOF;
    }
    static Result Seek(void* h, unsigned int pos, void*) {
        return std::fseek(static_cast<FILE*>(h), long(pos), SEEK_SET) ? eResult_FileBad : eResult_OK;
    }
};

TEST_F(AudioKitTest, FilesGoThroughTheCallbacksAndSamplesAreReadWhole) {
    const std::string path = Sine("g.wav", 0.5, 300);
    mSys->setFileSystem(&CountingFiles::Open, &CountingFiles::Close, &CountingFiles::Read, &CountingFiles::Seek, -1);
    CountingFiles::sOpen = CountingFiles::sClose = 0;
    Sound* sample = Create(path, eMode_CreateSample);
    ASSERT_TRUE(sample);
    EXPECT_EQ(CountingFiles::sOpen, 1);
    EXPECT_EQ(CountingFiles::sClose, 1);   // read whole inside create, then closed

    Sound* stream = nullptr;
    ASSERT_EQ(mSys->createStream(path.c_str(), 0, nullptr, &stream), eResult_OK);
    EXPECT_EQ(CountingFiles::sClose, 1);
    CountingFiles::sReads = 0;
    Channel ch;
    mSys->playSound(stream, false, &ch);
    mSys->update();
    EXPECT_GT(CountingFiles::sReads, 0);   // streams read while they play
    stream->release();
    EXPECT_EQ(CountingFiles::sClose, 2);
    sample->release();

    // A missing file and an unreadable one make no sound.
    Sound* none = reinterpret_cast<Sound*>(1);
    EXPECT_EQ(mSys->createSound((mDir / "missing.wav").c_str(), 0, nullptr, &none), eResult_FileNotFound);
    EXPECT_EQ(none, nullptr);
    WriteBytes(mDir / "junk.wav", std::vector<uint8_t>(100, 7));
    EXPECT_EQ(mSys->createSound((mDir / "junk.wav").c_str(), 0, nullptr, &none), eResult_Format);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(CountingFiles::sOpen, CountingFiles::sClose + 0);
}

TEST_F(AudioKitTest, RawPcmUsesTheRateAndLayoutGiven) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 16000; ++i) {   // one second of 16 kHz, a ramp
        const int16_t v = int16_t((i % 200) * 100 - 10000);
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    WriteBytes(mDir / "r.raw", bytes);
    CreateSoundExInfo ex;
    ex.numchannels = 1;
    ex.defaultfrequency = 16000;
    ex.format = eFormat_PCM16;
    Sound* s = nullptr;
    ASSERT_EQ(mSys->createSound((mDir / "r.raw").c_str(), eMode_OpenRaw | eMode_CreateStream, &ex, &s), eResult_OK);
    uint32_t ms = 0;
    s->getLength(&ms);
    EXPECT_EQ(ms, 1000u);
    float f = 0;
    s->getDefaults(&f);
    EXPECT_EQ(f, 16000.f);
    Channel ch;
    mSys->playSound(s, false, &ch);
    ch.setFrequency(48000);
    mOut.mPerUpdate = 1000;
    mSys->update();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(mOut.mFrames[size_t(i)], int16_t((i % 200) * 100 - 10000)) << i;
    s->release();
    ex.defaultfrequency = 0;   // no rate: refused
    EXPECT_EQ(mSys->createSound((mDir / "r.raw").c_str(), eMode_OpenRaw, &ex, &s), eResult_Format);
}

// Memory callbacks over a small budget, to see every block and fail on demand.
struct Budget {
    static inline long sLive = 0, sLimit = 1L << 30;
    static inline int sFailures = 0, sSystemCallbacks = 0;
    static void* Alloc(unsigned int size, unsigned int) {
        if (sLive + long(size) > sLimit) {
            ++sFailures;
            return nullptr;
        }
        void* p = std::malloc(size + 16);
        *static_cast<unsigned*>(p) = size;
        sLive += size;
        return static_cast<char*>(p) + 16;
    }
    static void* Realloc(void*, unsigned int, unsigned int) { return nullptr; }
    static void Free(void* p, unsigned int) {
        if (!p) return;
        char* b = static_cast<char*>(p) - 16;
        sLive -= *reinterpret_cast<unsigned*>(b);
        std::free(b);
    }
    static Result SystemCb(System*, int type, void*, void*) {
        if (type == eSystemCallback_MemoryAllocationFailed) ++sSystemCallbacks;
        return eResult_OK;
    }
};

TEST(AudioKitMemory, AllMemoryGoesThroughTheCallbacksAndFailuresAreReported) {
    const fs::path dir = QVTestTempDir("audiokit-mem");
    fs::create_directories(dir);
    const std::string wav = (dir / "m.wav").string();
    ASSERT_TRUE(RunTool("sox -D -n -r 48000 -c 1 -b 16 " + wav + " synth 1 sine 500 vol 0.5"));

    ASSERT_EQ(Memory_Initialize(&Budget::Alloc, &Budget::Realloc, &Budget::Free), eResult_OK);
    int before = 0;
    Memory_GetStats(&before, nullptr);
    System* sys = nullptr;
    ASSERT_EQ(System::Create(&sys), eResult_OK);
    sys->setCallback(&Budget::SystemCb);
    sys->init(24, 0, nullptr);
    Sound* s = nullptr;
    ASSERT_EQ(sys->createSound(wav.c_str(), eMode_CreateSample, nullptr, &s), eResult_OK);
    int now = 0;
    Memory_GetStats(&now, nullptr);
    // The kit's count is the bytes it asked for; the callbacks saw those plus one header each.
    EXPECT_GE(now - before, 96000);
    EXPECT_GE(Budget::sLive, long(now - before));
    s->release();

    Budget::sLimit = Budget::sLive + 1000;   // far too little for a second of samples
    Sound* big = nullptr;
    EXPECT_EQ(sys->createSound(wav.c_str(), eMode_CreateSample, nullptr, &big), eResult_Memory);
    EXPECT_EQ(big, nullptr);
    EXPECT_GE(Budget::sFailures, 1);
    EXPECT_EQ(Budget::sSystemCallbacks, Budget::sFailures);
    Budget::sLimit = 1L << 30;
    sys->release();
    Memory_GetStats(&now, nullptr);
    EXPECT_EQ(now, before);
    EXPECT_EQ(Budget::sLive, 0);
    Memory_Initialize(nullptr, nullptr, nullptr);
    fs::remove_all(dir);
}

}  // namespace
