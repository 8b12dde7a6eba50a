// Textures read back by their formulas, their sampler parameters, the
// video-memory accounting, render targets, depth buffers and the shadow-light manager.
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Render/Q5RenderShadowLightManager.h"
#include "Render/Q5RenderTarget.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "RenderFixture.h"

using Pixel = std::array<int, 4>;

namespace {

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        mpContext = std::make_unique<RenderContext>(64, 48, true);
        ASSERT_TRUE(mpContext->Ok());
    }
    void TearDown() override {
        EXPECT_NO_GL_ERRORS(*mpContext);
        mpContext.reset();
    }
    static std::vector<unsigned char> Read(const Q5Texture& t) {
        return RenderContext::ReadTexture(t.mGLTexture, int(t.mWidth), int(t.mHeight));
    }
    std::unique_ptr<RenderContext> mpContext;
};

// Lengths of the runs of equal red values along row y.
std::vector<std::pair<int, int>> RedRuns(const std::vector<unsigned char>& rgba, int w, int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < w; ++x) {
        const int r = RenderContext::PixelAt(rgba, w, x, y)[0];
        if (runs.empty() || runs.back().first != r) runs.push_back({r, 0});
        ++runs.back().second;
    }
    return runs;
}

void ExpectNearPixel(const Pixel& got, const Pixel& want, const char* what) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1) << what << " channel " << c;
}

}  // namespace

TEST_F(TextureTest, GradientBandsOf64PixelsIn3ShadesAre22_22_20) {
    Q5Texture t;
    t.CreateHorizontalGradientTexture(64, 4, Color::Black, Color::White, 3);
    EXPECT_EQ(t.GetEstimatedVramUsage(), 64u * 4u * 4u);
    const auto pixels = Read(t);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(RedRuns(pixels, 64, y), (std::vector<std::pair<int, int>>{{0, 22}, {127, 22}, {255, 20}}));
    // Fewer than two shades would divide by zero: they make the two-shade ramp.
    for (unsigned long shades : {0ul, 1ul}) {
        Q5Texture few;
        few.CreateHorizontalGradientTexture(8, 1, Color::Black, Color::White, shades);
        EXPECT_EQ(RedRuns(Read(few), 8, 0), (std::vector<std::pair<int, int>>{{0, 4}, {255, 4}})) << shades;
    }
    // The toon ramps: from 0.7 grey to white, clamped both ways.
    const Q5Texture* two = RenderDevice::GetToonTexture(2);
    EXPECT_EQ(RedRuns(Read(*two), 64, 10), (std::vector<std::pair<int, int>>{{178, 32}, {255, 32}}));
    const Q5Texture* seven = RenderDevice::GetToonTexture(7);
    EXPECT_EQ(RedRuns(Read(*seven), 64, 0).size(), 7u);
    EXPECT_EQ(seven->mSamplerState.InternalGetSamplerState(0), 0u);
    EXPECT_EQ(seven->mSamplerState.InternalGetSamplerState(1), 0u);
}

