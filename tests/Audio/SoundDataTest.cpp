// Sound data over the engine's file system: name resolution, the back end by
// extension, sample or stream, the "aud" payload offset, the vox callbacks,
// channel accounting and the memory policy.
#include <gtest/gtest.h>

#include <speex/speex.h>

#include <algorithm>

#include "Audio/AudioData.h"
#include "Audio/SoundData.h"
#include "Audio/SoundSystem.h"
#include "Audio/VoiceData.h"
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "Services/ConnectServices.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

namespace {

const std::string kAudpack = std::string(QV_BINARY_DIR) + "/audpack";

// Collects what the kit mixes, as much as asked for at each update.
class Capture : public AudioKit::Output {
public:
    int FramesWanted() override { return mWanted; }
    void Write(const int16_t* f, int n) override { mFrames.insert(mFrames.end(), f, f + n); }
    int mWanted = 0;
    std::vector<int16_t> mFrames;
};

class SoundDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = QVTestTempDir("sounddata-suite");
        fs::create_directories(sDir);
        const auto p = [](const char* leaf) { return (sDir / leaf).string(); };
        RunTool("sox -D -n -r 22050 -c 1 -b 16 " + p("tone.wav") + " synth 1 sine 500 vol 0.4");
        RunTool("cp " + p("tone.wav") + " " + p("both.wav"));
        RunTool("cp " + p("tone.wav") + " " + p("other.wav"));
        RunTool("cp " + p("tone.wav") + " " + p("third.wav"));
        for (const char* v : {"short:0.4", "long:2"}) {
            const std::string name = std::string(v).substr(0, std::string(v).find(':'));
            const std::string secs = std::string(v).substr(name.size() + 1);
            RunTool("sox -D -n -r 16000 -c 1 -b 16 " + p("v.wav") + " synth " + secs + " sine 300-900 vol 0.4");
            RunTool("speexenc -w " + p("v.wav") + " " + p("v.spx"));
            RunTool(kAudpack + " vox " + p("v.spx") + " " + p((name + ".vox").c_str()));
        }
        RunTool("cp " + p("long.vox") + " " + p("both.vox"));
        RunTool("cp " + p("long.vox") + " " + p("voiceonly.vox"));
        RunTool("sox -D -n -r 44100 -c 1 -b 16 " + p("m.wav") + " synth 1.2 sine 220 vol 0.4");
        RunTool("oggenc -Q -o " + p("m.ogg") + " " + p("m.wav"));
        RunTool("oggdec -Q -R -o " + p("m.raw") + " " + p("m.ogg"));
        RunTool(kAudpack + " aud " + p("m.ogg") + " " + p("music.aud") + " abcd");
        RunTool(kAudpack + " aud " + p("m.ogg") + " " + p("same.aud") + " wxyz");
        RunTool(kAudpack + " aud " + p("m.ogg") + " " + p("longer.aud") + " a-longer-name");
    }
    static void TearDownTestSuite() { fs::remove_all(sDir); }

    void SetUp() override {
        MetaStream::Initialize();
        ConnectServices();   // as the engine's start-up: meta streams open files through the file system
        mFileSys = new FileSysBase;
        mDirectory = new DirectoryiPhone;
        mDirectory->Init(sDir.string(), false, 0);
        mFileSys->AddDirectory(mDirectory, true);
        SoundSystem::SetOutput(&mOut);
        ASSERT_TRUE(SoundSystem::Initialize());
    }
    void TearDown() override {
        SoundData::SetMemoryStatsSource(nullptr);
        SoundSystem::Shutdown();
        SoundSystem::SetOutput(nullptr);
        mFileSys->RemoveDirectory(mDirectory);
        delete mFileSys;
        delete mDirectory;
    }
    // Plays the data's kit sound once at 48 kHz source rate, so that every
    // source frame is one output frame, and returns what was mixed.
    std::vector<int16_t> PlayExact(SoundData& d, int frames) {
        AudioKit::Channel ch;
        EXPECT_EQ(SoundSystem::pSystem->playSound(d.GetFMODSound(), false, &ch), AudioKit::eResult_OK);
        ch.setFrequency(48000);
        ch.setLoopCount(0);
        mOut.mFrames.clear();
        mOut.mWanted = frames;
        SoundSystem::pSystem->update();
        mOut.mWanted = 0;
        ch.stop();
        return mOut.mFrames;
    }

    static inline fs::path sDir;
    FileSysBase*     mFileSys = nullptr;
    DirectoryiPhone* mDirectory = nullptr;
    Capture          mOut;
};

