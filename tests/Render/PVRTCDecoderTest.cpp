// The PVRTC decoder against an independent reference: the same picture as
// PVRTC, DXT1 and ETC1 files from a third-party package; the DXT1 and ETC1
// files are decoded by Mesa, the PVRTC ones by us, and compared by PSNR.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "Foundation/JobManager_Async.h"
#include "GLQuad.h"
#include "KTXSamples.h"
#include "Platforms/GL/PVRTCDecoder.h"

namespace {

struct KTXLevel0 {
    unsigned internalFormat = 0, width = 0, height = 0;
    std::vector<uint8_t> data;
};

bool ReadKTX(const char* file, KTXLevel0& out) {
    KTXSamples::File f;
    if (!KTXSamples::Read(file, f) || f.levels.empty()) return false;
    out.internalFormat = f.internalFormat;
    out.width = f.width;
    out.height = f.height;
    out.data = f.levels[0];
    return true;
}

std::vector<unsigned char> Decode(const KTXLevel0& k, bool twoBpp, bool alpha) {
    std::vector<unsigned char> out(size_t(k.width) * k.height * 4);
    EXPECT_TRUE(PVRTCDecoder::DecodeLevel(k.data.data(), k.data.size(), k.width, k.height, twoBpp, alpha,
                                          out.data()));
    return out;
}

// The blocks moved so that Morton decoding reads them in row-major order:
// what a decoder with the wrong block order would produce.
std::vector<uint8_t> AsRowMajor(const std::vector<uint8_t>& data, unsigned nbx, unsigned nby) {
    std::vector<uint8_t> out(data.size());
    for (unsigned by = 0; by < nby; ++by)
        for (unsigned bx = 0; bx < nbx; ++bx) {
            uint32_t m = 0;
            unsigned bit = 0;
            for (; (1u << bit) < std::min(nbx, nby); ++bit) {
                m |= ((by >> bit) & 1u) << (2 * bit);
                m |= ((bx >> bit) & 1u) << (2 * bit + 1);
            }
            m |= ((nbx > nby ? bx : by) >> bit) << (2 * bit);
            std::memcpy(&out[size_t(m) * 8], &data[(size_t(by) * nbx + bx) * 8], 8);
        }
    return out;
}

// The picture is a fine-grained brick wall, so every codec's own noise dominates
// a per-pixel comparison (DXT1 against ETC1 scores 27 dB); averaged over 4 x 4
// squares the codecs agree: DXT1 against ETC1 41 dB, our 4-bpp decodes 38-39 dB,
// 2-bpp 33 dB, and the wrong block order far below the threshold.
constexpr double kMinPSNR = 30.0;
constexpr double kWrongOrderMaxPSNR = 20.0;

double Similarity(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    return GLQuad::PSNR(GLQuad::BoxFilter(a, 512, 512, 4), GLQuad::BoxFilter(b, 512, 512, 4));
}

}  // namespace

