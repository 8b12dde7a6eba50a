// Font files: a font with glyphs and a texture page reads back as written; a
// font without glyphs loads; every cut-short file is refused with a message
// and keeps nothing; the content tool makes a loadable font from a TrueType
// font; and the device font list empties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ConsoleCapture.h"
#include "FileSystem/FileiPhone.h"
#include "Foundation/Thread.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/D3DFont.h"
#include "Render/Font.h"
#include "Render/Q5SamplerStateBlock.h"
#include "StreamFile.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

class FontFileTest : public testing::Test {
protected:
    void SetUp() override {
        Thread::InitMainThread();
        Q5SamplerStateBlock::Initialize();
    }
    // A font of three glyphs and one 4 x 4 page of RGBA 4444.
    static void Fill(Font& f, int pages = 1) {
        f.mName = "test.font";
        f.mbFiltered = false;
        f.mHeight = 18.0f;
        f.mFontScale = 2.0f;
        for (int i = 0; i < 3; ++i) {
            Font::GlyphInfo g;
            g.mTexturePage = i == 2 ? 1 : 0;
            g.mGlyph = {0.25f * i, 0.25f * i + 0.25f, 0.0f, 0.5f};
            g.mWidth = 7.0f + i;
            g.mHeight = 18.0f;
            f.mGlyphInfo.Push_Back(g);
        }
        f.SetNumTexturePages(pages);
        for (int p = 0; p < pages; ++p) {
            Q5Texture& t = *f.GetTexturePage(p);
            t.mName = "page";
            t.mWidth = t.mHeight = 4;
            t.mNumMipLevels = 1;
            t.mTextureDataFormats = Flags(0x400);
            std::vector<uint8_t> pvr(52 + 32, 0xFF);
            const uint32_t header[13] = {52, 4, 4, 0, 0x10, 32, 16, 0, 0, 0, 0xF, 0x21525650u, 1};
            std::memcpy(pvr.data(), header, 52);
            t.mDataHolder[0].SetData(int(pvr.size()), pvr.data());
        }
    }
};

}  // namespace

TEST_F(FontFileTest, GlyphsAndPagesReadBackAsWritten) {
    Font out;
    Fill(out, 2);
    StreamFile file("test.font");
    ASSERT_TRUE(file.Write([&](MetaStream& s) { PerformMetaSerialize(&s, &out); }));
    Font in;
    MetaStream s;
    ASSERT_TRUE(file.OpenRead(s));
    ASSERT_TRUE(PerformMetaSerialize(&s, &in));
    EXPECT_EQ(in.mName, "test.font");
    EXPECT_FALSE(in.mbFiltered);
    EXPECT_EQ(in.mHeight, 18.0f);
    EXPECT_EQ(in.mWiiScale, 0.5f);
    EXPECT_EQ(in.mFontScale, 2.0f);
    ASSERT_EQ(in.mGlyphInfo.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.mGlyphInfo[i].mTexturePage, out.mGlyphInfo[i].mTexturePage);
        EXPECT_EQ(in.mGlyphInfo[i].mGlyph, out.mGlyphInfo[i].mGlyph);
        EXPECT_EQ(in.mGlyphInfo[i].mWidth, out.mGlyphInfo[i].mWidth);
    }
    ASSERT_EQ(in.GetNumTexturePages(), 2);
    EXPECT_EQ(in.GetTexturePage(1)->mWidth, 4u);
    EXPECT_EQ(in.GetTexturePage(1)->mName, "page");
}

TEST_F(FontFileTest, AFontWithoutGlyphsLoadsAndLooksUpNothing) {
    Font out;
    StreamFile file("empty.font");
    ASSERT_TRUE(file.Write([&](MetaStream& s) { PerformMetaSerialize(&s, &out); }));
    Font in;
    MetaStream s;
    ASSERT_TRUE(file.OpenRead(s));
    EXPECT_TRUE(PerformMetaSerialize(&s, &in));
    EXPECT_EQ(in.mGlyphInfo.GetSize(), 0);
    EXPECT_EQ(in.GetGlyphInfo('A'), nullptr);
}

TEST_F(FontFileTest, CutShortFilesAreRefusedWithAMessage) {
    Font out;
    Fill(out);
    StreamFile file("cut.font");
    ASSERT_TRUE(file.Write([&](MetaStream& s) { PerformMetaSerialize(&s, &out); }));
    const int size = int(file.Bytes().size());
    for (int cut = 1; cut < size; cut += 7) {
        ConsoleCapture console;
        StreamFile copy("cut.font");
        const std::vector<char> bytes = file.Bytes();
        copy.FileMemory::Write(bytes.data(), int(bytes.size()));
        Font in;
        MetaStream s;
        if (!copy.OpenRead(s, cut)) continue;   // the header itself is gone
        EXPECT_FALSE(PerformMetaSerialize(&s, &in)) << cut;
        EXPECT_EQ(in.mGlyphInfo.GetSize(), 0) << cut;
        EXPECT_EQ(in.GetNumTexturePages(), 0) << cut;
        EXPECT_FALSE(console.lines.empty()) << cut;
    }
}

TEST_F(FontFileTest, TheToolMakesALoadableFontFromATrueTypeFont) {
    const fs::path dir = QVTestTempDir("qvfont");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string font = (dir / "sans.font").string();
    const std::string command = std::string(QV_BINARY_DIR) + "/qvfont /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf '" +
                                font + "' --size 14 --page 256";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    FileiPhone::UseForMetaStreams();
    MetaStream s;
    ASSERT_TRUE(s.Open(font.c_str(), MetaStream::eMetaStream_Read));
    Font in;
    ASSERT_TRUE(PerformMetaSerialize(&s, &in));
    ASSERT_EQ(in.mGlyphInfo.GetSize(), 256);
    ASSERT_EQ(in.GetNumTexturePages(), 1);
    EXPECT_EQ(in.GetTexturePage(0)->mWidth, 256u);
    const Font::GlyphInfo* m = in.GetGlyphInfo('m');
    const Font::GlyphInfo* i = in.GetGlyphInfo('i');
    EXPECT_GT(m->mWidth, i->mWidth);   // a proportional font
    EXPECT_EQ(m->mHeight, in.mHeight);
    EXPECT_GT(m->mGlyph.right, m->mGlyph.left);
    EXPECT_EQ(in.GetGlyphInfo(7), &in.mGlyphInfo[0]);   // no glyph: glyph 0 stands in
    EXPECT_GT(in.GetGlyphInfo(' ')->mWidth, 0.0f);
}

TEST_F(FontFileTest, TheDeviceFontListEmpties) {
    D3DFont::Shutdown();   // empty: nothing
    EXPECT_TRUE(D3DFont::msD3DFontList.empty());
    for (int i = 0; i < 3; ++i) D3DFont::msD3DFontList.push_back(new D3DFont());
    delete D3DFont::msD3DFontList.tail();   // a font leaves the list when destroyed
    EXPECT_EQ(D3DFont::msD3DFontList.size(), 2);
    D3DFont::Shutdown();
    EXPECT_TRUE(D3DFont::msD3DFontList.empty());
}
