// Texture files written by the independent writer (tests/writers/d3dtx.py)
// from the file layout: every member as written, the sampler word applied to
// GL, the PVR payload's header fields and levels, data blocks and nested textures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ConsoleCapture.h"
#include "GLQuad.h"
#include "IndependentWriter.h"
#include "Platforms/GL/GLApi.h"
#include "Platforms/Host/HostPNG.h"
#include "Render/Font.h"
#include "Render/Q5Texture.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

class IndependentTextureTest : public testing::Test {
protected:
    void SetUp() override {
        mDir = QVTestTempDir("written-textures");
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        mView = GLQuad::MakeView(64, 64, mDir.string());
        ASSERT_TRUE(mView);
    }
    void TearDown() override { fs::remove_all(mDir); }

    // Writes the described texture and loads it; false when either fails.
    bool Load(const std::string& json, Q5Texture& out, const char* name = "written.d3dtx") {
        const std::string bytes = IndependentFileBytes("d3dtx", json, mDir / name);
        EXPECT_FALSE(bytes.empty()) << "the writer failed";
        return !bytes.empty() && ReadMetaStreamBytes(bytes, name, out);
    }

    static int Param(const Q5Texture& t, GLenum which) {
        GLint v = 0;
        glBindTexture(GL_TEXTURE_2D, t.GetGLTexture());
        glGetTexParameteriv(GL_TEXTURE_2D, which, &v);
        glBindTexture(GL_TEXTURE_2D, 0);
        return v;
    }

    fs::path mDir;
    std::unique_ptr<EAGLView> mView;
};

// Hex of 565 words.
std::string Hex565(const std::vector<uint16_t>& words) {
    std::string s;
    char b[5];
    for (uint16_t w : words) {
        std::snprintf(b, sizeof b, "%02x%02x", w & 0xFF, w >> 8);
        s += b;
    }
    return s;
}

}  // namespace

TEST_F(IndependentTextureTest, EveryMemberLoadsAsWritten) {
    Q5Texture t;
    ASSERT_TRUE(Load(R"({"members": {
        "mSamplerState": 1536, "mName": "brick", "mImportName": "art/brick.tga", "mbHasTextureData": false,
        "mbIsMipMapped": false, "mbEmbedMipMaps": true, "mNumMipLevels": 4, "mD3DFormat": 827611204,
        "mWidth": 128, "mHeight": 32, "mWiiForceWidth": 64, "mWiiForceHeight": 16, "mbWiiForceUncompressed": true,
        "mType": 3, "mTextureDataFormats": 4096, "mTplTexutreDataSize": 11, "mTplAlphaDataSize": 7,
        "mJPEGTextureDataSize": 9, "mAlphaMode": 2, "mWiiTextureFormat": 1, "mbAlphaHDR": true,
        "mbEncrypted": true, "mDetailMapBrightness": 0.625, "mNormalMapFmt": 3000000001}})",
                     t));
    // Clamp in U and V, unfiltered, reserved bits 9-12 = 1: kept whole.
    EXPECT_EQ(t.mSamplerState.mData, 1536u);
    EXPECT_EQ(t.mName, "brick");
    EXPECT_EQ(t.mImportName, "art/brick.tga");
    EXPECT_FALSE(t.mbHasTextureData);
    EXPECT_FALSE(t.mbIsMipMapped);
    EXPECT_TRUE(t.mbEmbedMipMaps);
    EXPECT_EQ(t.mNumMipLevels, 4u);
    EXPECT_EQ(t.mD3DFormat, 827611204);
    EXPECT_EQ(t.mWidth, 128u);
    EXPECT_EQ(t.mHeight, 32u);
    EXPECT_EQ(t.mWiiForceWidth, 64u);
    EXPECT_EQ(t.mWiiForceHeight, 16u);
    EXPECT_TRUE(t.mbWiiForceUncompressed);
    EXPECT_EQ(t.mType, 3);
    EXPECT_EQ(t.mTextureDataFormats.mFlags, 4096u);
    EXPECT_EQ(t.mTplTexutreDataSize, 11);
    EXPECT_EQ(t.mTplAlphaDataSize, 7);
    EXPECT_EQ(t.mJPEGTextureDataSize, 9);
    EXPECT_EQ(t.mAlphaMode, 2);
    EXPECT_EQ(t.mWiiTextureFormat, 1);
    EXPECT_TRUE(t.mbAlphaHDR);
    EXPECT_TRUE(t.mbEncrypted);
    EXPECT_EQ(t.mDetailMapBrightness, 0.625f);
    EXPECT_EQ(t.mNormalMapFmt, 3000000001u);
}