TEST(PVRTCDecoder, SamplePicturesMatchMesasDXT1AndETC1Decodes) {
    KTXLevel0 dxt1, etc1;
    if (!ReadKTX("example-dxt1.ktx", dxt1) || !ReadKTX("example-etc1.ktx", etc1))
        GTEST_FAIL() << "sample files missing: run scripts/setup";
    ASSERT_EQ(dxt1.internalFormat, unsigned(GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
    ASSERT_EQ(etc1.internalFormat, unsigned(GL_ETC1_RGB8_OES));
    auto view = GLQuad::MakeView(512, 512);
    ASSERT_TRUE(view);
    HostDisplay* display = view->GetDisplay();
    const auto refDXT = GLQuad::DecodeWithGL(*display, dxt1.internalFormat, 512, 512, dxt1.data.data(),
                                             int(dxt1.data.size()));
    const auto refETC = GLQuad::DecodeWithGL(*display, etc1.internalFormat, 512, 512, etc1.data.data(),
                                             int(etc1.data.size()));
    ASSERT_GT(Similarity(refDXT, refETC), kMinPSNR) << "Mesa's two references disagree";

    const struct { const char* file; unsigned format; bool twoBpp, alpha; } cases[] = {
        {"example-pvrtc4BPP.ktx", GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, false, false},
        {"example-pvrtc4BPPA.ktx", GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, false, true},
        {"example-pvrtc2BPP.ktx", GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, true, false},
        {"example-pvrtc2BPPA.ktx", GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        KTXLevel0 k;
        ASSERT_TRUE(ReadKTX(c.file, k));
        ASSERT_EQ(k.internalFormat, c.format);
        ASSERT_EQ(k.data.size(), PVRTCDecoder::LevelSize(512, 512, c.twoBpp));
        const auto ours = Decode(k, c.twoBpp, c.alpha);
        const double vsDXT = Similarity(ours, refDXT), vsETC = Similarity(ours, refETC);
        EXPECT_GT(vsDXT, kMinPSNR);
        EXPECT_GT(vsETC, kMinPSNR);
        if (!c.alpha) {
            for (size_t i = 3; i < ours.size(); i += 4) ASSERT_EQ(ours[i], 255) << "RGB variant keeps alpha";
        }

        KTXLevel0 wrong = k;
        wrong.data = AsRowMajor(k.data, 512 / (c.twoBpp ? 8 : 4), 512 / 4);
        const double wrongVsDXT = Similarity(Decode(wrong, c.twoBpp, c.alpha), refDXT);
        EXPECT_LT(wrongVsDXT, kWrongOrderMaxPSNR);
        std::printf("%s: %.1f dB vs DXT1, %.1f dB vs ETC1, wrong block order %.1f dB\n", c.file, vsDXT, vsETC,
                    wrongVsDXT);
    }
}

namespace {

// One block: modulation word, then colour word with both colours and the mode bit.
void PutBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colour) {
    std::memcpy(&data[index * 8], &modulation, 4);
    std::memcpy(&data[index * 8 + 4], &colour, 4);
}

}  // namespace

// Equal colours in A and B give that colour whatever the weights, bilinear
// blend and neighbours, for every block mode of both rates.
TEST(PVRTCDecoder, EqualColoursDecodeExactlyWhateverTheModulation) {
    const struct { uint32_t colour; bool twoBpp; bool alpha; uint8_t r, g, b, a; } cases[] = {
        // Opaque: A = (r5 10, g5 20, b4 6), B = (10, 20, 12): 4-bit 6 widens to 5-bit 12.
        {0x80008000u | (10u << 26) | (20u << 21) | (12u << 16) | (10u << 10) | (20u << 5) | (6u << 1), false, true,
         82, 165, 99, 255},
        // Translucent: alpha 3 bits 5, rgb 4 bits (9, 3, 13); A's 3-bit blue 6 widens to the same 5-bit 27.
        {(5u << 28) | (9u << 24) | (3u << 20) | (13u << 16) | (5u << 12) | (9u << 8) | (3u << 4) | (6u << 1), false,
         true, 156, 49, 222, 170},
        {(5u << 28) | (9u << 24) | (3u << 20) | (13u << 16) | (5u << 12) | (9u << 8) | (3u << 4) | (6u << 1), true,
         true, 156, 49, 222, 170},
        // The RGB variant of the same data: alpha 255.
        {(5u << 28) | (9u << 24) | (3u << 20) | (13u << 16) | (5u << 12) | (9u << 8) | (3u << 4) | (6u << 1), true,
         false, 156, 49, 222, 255},
    };
    const uint32_t modulations[] = {0x00000000u, 0xFFFFFFFFu, 0x5A5A5A5Au, 0x12345678u, 0x9E3779B9u};
    for (const auto& c : cases) {
        for (uint32_t modeBit : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.colour << " mode " << modeBit << " 2bpp " << c.twoBpp);
            const unsigned w = c.twoBpp ? 32 : 16, h = 16;
            std::vector<uint8_t> data(PVRTCDecoder::LevelSize(w, h, c.twoBpp));
            for (size_t i = 0; i < data.size() / 8; ++i)
                PutBlock(data, i, modulations[i % 5], c.colour | modeBit);
            std::vector<uint8_t> rgba(w * h * 4);
            ASSERT_TRUE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), w, h, c.twoBpp, c.alpha, rgba.data()));
            for (size_t p = 0; p < rgba.size(); p += 4) {
                // 4-bpp punch-through (mode bit, code 2) clears alpha and nothing else.
                const bool punched = rgba[p + 3] == 0 && !c.twoBpp && modeBit && c.alpha;
                ASSERT_EQ((std::vector<int>{rgba[p], rgba[p + 1], rgba[p + 2], punched ? 0 : rgba[p + 3]}),
                          (std::vector<int>{c.r, c.g, c.b, punched ? 0 : c.a}))
                    << "pixel " << p / 4;
            }
        }
    }
}

