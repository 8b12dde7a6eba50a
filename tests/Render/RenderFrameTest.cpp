// Frames the device really draws, read back as pixels: the letter-boxed clear
// of a headless frame, reversed depth in an off-screen target with its own depth
// buffer on both GL versions, and re-initialisation without leaked GL objects.
#include <gtest/gtest.h>

#include <EGL/egl.h>

#include <filesystem>

#include "Foundation/Metrics.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Platforms/Host/HostPNG.h"
#include "Shell/iPhone_Shell.h"
#include "Render/Q5RenderTarget.h"
#include "Render/RenderDevice.h"
#include "RenderFixture.h"
#include "SceneCaptureFixture.h"
#include "ScopedValue.h"
#include "TestTempDir.h"

namespace {

const Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};

// Runs of equal colour along one row: (colour, length) pairs.
std::vector<std::pair<std::array<int, 4>, int>> Runs(const std::vector<unsigned char>& rgba, int w, int y) {
    std::vector<std::pair<std::array<int, 4>, int>> runs;
    for (int x = 0; x < w; ++x) {
        const auto p = RenderContext::PixelAt(rgba, w, x, y);
        if (runs.empty() || runs.back().first != p) runs.push_back({p, 0});
        ++runs.back().second;
    }
    return runs;
}

int CountLive(GLboolean (*isObject)(GLuint), unsigned upTo) {
    int n = 0;
    for (unsigned name = 1; name <= upTo; ++name) n += isObject(name) ? 1 : 0;
    return n;
}

}  // namespace

class HeadlessFrame : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(GL, HeadlessFrame, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ES2" : "ES1"; });

TEST_P(HeadlessFrame, IsClearedAndLetterBoxedAsTheGameLoopCallsIt) {
    const std::filesystem::path dir = QVTestTempDir(GetParam() ? "letterbox-es2" : "letterbox-es1");
    std::filesystem::create_directories(dir);
    RenderContext ctx(480, 320, GetParam(), dir.string());
    ASSERT_TRUE(ctx.Ok());
    ctx.mPrefs.SetKeyValue(Symbol("Background Color"), kRed);
    ctx.mPrefs.CallAllCallbacks();
    RenderDevice::SetGameContentAspectRatio(4.0f / 3.0f);
    // One frame as the game loop runs it, the scene clearing its own viewport green.
    RenderDevice::ClearAll();
    ASSERT_TRUE(RenderDevice::BeginFrame());
    EXPECT_FALSE(RenderDevice::BeginFrame());
    ASSERT_TRUE(RenderDevice::BeginScene());
    EXPECT_FALSE(RenderDevice::BeginScene());
    RenderDevice::ClearColor(false, kGreen);
    RenderDevice::EndScene();
    RenderDevice::Present();
    RenderDevice::EndFrame();
    EXPECT_EQ(RenderDevice::mCurrentDeviceOrientation, 0);   // the host is upright
    int w = 0, h = 0;
    std::vector<unsigned char> png;
    ASSERT_TRUE(HostPNG_Read((dir / "frame000001.png").string().c_str(), w, h, png));
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 320);
    RenderContext::SavePNG(GetParam() ? "letterbox-es2" : "letterbox-es1", w, h, png);
    const std::array<int, 4> red{255, 0, 0, 255}, green{0, 255, 0, 255};
    for (int y : {0, 160, 319}) {
        const auto runs = Runs(png, w, y);
        ASSERT_EQ(runs.size(), 3u) << "row " << y;
        EXPECT_EQ(runs[0], std::make_pair(red, 27));
        EXPECT_EQ(runs[1], std::make_pair(green, 426));
        EXPECT_EQ(runs[2], std::make_pair(red, 27));
    }
    EXPECT_NO_GL_ERRORS(ctx);
    std::filesystem::remove_all(dir);
}

