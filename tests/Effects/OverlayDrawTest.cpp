// Overlay draws through the authored text effect, read back as pixels: a
// billboard lands on the pixels its position and scale name, the cursor's
// alpha test drops what the texture leaves transparent, a full-screen rectangle
// keeps its 16:9 image, and a text record runs in pass 5 among the other
// instances of the pass.
#include "EffectsFixture.h"

#include <filesystem>
#include <fstream>

#include "Effects/Q5EffectEnumerator.h"
#include "Effects/Q5EffectOverlayDraw.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "Platforms/GL/GLApi.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObjectInterface.h"
#include "Render/RenderServices.h"
#include "Render/RenderUtility.h"

namespace fs = std::filesystem;

namespace {

class OverlayDrawTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        ASSERT_TRUE(StartGL(true, 128, 96));
        ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
        Q5EffectsManager::SetEffectTechnique(0);
        // The authored text effect, in the cache under its file name.
        const fs::path shaders = fs::path(QV_SOURCE_DIR) / "GameEngine" / "Effects" / "Shaders";
        auto read = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            return String(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        };
        const String common = read(shaders / "Common.glsl"), text = read(shaders / "Text.glsl");
        const Q5EffectRequest r{eEffect_Text, 0, 0, "Text.q5fxb"};
        Q5EffectBinary* binary = Q5EffectEnumerator::MakeBinary(r, Q5EffectEnumerator::ComposeSource(r, true, common, text),
                                                                Q5EffectEnumerator::ComposeSource(r, false, common, text));
        mpCache->AddCachedObject("Text.q5fxb", binary);
        RenderDevice::sbForceAspectRatio = false;
        RenderDevice::SetCurrentViewport(0, 0, 128, 96, 0.0f, 1.0f);
        RenderDevice::ClearColor(false, Color(0.0f, 0.0f, 0.0f, 1.0f));
        RenderDevice::_BindCurrentFrameBuffer();
        GetRenderServices().mUtility = RenderUtility::Services();
        GetRenderServices().mUtility.mDraw = &Q5EffectOverlayDraw;
        RenderUtility::Initialize();
    }
    void TearDown() override {
        RenderUtility::Shutdown();
        GetRenderServices().mUtility = RenderUtility::Services();
        EffectsFixture::TearDown();
    }
    // Columns of row y (from the top) whose red channel is above 128.
    static std::vector<int> LitColumns(const std::vector<unsigned char>& px, int y) {
        std::vector<int> out;
        for (int x = 0; x < 128; ++x)
            if (RenderContext::PixelAt(px, 128, x, y)[0] > 128) out.push_back(x);
        return out;
    }
};

}  // namespace

TEST_F(OverlayDrawTest, BillboardCoversThePixelsOfItsPositionAndScale) {
    // A 128 x 96 pixel space: x from 10 to 40, y from 20 to 50 counted upwards.
    RenderUtility::RenderBillboard(RenderDevice::mpWhiteTx, Vector2(128, 96), Vector3(10, 20, 0), Vector3(30, 30, 1),
                                   Color(1, 0, 0, 1), RenderDevice::kBlendNormal);
    const auto px = RenderContext::ReadPixels(0, 0, 128, 96);
    RenderContext::SavePNG("overlay-billboard", 128, 96, px);
    const std::vector<int> row = LitColumns(px, 96 - 35);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.front(), 10);
    EXPECT_EQ(row.back(), 39);
    int top = -1, bottom = -1;
    for (int y = 0; y < 96; ++y)
        if (RenderContext::PixelAt(px, 128, 20, y)[0] > 128) {
            if (top < 0) top = y;
            bottom = y;
        }
    EXPECT_EQ(top, 96 - 50);
    EXPECT_EQ(bottom, 96 - 21);
    EXPECT_NO_GL_ERRORS(*mpContext);
}