TEST_F(SoundDataTest, NamesResolveByExtensionAndMissingOnesLoadNothing) {
    const struct { const char* mAsked; const char* mFound; } cases[] = {
        {"voiceonly.wav", "voiceonly.vox"},   // only the vox exists
        {"both.wav", "both.wav"},             // the name as given wins
        {"music.mid", "music.aud"},
        {"tone.vox", "tone.wav"},
        {"nothing.wav", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(_SoundDataName(c.mAsked), c.mFound) << c.mAsked;
    HandleObjectInfo::LoadInfo info{"nothing.wav", nullptr, false};
    EXPECT_EQ(SoundData::MetaOperation_Load(nullptr, nullptr, nullptr, &info), eMetaOp_Succeed);
    EXPECT_EQ(info.mpObject, nullptr);
    info.mName = "voiceonly.wav";
    SoundData::MetaOperation_Load(nullptr, nullptr, nullptr, &info);
    ASSERT_TRUE(info.mpObject);
    EXPECT_EQ(static_cast<SoundData*>(info.mpObject)->GetName(), "voiceonly.vox");
    delete static_cast<SoundData*>(info.mpObject);

    // Every sound file's extension names the sound data class.
    const MetaClassDescription* desc = MetaClassDescription_Typed<SoundData>::GetMetaClassDescription();
    for (const char* ext : {"wav", "vox", "aud", "mp3", "ogg", "aif", "wma", "wmv", "mid", "VOX"})
        EXPECT_EQ(MetaClassDescription::FindMetaClassDescriptionByExtention(ext), desc) << ext;
    EXPECT_NE(MetaClassDescription::FindMetaClassDescriptionByExtention("voxx"), desc);
}

TEST_F(SoundDataTest, FlagsChooseSampleOrStreamAndVoiceLengthChoosesLooping) {
    const struct { const char* mName; uint32_t mFlags; bool mStream; int mLoops; float mLength; } cases[] = {
        {"tone.wav", 0, true, -1, 1.0f},  {"tone.wav", 1, false, -1, 1.0f}, {"tone.wav", 3, true, -1, 1.0f},
        {"short.vox", 0, false, 0, 0.4f}, {"long.vox", 0, true, -1, 2.0f},  {"long.vox", 1, false, -1, 2.0f},
        {"music.aud", 0, true, -1, 1.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + " flags " + std::to_string(c.mFlags));
        SoundData d;
        d.SetData(c.mName);
        d.mFlags.mFlags = c.mFlags;
        AudioKit::Sound* s = d.GetFMODSound();
        ASSERT_TRUE(s);
        EXPECT_EQ(d.GetImpl()->mbStreaming, c.mStream);
        EXPECT_EQ(s->IsStream(), c.mStream);
        int loops = 7;
        s->getLoopCount(&loops);
        EXPECT_EQ(loops, c.mLoops);
        EXPECT_NEAR(d.GetLength(), c.mLength, 0.03f);
    }
    EXPECT_EQ(SoundData::GetSoundObjectCount(), 0);

    // Statistics add up the sounds and their lengths.
    PropertySet stats;
    MetaClassDescription* desc = MetaClassDescription_Typed<SoundData>::GetMetaClassDescription();
    for (const char* name : {"tone.wav", "long.vox"}) {
        SoundData d;
        d.SetData(name);
        EXPECT_EQ(PerformMetaOperation(&d, desc, nullptr, eMetaOpGatherStats, nullptr, &stats), eMetaOp_Succeed);
    }
    int count = 0;
    float length = 0;
    stats.GetKeyValue(Symbol("Number of Sounds"), count, PropertySet::eSearchLocal);
    stats.GetKeyValue(Symbol("Sound Length"), length, PropertySet::eSearchLocal);
    EXPECT_EQ(count, 2);
    EXPECT_NEAR(length, 3.0f, 0.05f);
}

TEST_F(SoundDataTest, AVoiceLinePlaysAsItsDecodedSamples) {
    VoiceData* v = VoiceData::Load("long.vox");
    ASSERT_TRUE(v);
    SpeexBits bits;
    void* dec = nullptr;
    ASSERT_TRUE(v->Initialize(&bits, &dec));
    std::vector<int16_t> pcm(size_t(v->GetSampleCount()));
    int last = -1;
    v->GetPCMData(&bits, dec, last, 0, pcm.data(), int(pcm.size() * 2));
    VoiceData::Release(&bits, &dec);
    delete v;
    for (uint32_t flags : {0u, 1u}) {   // streamed and preloaded
        SoundData d;
        d.SetData("long.vox");
        d.mFlags.mFlags = flags;
        EXPECT_EQ(PlayExact(d, int(pcm.size())), pcm) << flags;
    }
}

TEST_F(SoundDataTest, TheFirstAudFixesThePayloadOffsetAndFilesThatDisagreeAreRefused) {
    SoundDataAudImpl::ResetPayloadOffsetForTests();
    const auto expected = ReadRawS16(sDir / "m.raw");
    SoundData first;
    first.SetData("music.aud");
    ASSERT_TRUE(first.GetFMODSound());
    const int offset = SoundDataAudImpl::GetPayloadOffset();
    EXPECT_GT(offset, 0);
    EXPECT_EQ(PlayExact(first, int(expected.size())), expected);

    SoundData same;
    same.SetData("same.aud");
    EXPECT_TRUE(same.GetFMODSound());
    EXPECT_EQ(static_cast<SoundDataAudImpl*>(same.GetImpl())->mpAudioData, nullptr);   // header not read again

    ConsoleCapture console;
    SoundData longer;
    longer.SetData("longer.aud");
    EXPECT_EQ(longer.GetFMODSound(), nullptr);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find("Open: "), std::string::npos);
    EXPECT_EQ(SoundDataAudImpl::GetPayloadOffset(), offset);
    EXPECT_EQ(longer.GetLength(), 0.0f);
    SoundDataAudImpl::ResetPayloadOffsetForTests();
}

// Where the n-th Ogg page (from 0) of a file begins.
static size_t OggPage(const std::vector<uint8_t>& bytes, int n) {
    const std::string text(bytes.begin(), bytes.end());
    size_t at = text.find("OggS");
    for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find("OggS", at + 4);
    return at == std::string::npos ? bytes.size() : at;
}

static std::vector<uint8_t> Zeroed(std::vector<uint8_t> bytes, size_t from) {
    std::fill(bytes.begin() + from, bytes.end(), 0);
    return bytes;
}

// A damaged music file (its header, or its Ogg stream behind intact stream
// headers) is refused with a message that names it, as every other damaged
// kind is.
TEST_F(SoundDataTest, ADamagedAudIsNamedInTheConsole) {
    const auto good = ReadBytes(sDir / "music.aud");
    ASSERT_GT(good.size(), 64u);
    const struct { const char* name; std::vector<uint8_t> bytes; } cases[] = {
        {"empty.aud", {}},
        {"junk.aud", std::vector<uint8_t>(64, 0x5a)},
        {"cut.aud", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"nopayload.aud", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"headers.aud", std::vector<uint8_t>(good.begin(), good.begin() + OggPage(good, 2))},
        {"silenced.aud", Zeroed(good, OggPage(good, 2))},
    };
    for (const auto& c : cases) WriteBytes(sDir / c.name, c.bytes);
    mDirectory->Init(sDir.string(), false, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundDataAudImpl::ResetPayloadOffsetForTests();
        ConsoleCapture console;
        SoundData d;
        d.SetData(c.name);
        EXPECT_EQ(d.GetFMODSound(), nullptr);
        EXPECT_TRUE(std::any_of(console.lines.begin(), console.lines.end(), [&](const std::string& l) {
            return l.find(std::string("\"") + c.name + "\"") != std::string::npos;
        })) << (console.lines.empty() ? std::string("no message") : console.lines.back());
    }
    for (const auto& c : cases) fs::remove(sDir / c.name);
    mDirectory->Init(sDir.string(), false, 0);
    SoundDataAudImpl::ResetPayloadOffsetForTests();
}

TEST_F(SoundDataTest, ChannelsAreCountedAndAThirdStreamChannelOnlyWarns) {
    SoundData d;
    d.SetData("tone.wav");
    d.Open();
    ConsoleCapture console;
    EXPECT_TRUE(d.AddSoundChannel(nullptr));
    EXPECT_TRUE(d.AddSoundChannel(nullptr));
    EXPECT_FALSE(d.AddSoundChannel(nullptr));
    EXPECT_EQ(d.GetChannelCount(), 2);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], "Sound \"tone.wav\" is streamed multiple times!");
    d.RemoveSoundChannel(nullptr, false);
    d.RemoveSoundChannel(nullptr, false);
    d.RemoveSoundChannel(nullptr, false);   // the uncounted one takes nothing away
    EXPECT_EQ(d.GetChannelCount(), 0);
    EXPECT_TRUE(d.IsOpen());

    // A voice closes with its last channel, unless a channel is being started or released.
    SoundData voice;
    voice.SetData("short.vox");
    voice.Open();
    voice.AddSoundChannel(nullptr);
    voice.mFlags.Set(SoundData::eFlag_Busy);
    voice.Close();
    EXPECT_TRUE(voice.IsOpen());
    voice.mFlags.mFlags &= ~SoundData::eFlag_Busy;
    voice.RemoveSoundChannel(nullptr, true);
    EXPECT_FALSE(voice.IsOpen());
}