// The scene fixtures draw unforced, and hand the device back its forced
// aspect (either way) when they end: a letter-boxed frame drawn later in the
// same program still letter-boxes.
TEST(SceneFixtures, GiveTheDeviceBackItsForcedAspect) {
    struct Scenes : ModuleFixture {
        void TestBody() override {}
        void Run() {
            SetUp();
            TearDown();
        }
    };
    struct Captures : SceneCaptureFixture {
        void TestBody() override {}
        void Run() {
            SetUp();
            Start(true);
            EXPECT_FALSE(RenderDevice::sbForceAspectRatio);
            TearDown();
        }
    };
    for (bool forced : {true, false}) {
        SCOPED_TRACE(forced ? "forced" : "unforced");
        ScopedValue<bool> device(RenderDevice::sbForceAspectRatio, forced);
        Scenes().Run();
        EXPECT_EQ(RenderDevice::sbForceAspectRatio, forced) << "the scene fixture";
        Captures().Run();
        EXPECT_EQ(RenderDevice::sbForceAspectRatio, forced) << "the scene capture fixture";
    }
}

// A context's own preferences set the device's background colour and drawing
// switches; when it ends the device has back what it had, so that a capture
// made later in the program draws over the black it expects.
TEST(RenderContexts, GiveTheDeviceBackWhatTheirPreferencesSet) {
    const Color color = RenderDevice::mClearColor;
    const bool lightmaps = RenderDevice::mbLightmapsOnly, base = RenderDevice::mbBaseTextureOnly,
               low = RenderDevice::mbLowQualityRender;
    {
        RenderContext ctx(64, 48, true);
        ASSERT_TRUE(ctx.Ok());
        ctx.mPrefs.SetKeyValue(Symbol("Background Color"), Color{0.5f, 0.25f, 0.125f, 1.0f});
        ctx.mPrefs.SetKeyValue(Symbol("Lightmaps only"), !lightmaps);
        ctx.mPrefs.SetKeyValue(Symbol("Base Texture only"), !base);
        ctx.mPrefs.SetKeyValue(Symbol("Low Quality Render"), !low);
        ctx.mPrefs.CallAllCallbacks();
        ASSERT_EQ(RenderDevice::mClearColor.g, 0.25f);
        ASSERT_NE(RenderDevice::mbLightmapsOnly, lightmaps);
    }
    EXPECT_EQ(RenderDevice::mClearColor, color);
    EXPECT_EQ(RenderDevice::mbLightmapsOnly, lightmaps);
    EXPECT_EQ(RenderDevice::mbBaseTextureOnly, base);
    EXPECT_EQ(RenderDevice::mbLowQualityRender, low);
}

