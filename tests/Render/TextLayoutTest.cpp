// Text layout on a synthetic monospace font (every glyph 10 wide, lines 20
// high): measures and offsets for every alignment, word wrap and its swallowed
// spaces, line strings, pages (the empty last page, over-long words split the
// way they are drawn), the reveal fraction and current page, the glyph quads
// and the background box, and what an empty text or a missing font answer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "Containers/DCArray.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Foundation/Thread.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Render/Font.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/RenderObject_Text.h"
#include "Render/RenderServices.h"
#include "Scene/Agent.h"

namespace {

// A stand-in controller: the services read these.
struct FakeController {
    float mLength = 0.0f;
    float mTime = 0.0f;
    int   mRefs = 0;
};

constexpr float kW = 10.0f, kH = 20.0f;

Font* MonospaceFont(int glyphs = 256, int pages = 1) {
    auto* font = new Font();
    font->mHeight = kH;
    for (int i = 0; i < glyphs; ++i) {
        Font::GlyphInfo g;
        g.mTexturePage = 0;
        g.mGlyph = {float(i) / 256.0f, float(i + 1) / 256.0f, 0.0f, 1.0f};
        g.mWidth = kW;
        g.mHeight = kH;
        font->mGlyphInfo.Push_Back(g);
    }
    font->SetNumTexturePages(pages);
    return font;
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Thread::InitMainThread();
        Q5SamplerStateBlock::Initialize();
        mpCache = std::make_unique<ObjCacheMgr>();
        mFont = Handle<Font>(mpCache->AddCachedObject("mono.font", MonospaceFont()));
        GetRenderServices().mText = RenderObject_Text::Services();
        auto& s = GetRenderServices().mText;
        s.mGetControllerLength = [](PlaybackController* c) { return Fake(c)->mLength; };
        s.mGetControllerTime = [](PlaybackController* c) { return Fake(c)->mTime; };
        s.mAdvanceControllerTopParent = [](PlaybackController* c, float d) {
            Fake(c)->mTime = std::min(Fake(c)->mTime + d, Fake(c)->mLength);
        };
        s.mModifyControllerRefCount = [](PlaybackController* c, int d) { Fake(c)->mRefs += d; };
        mpText = std::make_unique<RenderObject_Text>(nullptr);
        mpText->SetFont(mFont);
    }
    void TearDown() override {
        mpText.reset();
        GetRenderServices().mText = RenderObject_Text::Services();
        RenderObject_Text::msbRenderEmptyChars = false;
        mFont.Clear();
        mpCache.reset();
    }
    static FakeController* Fake(PlaybackController* c) { return reinterpret_cast<FakeController*>(c); }
    static PlaybackController* AsController(FakeController& c) { return reinterpret_cast<PlaybackController*>(&c); }

    void Align(int horizontal, int vertical = TextAlignmentType::eNone) {
        TextAlignmentType h, v;
        h.mAlignmentType = horizontal;
        v.mAlignmentType = vertical;
        mpText->SetHorizontalAlignment(h);
        mpText->SetVerticalAlignment(v);
    }
    std::vector<std::string> Lines(const std::string& text) {
        DCArray<String> out;
        mpText->GetLines(&out, String(text));
        std::vector<std::string> lines;
        for (const String& s : out) lines.push_back(s);
        return lines;
    }
    // The left x of every drawn quad, line by line (quads grouped by their lower y).
    std::vector<std::pair<float, float>> QuadCorners() const {
        const RenderObject_Text::Geometry& g = mpText->GetGeometry();
        std::vector<std::pair<float, float>> out;
        for (int q = 0; q < g.mTexturePageIndexEnd[0] / 6; ++q) out.push_back({g.mPositions[q * 12], g.mPositions[q * 12 + 4]});
        return out;
    }

    std::unique_ptr<ObjCacheMgr>       mpCache;
    Handle<Font>                       mFont;
    std::unique_ptr<RenderObject_Text> mpText;
};

}  // namespace

