// "vox" voice data: speech made by espeak-ng and sox, encoded by speexenc,
// wrapped by audpack; the engine's decode must equal speexdec's sample for
// sample. Damaged headers are refused on load. Voice and music files written
// by the independent writers load, decode and write back the same.
#include <gtest/gtest.h>

#include <speex/speex.h>

#include "Audio/AudioData.h"
#include "Audio/VoiceData.h"
#include "AudioFixtures.h"
#include "ConsoleCapture.h"
#include "IndependentWriter.h"
#include "FileSystem/FileiPhone.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

const std::string kAudpack = std::string(QV_BINARY_DIR) + "/audpack";

class VoiceDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = QVTestTempDir("voicedata-suite");
        fs::create_directories(sDir);
        MetaStream::Initialize();
        FileiPhone::UseForMetaStreams();
        VoiceData::Initialize();
        const std::string say = (sDir / "say.wav").string();
        ASSERT_TRUE(RunTool("espeak-ng -w " + say + " 'Voices come from packets, one frame at a time.'"));
        const struct { const char* mName; int mRate; const char* mFlag; } modes[] = {
            {"nb", 8000, "-n"}, {"wb", 16000, "-w"}, {"uwb", 32000, "-u"}};
        for (const auto& m : modes) {
            const std::string base = (sDir / m.mName).string();
            // Speech, then a chirp: both kinds of signal the codec sees.
            RunTool("sox -D " + say + " -r " + std::to_string(m.mRate) + " " + base + "-speech.wav");
            RunTool("sox -D -n -r " + std::to_string(m.mRate) + " -c 1 -b 16 " + base +
                    "-chirp.wav synth 0.7 sine 200-3000 vol 0.4");
            RunTool("sox -D " + base + "-speech.wav " + base + "-chirp.wav " + base + ".wav");
            RunTool("speexenc " + std::string(m.mFlag) + " " + base + ".wav " + base + ".spx");
            RunTool("speexdec " + base + ".spx " + base + ".raw");
            RunTool("speexdec --no-enh " + base + ".spx " + base + "-noenh.raw");
            RunTool(kAudpack + " vox " + base + ".spx " + base + ".vox");
            RunTool(kAudpack + " vox " + base + ".spx " + base + "-enc.vox --encrypt");
        }
    }
    static void TearDownTestSuite() {
        GetObjectModelServices().mMetaStream = MetaStream::Services();
        fs::remove_all(sDir);
    }
    static std::string Path(const std::string& leaf) { return (sDir / leaf).string(); }

    // The whole line through the engine's decoder.
    static std::vector<int16_t> Decode(const std::string& vox, bool enhance = true) {
        VoiceData* v = VoiceData::Load(vox);
        EXPECT_TRUE(v) << vox;
        if (!v) return {};
        SpeexBits bits;
        void* dec = nullptr;
        EXPECT_TRUE(v->Initialize(&bits, &dec, enhance));
        std::vector<int16_t> pcm(size_t(v->GetSampleCount()));
        int last = -1;
        v->GetPCMData(&bits, dec, last, 0, pcm.data(), int(pcm.size() * 2));
        VoiceData::Release(&bits, &dec);
        delete v;
        return pcm;
    }

    // The offset of `ref` inside `ours` at which they agree exactly, or -1.
    static int Alignment(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref, int maxShift) {
        for (int d = 0; d <= maxShift; ++d) {
            if (ours.size() <= size_t(d)) break;
            const size_t n = std::min(ref.size(), ours.size() - size_t(d));
            if (n < ref.size() * 9 / 10) continue;
            if (std::equal(ref.begin(), ref.begin() + long(n), ours.begin() + d)) return d;
        }
        return -1;
    }

    static inline fs::path sDir;
};

TEST_F(VoiceDataTest, DecodesLikeSpeexdecInEveryModeAndOnlyWithEnhancement) {
    for (const char* mode : {"nb", "wb", "uwb"}) {
        SCOPED_TRACE(mode);
        const auto ref = ReadRawS16(Path(std::string(mode) + ".raw"));
        const auto noEnh = ReadRawS16(Path(std::string(mode) + "-noenh.raw"));
        ASSERT_GT(ref.size(), 4000u);
        const auto ours = Decode(Path(std::string(mode) + ".vox"));
        const int d = Alignment(ours, ref, 2 * 640);
        EXPECT_GE(d, 0);
        EXPECT_EQ(Alignment(ours, noEnh, 2 * 640), -1);
        EXPECT_NE(Alignment(Decode(Path(std::string(mode) + ".vox"), false), noEnh, 2 * 640), -1);
        // The enciphered copy decodes to the same samples.
        EXPECT_EQ(Decode(Path(std::string(mode) + "-enc.vox")), ours);
    }
}

