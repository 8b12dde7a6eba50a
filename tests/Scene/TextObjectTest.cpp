// Text agents: the text module makes a text object whose keys reach its
// setters (existing values at once, values of the wrong type refused), and
// each frame's records come in the order background, shadow glyphs, glyphs,
// one per font texture page, placed at the agent's anchor on the reference
// screen with the reveal applied.
#include "ModuleFixture.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "Render/RenderServices.h"
#include "ScopedValue.h"

#include <vector>

#include "Render/Font.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Text.h"
#include "Scene/Node.h"

namespace {

Font* TwoPageFont() {
    auto* font = new Font();
    font->mHeight = 20.0f;
    for (int i = 0; i < 256; ++i) {
        Font::GlyphInfo g;
        g.mTexturePage = i == 'B' ? 1 : 0;
        g.mGlyph = {float(i) / 256.0f, float(i + 1) / 256.0f, 0.0f, 1.0f};
        g.mWidth = 10.0f;
        g.mHeight = 20.0f;
        font->mGlyphInfo.Push_Back(g);
    }
    font->SetNumTexturePages(2);
    return font;
}

class TextObjectTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        PropertySet module;
        ASSERT_TRUE(Save(module, "module_text.prop"));
        mpCache->AddCachedObject("two.font", TwoPageFont());
        mSavedSubmit = GetRenderServices().mText.mSubmit;
        GetRenderServices().mText.mSubmit = [this](const Q5OverlayDraw& d, const RenderParameters&) {
            mRecords.push_back(d);
        };
    }
    void TearDown() override {
        GetRenderServices().mText.mSubmit = mSavedSubmit;
        ModuleFixture::TearDown();
    }
    // A text agent straight ahead of the view camera, with the keys given.
    RenderObject_Text* TextAgent(const std::function<void(PropertySet&)>& keys) {
        Scene* scene = SceneNamed("s");
        Handle<PropertySet> cls = ClassSet(String("text" + std::to_string(mSets++) + ".prop"), {"module_text.prop"});
        cls->SetKeyValue(Symbol("Text Font"), Handle<Font>("two.font"));
        if (keys) keys(*cls.GetObject());
        mpAgent = scene->CreateAgent("Words", cls, Vector3(0, 0, 10), Quaternion::kIdentity, false);
        return mpAgent->GetNode()->GetObjData<RenderObject_Text>(Symbol::EmptySymbol, false);
    }
    void Render(RenderObject_Text* text) {
        mRecords.clear();
        RenderParameters params;
        params.mPasses.AddPass(5);
        text->Render(params);
    }

    Service<void(const Q5OverlayDraw&, const RenderParameters&)> mSavedSubmit;
    std::vector<Q5OverlayDraw> mRecords;
    Ptr<Agent> mpAgent;
};

}  // namespace

TEST_F(TextObjectTest, AnAgentSetUpAgainKeepsItsOneTextObject) {
    RenderObject_Text* text = TextAgent(nullptr);
    ASSERT_NE(text, nullptr);
    Handle<PropertySet> module("module_text.prop");
    RenderObject_Text::OnSetupAgent(mpAgent, module);
    EXPECT_EQ(mpAgent->GetNode()->GetObjData<RenderObject_Text>(Symbol::EmptySymbol, false), text);
    int texts = 0;
    for (SceneRenderObject* o : mpAgent->GetScene()->GetRenderObjects())
        if (dynamic_cast<RenderObject_Text*>(o)) ++texts;
    EXPECT_EQ(texts, 1);
}