TEST_F(OverlayDrawTest, AlphaTestDropsTheTransparentHalfOfACursor) {
    // Left half transparent, right half opaque; nearest sampling.
    Q5Texture cursor;
    cursor.CreateTexture(2, 1, true, false);
    cursor.SetFiltered(false);
    unsigned char texels[] = {255, 255, 255, 0, 255, 255, 255, 255};
    cursor.UpdateTexture(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    RenderDevice::ClearColor(false, Color(0.0f, 0.0f, 1.0f, 1.0f));
    RenderDevice::_BindCurrentFrameBuffer();
    RenderUtility::RenderBillboard(&cursor, Vector2(128, 96), Vector3(0, 0, 0), Vector3(128, 96, 1),
                                   Color(1, 1, 1, 1), RenderDevice::kBlendAlphaTest);
    const auto px = RenderContext::ReadPixels(0, 0, 128, 96);
    RenderContext::SavePNG("overlay-cursor-alpha-test", 128, 96, px);
    auto rgb = [&](int x) {
        const auto p = RenderContext::PixelAt(px, 128, x, 48);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb(20), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(rgb(100), (std::array<int, 3>{255, 255, 255}));
    EXPECT_NO_GL_ERRORS(*mpContext);
}

TEST_F(OverlayDrawTest, FullScreenRectangleKeepsItsAspectWithBordersOnAWideViewport) {
    // 128 x 48 is wider than 16:9 (r = 1.5): the image covers the middle 2/3 of the width.
    RenderDevice::SetCurrentViewport(0, 0, 128, 48, 0.0f, 1.0f);
    RenderDevice::ClearColor(false, Color(0.0f, 0.0f, 0.0f, 1.0f));
    RenderDevice::_BindCurrentFrameBuffer();
    RenderUtility::DrawRectFullScreen(RenderDevice::mpWhiteTx, Color(1, 0, 0, 1), true);
    const auto px = RenderContext::ReadPixels(0, 0, 128, 96);
    const std::vector<int> row = LitColumns(px, 96 - 24);
    ASSERT_FALSE(row.empty());
    EXPECT_NEAR(row.front(), 21, 1);
    EXPECT_NEAR(row.back(), 106, 1);
    EXPECT_NO_GL_ERRORS(*mpContext);
}


namespace {

// A render object of the default kind: its instances carry no effect, and
// drawing one of them is logged.
class LoggedObject : public RenderObjectInterface {
public:
    LoggedObject(std::vector<std::string>& log, const char* name) : RenderObjectInterface(nullptr), mLog(log), mName(name) {}
    void DoRender(RenderPass pass) override { mLog.push_back(mName + "@" + std::to_string(int(pass))); }

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

}  // namespace

TEST_F(OverlayDrawTest, TextRecordsRunInPassFiveInSubmissionOrderWithTheOtherInstances) {
    std::vector<std::string> log;
    LoggedObject before(log, "before"), text(log, "text"), after(log, "after");
    Q5RenderInstManager manager;
    RenderParameters params;
    params.mpRenderInstManager = &manager;
    params.mPasses.SetPass(RenderPass(5));
    // A red record over x 10..40, y 20..50 of a 128 x 96 space, given by the text object.
    Q5OverlayDraw d;
    d.mpObject = static_cast<const RenderObjectInterface*>(&text);
    d.mpTexture = RenderDevice::mpWhiteTx;
    d.mColor = Color(1, 0, 0, 1);
    d.mpPositions = RenderUtility::mData.mpPositions;
    d.mpUVs = RenderUtility::mData.mpUVs;
    d.mPrimitive = 6;   // the utilities' unit quad is a fan
    d.mNumPrimitives = 2;
    MatrixOrthographicOffCenterLH(&d.mProjection, 0.0f, 128.0f, 0.0f, 96.0f, 0.0f, 1.0f);
    d.mPosition = Vector3(10, 20, 0);
    d.mScale = Vector3(30, 30, 1);

    before.Render(params);
    const HandleObjectInfo* effect = Handle<Q5EffectBinary>("Text.q5fxb").GetHandleObjectInfo();
    ASSERT_NE(effect, nullptr);
    const uint32_t savedFrame = HandleObjectInfo::smCurrentFrame;
    HandleObjectInfo::smCurrentFrame += 100;
    Q5RenderInst* record = Q5EffectOverlayRenderInst(d);
    EXPECT_EQ(effect->mLastUseFrame, HandleObjectInfo::smCurrentFrame);   // the frame's record marks its effect used
    HandleObjectInfo::smCurrentFrame = savedFrame;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mpRenderObject, &text);
    EXPECT_NE(record->mpEffect, nullptr);   // the text effect
    ASSERT_TRUE(manager.AddRenderInst(RenderPass(5), record));
    after.Render(params);

    manager.SortPass(RenderPass(5));
    Q5RenderInst* const* sorted = manager.GetSorted(RenderPass(5));
    ASSERT_EQ(manager.GetCount(RenderPass(5)), 3);
    EXPECT_EQ(sorted[0]->mpRenderObject, &before);
    EXPECT_EQ(sorted[1], record);
    EXPECT_EQ(sorted[2]->mpRenderObject, &after);

    GLCallRecorder recorder;
    manager.ExecutePass(RenderPass(5));
    EXPECT_EQ(log, (std::vector<std::string>{"before@5", "after@5"}));   // the record ran through its effect
    int draws = 0;
    for (const auto& call : recorder.GetCalls())
        if (call.mName == "glDrawArrays" || call.mName == "glDrawElements") ++draws;
    EXPECT_EQ(draws, 1);
    const auto px = RenderContext::ReadPixels(0, 0, 128, 96);
    RenderContext::SavePNG("overlay-pass5-record", 128, 96, px);
    const std::vector<int> row = LitColumns(px, 96 - 35);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.front(), 10);
    EXPECT_EQ(row.back(), 39);
    manager.Clear();
    Q5RenderInstManager::FreeRenderHeap();
}