TEST_F(VoiceDataTest, ChunkedReadsEqualOneReadAndDecodeEachPacketOnce) {
    const std::string vox = Path("wb.vox");
    const auto whole = Decode(vox);
    VoiceData* v = VoiceData::Load(vox);
    ASSERT_TRUE(v);
    SpeexBits bits;
    void* dec = nullptr;
    ASSERT_TRUE(v->Initialize(&bits, &dec));
    EXPECT_EQ(v->mPacketSamples, 320);
    const int decodes = VoiceData::smDecodeCount, resets = VoiceData::smResetCount;
    std::vector<int16_t> chunks;
    int last = -1;
    const int kChunk = 777;   // never a multiple of a packet
    for (int64_t s = 0; s < int64_t(whole.size()); s += kChunk) {
        std::vector<int16_t> part(kChunk);
        v->GetPCMData(&bits, dec, last, s, part.data(), kChunk * 2);
        chunks.insert(chunks.end(), part.begin(), part.end());
    }
    chunks.resize(whole.size());
    EXPECT_EQ(chunks, whole);
    const int packets = int((whole.size() + 319) / 320);
    EXPECT_LE(VoiceData::smDecodeCount - decodes, packets);
    EXPECT_GE(VoiceData::smDecodeCount - decodes, packets - 1);
    EXPECT_EQ(VoiceData::smResetCount - resets, 0);   // sequential from a fresh decoder

    // A read inside one packet gives exactly those samples; a jump back resets once.
    std::vector<int16_t> inside(50, 1234);
    const int before = VoiceData::smResetCount;
    v->GetPCMData(&bits, dec, last, 320 * 3 + 100, inside.data(), 100);
    EXPECT_EQ(VoiceData::smResetCount - before, 1);
    // Reading on from there is sequential again: no further reset.
    v->GetPCMData(&bits, dec, last, 320 * 3 + 150, inside.data(), 100);
    EXPECT_EQ(VoiceData::smResetCount - before, 1);

    // Past the end: zeros; an odd byte count is filled too.
    std::vector<int16_t> tail(200, 7);
    v->GetPCMData(&bits, dec, last, int64_t(whole.size()) + 5, tail.data(), 399);
    for (size_t i = 0; i < 199; ++i) ASSERT_EQ(tail[i], 0) << i;
    VoiceData::Release(&bits, &dec);
    delete v;
}

// Writes a vox whose header has been changed by `edit`, keeping the payload.
std::string Damaged(const std::string& from, const std::string& to, const std::function<void(VoiceData&)>& edit) {
    VoiceData* v = VoiceData::Load(from);
    if (!v) return to;
    const auto bytes = ReadBytes(from);
    v->mpPacketBuffer = new char[size_t(v->mAllPacketsSize)];
    std::memcpy(v->mpPacketBuffer, bytes.data() + v->mPayloadOffset, size_t(v->mAllPacketsSize));
    edit(*v);
    MetaStream out;
    if (out.Open(to, MetaStream::eMetaStream_Write)) PerformMetaSerialize(&out, v);
    out.Close();
    delete v;
    return to;
}