TEST_F(TextObjectTest, TheModuleMakesTheObjectAndExistingValuesApplyAtOnce) {
    RenderObject_Text* text = TextAgent([](PropertySet& p) {
        p.SetKeyValue(Symbol("Text String"), String("Hi there"));
        p.SetKeyValue(Symbol("Text Width"), 2.0f);
        p.SetKeyValue(Symbol("Text Shadow Height"), 3.0f);
        p.SetKeyValue(Symbol("Text Background"), true);
        p.SetKeyValue(Symbol("Text Offset"), Vector3(1, 2, 3));
        p.SetKeyValue(Symbol("Text Reference Screen Size"), Vector2(640, 480));
        p.SetKeyValue(Symbol("Text Max Lines To Display"), 4);
        p.SetKeyValue(Symbol("Text Confine"), true);
    });
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Hi there");
    EXPECT_EQ(text->GetFlags(), uint32_t(RenderObject_Text::eWordWrap | RenderObject_Text::eShadow |
                                         RenderObject_Text::eBackground | RenderObject_Text::eConfine));
    EXPECT_EQ(text->GetOffset(), Vector3(1, 2, 3));
    EXPECT_EQ(text->GetRefScreenSize(), Vector2(640, 480));
    EXPECT_EQ(text->GetMaxLinesToDisplay(), 4);
    EXPECT_EQ(text->GetShadowHeight(), 3.0f);
    EXPECT_NE(text->GetFont(), nullptr);
}

TEST_F(TextObjectTest, KeysMarkTheLayoutDirtyOrNot) {
    RenderObject_Text* text = TextAgent(nullptr);
    ASSERT_NE(text, nullptr);
    PropertySet* props = mpAgent->GetPropertySet();
    struct Case { const char* key; std::function<void()> set; bool dirty; };
    const Case cases[] = {
        {"Text Max Lines To Display", [&] { props->SetKeyValue(Symbol("Text Max Lines To Display"), 7); }, true},
        {"Text String", [&] { props->SetKeyValue(Symbol("Text String"), String("new")); }, true},
        {"Text Offset", [&] { props->SetKeyValue(Symbol("Text Offset"), Vector3(5, 5, 5)); }, false},
        {"Text Playback Speed", [&] { props->SetKeyValue(Symbol("Text Playback Speed"), 2.0f); }, false},
    };
    for (const Case& c : cases) {
        text->CreateText();
        ASSERT_FALSE(text->IsDirty());
        c.set();
        PropertySet::UpdatePropertyChanges();
        EXPECT_EQ(text->IsDirty(), c.dirty) << c.key;
    }
    EXPECT_EQ(text->GetPlaybackSpeed(), 2.0f);
}

TEST_F(TextObjectTest, AValueOfTheWrongTypeIsRefusedWithAMessage) {
    RenderObject_Text* text = TextAgent([](PropertySet& p) { p.SetKeyValue(Symbol("Text String"), String("kept")); });
    ASSERT_NE(text, nullptr);
    mpAgent->GetPropertySet()->SetKeyValue(Symbol("Text String"), 42.0f);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(text->GetText(), "kept");
    EXPECT_TRUE(Logged("RenderObject_Text: the value of \"Text String\" is a \"float\", not a \"String\""));
}