TEST(PVRTCDecoder, PunchThroughClearsAlphaOnlyWhereCodedAndOnlyAtFourBits) {
    // Every pixel code 2 (binary 10 repeated) in punch-through mode.
    std::vector<uint8_t> data(PVRTCDecoder::LevelSize(8, 8, false));
    const uint32_t white = 0x80008000u | 0x7FFF7FFEu;
    for (size_t i = 0; i < 4; ++i) PutBlock(data, i, 0xAAAAAAAAu, white | 1u);
    std::vector<uint8_t> rgba(8 * 8 * 4);
    ASSERT_TRUE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), 8, 8, false, true, rgba.data()));
    for (size_t p = 0; p < rgba.size(); p += 4) ASSERT_EQ(rgba[p + 3], 0);
    ASSERT_TRUE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), 8, 8, false, false, rgba.data()));
    for (size_t p = 0; p < rgba.size(); p += 4) ASSERT_EQ(rgba[p + 3], 255) << "the RGB variant has no punch-through";
    // Code 1 in the same mode is the half-way blend, opaque.
    for (size_t i = 0; i < 4; ++i) PutBlock(data, i, 0x55555555u, white | 1u);
    ASSERT_TRUE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), 8, 8, false, true, rgba.data()));
    for (size_t p = 0; p < rgba.size(); p += 4) ASSERT_EQ(rgba[p + 3], 255);
}

// Colour A black, B white: the modulation alone decides each pixel, so the
// 2-bpp modes show in the grey levels. Row 0 of a block is checked.
TEST(PVRTCDecoder, TwoBitModulationModes) {
    const uint32_t blackWhite = 0xFFFF8000u;   // B opaque white, A opaque black
    const struct { const char* name; uint32_t modulation, modeBit; std::vector<int> row0; } cases[] = {
        // One bit per pixel: pixel x of row 0 is bit x.
        {"direct", 0x000000A5u, 0, {255, 0, 255, 0, 0, 255, 0, 255}},
        // Interpolated from four neighbours, all stored values 3 (the first
        // value's low bit reads its high bit): every pixel white.
        {"interpolated, all 3", 0xFFFFFFFEu, 1, {255, 255, 255, 255, 255, 255, 255, 255}},
        // All stored values 0: black.
        {"interpolated, all 0", 0x00000000u, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data(PVRTCDecoder::LevelSize(16, 8, true));
        for (size_t i = 0; i < 4; ++i) PutBlock(data, i, c.modulation, blackWhite | c.modeBit);
        std::vector<uint8_t> rgba(16 * 8 * 4);
        ASSERT_TRUE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), 16, 8, true, false, rgba.data()));
        std::vector<int> row0;
        for (int x = 0; x < 8; ++x) row0.push_back(rgba[x * 4]);
        EXPECT_EQ(row0, c.row0);
    }
    // Horizontal-only interpolation: stored values alternate 3 and 0 along
    // rows, so the odd squares between them land half-way (weight 4 of 8).
    // Stored order per row: 4 values; rows 0 and 2 at even x, rows 1 and 3 at odd x.
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= uint32_t((i % 2) ? 0 : 3) << (2 * i);
    bits |= 1u;              // H or V only...
    bits &= ~(1u << 20);     // ...H only (value 10 is 3 from its high bit)
    std::vector<uint8_t> data(PVRTCDecoder::LevelSize(16, 8, true));
    for (size_t i = 0; i < 4; ++i) PutBlock(data, i, bits, blackWhite | 1u);
    std::vector<uint8_t> rgba(16 * 8 * 4);
    ASSERT_TRUE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), 16, 8, true, false, rgba.data()));
    EXPECT_EQ(rgba[0], 255);                  // stored 3
    EXPECT_EQ(rgba[1 * 4], 128);              // mean of 3 (x 0) and 0 (x 2)
    EXPECT_EQ(rgba[2 * 4], 0);                // stored 0
}

TEST(PVRTCDecoder, SmallLevelsArePaddedToTwoByTwoBlocksAndCropped) {
    const struct { unsigned w, h; bool twoBpp; size_t bytes; } cases[] = {
        {4, 4, false, 32}, {8, 4, true, 32}, {1, 1, false, 32}, {2, 1, true, 32},
        {8, 8, false, 32}, {16, 8, true, 32}, {16, 4, false, 64}, {64, 32, true, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.twoBpp ? " 2bpp" : " 4bpp"));
        EXPECT_EQ(PVRTCDecoder::LevelSize(c.w, c.h, c.twoBpp), c.bytes);
        std::vector<uint8_t> data(c.bytes);
        for (size_t i = 0; i < c.bytes / 8; ++i) PutBlock(data, i, 0, 0x80008000u | (31u << 26) | (31u << 10));
        // Guard bytes after the cropped output stay untouched.
        std::vector<uint8_t> rgba(c.w * c.h * 4 + 16, 0xCD);
        ASSERT_TRUE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), c.w, c.h, c.twoBpp, true, rgba.data()));
        for (size_t p = 0; p < c.w * c.h * 4; p += 4)
            ASSERT_EQ((std::vector<int>{rgba[p], rgba[p + 1], rgba[p + 2], rgba[p + 3]}),
                      (std::vector<int>{255, 0, 0, 255}));
        for (size_t p = c.w * c.h * 4; p < rgba.size(); ++p) ASSERT_EQ(rgba[p], 0xCD);
    }
}