TEST_F(VoiceDataTest, DamagedHeadersAreRefusedWithOneMessage) {
    const std::string good = Path("nb.vox");
    const struct { const char* mName; std::function<void(VoiceData&)> mEdit; } cases[] = {
        {"mode 3", [](VoiceData& v) { v.mMode = 3; }},
        {"mode -1", [](VoiceData& v) { v.mMode = -1; }},
        {"rate 0", [](VoiceData& v) { v.mSampleRate = 0; }},
        {"no packets", [](VoiceData& v) { v.mPacketPositions.Clear(); }},
        {"positions fall", [](VoiceData& v) { std::swap(v.mPacketPositions[1], v.mPacketPositions[2]); }},
        {"equal positions", [](VoiceData& v) { v.mPacketPositions[2] = v.mPacketPositions[1]; }},
        {"negative position", [](VoiceData& v) { v.mPacketPositions[0] = -4; }},
        {"position past payload", [](VoiceData& v) { v.mPacketPositions[3] = v.mAllPacketsSize + 10; }},
        {"huge packet", [](VoiceData& v) { v.mPacketPositions.Clear(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string bad = Damaged(good, Path("bad.vox"), c.mEdit);
        ConsoleCapture console;
        EXPECT_EQ(VoiceData::Load(bad), nullptr);
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_NE(console.lines[0].find("VoiceData::Load: "), std::string::npos) << console.lines[0];
    }
    VoiceData* v = VoiceData::Load(Damaged(good, Path("same.vox"), [](VoiceData&) {}));
    EXPECT_TRUE(v);
    delete v;
    // A file cut short: the header's packets run past its end.
    auto bytes = ReadBytes(good);
    bytes.resize(bytes.size() - 10);
    WriteBytes(Path("short.vox"), bytes);
    ConsoleCapture console;
    EXPECT_EQ(VoiceData::Load(Path("short.vox")), nullptr);
    EXPECT_EQ(console.lines.size(), 1u);
}

TEST_F(VoiceDataTest, TheDecodersFrameSizeReplacesTheHeadersAndArchivingDoesNothing) {
    const std::string good = Path("nb.vox");
    const std::string odd = Damaged(good, Path("frames.vox"), [](VoiceData& v) { v.mPacketSamples = 77; });
    VoiceData* v = VoiceData::Load(odd);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->mPacketSamples, 77);
    SpeexBits bits;
    void* dec = nullptr;
    ASSERT_TRUE(v->Initialize(&bits, &dec));
    EXPECT_EQ(v->mPacketSamples, 160);
    VoiceData::Release(&bits, &dec);
    const MetaClassDescription* desc = MetaClassDescription_Typed<VoiceData>::GetMetaClassDescription();
    EXPECT_EQ(PerformMetaOperation(v, desc, nullptr, eMetaOpPrepareToArchive, nullptr, nullptr), eMetaOp_Succeed);
    delete v;
    EXPECT_EQ(Decode(odd), Decode(good));
}

TEST_F(VoiceDataTest, AudHeadersLocateAnOggStreamOrAreRefused) {
    const std::string ogg = Path("music.ogg"), aud = Path("music.aud");
    ASSERT_TRUE(RunTool("sox -D -n -r 44100 -c 1 -b 16 " + Path("music.wav") + " synth 1 sine 440 vol 0.3"));
    ASSERT_TRUE(RunTool("oggenc -Q -o " + ogg + " " + Path("music.wav")));
    ASSERT_TRUE(RunTool(kAudpack + " aud " + ogg + " " + aud + " music"));
    AudioData* a = AudioData::Load(aud);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mFilename, "music");
    EXPECT_NEAR(a->mLength, 1.0f, 0.01f);
    EXPECT_EQ(a->mSampleRate, 44100u);
    EXPECT_EQ(a->mExtra, 20);
    const auto bytes = ReadBytes(aud);
    EXPECT_EQ(size_t(a->mPayloadOffset + a->mPayloadSize), bytes.size());
    EXPECT_EQ(std::memcmp(bytes.data() + a->mPayloadOffset, "OggS", 4), 0);
    delete a;

    // A header followed by something that is not Ogg is refused.
    auto broken = bytes;
    broken.resize(bytes.size() - ReadBytes(ogg).size());
    broken.insert(broken.end(), 100, 'x');
    WriteBytes(Path("broken.aud"), broken);
    ConsoleCapture console;
    EXPECT_EQ(AudioData::Load(Path("broken.aud")), nullptr);
    ASSERT_EQ(console.lines.size(), 1u);
}


// Voice files written by the independent writer (tests/writers/vox.py) from
// the voice layout, around speexenc's packets: they decode as speexdec does,
// also enciphered, and the engine writes their header and packets back byte
// for byte.
TEST_F(VoiceDataTest, VoxFilesWrittenFromTheLayoutDecodeLikeSpeexdecAndWriteBackTheSame) {
    const struct { const char* mName; int mMode, mRate, mFrame; } modes[] = {
        {"nb", 0, 8000, 160}, {"wb", 1, 16000, 320}, {"uwb", 2, 32000, 640}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mName);
        const std::string vox = Path(std::string(m.mName) + "-written.vox");
        ASSERT_TRUE(WriteIndependentFile("vox",
                                         "{\"spx\": \"" + Path(std::string(m.mName) + ".spx") + "\", \"mode\": " +
                                             std::to_string(m.mMode) + ", \"rate\": " + std::to_string(m.mRate) + "}",
                                         vox));
        VoiceData* v = VoiceData::Load(vox);
        ASSERT_TRUE(v);
        const auto bytes = ReadBytes(vox);
        EXPECT_FALSE(v->mbEncrypted);
        EXPECT_EQ(v->mMode, m.mMode);
        EXPECT_EQ(v->mSampleRate, m.mRate);
        EXPECT_EQ(v->mPacketSamples, m.mFrame);
        ASSERT_GT(v->mPacketPositions.GetSize(), 20);
        EXPECT_EQ(v->mPacketPositions[0], 0);
        EXPECT_EQ(size_t(v->mPayloadOffset + v->mAllPacketsSize), bytes.size());
        EXPECT_NEAR(v->mLength, float(v->mPacketPositions.GetSize()) * float(m.mFrame) / float(m.mRate), 1e-4f);
        delete v;
        const auto ref = ReadRawS16(Path(std::string(m.mName) + ".raw"));
        EXPECT_GE(Alignment(Decode(vox), ref, 2 * 640), 0);
        EXPECT_EQ(ReadBytes(Damaged(vox, Path(std::string(m.mName) + "-again.vox"), [](VoiceData&) {})), bytes);
        // Enciphered packets decode to the same samples.
        const std::string enc = Path(std::string(m.mName) + "-written-enc.vox");
        ASSERT_TRUE(WriteIndependentFile("vox",
                                         "{\"spx\": \"" + Path(std::string(m.mName) + ".spx") + "\", \"mode\": " +
                                             std::to_string(m.mMode) + ", \"rate\": " + std::to_string(m.mRate) +
                                             ", \"encrypted\": true}",
                                         enc));
        EXPECT_EQ(Decode(enc), Decode(vox));
    }
}