TEST_F(SoundDataTest, DataOutliveTheKitWithoutTheirSounds) {
    SoundData d;
    d.SetData("tone.wav");
    ASSERT_TRUE(d.GetFMODSound());
    SoundSystem::Shutdown();
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.GetImpl()->mpFMODSound, nullptr);
    EXPECT_EQ(SoundData::GetSoundObjectCount(), 0);
    d.Close();
    ASSERT_TRUE(SoundSystem::Initialize());
    EXPECT_TRUE(d.GetFMODSound());   // and open again on the new kit
}

int sFakeBytes = 0;
int FakeStats() { return sFakeBytes; }

TEST_F(SoundDataTest, TheMemoryPolicyClosesIdleSoundsOldestFirstUntilBelowTheLevel) {
    SoundData a, b, c;
    a.SetData("tone.wav");
    b.SetData("other.wav");
    c.SetData("third.wav");
    for (SoundData* d : {&a, &b, &c}) d->Open();
    ASSERT_EQ(SoundData::GetSoundObjectCount(), 3);
    b.AddSoundChannel(nullptr);   // played: moves to the back, and is busy
    a.AddSoundChannel(nullptr);
    a.RemoveSoundChannel(nullptr, false);   // a is now the most recently played, idle
    EXPECT_EQ(SoundData::GetFirstSoundObject()->mpOwner, &c);

    SoundData::SetMemoryStatsSource(&FakeStats);
    const int level = SoundSystem::GetMemPoolManageMemorySize();
    sFakeBytes = level;   // at the level, not above: nothing happens
    EXPECT_EQ(SoundData::ManageMemory(false), 0);
    EXPECT_EQ(SoundData::GetSoundObjectCount(), 3);

    // Above it: c goes first and brings memory below, so a stays.
    static int sCloses = 0;
    sCloses = 0;
    SoundData::SetMemoryStatsSource([] { return sCloses++ == 0 ? SoundSystem::GetMemPoolManageMemorySize() + 10 : 100; });
    EXPECT_GT(SoundData::ManageMemory(false), 0);
    EXPECT_FALSE(c.IsOpen());
    EXPECT_TRUE(a.IsOpen());
    EXPECT_TRUE(b.IsOpen());

    // Forced (after an allocation failure): every idle sound, never one with a channel.
    c.Open();
    SoundData::SetMemoryStatsSource(&FakeStats);
    sFakeBytes = 0;
    SoundData::ManageMemory(true);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_FALSE(c.IsOpen());
    EXPECT_TRUE(b.IsOpen());
    EXPECT_EQ(SoundData::GetSoundObjectCount(), 1);
    b.RemoveSoundChannel(nullptr, false);
}

}  // namespace