TEST(PVRTCDecoder, RefusesShortDataAndNonPowerOfTwoSides) {
    std::vector<uint8_t> data(PVRTCDecoder::LevelSize(16, 16, false));
    std::vector<uint8_t> rgba(24 * 16 * 4, 0xCD);
    EXPECT_FALSE(PVRTCDecoder::DecodeLevel(data.data(), data.size() - 1, 16, 16, false, true, rgba.data()));
    EXPECT_FALSE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), 12, 16, false, true, rgba.data()));
    EXPECT_FALSE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), 0, 16, false, true, rgba.data()));
    for (uint8_t b : rgba) ASSERT_EQ(b, 0xCD);
}

// Large levels are split by rows across the job queue: band edges and the
// wrap-around rows must come out as on one thread.
TEST(PVRTCDecoder, JobQueueSplitDecodesAsOneThreadDoes) {
    struct Case {
        unsigned w, h;
        bool twoBpp, alpha;
    } cases[] = {{1024, 1024, false, true}, {2048, 256, true, true}, {512, 1024, true, false}, {256, 2048, false, false}};
    JobManager_Async jobs(3);
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " 2bpp " << c.twoBpp << " alpha " << c.alpha);
        std::vector<uint8_t> data(PVRTCDecoder::LevelSize(c.w, c.h, c.twoBpp));
        for (auto& b : data) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        std::vector<uint8_t> one(size_t(c.w) * c.h * 4), split(one.size(), 0xCD);
        ASSERT_TRUE(PVRTCDecoder::DecodeLevel(data.data(), data.size(), c.w, c.h, c.twoBpp, c.alpha, one.data()));
        PVRTCDecoder::SetJobManager(&jobs);
        const bool decoded = PVRTCDecoder::DecodeLevel(data.data(), data.size(), c.w, c.h, c.twoBpp, c.alpha, split.data());
        PVRTCDecoder::SetJobManager(nullptr);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(one == split);
    }
    const std::vector<int> run = jobs.GetJobsRunByWorker();
    EXPECT_GT(std::accumulate(run.begin(), run.end(), 0), 0);
}

// A whole chain handed over at once decodes as its levels do one by one, and a
// chain with one unusable level is refused untouched.
TEST(PVRTCDecoder, ChainDecodesAsItsLevelsDo) {
    JobManager_Async jobs(3);
    uint32_t seed = 777;
    for (const bool twoBpp : {false, true}) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << "2bpp " << twoBpp << " alpha " << alpha);
            std::vector<std::vector<uint8_t>> data, one, chain;
            std::vector<PVRTCDecoder::LevelData> levels;
            for (unsigned w = 512, h = 128;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
                data.emplace_back(PVRTCDecoder::LevelSize(w, h, twoBpp));
                for (auto& b : data.back()) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
                one.emplace_back(size_t(w) * h * 4);
                chain.emplace_back(size_t(w) * h * 4, 0xCD);
                ASSERT_TRUE(PVRTCDecoder::DecodeLevel(data.back().data(), data.back().size(), w, h, twoBpp, alpha,
                                                      one.back().data()));
                if (w == 1 && h == 1) break;
            }
            for (size_t i = 0; i < data.size(); ++i) {
                const unsigned w = std::max(1u, 512u >> i), h = std::max(1u, 128u >> i);
                levels.push_back({data[i].data(), data[i].size(), w, h, chain[i].data()});
            }
            PVRTCDecoder::SetJobManager(&jobs);
            const PVRTCDecoder::LevelData whole = levels[1];
            levels[1].size -= 1;
            EXPECT_FALSE(PVRTCDecoder::DecodeLevels(levels.data(), levels.size(), twoBpp, alpha));
            for (const auto& c : chain) ASSERT_TRUE(std::all_of(c.begin(), c.end(), [](uint8_t b) { return b == 0xCD; }));
            levels[1] = whole;
            const bool decoded = PVRTCDecoder::DecodeLevels(levels.data(), levels.size(), twoBpp, alpha);
            PVRTCDecoder::SetJobManager(nullptr);
            ASSERT_TRUE(decoded);
            EXPECT_TRUE(one == chain);
        }
    }
}