TEST_F(TextObjectTest, RecordsComeBackgroundThenShadowThenGlyphsByTexturePage) {
    TextAlignmentType centred;
    centred.mAlignmentType = TextAlignmentType::eCentered;
    RenderObject_Text* text = TextAgent([&](PropertySet& p) {
        p.SetKeyValue(Symbol("Text String"), String("ABAB"));
        p.SetKeyValue(Symbol("Text Background"), true);
        p.SetKeyValue(Symbol("Text Shadow Height"), 2.0f);
        p.SetKeyValue(Symbol("Text Shadow Color"), Color(0.0f, 0.0f, 1.0f, 0.5f));
        p.SetKeyValue(Symbol("Text Color"), Color(1.0f, 1.0f, 0.0f, 0.5f));
        p.SetKeyValue(Symbol("Text Alignment Horizontal"), centred);
    });
    ASSERT_NE(text, nullptr);
    Render(text);
    Font* font = text->GetFont();
    ASSERT_EQ(mRecords.size(), 5u);
    EXPECT_EQ(mRecords[0].mNumPrimitives, 14);   // the box
    EXPECT_EQ(mRecords[0].mpTexture, RenderDevice::mpWhiteTx);
    const Q5Texture* pages[4] = {font->GetTexturePage(0), font->GetTexturePage(1), font->GetTexturePage(0),
                                 font->GetTexturePage(1)};
    for (int i = 0; i < 4; ++i) {
        const Q5OverlayDraw& d = mRecords[1 + i];
        EXPECT_EQ(d.mpTexture, pages[i]) << i;
        EXPECT_EQ(d.mNumPrimitives, 4) << i;   // two glyphs of each page
        EXPECT_EQ(d.mStart, i % 2 == 0 ? 0 : 12) << i;
        const bool shadow = i < 2;
        EXPECT_EQ(d.mColor.b, shadow ? 1.0f : 0.0f) << i;
        EXPECT_FLOAT_EQ(d.mColor.a, shadow ? 0.25f : 0.5f) << i;   // the shadow's alpha scaled by the text's
    }
    // The agent is straight ahead: the anchor is the middle of the 800 x 450 reference screen
    // widened to the 640 x 480 window's aspect; the shadow sits 2 units right and down.
    const float ow = 800.0f * ((640.0f / 480.0f) / (800.0f / 450.0f));
    EXPECT_NEAR(mRecords[3].mPosition.x, ow * 0.5f, 0.01f);
    EXPECT_NEAR(mRecords[3].mPosition.y, 225.0f, 0.01f);
    EXPECT_NEAR(mRecords[1].mPosition.x - mRecords[3].mPosition.x, 2.0f, 0.001f);
    EXPECT_NEAR(mRecords[1].mPosition.y - mRecords[3].mPosition.y, -2.0f, 0.001f);
    // A second frame without changes builds nothing.
    const uint64_t builds = RenderObject_Text::smRebuildCount;
    Render(text);
    EXPECT_EQ(RenderObject_Text::smRebuildCount, builds);
    EXPECT_EQ(mRecords.size(), 5u);
}

TEST_F(TextObjectTest, RevealCountsGlyphsOfThePage) {
    RenderObject_Text* text = TextAgent([](PropertySet& p) {
        p.SetKeyValue(Symbol("Text String"), String("AAAAAAAA"));
        p.SetKeyValue(Symbol("Text Percent To Display"), 0.25f);
    });
    ASSERT_NE(text, nullptr);
    struct Case { float speed; int triangles; };
    // Speed 0 draws nothing below a full reveal; speed 2 shows the page once half its span is covered.
    const Case cases[] = {{0.0f, 0}, {1.0f, 4}, {2.0f, 8}, {4.0f, 16}};
    for (const Case& c : cases) {
        text->SetPlaybackSpeed(c.speed);
        Render(text);
        const int triangles = mRecords.empty() ? 0 : mRecords.back().mNumPrimitives;
        EXPECT_EQ(triangles, c.triangles) << c.speed;
    }
}

TEST_F(TextObjectTest, NothingIsDrawnWithoutAFontOrOutsidePassFive) {
    RenderObject_Text* text = TextAgent([](PropertySet& p) { p.SetKeyValue(Symbol("Text String"), String("A")); });
    ASSERT_NE(text, nullptr);
    RenderParameters other;
    other.mPasses.AddPass(1);
    text->Render(other);
    EXPECT_TRUE(mRecords.empty());
    text->SetFont(Handle<Font>());
    Render(text);
    EXPECT_TRUE(mRecords.empty());
}

TEST_F(TextObjectTest, EachDrawnFrameMarksTheFontUsed) {
    RenderObject_Text* text = TextAgent([](PropertySet& p) { p.SetKeyValue(Symbol("Text String"), String("AB")); });
    ASSERT_NE(text, nullptr);
    const HandleObjectInfo* font = Handle<Font>("two.font").GetHandleObjectInfo();
    ASSERT_NE(font, nullptr);
    const ScopedValue<uint32_t> frame(HandleObjectInfo::smCurrentFrame, HandleObjectInfo::smCurrentFrame + 100);
    ASSERT_NE(font->mLastUseFrame, HandleObjectInfo::smCurrentFrame);
    Render(text);
    EXPECT_FALSE(mRecords.empty());
    EXPECT_EQ(font->mLastUseFrame, HandleObjectInfo::smCurrentFrame);   // the cache keeps what a frame draws
}