class DepthFrame : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(GL, DepthFrame, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ES2" : "ES1"; });

TEST_P(DepthFrame, NearerQuadWinsInATargetWithItsOwnDepthBuffer) {
    RenderContext ctx(64, 48, GetParam());
    ASSERT_TRUE(ctx.Ok());
    auto* target = new Q5RenderTarget();
    target->mTexture.CreateTexture(256, 256, true, false);
    Q5ZBuffer depth;
    ASSERT_TRUE(depth.CreateZBuffer(256, 256));
    EXPECT_EQ(depth.GetEstimatedVramUsage(), 256u * 256u * 4u);
    Q5RenderStateBlock state = Q5RenderStateBlock::kDefault;
    state.InternalSetRenderState(3, 1);   // depth write
    state.InternalSetRenderState(5, 1);   // no culling
    // Both orders: the quad at depth 0.3 is in front of the one at 0.7 (clip z = 2d - 1).
    for (bool nearFirst : {true, false}) {
        RenderDevice::SetCurrentRenderTarget(target, false, true, Color::Black, 0);
        RenderDevice::SetCurrentZBuffer(&depth, true);
        RenderDevice::SetRenderStateBlock(state);
        EXPECT_EQ(RenderDevice::mViewport, Q5RenderViewport(256, 256, 0, 0, 0.0f, 1.0f));
        if (nearFirst) {
            ctx.DrawQuad(-1.0f, 0.2f, 2 * 0.3f - 1, kGreen);
            ctx.DrawQuad(-0.2f, 1.0f, 2 * 0.7f - 1, kRed);
        } else {
            ctx.DrawQuad(-0.2f, 1.0f, 2 * 0.7f - 1, kRed);
            ctx.DrawQuad(-1.0f, 0.2f, 2 * 0.3f - 1, kGreen);
        }
        const std::vector<unsigned char> pixels = RenderContext::ReadPixels(0, 0, 256, 256);
        RenderContext::SavePNG(std::string("depth-") + (GetParam() ? "es2" : "es1") + (nearFirst ? "-near-first" : "-far-first"),
                               256, 256, pixels);
        const std::array<int, 4> green{0, 255, 0, 255}, red{255, 0, 0, 255};
        EXPECT_EQ(RenderContext::PixelAt(pixels, 256, 40, 128), green);
        EXPECT_EQ(RenderContext::PixelAt(pixels, 256, 128, 128), green) << "overlap, near first " << nearFirst;
        EXPECT_EQ(RenderContext::PixelAt(pixels, 256, 220, 128), red);
        // Away from the target the back buffer is untouched by these draws; the next pass rebinds.
        RenderDevice::SetCurrentRenderTarget(Q5RenderTargetManager::GetDefaultRenderTarget(), true, false, Color::Black, 0);
        RenderDevice::SetCurrentZBuffer(nullptr, false);
        RenderDevice::_BindCurrentFrameBuffer();
    }
    EXPECT_NO_GL_ERRORS(ctx);
}

TEST_P(DepthFrame, ReinitialisationFromPresentLeaksNoGLObjects) {
    RenderContext ctx(64, 48, GetParam());
    ASSERT_TRUE(ctx.Ok());
    // Draw into an off-screen target so the device's framebuffer object is live.
    auto bindTarget = [] {
        auto* target = new Q5RenderTarget();
        target->mTexture.CreateTexture(32, 32, true, false);
        RenderDevice::SetCurrentRenderTarget(target, true, true, Color::Black, 0);
        RenderDevice::ClearZBuffer();
        return target;
    };
    bindTarget();
    const int framebuffers = CountLive(gGL.IsFramebuffer, 256);
    const int textures = CountLive(gGL.IsTexture, 1024);
    const int renderbuffers = CountLive(gGL.IsRenderbuffer, 256);
    const unsigned oldFBO = RenderDevice::mRenderTargetFBO;
    EXPECT_GE(framebuffers, 1);
    ctx.mPrefs.SetKeyValue(Symbol("Fullscreen anti-aliasing quality"), 0);
    RenderDevice::SetAntialiasedQuality(-5);
    int stored = 0;
    EXPECT_TRUE(ctx.mPrefs.GetKeyValue(Symbol("Fullscreen anti-aliasing quality"), stored, PropertySet::eSearchParents));
    EXPECT_EQ(stored, -1);
    ASSERT_TRUE(RenderDevice::mbReInitializeDevice);
    GLCallRecorder rec;
    RenderDevice::Present();
    EXPECT_FALSE(RenderDevice::mbReInitializeDevice);
    EXPECT_TRUE(RenderDevice::mDeviceIsInitialized);
    // The freed targets are forgotten and the next draw rebinds.
    EXPECT_EQ(RenderDevice::smpRenderTarget, nullptr);
    EXPECT_TRUE(RenderDevice::smbDirtyRenderTarget);
    EXPECT_EQ(Q5RenderTarget::smRenderTargetList.mCount, 0);
    EXPECT_EQ(rec.Count("glDeleteFramebuffers"), 1);
    EXPECT_EQ(rec.Count("glGenFramebuffers"), 1);
    EXPECT_FALSE(gGL.IsFramebuffer(oldFBO) && oldFBO != RenderDevice::mRenderTargetFBO);
    bindTarget();
    EXPECT_EQ(CountLive(gGL.IsFramebuffer, 256), framebuffers);
    EXPECT_EQ(CountLive(gGL.IsTexture, 1024), textures);
    EXPECT_EQ(CountLive(gGL.IsRenderbuffer, 256), renderbuffers);
    EXPECT_NO_GL_ERRORS(ctx);
}

TEST(RenderFrame, DepthClearsReachTheBufferWhateverTheDepthWriteState) {
    RenderContext ctx(64, 48, true);
    ASSERT_TRUE(ctx.Ok());
    RenderDevice::sbForceAspectRatio = false;
    Q5RenderStateBlock state = Q5RenderStateBlock::kDefault;
    state.InternalSetRenderState(3, 1);
    state.InternalSetRenderState(5, 1);
    RenderDevice::SetRenderStateBlock(state);
    RenderDevice::SetCurrentViewport(0, 0, 64, 48, 0.0f, 1.0f);
    RenderDevice::ClearAll();
    ctx.DrawQuad(-1.0f, 1.0f, -0.8f, kRed);   // near: fills the depth buffer
    // The default block writes no depth; the clear still resets it to 0.
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    RenderDevice::ClearZ();
    RenderDevice::SetRenderStateBlock(state);
    ctx.DrawQuad(-1.0f, 1.0f, 0.8f, kGreen);   // far: passes only against a cleared buffer
    const auto pixels = RenderContext::ReadPixels(0, 0, 64, 48);
    EXPECT_EQ(RenderContext::PixelAt(pixels, 64, 32, 24), (std::array<int, 4>{0, 255, 0, 255}));
    RenderDevice::sbForceAspectRatio = true;
    EXPECT_NO_GL_ERRORS(ctx);
}

TEST(RenderFrameES1, AlphaTestAndTheBlendEquationReallyWorkOnTheFixedFunctionPipeline) {
    RenderContext ctx(64, 48, false);
    ASSERT_TRUE(ctx.Ok());
    ASSERT_FALSE(iPhone_IsOpenGL2());
    EXPECT_EQ((void*)gGL.BlendEquation, (void*)eglGetProcAddress("glBlendEquationOES"));
    RenderDevice::sbForceAspectRatio = false;
    RenderDevice::SetCurrentViewport(0, 0, 64, 48, 0.0f, 1.0f);
    ctx.mPrefs.SetKeyValue(Symbol("Background Color"), Color{0.5f, 0.5f, 0.5f, 1.0f});
    ctx.mPrefs.CallAllCallbacks();
    Q5RenderStateBlock state = Q5RenderStateBlock::kDefault;
    state.InternalSetRenderState(2, 0);   // no depth test
    state.InternalSetRenderState(5, 1);   // no culling
    // alpha-tested quads: alpha 0.3 fails "greater than 127", 0.8 passes
    Q5RenderStateBlock tested = state;
    tested.SetBlendMode(RenderDevice::kBlendAlphaTest, false);
    RenderDevice::ClearAll();
    RenderDevice::SetRenderStateBlock(tested);
    ctx.DrawQuad(-1.0f, 0.0f, 0.0f, Color{1.0f, 0.0f, 0.0f, 0.3f});
    ctx.DrawQuad(0.0f, 1.0f, 0.0f, Color{1.0f, 0.0f, 0.0f, 0.8f});
    auto pixels = RenderContext::ReadPixels(0, 0, 64, 48);
    EXPECT_NEAR(RenderContext::PixelAt(pixels, 64, 10, 24)[0], 128, 1);   // discarded: the clear shows
    EXPECT_EQ(RenderContext::PixelAt(pixels, 64, 50, 24)[0], 255);
    // Reverse subtract: destination minus source × alpha.
    Q5RenderStateBlock subtract = state;
    subtract.SetBlendMode(RenderDevice::kBlendAlphaSubtract, false);
    RenderDevice::ClearAll();
    RenderDevice::SetRenderStateBlock(subtract);
    ctx.DrawQuad(-1.0f, 1.0f, 0.0f, Color{0.25f, 0.0f, 0.0f, 1.0f});
    pixels = RenderContext::ReadPixels(0, 0, 64, 48);
    EXPECT_NEAR(RenderContext::PixelAt(pixels, 64, 32, 24)[0], 128 - 64, 1);
    EXPECT_NEAR(RenderContext::PixelAt(pixels, 64, 32, 24)[1], 128, 1);
    RenderDevice::sbForceAspectRatio = true;
    EXPECT_NO_GL_ERRORS(ctx);
}