TEST_F(TextLayoutTest, GlyphLookupFallsBackToGlyphZero) {
    std::unique_ptr<Font> full(MonospaceFont(256)), part(MonospaceFont(100)), none(MonospaceFont(0));
    EXPECT_EQ(full->GetGlyphInfo(255), &full->mGlyphInfo[255]);
    EXPECT_EQ(part->GetGlyphInfo(100), &part->mGlyphInfo[0]);
    EXPECT_EQ(part->GetGlyphInfo(-3), &part->mGlyphInfo[0]);
    full->mGlyphInfo[65].mGlyph.right = full->mGlyphInfo[65].mGlyph.left;   // no width, a positive advance
    EXPECT_EQ(full->GetGlyphInfo(65), &full->mGlyphInfo[0]);
    EXPECT_EQ(none->GetGlyphInfo(0), nullptr);
    Font fresh;
    EXPECT_TRUE(fresh.mbFiltered);
    EXPECT_EQ(fresh.mFontScale, 1.0f);
    EXPECT_EQ(fresh.mWiiScale, 0.5f);
    EXPECT_EQ(fresh.GetNumTexturePages(), 0);
}

TEST_F(TextLayoutTest, MeasuresAndOffsetsForEveryAlignment) {
    mpText->SetText("ABCD\nEF");
    struct Case { int h, v; float x0, x5, y; };
    // Line widths 40 and 20; the text is two lines, so its extent is (2 - 2) x 20 = 0... with max 2 lines, 1 break.
    const float yDim = 0.0f;
    const Case cases[] = {
        {TextAlignmentType::eLeftJustified, TextAlignmentType::eTop, 0, 0, -kH},
        {TextAlignmentType::eCentered, TextAlignmentType::eMiddle, -20, -10, yDim * 0.5f},
        {TextAlignmentType::eRightJustified, TextAlignmentType::eBottom, -40, -20, yDim + kH},
        {TextAlignmentType::eNone, TextAlignmentType::eNone, -40, -20, yDim * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        Align(c.h, c.v);
        EXPECT_EQ(mpText->GetTextXDim(), 40.0f);
        EXPECT_EQ(mpText->GetTextXDimInternal(5), 20.0f);
        EXPECT_EQ(mpText->GetXOffset(0), c.x0);
        EXPECT_EQ(mpText->GetXOffset(5), c.x5);
        EXPECT_EQ(mpText->GetTextYDim(), yDim);
        EXPECT_EQ(mpText->GetYOffset(), c.y);
    }
    EXPECT_EQ(mpText->GetNextWordWidth(4), 0.0f);   // at a line break
    mpText->SetText("AB  CD EF");
    EXPECT_EQ(mpText->GetNextWordWidth(2), 40.0f);   // the spaces in front and the word
    EXPECT_EQ(mpText->GetTextYDim(String("1\n2\n3\n4")), 0.0f);   // two lines at most: one break counted
    mpText->SetMaxLinesToDisplay(0);
    EXPECT_EQ(mpText->GetTextYDim(String("1\n2\n3\n4")), 2 * kH);
    EXPECT_EQ(mpText->GetText(), "AB  CD EF");   // measuring another string leaves the text alone
}

TEST_F(TextLayoutTest, CarriageReturnLineFeedIsTwoBreaks) {
    mpText->SetMaxLinesToDisplay(0);
    // Every line string keeps its own break byte.
    EXPECT_EQ(Lines("A\r\nB"), (std::vector<std::string>{"A\r", "\n", "B"}));
    EXPECT_EQ(mpText->GetNumLines("A\r\nB"), 3);
    mpText->SetText("A\r\nB");
    EXPECT_EQ(mpText->GetTextYDim(), kH);   // (3 - 2) x h
    mpText->SetMaxLinesToDisplay(2);
    mpText->ComputePages();
    EXPECT_EQ(mpText->GetPageStarts(), (std::vector<int>{0, 3, 4}));   // both breaks count toward the page
}

TEST_F(TextLayoutTest, WordWrapForEveryAlignment) {
    mpText->SetMaxLinesToDisplay(0);
    mpText->SetWidth(0.5f);   // 50 units
    ASSERT_TRUE(mpText->GetFlags() & RenderObject_Text::eWordWrap);
    mpText->SetText("AAA BBB CC");
    struct Case { int h; std::vector<float> lineStarts; };
    // Lines "AAA" (30), "BBB" (30), "CC" (20): the spaces that wrap are swallowed.
    const Case cases[] = {
        {TextAlignmentType::eLeftJustified, {0, 0, 0}},
        {TextAlignmentType::eCentered, {-15, -15, -10}},
        {TextAlignmentType::eRightJustified, {-30, -30, -20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        Align(c.h, TextAlignmentType::eTop);
        EXPECT_EQ(Lines("AAA BBB CC"), (std::vector<std::string>{"AAA ", "BBB ", "CC"}));
        mpText->CreateText();
        const auto quads = QuadCorners();
        ASSERT_EQ(quads.size(), 8u);
        const int firstOfLine[3] = {0, 3, 6};
        for (int line = 0; line < 3; ++line) {
            EXPECT_EQ(quads[firstOfLine[line]].first, c.lineStarts[line]) << line;
            EXPECT_EQ(quads[firstOfLine[line]].second, -kH - kH * line) << line;   // lower edge, lines going down
        }
    }
    // Wrap off at 0.1 or less: only line breaks break.
    mpText->SetWidth(0.1f);
    EXPECT_FALSE(mpText->GetFlags() & RenderObject_Text::eWordWrap);
    EXPECT_EQ(mpText->GetNumLines("AAA BBB CC"), 1);
}

TEST_F(TextLayoutTest, AlignmentNoneWrapsLaterThanItMeasures) {
    mpText->SetMaxLinesToDisplay(0);
    mpText->SetWidth(0.5f);
    Align(TextAlignmentType::eNone);
    mpText->SetText("AAA BBB CC");
    // Placed like Right Justified (starting at -30) but tested as x + next word > 50 from there.
    EXPECT_EQ(mpText->GetXOffset(0), -30.0f);
    EXPECT_EQ(Lines("AAA BBB CC"), (std::vector<std::string>{"AAA BBB ", "CC"}));
}

TEST_F(TextLayoutTest, DialogSourcesInOrder) {
    auto& s = GetRenderServices().mText;
    s.mGetDialogLineText = [](const HandleBase&, const String& line, String& out) {
        if (line != "known") return false;
        out = "classic line";
        return true;
    };
    s.mGetDlgNodeText = [](const HandleBase&, const String& node, String& out) {
        out = "node " + node;
        return true;
    };
    MetaClassDescription* type = MetaClassDescription_Typed<Font>::GetMetaClassDescription();
    mpCache->AddCachedObject("loaded.dlg", MonospaceFont(), type);
    struct Case { const char* classic; const char* line; const char* node; const char* text; } cases[] = {
        {"loaded.dlg", "known", "greeting", "classic line"},
        {"loaded.dlg", "unknown", "greeting", "before"},   // a loaded dialog without the line keeps the text
        {"missing.dlg", "known", "greeting", "node greeting"},   // not loading: the Dialog 2.0 source
        {"", "", "greeting", "node greeting"},
        {"", "", "", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.classic) + " " + c.line + " " + c.node);
        mpText->SetText("before");
        mpText->SetDialogFile(*c.classic ? HandleBase(c.classic, type) : HandleBase());
        mpText->SetDialogTextResource(c.line);
        mpText->SetDlgFile(HandleBase("talk.dlog", type));
        mpText->SetDlgNodeName(c.node);
        mpText->CreateText();
        EXPECT_EQ(mpText->GetText(), c.text);
    }
}

TEST_F(TextLayoutTest, PagesAndTheEmptyLastPage) {
    struct Case { const char* text; int maxLines; std::vector<int> starts; };
    const Case cases[] = {
        {"A\nB\n", 2, {0, 4, 4}},     // the last break completes a page: an empty page follows
        {"A\nB\nC", 0, {0, 5}},       // no limit: one page
        {"A\nB\nC", 1, {0, 2, 4, 5}},  // every line a page
        {"", 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mpText->SetText(c.text);
        mpText->SetMaxLinesToDisplay(c.maxLines);
        EXPECT_EQ(mpText->GetNumPages(), int(c.starts.size()) - 1);
        EXPECT_EQ(mpText->GetPageStarts(), c.starts);
    }
    // With the reveal complete, the empty last page is the one shown.
    mpText->SetText("A\nB\n");
    mpText->SetMaxLinesToDisplay(2);
    mpText->CreateText();
    EXPECT_EQ(mpText->GetCurDisplayPage(), 1);
    EXPECT_EQ(mpText->GetGlyphVertexCount(), 0);
}

// An over-long word breaks inside once the pen is past the width; pages count
// those breaks as the drawing does, so every byte lands on some page.
TEST_F(TextLayoutTest, OverLongWordsSplitPagesAsTheyAreDrawn) {
    mpText->SetWidth(0.5f);
    Align(TextAlignmentType::eLeftJustified, TextAlignmentType::eTop);
    mpText->SetMaxLinesToDisplay(0);
    // The byte that begins a line inside the word ends the string of the line before.
    EXPECT_EQ(Lines("A BBBBBBBBBB"), (std::vector<std::string>{"A ", "BBBBBBB", "BBB"}));
    mpText->SetMaxLinesToDisplay(2);
    mpText->SetText("A BBBBBBBBBB");
    mpText->ComputePages();
    EXPECT_EQ(mpText->GetPageStarts(), (std::vector<int>{0, 8, 12}));
    int drawn = 0;
    for (int page = 0; page < 2; ++page) {
        mpText->SetPercentToDisplay(page == 0 ? 0.0f : 0.99f);
        mpText->CreateText();
        ASSERT_EQ(mpText->GetCurDisplayPage(), page);
        drawn += mpText->GetGeometry().mTexturePageIndexEnd[0] / 6;
    }
    EXPECT_EQ(drawn, 11);   // every non-space byte
}

// Pages count lines by the line measure, whatever the alignment: where the
// pen of the layout differs (alignment None starts left of the anchor, a tab
// advances two space widths without kerning), the page breaks stay put.
TEST_F(TextLayoutTest, PagesBreakByTheLineMeasure) {
    struct Case {
        const char* what;
        int horizontal;
        float width, kerning;
        const char* text;
        std::vector<int> starts;
    };
    const Case cases[] = {
        // 30 + 40 > 50 at the first space, 30 + 30 > 50 at the second.
        {"alignment None", TextAlignmentType::eNone, 0.5f, 1.0f, "AAA BBB CC", {0, 4, 8, 10}},
        {"left justified", TextAlignmentType::eLeftJustified, 0.5f, 1.0f, "AAA BBB CC", {0, 4, 8, 10}},
        {"centred", TextAlignmentType::eCentered, 0.5f, 1.0f, "AAA BBB CC", {0, 4, 8, 10}},
        {"right justified", TextAlignmentType::eRightJustified, 0.5f, 1.0f, "AAA BBB CC", {0, 4, 8, 10}},
        // A 20, the tab 2 x 20, B 20: 80 + the next word's 60 > 130.
        {"a tab with kerning 2", TextAlignmentType::eLeftJustified, 1.3f, 2.0f, "A\tB CC", {0, 4, 6}},
        {"a centred tab with kerning 2", TextAlignmentType::eCentered, 1.3f, 2.0f, "A\tB CC", {0, 4, 6}},
        // The wrap takes the spaces after it; CR LF are two lines.
        {"spaces after a wrap", TextAlignmentType::eLeftJustified, 0.5f, 1.0f, "AAAA   BB\r\nC", {0, 7, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Align(c.horizontal, TextAlignmentType::eTop);
        mpText->SetWidth(c.width);
        mpText->SetKerning(c.kerning);
        mpText->SetMaxLinesToDisplay(1);
        mpText->SetText(c.text);
        mpText->ComputePages();
        EXPECT_EQ(mpText->GetPageStarts(), c.starts);
        EXPECT_EQ(mpText->GetNumPages(), int(c.starts.size()) - 1);
    }
}

TEST_F(TextLayoutTest, TabsAndEmptyGlyphs) {
    mpText->SetMaxLinesToDisplay(0);
    Align(TextAlignmentType::eLeftJustified, TextAlignmentType::eTop);
    mpText->SetKerning(2.0f);
    mpText->SetText("A\tB");
    // Measured: two tab widths with kerning; laid out: two space widths without.
    EXPECT_EQ(mpText->GetTextXDim(), 20.0f + 40.0f + 20.0f);
    mpText->CreateText();
    auto quads = QuadCorners();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].first, 20.0f + 20.0f);
    // A glyph of no width is skipped unless empty glyphs are drawn.
    mFont->mGlyphInfo['B'].mWidth = 0.0f;
    mpText->SetText("BAB");
    mpText->CreateText();
    EXPECT_EQ(QuadCorners().size(), 1u);
    RenderObject_Text::msbRenderEmptyChars = true;
    mpText->SetText("BABB");
    mpText->CreateText();
    EXPECT_EQ(QuadCorners().size(), 4u);
}

TEST_F(TextLayoutTest, RevealFractionAndCurrentPage) {
    FakeController c;
    mpText->SetText("AB\nCD\nEF\nGH");   // pages of 2 lines: 0..6, 6..11
    mpText->SetPlaybackController(AsController(c));
    EXPECT_EQ(c.mRefs, 1);
    struct Case { float length, time, percent; int page; };
    const Case cases[] = {
        {0.75f, 0.0f, 1.0f, 1},    // at or below 0.75 s everything shows at once
        {0.0f, 0.0f, 1.0f, 1},
        {2.75f, 0.0f, 0.0f, 0},
        {2.75f, 1.0f, 0.5f, 0},
        {2.75f, 1.2f, 0.6f, 1},
        {2.75f, 2.0f, 1.0f, 1},
        {2.75f, 2.6f, 1.0f, 1},
        {2.75f, -1.0f, 0.0f, 0},   // below 0: page 0
    };
    for (const Case& k : cases) {
        c.mLength = k.length;
        c.mTime = k.time;
        EXPECT_FLOAT_EQ(mpText->GetPercentToDisplay(), k.percent) << k.length << " " << k.time;
        EXPECT_EQ(mpText->ComputeCurPage(), k.page) << k.length << " " << k.time;
    }
    // A fixed fraction below 1 wins over the controller.
    mpText->SetPercentToDisplay(0.25f);
    EXPECT_EQ(mpText->GetPercentToDisplay(), 0.25f);
    mpText->SetPercentToDisplay(1.0f);
    // Turning the page moves the controller to the next page's start.
    c.mLength = 11.0f;
    c.mTime = 1.0f;
    mpText->CreateText();
    ASSERT_EQ(mpText->GetCurDisplayPage(), 0);
    EXPECT_TRUE(mpText->AdvanceDisplayPage());
    EXPECT_FLOAT_EQ(c.mTime, 6.0f);
    mpText->SetPlaybackController(nullptr);
    EXPECT_EQ(c.mRefs, 0);
    EXPECT_FALSE(mpText->AdvanceDisplayPage());
}

TEST_F(TextLayoutTest, SetCurDisplayPageStaysWithinThePages) {
    mpText->SetText("A\nB\nC\nD");
    mpText->SetPercentToDisplay(0.0f);
    mpText->SetCurDisplayPage(1);   // no pages computed yet: nothing
    EXPECT_EQ(mpText->GetCurDisplayPage(), 0);
    mpText->CreateText();
    for (int page : {-1, 2, 5}) {
        mpText->SetCurDisplayPage(page);
        EXPECT_EQ(mpText->GetCurDisplayPage(), 0) << page;
        EXPECT_FALSE(mpText->IsDirty()) << page;
    }
    mpText->SetCurDisplayPage(1);
    EXPECT_EQ(mpText->GetCurDisplayPage(), 1);
    EXPECT_TRUE(mpText->IsDirty());
}

TEST_F(TextLayoutTest, EmptyTextsStayDefined) {
    FakeController c{3.0f, 1.0f, 0};
    mpText->SetPlaybackController(AsController(c));
    mpText->SetText("");
    EXPECT_EQ(mpText->ComputeCurPage(), 0);
    EXPECT_TRUE(mpText->AdvanceDisplayPage());
    EXPECT_TRUE(std::isfinite(c.mTime));
    EXPECT_FLOAT_EQ(c.mTime, 3.0f);   // the whole (empty) text: the controller's end
    mpText->SetPlaybackController(nullptr);
}

TEST_F(TextLayoutTest, WithoutAFontEveryMeasureIsZero) {
    RenderObject_Text text(nullptr);
    text.SetText("AB CD\nEF");
    text.SetWidth(0.5f);
    EXPECT_EQ(text.GetWidth(), 0.0f);
    EXPECT_EQ(text.GetLineHeight(), 0.0f);
    EXPECT_EQ(text.GetTextXDim(), 0.0f);
    EXPECT_EQ(text.GetTextYDim(), 0.0f);
    EXPECT_EQ(text.GetYOffset(), 0.0f);
    EXPECT_EQ(text.GetNextWordWidth(0), 0.0f);
    EXPECT_EQ(text.GetNumLines(""), 1);
    EXPECT_EQ(text.GetNumPages(), 1);
    text.CreateText();
    EXPECT_EQ(text.GetGlyphVertexCount(), 0);
    // A font without glyphs loads and draws nothing.
    Handle<Font> empty(mpCache->AddCachedObject("empty.font", MonospaceFont(0)));
    text.SetFont(empty);
    text.CreateText();
    EXPECT_EQ(text.GetGeometry().mTexturePageIndexEnd[0], 0);
    EXPECT_EQ(text.GetTextXDim(), 0.0f);
}

TEST_F(TextLayoutTest, GlyphQuadsAndTheirTextureCoordinates) {
    Align(TextAlignmentType::eLeftJustified, TextAlignmentType::eTop);
    mpText->SetText("A B");
    mpText->CreateText();
    const RenderObject_Text::Geometry& g = mpText->GetGeometry();
    EXPECT_EQ(mpText->GetGlyphVertexCount(), 12);   // 4 per byte of the page
    ASSERT_EQ(g.mIndices.size(), 18u);
    EXPECT_EQ(g.mTexturePageIndexEnd[0], 12);       // spaces draw nothing
    const std::vector<float> first(g.mPositions.begin(), g.mPositions.begin() + 12);
    EXPECT_EQ(first, (std::vector<float>{0, 0, 1, 0, -20, 1, 10, -20, 1, 10, 0, 1}));
    const std::vector<float> uv(g.mUVs.begin(), g.mUVs.begin() + 8);
    const float l = 65.0f / 256.0f, r = 66.0f / 256.0f;
    EXPECT_EQ(uv, (std::vector<float>{l, 0, l, 1, r, 1, r, 0}));
    EXPECT_EQ(std::vector<uint16_t>(g.mIndices.begin(), g.mIndices.begin() + 12),
              (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(std::vector<uint16_t>(g.mIndices.begin() + 12, g.mIndices.end()), std::vector<uint16_t>(6, 0));
    // The space still widens the extents.
    EXPECT_EQ(g.mMinX, 0.0f);
    EXPECT_EQ(g.mMaxX, 30.0f);
    EXPECT_EQ(g.mMinY, -20.0f);
    EXPECT_EQ(g.mMaxY, 0.0f);
}

// Where each drawn quad sits: its left and right x, its lower y and its top, in
// text order. Lines step down by h x leading, CR and LF each a step; the pen
// advances by width x kerning, a tab by two space widths; a wrap at a tab takes
// the tab; the first line starts at the alignments' offsets; a quad is as tall
// as its glyph.
TEST_F(TextLayoutTest, GlyphQuadPlaces) {
    struct Quad {
        float left, right, bottom, top;
        bool operator==(const Quad& o) const {
            return left == o.left && right == o.right && bottom == o.bottom && top == o.top;
        }
    };
    struct Case {
        const char* what;
        const char* text;
        int h, v;
        float leading, kerning, width;
        std::vector<Quad> quads;
    };
    const int L = TextAlignmentType::eLeftJustified, C = TextAlignmentType::eCentered,
              T = TextAlignmentType::eTop, M = TextAlignmentType::eMiddle, B = TextAlignmentType::eBottom;
    const Case cases[] = {
        {"leading 1.5", "AB\nC", L, T, 1.5f, 1.0f, 0.0f, {{0, 10, -20, 0}, {10, 20, -20, 0}, {0, 10, -50, -30}}},
        {"CR LF two steps", "A\r\nB", L, T, 1.0f, 1.0f, 0.0f, {{0, 10, -20, 0}, {0, 10, -60, -40}}},
        {"kerning 2", "AB", L, T, 1.0f, 2.0f, 0.0f, {{0, 10, -20, 0}, {20, 30, -20, 0}}},
        {"a tab", "A\tB", L, T, 1.0f, 1.0f, 0.0f, {{0, 10, -20, 0}, {30, 40, -20, 0}}},
        {"a wrap takes the tab", "AAAA\tB", L, T, 1.0f, 1.0f, 0.3f,
         {{0, 10, -20, 0}, {10, 20, -20, 0}, {20, 30, -20, 0}, {30, 40, -20, 0}, {0, 10, -40, -20}}},
        // The vertical extent is (lines - 2) x h: 0 for two lines, so Middle starts at 0; -h for
        // one, so Bottom (extent + h) puts the line's lower edge on the anchor.
        {"centred, middle", "AB\nCDEF", C, M, 1.0f, 1.0f, 0.0f,
         {{-10, 0, 0, 20}, {0, 10, 0, 20}, {-20, -10, -20, 0}, {-10, 0, -20, 0}, {0, 10, -20, 0}, {10, 20, -20, 0}}},
        {"centred, bottom", "AB", C, B, 1.0f, 1.0f, 0.0f, {{-10, 0, 0, 20}, {0, 10, 0, 20}}},
        {"a tall glyph", "AZ", L, T, 1.0f, 1.0f, 0.0f, {{0, 10, -20, 0}, {10, 20, -20, 15}}},
    };
    mFont->mGlyphInfo['Z'].mHeight = 35.0f;
    mpText->SetMaxLinesToDisplay(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Align(c.h, c.v);
        mpText->SetLeading(c.leading);
        mpText->SetKerning(c.kerning);
        mpText->SetWidth(c.width);
        mpText->SetText(c.text);
        mpText->CreateText();
        const RenderObject_Text::Geometry& g = mpText->GetGeometry();
        std::vector<Quad> quads;
        for (int q = 0; q < g.mTexturePageIndexEnd[0] / 6; ++q) {
            const float* p = &g.mPositions[size_t(q) * 12];
            // Vertices: (left, top), (left, bottom), (right, bottom), (right, top).
            EXPECT_TRUE(p[0] == p[3] && p[6] == p[9] && p[4] == p[7] && p[1] == p[10]) << q;
            quads.push_back({p[0], p[6], p[4], p[1]});
        }
        EXPECT_EQ(quads.size(), c.quads.size());
        for (size_t q = 0; q < std::min(quads.size(), c.quads.size()); ++q)
            EXPECT_TRUE(quads[q] == c.quads[q]) << "quad " << q << ": " << quads[q].left << " " << quads[q].right
                                                << " " << quads[q].bottom << " " << quads[q].top;
    }
}

// Each font texture page is laid out from the start of the page: a glyph of a
// later texture page sits where it would in one pass.
TEST_F(TextLayoutTest, QuadsOfALaterTexturePageSitWhereTheTextPutsThem) {
    Handle<Font> two(mpCache->AddCachedObject("pages.font", MonospaceFont(256, 2)));
    two->mGlyphInfo['B'].mTexturePage = 1;
    mpText->SetFont(two);
    Align(TextAlignmentType::eLeftJustified, TextAlignmentType::eTop);
    mpText->SetMaxLinesToDisplay(0);
    mpText->SetText("AB\nBA");
    mpText->CreateText();
    const RenderObject_Text::Geometry& g = mpText->GetGeometry();
    ASSERT_EQ(g.mTexturePageIndexEnd[0], 12);
    ASSERT_EQ(g.mTexturePageIndexEnd[1], 24);
    // Page 0: A (0, -20), A (10, -40); page 1: B (10, -20), B (0, -40).
    const float expected[4][2] = {{0, -20}, {10, -40}, {10, -20}, {0, -40}};
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(g.mPositions[size_t(q) * 12], expected[q][0]) << q;
        EXPECT_EQ(g.mPositions[size_t(q) * 12 + 4], expected[q][1]) << q;
        // Its indices are its own four vertices.
        EXPECT_EQ(g.mIndices[size_t(q) * 6], 4 * q) << q;
    }
}

TEST_F(TextLayoutTest, GlyphsOfLaterTexturePagesRunAfterTheFirst) {
    Handle<Font> two(mpCache->AddCachedObject("two.font", MonospaceFont(256, 5)));
    two->mGlyphInfo['B'].mTexturePage = 1;
    two->mGlyphInfo['C'].mTexturePage = 4;   // past the 4 slots: never drawn
    mpText->SetFont(two);
    Align(TextAlignmentType::eLeftJustified, TextAlignmentType::eTop);
    mpText->SetText("ABAC");
    mpText->CreateText();
    const int* end = mpText->GetGeometry().mTexturePageIndexEnd;
    EXPECT_EQ((std::vector<int>{end[0], end[1], end[2], end[3]}), (std::vector<int>{12, 18, 18, 18}));
}

TEST_F(TextLayoutTest, BackgroundBoxWithMinimumSizes) {
    struct Case { int h, v; float minW, minH; float minX, maxX, minY, maxY; };
    // An empty text: extents 0, so the box is the minimum size aligned as the text would be.
    const Case cases[] = {
        {TextAlignmentType::eLeftJustified, TextAlignmentType::eTop, 100, 50, 0, 100, -50, 0},
        {TextAlignmentType::eCentered, TextAlignmentType::eMiddle, 100, 50, -50, 50, -25, 25},
        {TextAlignmentType::eRightJustified, TextAlignmentType::eBottom, 100, 50, -100, 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        Align(c.h, c.v);
        mpText->SetText("");
        mpText->EnableBackground(true);
        mpText->SetMinWidth(c.minW / 100.0f);
        mpText->SetMinHeight(c.minH / 100.0f);
        mpText->SetExtrudeX(5.0f);
        mpText->SetExtrudeY(-3.0f);   // negative margins are 0
        mpText->CreateText();
        const std::vector<float>& p = mpText->GetGeometry().mBackgroundPositions;
        ASSERT_EQ(p.size(), 36u);
        auto corner = [&](int i) { return std::pair<float, float>(p[i * 3], p[i * 3 + 1]); };
        EXPECT_EQ(corner(0), (std::pair<float, float>(c.minX - 5, c.maxY)));
        EXPECT_EQ(corner(4), (std::pair<float, float>(c.minX, c.minY)));
        EXPECT_EQ(corner(7), (std::pair<float, float>(c.maxX, c.maxY)));
        EXPECT_EQ(corner(11), (std::pair<float, float>(c.maxX + 5, c.minY)));
        EXPECT_EQ(corner(2), (std::pair<float, float>(c.minX, c.maxY)));   // no margin above
        EXPECT_EQ(mpText->GetGeometry().mBackgroundIndices.size(), 42u);
    }
}

TEST_F(TextLayoutTest, LongPagesAreBuiltWithAMessage) {
    ConsoleCapture console;
    mpText->SetMaxLinesToDisplay(0);
    mpText->SetText(String(std::string(11000, 'A')));
    mpText->CreateText();
    EXPECT_TRUE(console.Contains("Text is too long...")) ;
    // Quads stop where 16-bit vertex numbers end.
    EXPECT_EQ(mpText->GetGeometry().mTexturePageIndexEnd[0], 11000 * 6);
}

TEST_F(TextLayoutTest, AlignmentNamesAreCaseSensitive) {
    ConsoleCapture console;
    TextAlignmentType a;
    struct Case { const char* text; int value; };
    const Case cases[] = {{"Centered", 2}, {"Left Justified", 1}, {"Right Justified", 4}, {"Top", 8},
                          {"Middle", 16}, {"Bottom", 32}, {"None", 0}};
    for (const Case& c : cases) {
        a.mAlignmentType = 99;
        EXPECT_TRUE(PerformMeta_FromString(&a, MetaClassDescription_Typed<TextAlignmentType>::GetMetaClassDescription(),
                                           String(c.text)));
        EXPECT_EQ(a.mAlignmentType, c.value) << c.text;
    }
    a.mAlignmentType = 4;
    EXPECT_TRUE(PerformMeta_FromString(&a, MetaClassDescription_Typed<TextAlignmentType>::GetMetaClassDescription(),
                                       String("centered")));
    EXPECT_EQ(a.mAlignmentType, 4);
    EXPECT_TRUE(console.Contains("Attempt to set unknown text alignment type \"centered\""));
}

// Negative kerning makes widths negative: no layout may loop on its break bytes.
TEST_F(TextLayoutTest, NegativeWidthsEndTheirLayout) {
    mpText->SetWidth(0.5f);
    mpText->SetMaxLinesToDisplay(0);
    mpText->SetKerning(-3.0f);
    for (int h : {TextAlignmentType::eLeftJustified, TextAlignmentType::eCentered, TextAlignmentType::eRightJustified,
                  TextAlignmentType::eNone}) {
        Align(h);
        mpText->SetText("AB\tCD\nEF GH\r\n");
        EXPECT_GE(mpText->GetNumLines("AB\tCD\nEF GH\r\n"), 1);
        mpText->CreateText();
        EXPECT_GE(mpText->GetNumPages(), 1);
    }
}

// The text object's registered members, in order, with their types, and the
// flag word reached through its member's place.
TEST(TextObjectType, MembersAreRegisteredInOrderWithTheirTypes) {
    const MetaClassDescription* d = MetaClassDescription_Typed<RenderObject_Text>::GetMetaClassDescription();
    auto desc = [](auto* type) {
        return MetaClassDescription_Typed<std::remove_pointer_t<decltype(type)>>::GetMetaClassDescription();
    };
    const std::pair<const char*, MetaClassDescription*> expected[] = {
        {"mFlags", desc((Flags*)nullptr)},
        {"mpAgent", desc((Ptr<Agent>*)nullptr)},
        {"mhFont", desc((Handle<Font>*)nullptr)},
        {"mbDraw", desc((bool*)nullptr)},
        {"mText", desc((String*)nullptr)},
        {"mScale", desc((float*)nullptr)},
        {"mScaleNonProportional", desc((Vector3*)nullptr)},
        {"mColor", desc((Color*)nullptr)},
        {"mShadowColor", desc((Color*)nullptr)},
        {"mbWorldSpaceZ", desc((bool*)nullptr)},
    };
    const MetaMemberDescription* m = d->mpFirstMember;
    for (const auto& [name, type] : expected) {
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->mName, name);
        EXPECT_EQ(m->GetMemberClassDescription(), type) << name;
        m = m->mpNextMember;
    }
    EXPECT_EQ(m, nullptr);
    RenderObject_Text text(nullptr);
    text.EnableBackground(true);
    const Flags& flags = *reinterpret_cast<const Flags*>(reinterpret_cast<const char*>(&text) + d->mpFirstMember->mOffset);
    EXPECT_EQ(flags.mFlags, text.GetFlags());
    EXPECT_TRUE(flags.Test(0x80));
}