TEST_F(IndependentTextureTest, TheSamplerWordSetsFiltersAndWraps) {
    const struct {
        unsigned word, width, height, mips;
        int minFilter, magFilter, wrapS, wrapT;
    } cases[] = {
        // wrap U | wrap V << 4 | filtered << 8
        {0x000, 4, 4, 0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {0x111, 4, 4, 0, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT},
        {0x101, 4, 4, 2, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {0x012, 4, 4, 2, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT},
        // Repeat falls back to clamp on a side that is not a power of two.
        {0x111, 6, 4, 0, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        SCOPED_TRACE(c.width);
        char json[256];
        std::snprintf(json, sizeof json,
                      R"({"members": {"mSamplerState": %u, "mTextureDataFormats": 1024},
                          "pvr": {"format": 19, "width": %u, "height": %u, "mips": %u, "fill": 2016}})",
                      c.word, c.width, c.height, c.mips);
        Q5Texture t;
        ASSERT_TRUE(Load(json, t));
        EXPECT_EQ(t.mSamplerState.mData, c.word);
        EXPECT_EQ(t.mNumMipLevels, c.mips + 1);
        ASSERT_NE(t.GetGLTexture(), 0u);
        EXPECT_EQ(Param(t, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(Param(t, GL_TEXTURE_MAG_FILTER), c.magFilter);
        EXPECT_EQ(Param(t, GL_TEXTURE_WRAP_S), c.wrapS);
        EXPECT_EQ(Param(t, GL_TEXTURE_WRAP_T), c.wrapT);
    }
}

TEST_F(IndependentTextureTest, ThePayloadsHeaderGivesSizeLevelsAndFormat) {
    const struct {
        int format;
        unsigned alphaMask;
        int glFormat;
    } cases[] = {
        {0x0C, 0, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG}, {0x0C, 0xFF, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG},
        {0x0D, 0, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG}, {0x0D, 0xFF, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
        {0x10, 0xF, GL_RGBA},                          {0x11, 1, GL_RGBA},
        {0x13, 0, GL_RGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        SCOPED_TRACE(c.alphaMask);
        char json[256];
        // The members' sizes are stale; the payload's header wins.
        std::snprintf(json, sizeof json,
                      R"({"members": {"mWidth": 1, "mHeight": 1, "mNumMipLevels": 9, "mTextureDataFormats": 1024},
                          "pvr": {"format": %d, "width": 32, "height": 16, "mips": 3, "alpha_mask": %u}})",
                      c.format, c.alphaMask);
        Q5Texture t;
        ASSERT_TRUE(Load(json, t));
        EXPECT_EQ(t.GetWidth(), 32u);
        EXPECT_EQ(t.GetHeight(), 16u);
        EXPECT_EQ(t.mFileWidth, 1u);
        EXPECT_EQ(t.mNumMipLevels, 4u);
        EXPECT_EQ(t.mD3DFormat, c.glFormat);
        EXPECT_TRUE(t.mbHasTextureData);
        EXPECT_NE(t.GetGLTexture(), 0u);
    }
}

TEST_F(IndependentTextureTest, A565PayloadDrawsItsQuadrants) {
    // 16 x 8, level 0 red, green / blue, white; four smaller grey levels.
    const uint16_t red = 0xF800, green = 0x07E0, blue = 0x001F, white = 0xFFFF, grey = 0x8410;
    std::vector<uint16_t> level0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) level0.push_back(y < 4 ? (x < 8 ? red : green) : (x < 8 ? blue : white));
    std::string levels = "\"" + Hex565(level0) + "\"";
    for (unsigned w = 8, h = 4; w >= 1; w /= 2, h = std::max(1u, h / 2))
        levels += ",\"" + Hex565(std::vector<uint16_t>(w * h, grey)) + "\"";
    Q5Texture t;
    ASSERT_TRUE(Load(R"({"members": {"mName": "quadrants", "mSamplerState": 0, "mTextureDataFormats": 1024},
                         "pvr": {"format": 19, "width": 16, "height": 8, "mips": 4, "levels": [)" +
                         levels + "]}}",
                     t));
    EXPECT_EQ(t.mNumMipLevels, 5u);
    EXPECT_EQ(t.GetEstimatedVramUsage(), uint32_t(2 * (16 * 8 + 8 * 4 + 4 * 2 + 2 * 1 + 1 * 1)));
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLQuad::DrawTexture(t.GetGLTexture());
    mView->GetDisplay()->Present();
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.png", mView->GetDisplay()->GetPresentCount());
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(HostPNG_Read((mDir / name).string(), w, h, rgba));
    auto at = [&](int x, int y) {
        const unsigned char* p = &rgba[(size_t(y) * 64 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(8, 8), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(56, 8), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(at(8, 56), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(56, 56), (std::vector<int>{255, 255, 255}));
    // Unfiltered: the borders between quadrants are sharp.
    EXPECT_EQ(at(31, 8), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(32, 8), (std::vector<int>{0, 255, 0}));
}

TEST_F(IndependentTextureTest, DataBlocksAreSkippedAndNestedTexturesLoad) {
    ConsoleCapture log;
    Q5Texture t;
    ASSERT_TRUE(Load(R"({"members": {"mName": "outer", "mbHasTextureData": true, "mTplTexutreDataSize": 3,
                                     "mDetailMapBrightness": 0.75, "mTextureDataFormats": 1082},
                         "d3d": "0102030405", "tpl": "aabbcc",
                         "pvr": {"format": 16, "width": 2, "height": 2, "alpha_mask": 15, "fill": 65535},
                         "second": {"members": {"mName": "second", "mSamplerState": 0, "mTextureDataFormats": 1024},
                                    "pvr": {"format": 17, "width": 4, "height": 2, "alpha_mask": 1}},
                         "normal": {"members": {"mName": "normals", "mNormalMapFmt": 2, "mTextureDataFormats": 8},
                                    "second": {"members": {"mName": "deep", "mTextureDataFormats": 0}}},
                         "detail": {"members": {"mName": "detail", "mTextureDataFormats": 0}}})",
                     t, "outer.d3dtx"));
    EXPECT_TRUE(log.Contains("WARNING! Texture outer included D3D Texture data, wasted 5 bytes"));
    EXPECT_EQ(t.mD3DFormat, GL_RGBA);
    EXPECT_EQ(t.GetWidth(), 2u);
    ASSERT_TRUE(t.mpSecondTexture);
    EXPECT_EQ(t.mpSecondTexture->mName, "second");
    EXPECT_EQ(t.mpSecondTexture->mSamplerState.mData, 0u);
    EXPECT_EQ(t.mpSecondTexture->GetWidth(), 4u);
    ASSERT_TRUE(t.GetAsNormalMap(0));
    EXPECT_EQ(t.GetAsNormalMap(0)->mName, "normals");
    EXPECT_EQ(t.GetAsNormalMap(0)->mNormalMapFmt, 2u);
    ASSERT_TRUE(t.GetAsNormalMap(0)->mpSecondTexture);
    EXPECT_EQ(t.GetAsNormalMap(0)->mpSecondTexture->mName, "deep");
    ASSERT_EQ(t.mDetailTextures.count(0.75f), 1u);
    EXPECT_EQ(t.mDetailTextures[0.75f]->mName, "detail");
}

// A font whose texture pages are the member the layout gives: glyphs and
// pages (a payload page drawn from) load as written, in the earlier form too
// (the pages after the members), without a message; what the engine writes of
// a font loads the same (pages without payloads: a loaded page keeps none).
TEST_F(IndependentTextureTest, AFontLoadsItsGlyphsAndPagesAndReadsBackWhatTheEngineWrites) {
    auto file = [&](const std::string& form, bool payload) {
        const std::string page0 = payload ? R"({"members": {"mName": "serif0", "mSamplerState": 0, "mTextureDataFormats": 1024},
                                                "pvr": {"format": 19, "width": 4, "height": 4, "mips": 0, "fill": 2016}})"
                                          : R"({"members": {"mName": "serif0", "mSamplerState": 0, "mWidth": 4}})";
        return IndependentFileBytes("font", "{" + form + R"(
            "members": {"mName": "serif", "mbFiltered": false, "mHeight": 18.5, "mWiiScale": 0.25, "mFontScale": 2.0},
            "glyphs": [{"page": 0, "rect": [0.0, 0.5, 0.0, 0.25], "width": 9.0, "height": 18.5},
                       {"page": 1, "rect": [0.5, 1.0, 0.25, 0.5], "width": 7.5, "height": 18.5}],
            "pages": [)" + page0 + R"(,
                      {"members": {"mName": "serif1", "mSamplerState": 273, "mNormalMapFmt": 3000000001}}]})",
                                    mDir / "serif.font");
    };
    auto expectWritten = [](const Font& f) {
        EXPECT_EQ(f.mName, "serif");
        EXPECT_FALSE(f.mbFiltered);
        EXPECT_EQ(f.mHeight, 18.5f);
        EXPECT_EQ(f.mWiiScale, 0.25f);
        EXPECT_EQ(f.mFontScale, 2.0f);
        ASSERT_EQ(f.mGlyphInfo.GetSize(), 2);
        EXPECT_EQ(f.mGlyphInfo[1].mTexturePage, 1);
        EXPECT_EQ(f.mGlyphInfo[1].mGlyph.left, 0.5f);
        EXPECT_EQ(f.mGlyphInfo[1].mGlyph.bottom, 0.5f);
        EXPECT_EQ(f.mGlyphInfo[1].mWidth, 7.5f);
        ASSERT_EQ(f.GetNumTexturePages(), 2);
        EXPECT_EQ(f.GetTexturePage(0)->mName, "serif0");
        EXPECT_EQ(f.GetTexturePage(0)->mSamplerState.mData, 0u);
        EXPECT_EQ(f.GetTexturePage(0)->mWidth, 4u);
        EXPECT_EQ(f.GetTexturePage(1)->mName, "serif1");
        EXPECT_EQ(f.GetTexturePage(1)->mSamplerState.mData, 273u);
        EXPECT_EQ(f.GetTexturePage(1)->mNormalMapFmt, 3000000001u);
    };
    for (const char* form : {"", R"("trailing_pages": true,)"}) {
        SCOPED_TRACE(form);
        const std::string bytes = file(form, true);
        ASSERT_FALSE(bytes.empty());
        ConsoleCapture console;
        Font font;
        ASSERT_TRUE(ReadMetaStreamBytes(bytes, "serif.font", font));
        EXPECT_EQ(LinesNaming(console, "serif.font"), std::vector<std::string>());
        expectWritten(font);
        EXPECT_NE(font.GetTexturePage(0)->GetGLTexture(), 0u);
    }

    Font font;
    ASSERT_TRUE(ReadMetaStreamBytes(file("", false), "serif.font", font));
    const std::string again = WriteMetaStreamBytes(font, "serif.font");
    ASSERT_FALSE(again.empty());
    Font reread;
    ASSERT_TRUE(ReadMetaStreamBytes(again, "serif.font", reread));
    expectWritten(reread);
}