TEST_F(TextureTest, SolidTexturesAreTheColourTimes255Truncated) {
    Q5Texture t;
    t.CreateSolidTexture(Color{0.5f, 0.25f, 1.0f, 0.75f});
    EXPECT_EQ(t.mWidth, 4u);
    EXPECT_EQ(t.GetEstimatedVramUsage(), 16u);
    const auto pixels = Read(t);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(RenderContext::PixelAt(pixels, 4, i % 4, i / 4), (Pixel{127, 63, 255, 191}));
    EXPECT_EQ(RenderContext::PixelAt(Read(*RenderDevice::mpWhiteTx), 4, 0, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(RenderContext::PixelAt(Read(*RenderDevice::mpBlackTx), 4, 3, 3), (Pixel{127, 127, 127, 255}));
}

TEST_F(TextureTest, EnvironmentMapsFollowTheDiscFormula) {
    // The map's value at (i, j) of an n x n map with contrast c, from the formula.
    auto expected = [](int n, int c, int i, int j) {
        const double u = double(i) / (n - 1), v = double(j) / (n - 1);
        const double d = (2 * u - 1) * (2 * u - 1) + (2 * v - 1) * (2 * v - 1);
        if (d >= 1) return 127 - c;
        const double e = std::min(std::max((1 - d) * 255, 0.0), 255.0);
        return int((127 - c) + ((127 + c) - (127 - c)) * e / 255);
    };
    const struct { const Q5Texture* map; int c; } maps[] = {{RenderDevice::mpDiffuseEnvMap, 127},
                                                            {RenderDevice::mpDiffuseBumpLightmapEnvMap, 40}};
    for (const auto& m : maps) {
        ASSERT_EQ(m.map->mWidth, 128u);
        const auto pixels = Read(*m.map);   // rows come back top first: GL row j is returned row 127 - j
        for (auto [i, j] : {std::pair{64, 64}, {0, 0}, {127, 127}, {32, 64}, {100, 20}, {64, 1}}) {
            const int v = expected(128, m.c, i, j);
            ExpectNearPixel(RenderContext::PixelAt(pixels, 128, i, 127 - j), Pixel{v, v, v, 0}, "env map");
        }
    }
    EXPECT_EQ(expected(128, 127, 0, 0), 0);   // the corner is outside the disc
}

TEST_F(TextureTest, BumpLookupRowsHoldTheAngleTable) {
    const Q5Texture& t = *RenderDevice::mpBumpLightMapTexture;
    ASSERT_EQ(t.mWidth, 256u);
    const auto pixels = Read(t);
    for (int j : {0, 10, 100, 200, 255}) {
        const double a = std::max(j * (M_PI / 2) / (256 * 1.15), 0.7853);
        const Pixel want{127, int((std::cos(a) + 1) * 127), int((std::sin(a) + 1) * 127), 255};
        for (int row : {0, 128, 255}) ExpectNearPixel(RenderContext::PixelAt(pixels, 256, j, row), want, "bump lookup");
    }
    Q5Texture again;
    EXPECT_TRUE(again.SetupBumpLookup(8, 8));
    EXPECT_FALSE(again.SetupBumpLookup(8, 8));   // built once
}

TEST_F(TextureTest, SamplerParametersFollowTheBlockTheSizeAndTheLevels) {
    // size, mipmaps, filtered -> min filter, mag filter, wrap s, wrap t (blocks ask for repeat)
    const struct { int w, h; bool mips, filtered; int minF, magF, s, t; } cases[] = {
        {128, 64, false, true, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT},
        {100, 64, false, true, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT},
        {64, 100, false, true, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {128, 128, true, true, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, GL_REPEAT},
        {16, 16, false, false, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT},
    };
    for (const auto& c : cases) {
        Q5Texture t;
        t.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerFiltered, c.filtered ? 1 : 0);
        GLCallRecorder rec;
        t.CreateTexture(c.w, c.h, true, c.mips);
        std::vector<std::vector<double>> params;
        for (const auto& call : rec.GetCalls())
            if (call.mName == "glTexParameteri") params.push_back(call.mArgs);
        ASSERT_EQ(params.size(), 4u);
        EXPECT_EQ(params[0][2], c.minF) << c.w << "x" << c.h;
        EXPECT_EQ(params[1][2], c.magF);
        EXPECT_EQ(params[2][2], c.s) << c.w << "x" << c.h;
        EXPECT_EQ(params[3][2], c.t) << c.w << "x" << c.h;
        EXPECT_TRUE(t.mbHasTextureData);
        EXPECT_EQ(t.mbIsMipMapped, c.mips);
    }
    // 128 x 128 with every level: 8 levels, four bytes a texel each.
    Q5Texture mipped;
    mipped.CreateTexture(128, 128, false, true);
    EXPECT_EQ(mipped.mNumMipLevels, 8u);
    EXPECT_EQ(mipped.GetEstimatedVramUsage(), 4u * (16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1));
    EXPECT_EQ(mipped.mD3DFormat, GL_RGB);
    // The smooth-light ramp: luminance 0..255, unfiltered and clamped.
    const Q5Texture& smooth = *RenderDevice::mpSmoothLightTexture;
    EXPECT_EQ(smooth.mD3DFormat, GL_LUMINANCE);
    EXPECT_EQ(smooth.GetEstimatedVramUsage(), 512u);
    EXPECT_EQ(smooth.mSamplerState.InternalGetSamplerState(Q5SamplerStateBlock::eSamplerFiltered), 0u);
    // A texture without GL storage has no texture data.
    Q5Texture empty;
    empty._UpdateParameters();
    EXPECT_FALSE(empty.mbHasTextureData);
    EXPECT_FALSE(empty.mTextureDataFormats.Test(1));
}

TEST_F(TextureTest, EveryCreatorLeavesNoTextureBound) {
    // A texture left bound would sit under whatever unit the effects set up next.
    const struct { const char* what; void (*make)(Q5Texture&); } creators[] = {
        {"CreateTexture", [](Q5Texture& t) { t.CreateTexture(16, 8, false, true); }},
        {"CreateSolidTexture", [](Q5Texture& t) { t.CreateSolidTexture(Color::White); }},
        {"CreateHorizontalGradientTexture",
         [](Q5Texture& t) { t.CreateHorizontalGradientTexture(16, 4, Color::Black, Color::White, 4); }},
        {"CreateSmoothLightTexture", [](Q5Texture& t) { t.CreateSmoothLightTexture(); }},
        {"SetupBumpLookup", [](Q5Texture& t) { t.SetupBumpLookup(8, 8); }},
        {"CaptureBackBuffer", [](Q5Texture& t) { t.CaptureBackBuffer(); }},
        {"SetWrapU", [](Q5Texture& t) { t.CreateSolidTexture(Color::White); t.SetWrapU(eTxWrap_Clamp); }},
    };
    for (const auto& c : creators) {
        Q5Texture t;
        c.make(t);
        GLint bound = -1;
        gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << c.what;
        EXPECT_NE(t.mGLTexture, 0u) << c.what;
    }
}

TEST_F(TextureTest, CapturedBackBufferIsTheFrameTopRowFirstWithoutAlpha) {
    RenderDevice::sbForceAspectRatio = false;
    mpContext->mPrefs.SetKeyValue(Symbol("Background Color"), Color{1.0f, 0.0f, 0.0f, 1.0f});
    mpContext->mPrefs.CallAllCallbacks();
    RenderDevice::SetCurrentViewport(0, 0, 64, 48, 0.0f, 1.0f);
    RenderDevice::ClearAll();
    RenderDevice::SetCurrentViewport(0, 24, 64, 24, 0.0f, 1.0f);   // the top half
    RenderDevice::ClearColor(false, Color{0.0f, 0.0f, 1.0f, 1.0f});
    Q5Texture t;
    t.CaptureBackBuffer();
    EXPECT_EQ(t.mD3DFormat, 20);
    EXPECT_EQ(t.GetEstimatedVramUsage(), 64u * 48u * 3u);
    const auto pixels = Read(t);
    // Texture row 0 (GL's first row, returned last) is the frame's top row.
    EXPECT_EQ(RenderContext::PixelAt(pixels, 64, 5, 47), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(RenderContext::PixelAt(pixels, 64, 5, 0), (Pixel{255, 0, 0, 255}));
    RenderDevice::sbForceAspectRatio = true;
}

TEST_F(TextureTest, TheDeviceCapturesRGBATopRowFirst) {
    RenderDevice::sbForceAspectRatio = false;
    mpContext->mPrefs.SetKeyValue(Symbol("Background Color"), Color{1.0f, 0.0f, 0.0f, 1.0f});
    mpContext->mPrefs.CallAllCallbacks();
    RenderDevice::SetCurrentViewport(0, 0, 64, 48, 0.0f, 1.0f);
    RenderDevice::ClearAll();
    RenderDevice::SetCurrentViewport(0, 24, 64, 24, 0.0f, 1.0f);   // the top half
    RenderDevice::ClearColor(false, Color{0.0f, 0.0f, 1.0f, 1.0f});
    std::vector<unsigned char> rgba;
    unsigned long w = 0, h = 0;
    ASSERT_TRUE(RenderDevice::CaptureBackBuffer(rgba, w, h));
    ASSERT_EQ(w, 64u);
    ASSERT_EQ(h, 48u);
    ASSERT_EQ(rgba.size(), 64u * 48u * 4u);
    // Colour only: the frame's alpha is whatever the clears left.
    auto at = [&](int x, int y) { return std::vector<unsigned char>(&rgba[(y * 64 + x) * 4], &rgba[(y * 64 + x) * 4 + 3]); };
    EXPECT_EQ(at(5, 0), (std::vector<unsigned char>{0, 0, 255}));
    EXPECT_EQ(at(5, 47), (std::vector<unsigned char>{255, 0, 0}));
    RenderDevice::sbForceAspectRatio = true;
}

TEST_F(TextureTest, VideoMemoryTotalFollowsEveryEstimate) {
    const uint32_t before = Q5RenderResource::smTotalEstimatedVramUsage;
    {
        Q5ZBuffer z;
        ASSERT_TRUE(z.CreateZBuffer(480, 320));
        EXPECT_EQ(z.GetEstimatedVramUsage(), 614400u);
        EXPECT_EQ(Q5RenderResource::smTotalEstimatedVramUsage, before + 614400u);
        z.AddEstimatedVramUsage(100);
        z.SetEstimatedVramUsage(50);
        EXPECT_EQ(Q5RenderResource::smTotalEstimatedVramUsage, before + 50u);
    }
    EXPECT_EQ(Q5RenderResource::smTotalEstimatedVramUsage, before);
    // While the device resets, new resources wait in the pending list.
    const int live = Q5RenderResource::smResourceList.mCount;
    Q5RenderResource::smDeviceReset = 1;
    {
        Q5Texture pending;
        EXPECT_TRUE(Q5RenderResource::smPendingResourceList.Contains(&pending));
        EXPECT_EQ(Q5RenderResource::smResourceList.mCount, live);
    }
    Q5RenderResource::smDeviceReset = 0;
    EXPECT_EQ(Q5RenderResource::smPendingResourceList.mCount, 0);
}

TEST_F(TextureTest, DefaultRenderTargetIsTheBackBufferMadeOnFirstRequest) {
    Q5RenderTarget* first = Q5RenderTargetManager::GetDefaultRenderTarget();
    EXPECT_EQ(Q5RenderTargetManager::GetDefaultRenderTarget(), first);
    EXPECT_TRUE(first->mbDefault);
    EXPECT_EQ(first->mTexture.mType, 4);
    EXPECT_EQ(first->mTexture.mGLTexture, 0u);
    EXPECT_EQ(first->mTexture.mWidth, 64u);
    EXPECT_EQ(first->mTexture.mHeight, 48u);
    EXPECT_TRUE(Q5RenderTargetManager::IsAllRenderTargetsUlocked());
    EXPECT_FALSE(Q5RenderTargetManager::ReleaseRenderTarget(first));   // not locked: nothing changes
    first->mbLocked = true;
    EXPECT_FALSE(Q5RenderTargetManager::IsAllRenderTargetsUlocked());
    EXPECT_TRUE(Q5RenderTargetManager::ReleaseRenderTarget(first));
    EXPECT_FALSE(first->mbLocked);
    Q5RenderTargetManager::FreeAllRenderTargets();
    EXPECT_EQ(Q5RenderTarget::smRenderTargetList.mCount, 0);
    EXPECT_NE(Q5RenderTargetManager::GetDefaultRenderTarget(), nullptr);
    EXPECT_EQ(Q5RenderTarget::smRenderTargetList.mCount, 1);
}

TEST(ShadowLights, ANewSceneHasNoShadowCastingLightAndNoLightMaps) {
    Q5RenderShadowLightManager manager(nullptr);
    EXPECT_EQ(manager.GetLightCastingShadows(), nullptr);
    List<Q5RenderTarget*> maps;
    EXPECT_FALSE(manager.GetProducedLightMapsOneLight(maps));
    EXPECT_EQ(manager.mInt1, 1024);
    // With entries, the smallest light key casts, and its light maps are appended in order.
    auto* a = reinterpret_cast<LightInstance*>(0x2000);
    auto* b = reinterpret_cast<LightInstance*>(0x1000);
    auto* t1 = reinterpret_cast<Q5RenderTarget*>(0x10);
    auto* t2 = reinterpret_cast<Q5RenderTarget*>(0x20);
    manager.mLightObjects[a] = Q5LightObjects();
    manager.mLightObjects[b].mLightMaps = {t1, t2};
    EXPECT_EQ(manager.GetLightCastingShadows(), b);
    EXPECT_TRUE(manager.GetProducedLightMapsOneLight(maps));
    EXPECT_EQ(maps, (List<Q5RenderTarget*>{t1, t2}));
    // Both value types are registered without members, with the glue the maps' values need.
    for (const MetaClassDescription* d : {MetaClassDescription_Typed<Q5LightObjects>::GetMetaClassDescription(),
                                          MetaClassDescription_Typed<Q5ShadowLight>::GetMetaClassDescription()}) {
        EXPECT_EQ(d->mpFirstMember, nullptr);
        EXPECT_TRUE(d->mGlue.New && d->mGlue.Delete && d->mGlue.Construct && d->mGlue.CopyConstruct &&
                    d->mGlue.Destroy);
    }
}

TEST_F(TextureTest, CachedTexturesCountTheirEstimateAsVideoMemory) {
    ObjCacheMgr cache;
    auto* texture = new Q5Texture();
    texture->CreateHorizontalGradientTexture(64, 64, Color::Black, Color::White, 2);
    HandleObjectInfo* info = cache.AddCachedObject("ramp.d3dtx", texture);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mVramUsageKB, 16u);
    EXPECT_EQ(MetaClassDescription_Typed<Q5Texture>::GetMetaClassDescription()->mpExt, std::string("d3dtx"));
    float length = 0.0f;
    PerformMetaOperation(texture, MetaClassDescription_Typed<Q5Texture>::GetMetaClassDescription(), nullptr,
                         eMetaOpGetLength, nullptr, &length);
    EXPECT_EQ(length, -1.0f);
}
