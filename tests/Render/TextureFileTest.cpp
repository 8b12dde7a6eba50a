// Texture files: members and data blocks, the PVR payload in its 16-bit and
// PVRTC forms drawn into captured frames, short and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ConsoleCapture.h"
#include "D3DTXWriter.h"
#include "GLQuad.h"
#include "KTXSamples.h"
#include "Platforms/GL/GLApi.h"
#include "Platforms/GL/PVRTCDecoder.h"
#include "Platforms/Host/HostPNG.h"
#include "StreamFile.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;
using D3DTXWriter::Texture;

namespace {

bool Logged(const ConsoleCapture& log, const std::string& part) {
    for (const auto& l : log.lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class TextureFileTest : public testing::Test {
protected:
    void SetUp() override {
        mDir = QVTestTempDir("textures");
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        mView = GLQuad::MakeView(64, 64, mDir.string());
        ASSERT_TRUE(mView);
    }

    // Writes the texture as a file and reads it back into out.
    bool RoundTrip(Texture& t, Q5Texture& out, const char* name = "test.d3dtx", int cut = 0) {
        StreamFile file(name);
        if (!file.Write([&](MetaStream& s) { D3DTXWriter::Write(s, t); })) return false;
        MetaStream in;
        if (!file.OpenRead(in, cut)) return false;
        return PerformMetaSerialize(&in, &out);
    }

    // Draws the texture over the whole 64 x 64 frame and captures it.
    // With blend, over a blue background by the texture's alpha.
    std::vector<unsigned char> Draw(const Q5Texture& tex, bool blend = false) {
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, blend ? 1.0f : 0.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        GLQuad::DrawTexture(tex.GetGLTexture());
        glDisable(GL_BLEND);
        mView->GetDisplay()->Present();
        int w = 0, h = 0;
        std::vector<unsigned char> rgba;
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", mView->GetDisplay()->GetPresentCount());
        EXPECT_TRUE(HostPNG_Read((mDir / name).string(), w, h, rgba));
        mLastCapture = mDir / name;
        return rgba;
    }

    static std::vector<int> At(const std::vector<unsigned char>& rgba, int x, int y) {
        const unsigned char* p = &rgba[(size_t(y) * 64 + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    fs::path mDir, mLastCapture;
    std::unique_ptr<EAGLView> mView;
};

// Level bytes of a 565 texture: quadrants red, green, blue, white on level 0,
// every smaller level grey.
std::vector<uint8_t> Levels565(unsigned w, unsigned h, unsigned levels) {
    std::vector<uint8_t> out;
    for (unsigned l = 0; l < levels; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                uint16_t c = D3DTXWriter::RGB565(128, 128, 128);
                if (l == 0) {
                    const bool right = x >= w / 2, bottom = y >= h / 2;
                    c = !bottom ? (right ? D3DTXWriter::RGB565(0, 255, 0) : D3DTXWriter::RGB565(255, 0, 0))
                                : (right ? D3DTXWriter::RGB565(255, 255, 255) : D3DTXWriter::RGB565(0, 0, 255));
                }
                out.push_back(uint8_t(c));
                out.push_back(uint8_t(c >> 8));
            }
    return out;
}

void Unfiltered(Q5Texture& t) { t.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerFiltered, 0); }

}  // namespace

TEST_F(TextureFileTest, A565FileLoadsAndDraws) {
    Texture t;
    t.members.mName = "quad565";
    t.members.mTextureDataFormats = Flags(0x400);
    Unfiltered(t.members);
    const auto levels = Levels565(16, 8, 5);
    t.pvr = D3DTXWriter::PVR(D3DTXWriter::k565, 16, 8, 4, 0, levels);
    Q5Texture tex;
    ASSERT_TRUE(RoundTrip(t, tex));
    EXPECT_EQ(tex.mName, "quad565");
    EXPECT_EQ(tex.GetWidth(), 16u);
    EXPECT_EQ(tex.GetHeight(), 8u);
    EXPECT_EQ(tex.mNumMipLevels, 5u);
    EXPECT_EQ(tex.mD3DFormat, GL_RGB);
    EXPECT_EQ(tex.GetEstimatedVramUsage(), uint32_t(levels.size()));
    EXPECT_TRUE(tex.mbHasTextureData);
    ASSERT_NE(tex.GetGLTexture(), 0u);
    const auto rgba = Draw(tex);
    EXPECT_EQ(At(rgba, 8, 8), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(At(rgba, 56, 8), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(At(rgba, 8, 56), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(At(rgba, 56, 56), (std::vector<int>{255, 255, 255, 255}));
}

TEST_F(TextureFileTest, APVRTCFileIsDecodedAndDraws) {
    // 64 x 64, 4 bpp, all levels: blocks of pseudo-random data.
    std::vector<uint8_t> levels;
    uint32_t seed = 12345;
    for (unsigned s = 64;; s /= 2) {
        const size_t n = PVRTCDecoder::LevelSize(s, s, false);
        for (size_t i = 0; i < n; ++i) levels.push_back(uint8_t((seed = seed * 1103515245u + 12345u) >> 24));
        if (s == 1) break;
    }
    Texture t;
    t.members.mTextureDataFormats = Flags(0x400);
    Unfiltered(t.members);
    t.pvr = D3DTXWriter::PVR(D3DTXWriter::kPVRTC4, 64, 64, 6, 0, levels);
    Q5Texture tex;
    ASSERT_TRUE(RoundTrip(t, tex));
    EXPECT_EQ(tex.mD3DFormat, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG);
    EXPECT_EQ(tex.mNumMipLevels, 7u);
    EXPECT_EQ(tex.GetEstimatedVramUsage(), uint32_t(levels.size())) << "the estimate stays the header's data size";
    const auto rgba = Draw(tex);
    std::vector<uint8_t> want(64 * 64 * 4);
    ASSERT_TRUE(PVRTCDecoder::DecodeLevel(levels.data(), levels.size(), 64, 64, false, false, want.data()));
    EXPECT_EQ(rgba, std::vector<unsigned char>(want.begin(), want.end())) << mLastCapture;
}

// The sample picture's 4-bpp levels from 64 x 64 down, as a texture file.
TEST_F(TextureFileTest, ThePVRTCSamplePictureDraws) {
    KTXSamples::File ktx;
    if (!KTXSamples::Read("example-pvrtc4BPP.ktx", ktx)) GTEST_FAIL() << "sample files missing: run scripts/setup";
    ASSERT_EQ(ktx.levels.size(), 10u);
    std::vector<uint8_t> levels;
    for (size_t l = 3; l < ktx.levels.size(); ++l) levels.insert(levels.end(), ktx.levels[l].begin(), ktx.levels[l].end());
    Texture t;
    t.members.mTextureDataFormats = Flags(0x400);
    Unfiltered(t.members);
    t.pvr = D3DTXWriter::PVR(D3DTXWriter::kPVRTC4, 64, 64, 6, 0, levels);
    Q5Texture tex;
    ASSERT_TRUE(RoundTrip(t, tex));
    EXPECT_EQ(tex.mNumMipLevels, 7u);
    const auto rgba = Draw(tex);
    std::vector<uint8_t> want(64 * 64 * 4);
    ASSERT_TRUE(PVRTCDecoder::DecodeLevel(ktx.levels[3].data(), ktx.levels[3].size(), 64, 64, false, false, want.data()));
    // Probes: brick (reddish) and mortar (light grey) where the picture has them.
    for (int i : {0, 777, 2048, 4095}) {
        const int x = i % 64, y = i / 64;
        EXPECT_EQ(At(rgba, x, y), (std::vector<int>{want[i * 4], want[i * 4 + 1], want[i * 4 + 2], 255})) << x << "," << y;
    }
    int reddish = 0;
    for (size_t p = 0; p < rgba.size(); p += 4) reddish += rgba[p] > rgba[p + 2] + 30;
    EXPECT_GT(reddish, 64 * 64 / 3) << "mostly brick";
}

namespace {
// A context that offers no way to cap the mip chain.
const GLubyte* (*gRealGetString)(GLenum) = nullptr;
const GLubyte* GetStringWithoutMaxLevel(GLenum name) {
    if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>("GL_OES_mapbuffer");
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>("OpenGL ES 2.0");
    return gRealGetString(name);
}
}  // namespace

// A chain that stops above 1 x 1, cut short or as its header says, samples
// complete (not black) when drawn minified; without a way to cap the chain
// the texture is not mipmapped.
TEST_F(TextureFileTest, PartialMipChainsSampleTheirLevels) {
    struct Case {
        const char* what;
        unsigned w, h, headerLevels, levelsGiven;
        size_t cutBytes;   // bytes of a further level the payload holds
        bool maxLevel;     // the context can cap the chain
        unsigned levels;   // the levels the texture counts
        int minFilter;
    };
    const Case cases[] = {
        {"a payload cut short", 16, 8, 5, 2, 6, true, 2, GL_LINEAR_MIPMAP_NEAREST},
        {"a header that says 2 levels of 16 x 16", 16, 16, 2, 2, 0, true, 2, GL_LINEAR_MIPMAP_NEAREST},
        {"2 levels of 16 x 16 without the maximum level", 16, 16, 2, 2, 0, false, 1, GL_LINEAR},
        {"every level without the maximum level", 16, 16, 5, 5, 0, false, 5, GL_LINEAR_MIPMAP_NEAREST},
    };
    gRealGetString = gGL.GetString;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto levels = Levels565(c.w, c.h, c.levelsGiven + (c.cutBytes ? 1 : 0));
        size_t bytes = 0;
        for (unsigned l = 0, w = c.w, h = c.h; l < c.levelsGiven; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
            bytes += size_t(w) * h * 2;
        levels.resize(bytes + c.cutBytes);
        Texture t;
        t.members.mTextureDataFormats = Flags(0x400);
        t.pvr = D3DTXWriter::PVR(D3DTXWriter::k565, c.w, c.h, c.headerLevels - 1, 0, levels);
        Q5Texture tex;
        if (!c.maxLevel) gGL.GetString = GetStringWithoutMaxLevel;
        const bool read = RoundTrip(t, tex);
        gGL.GetString = gRealGetString;
        ASSERT_TRUE(read);
        EXPECT_EQ(tex.mNumMipLevels, c.levels);
        glBindTexture(GL_TEXTURE_2D, tex.GetGLTexture());
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, c.minFilter);
        // Drawn minified: the smallest level is grey, level 0 red, green, blue and white.
        glViewport(0, 0, 4, 2);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GLQuad::DrawTexture(tex.GetGLTexture());
        unsigned char px[4] = {};
        glReadPixels(1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_GT(int(px[0]) + px[1] + px[2], 60) << "an incomplete texture samples black";
    }
}

TEST_F(TextureFileTest, DataBlocksAndNestedTextures) {
    ConsoleCapture log;
    Texture t;
    t.members.mName = "outer";
    t.members.mbHasTextureData = true;
    t.d3dData.assign(7, 0xEE);
    t.members.mTplTexutreDataSize = 5;
    t.tplData.assign(5, 0xDD);
    t.members.mDetailMapBrightness = 0.75f;
    t.members.mTextureDataFormats = Flags(0x400 | 0x2 | 0x8 | 0x20 | 0x10);
    t.pvr = D3DTXWriter::PVR(D3DTXWriter::k4444, 2, 2, 0, 0xF, std::vector<uint8_t>(8, 0xFF));
    t.second = std::make_unique<Texture>();
    t.second->members.mName = "second";
    t.second->members.mTextureDataFormats = Flags(0x400);
    t.second->pvr = D3DTXWriter::PVR(D3DTXWriter::k5551, 4, 2, 0, 1, std::vector<uint8_t>(16, 0x0F));
    t.normalMap = std::make_unique<Texture>();
    t.normalMap->members.mName = "normals";
    t.normalMap->members.mTextureDataFormats = Flags(0x8);
    t.normalMap->second = std::make_unique<Texture>();   // two deep
    t.normalMap->second->members.mName = "deep";
    t.normalMap->second->members.mTextureDataFormats = Flags(0);
    t.detail = std::make_unique<Texture>();
    t.detail->members.mName = "detail";
    t.detail->members.mTextureDataFormats = Flags(0);
    Q5Texture tex;
    ASSERT_TRUE(RoundTrip(t, tex, "outer.d3dtx"));
    EXPECT_TRUE(Logged(log, "WARNING! Texture outer included D3D Texture data, wasted 7 bytes"));
    EXPECT_EQ(tex.mD3DFormat, GL_RGBA);
    ASSERT_TRUE(tex.mpSecondTexture);
    EXPECT_EQ(tex.mpSecondTexture->mName, "second");
    EXPECT_EQ(tex.mpSecondTexture->GetWidth(), 4u);
    ASSERT_TRUE(tex.GetAsNormalMap(0));
    EXPECT_EQ(tex.GetAsNormalMap(0)->mName, "normals");
    ASSERT_TRUE(tex.GetAsNormalMap(0)->mpSecondTexture);
    EXPECT_EQ(tex.GetAsNormalMap(0)->mpSecondTexture->mName, "deep");
    ASSERT_EQ(tex.mDetailTextures.count(0.75f), 1u);
    EXPECT_EQ(tex.mDetailTextures[0.75f]->mName, "detail");
}

TEST_F(TextureFileTest, DamagedFilesAreRefusedWithAMessageAndLoadNothing) {
    auto base = [] {
        auto t = std::make_unique<Texture>();
        t->members.mTextureDataFormats = Flags(0x400);
        t->pvr = D3DTXWriter::PVR(D3DTXWriter::k565, 16, 8, 4, 0, Levels565(16, 8, 5));
        return t;
    };
    const struct { const char* name; std::function<void(Texture&)> damage; int cut; const char* message; } cases[] = {
        {"datasize.d3dtx", [](Texture& t) {
             const auto levels = Levels565(16, 8, 5);
             t.pvr = D3DTXWriter::PVR(D3DTXWriter::k565, 16, 8, 4, 0, levels, int64_t(levels.size()) + 1000);
         }, 0, "the PVR data size is larger than its payload"},
        {"header.d3dtx", [](Texture& t) { t.pvr.resize(40); }, 0, "the PVR header is cut short"},
        {"cut.d3dtx", [](Texture&) {}, 100, "the PVR payload is cut short"},
        {"npot.d3dtx", [](Texture& t) {
             t.pvr = D3DTXWriter::PVR(D3DTXWriter::kPVRTC4, 24, 16, 0, 0, std::vector<uint8_t>(1024));
         }, 0, "PVRTC sides must be powers of two"},
        {"d3d.d3dtx", [](Texture& t) {
             t.members.mbHasTextureData = true;
             t.d3dData.assign(4, 0);
             t.members.mTextureDataFormats = Flags(0);
         }, 3, "the D3D texture data is cut short"},
        {"deep.d3dtx", [](Texture& t) {
             // Three textures deep.
             t.members.mTextureDataFormats.Set(0x8);
             t.second = std::make_unique<Texture>();
             t.second->members.mTextureDataFormats = Flags(0x20);
             t.second->normalMap = std::make_unique<Texture>();
             t.second->normalMap->members.mTextureDataFormats = Flags(0x10);
             t.second->normalMap->detail = std::make_unique<Texture>();
             t.second->normalMap->detail->members.mTextureDataFormats = Flags(0);
         }, 0, "textures are nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = base();
        c.damage(*t);
        ConsoleCapture log;
        Q5Texture tex;
        EXPECT_FALSE(RoundTrip(*t, tex, c.name, c.cut));
        EXPECT_TRUE(Logged(log, std::string("Q5Texture::MetaOperation_Serialize: ") + c.name + ": " + c.message))
            << (log.lines.empty() ? "" : log.lines.front());
        EXPECT_EQ(tex.GetGLTexture(), 0u) << "nothing is loaded";
        EXPECT_EQ(tex.mpSecondTexture, nullptr);
    }
}

// The content tool: a PNG becomes a 16-bit texture file that loads and draws.
TEST_F(TextureFileTest, TheToolWritesALoadableTextureFromAPNG) {
    std::vector<unsigned char> png(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            unsigned char* p = &png[(size_t(y) * 8 + x) * 4];
            p[0] = x < 4 ? 255 : 0;
            p[1] = y < 4 ? 255 : 0;
            p[2] = 0;
            p[3] = (x < 4 && y >= 4) ? 0 : 255;
        }
    const fs::path in = mDir / "in.png", out = mDir / "out.d3dtx";
    ASSERT_TRUE(HostPNG_Write(in.string(), 8, 8, png.data()));
    const struct { const char* format; unsigned glFormat; std::vector<int> bottomLeft; } cases[] = {
        {"565", GL_RGB, {255, 0, 0, 255}},
        {"5551", GL_RGBA, {0, 0, 255, 255}},
        {"4444", GL_RGBA, {0, 0, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string command = std::string(QV_BINARY_DIR) + "/qvtexture '" + in.string() + "' '" + out.string() +
                                    "' --format " + c.format + " --mipmaps --nearest";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream f(out, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        StreamFile file("out.d3dtx");
        file.SetBytes(bytes);
        MetaStream s;
        ASSERT_TRUE(file.OpenRead(s));
        Q5Texture tex;
        ASSERT_TRUE(PerformMetaSerialize(&s, &tex));
        EXPECT_EQ(tex.mName, "out.d3dtx");
        EXPECT_EQ(tex.mNumMipLevels, 4u);
        EXPECT_EQ(tex.mD3DFormat, int(c.glFormat));
        EXPECT_EQ(tex.GetEstimatedVramUsage(), (64u + 16u + 4u + 1u) * 2u);
        const auto rgba = Draw(tex, true);
        EXPECT_EQ(At(rgba, 4, 4), (std::vector<int>{255, 255, 0, 255}));
        EXPECT_EQ(At(rgba, 60, 60), (std::vector<int>{0, 0, 0, 255}));
        // Transparent where the PNG was, in the formats with alpha.
        EXPECT_EQ(At(rgba, 4, 60), c.bottomLeft);
    }
}