// Music files written by the independent writer (tests/writers/aud.py) from
// the audio container layout: the header's members and wave format load as
// written, the payload offset is that of the Ogg stream, the header's length
// depends only on the name's length, and the engine writes the header back
// byte for byte.
TEST_F(VoiceDataTest, AudFilesWrittenFromTheLayoutLocateTheirPayload) {
    const std::string ogg = Path("tone.ogg");
    ASSERT_TRUE(RunTool("sox -D -n -r 22050 -c 1 -b 16 " + Path("tone.wav") + " synth 0.5 sine 660 vol 0.3"));
    ASSERT_TRUE(RunTool("oggenc -Q -o " + ogg + " " + Path("tone.wav")));
    const std::string a1 = Path("one.aud"), a2 = Path("two.aud");
    ASSERT_TRUE(WriteIndependentFile("aud",
                                     R"({"filename": "tone", "length": 0.5, "channels": 1, "bits": 16, "rate": 22050,
                                         "avg_rate": 44100, "block_align": 2, "format_tag": 1, "payload": ")" +
                                         ogg + "\"}",
                                     a1));
    ASSERT_TRUE(WriteIndependentFile("aud",
                                     R"({"filename": "bell", "length": 12.25, "channels": 2, "bits": 8, "rate": 48000,
                                         "format_tag": 85, "payload": ")" + ogg + "\"}",
                                     a2));
    AudioData* a = AudioData::Load(a1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mFilename, "tone");
    EXPECT_EQ(a->mLength, 0.5f);
    EXPECT_EQ(a->mChannels, 1u);
    EXPECT_EQ(a->mBitsPerSample, 16u);
    EXPECT_EQ(a->mSampleRate, 22050u);
    EXPECT_EQ(a->mAvgBytesPerSec, 44100u);
    EXPECT_EQ(a->mBlockAlign, 2u);
    EXPECT_EQ(a->mFormatTag, 1u);
    const auto bytes = ReadBytes(a1);
    EXPECT_EQ(size_t(a->mPayloadOffset + a->mPayloadSize), bytes.size());
    EXPECT_EQ(size_t(a->mPayloadSize), ReadBytes(ogg).size());
    EXPECT_EQ(std::memcmp(bytes.data() + a->mPayloadOffset, "OggS", 4), 0);
    AudioData* b = AudioData::Load(a2);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->mChannels, 2u);
    EXPECT_EQ(b->mFormatTag, 85u);
    EXPECT_EQ(b->mPayloadOffset, a->mPayloadOffset) << "names of one length give headers of one length";
    const auto header0 = std::vector<uint8_t>(bytes.begin(), bytes.begin() + a->mPayloadOffset);
    const std::string header = Path("header.aud");
    MetaStream out;
    ASSERT_TRUE(out.Open(header, MetaStream::eMetaStream_Write));
    EXPECT_TRUE(PerformMetaSerialize(&out, a));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(ReadBytes(header), header0);
    delete a;
    delete b;
}

}  // namespace
