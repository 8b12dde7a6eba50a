// The render device against GL through the call recorder: the state sends,
// viewports, deferred binding, draw statistics, buffer storage under memory
// pressure, the dynamic-buffer trim, letter-boxing and the logical rectangles.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <random>

#include "ConsoleCapture.h"
#include "Foundation/Metrics.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Effects/Q5AfterEffectManager.h"
#include "Render/Q5RenderCullingManager.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/Q5RenderTarget.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"
#include "RenderFixture.h"

using Call = GLCallRecorder::Call;

namespace {

// Runs the body on a 64x48 context of each GL version.
class DeviceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        mpContext = std::make_unique<RenderContext>(64, 48, GetParam());
        ASSERT_TRUE(mpContext->Ok());
    }
    void TearDown() override {
        EXPECT_NO_GL_ERRORS(*mpContext);
        mpContext.reset();
    }
    bool ES2() const { return GetParam(); }
    std::unique_ptr<RenderContext> mpContext;
};

std::vector<std::string> ToStrings(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.ToString());
    return out;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(GL, DeviceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ES2" : "ES1"; });

TEST_P(DeviceTest, DefaultBlockAfterTheInvalidOneSendsEveryGroupAndAResendSendsNone) {
    RenderDevice::InvalidateRenderState();
    GLCallRecorder rec;
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    std::vector<Call> want = {
        {"glEnable", {GL_DEPTH_TEST}},       {"glDepthFunc", {GL_GEQUAL}},
        {"glDepthMask", {0}},                {"glDisable", {GL_BLEND}},
        {"glBlendEquation", {GL_FUNC_ADD}},  {"glBlendFunc", {GL_ONE, GL_ZERO}},
        {"glColorMask", {1, 1, 1, 1}},       {"glDisable", {GL_POLYGON_OFFSET_FILL}},
        {"glFrontFace", {GL_CCW}},           {"glEnable", {GL_CULL_FACE}},
    };
    if (ES2()) {
        want.push_back({"glBlendColor", {0, 0, 0, 0}});
    } else {
        want.push_back({"glDisable", {GL_ALPHA_TEST}});
        want.push_back({"glAlphaFunc", {GL_NEVER, 0}});
    }
    EXPECT_EQ(ToStrings(rec.GetCalls()), ToStrings(want));
    rec.Clear();
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    EXPECT_TRUE(rec.GetCalls().empty());
    EXPECT_EQ(RenderDevice::mCurrentRenderState, Q5RenderStateBlock::kDefault);
}

// The pending resend is its own flag: a block whose words equal the invalid
// one's (every bit set) is still sent whole, plain or merged, and once only.
TEST_P(DeviceTest, ABlockOfEveryBitAfterInvalidatingIsSentWhole) {
    // Its codes are out of GL's range: the recorder counts the calls and GL never sees them.
    const GLApi saved = gGL;
    gGL.Enable = gGL.Disable = [](GLenum) {};
    gGL.DepthFunc = gGL.BlendEquation = [](GLenum) {};
    gGL.BlendFunc = [](GLenum, GLenum) {};
    gGL.AlphaFunc = [](GLenum, GLfloat) {};
    for (bool merged : {false, true}) {
        RenderDevice::InvalidateRenderState();
        GLCallRecorder rec;
        if (merged) RenderDevice::SetMergedRenderStateBlock(Q5RenderStateBlock::kDefault, Q5RenderStateBlock::kInvalid,
                                                            Q5RenderStateBlock::kInvalid);
        else RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kInvalid);
        EXPECT_GE(rec.GetNumStateCalls(), 10) << "merged " << merged;
        EXPECT_EQ(RenderDevice::mCurrentRenderState, Q5RenderStateBlock::kInvalid);
        rec.Clear();
        RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kInvalid);
        EXPECT_EQ(rec.GetNumCalls(), 0) << "merged " << merged;
    }
    gGL = saved;
    // Back to a block GL takes, for the checks that follow.
    RenderDevice::InvalidateRenderState();
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
}

TEST_P(DeviceTest, OnlyTheGroupsThatChangedAreSent) {
    // field changes -> the calls they cause
    const struct { int field; unsigned value; std::vector<Call> calls; } cases[] = {
        {2, 0, {{"glDisable", {GL_DEPTH_TEST}}}},
        {4, 7, {{"glDepthFunc", {GL_LEQUAL}}}},   // reversed depth: "less-or-equal" is sent as-is for 7...
        {4, 2, {{"glDepthFunc", {GL_GREATER}}}},  // ...and "less" becomes greater
        {13, 6, {{"glBlendFunc", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}}}},
        {11, 3, {{"glBlendEquation", {GL_FUNC_REVERSE_SUBTRACT}}}},
        {14, 7, {{"glColorMask", {1, 1, 1, 0}}}},
        {1, 3, {{"glEnable", {GL_POLYGON_OFFSET_FILL}}, {"glPolygonOffset", {0, 1}}}},
        {5, 3, {{"glFrontFace", {GL_CW}}, {"glEnable", {GL_CULL_FACE}}}},
        {6, 1, {{"glFrontFace", {GL_CW}}, {"glEnable", {GL_CULL_FACE}}}},
        {5, 1, {{"glDisable", {GL_CULL_FACE}}}},
    };
    for (const auto& c : cases) {
        RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
        Q5RenderStateBlock b = Q5RenderStateBlock::kDefault;
        b.InternalSetRenderState(c.field, c.value);
        GLCallRecorder rec;
        RenderDevice::SetRenderStateBlock(b);
        EXPECT_EQ(ToStrings(rec.GetCalls()), ToStrings(c.calls)) << "field " << c.field << " = " << c.value;
    }
    // Inverted culling of mode 3 is counter-clockwise again.
    Q5RenderStateBlock b = Q5RenderStateBlock::kDefault;
    b.InternalSetRenderState(5, 3);
    b.InternalSetRenderState(6, 1);
    GLCallRecorder rec;
    RenderDevice::SetRenderStateBlock(b);
    EXPECT_EQ(ToStrings(rec.GetCalls()),
              ToStrings({{"glFrontFace", {GL_CCW}}, {"glEnable", {GL_CULL_FACE}}}));
}

TEST_P(DeviceTest, AlphaTestFieldsAreExcludedOnES2AndSentOnES1) {
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    Q5RenderStateBlock b = Q5RenderStateBlock::kDefault;
    b.InternalSetRenderState(8, 5);
    b.InternalSetRenderState(9, 127);
    GLCallRecorder rec;
    RenderDevice::SetRenderStateBlock(b);
    if (ES2()) {
        EXPECT_TRUE(rec.GetCalls().empty());
        EXPECT_EQ(RenderDevice::mCurrentRenderState, Q5RenderStateBlock::kDefault);   // not updated
    } else {
        EXPECT_EQ(ToStrings(rec.GetCalls()), ToStrings({{"glAlphaFunc", {GL_GREATER, 127.0f / 255.0f}}}));
        EXPECT_EQ(RenderDevice::mCurrentRenderState, b);
    }
    // The blend colour is a GL ES 2.0 state only.
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    rec.Clear();
    b = Q5RenderStateBlock::kDefault;
    b.InternalSetRenderState(15, 0xFF336699u);
    RenderDevice::SetRenderStateBlock(b);
    if (ES2()) EXPECT_EQ(ToStrings(rec.GetCalls()), ToStrings({{"glBlendColor", {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f}}}));
    else EXPECT_TRUE(rec.GetCalls().empty());
}

// Merging a pass's forced states while sending gives the calls and the
// current block of merging first and sending the result, whatever the
// instance, pass, mask and current block (the invalid one among them).
TEST_P(DeviceTest, MergedSendsMatchMergingThenSending) {
    std::mt19937 rng(9);
    // Fields and values GL takes (the ones the tests above send).
    const struct { int field; std::vector<unsigned> values; } fields[] = {
        {1, {3}}, {2, {0, 1}}, {3, {0, 1}}, {4, {2, 4, 7, 8}}, {5, {1, 3}}, {6, {0, 1}},
        {10, {0, 1}}, {11, {3}}, {13, {6}}, {14, {7, 15}},
    };
    auto block = [&] {
        Q5RenderStateBlock b = Q5RenderStateBlock::kDefault;
        for (int k = 0; k < 3; ++k) {
            const auto& f = fields[rng() % std::size(fields)];
            b.InternalSetRenderState(f.field, f.values[rng() % f.values.size()]);
        }
        return b;
    };
    for (int i = 0; i < 300; ++i) {
        const Q5RenderStateBlock instance = block(), pass = block();
        Q5RenderStateBlock mask;
        for (int f = 0; f < Q5RenderStateBlock::kNumStates; ++f)
            if (rng() % 3 == 0) mask.SetStateMask(f);
        const Q5RenderStateBlock current = block();   // every tenth replaced by the invalid one
        auto record = [&](bool fused) {
            RenderDevice::SetRenderStateBlock(current);
            if (i % 10 == 0) RenderDevice::InvalidateRenderState();
            GLCallRecorder rec;
            if (fused) RenderDevice::SetMergedRenderStateBlock(instance, pass, mask);
            else RenderDevice::SetRenderStateBlock(instance.Merge(pass, mask));
            return ToStrings(rec.GetCalls());
        };
        const std::vector<std::string> wantCalls = record(false);
        const Q5RenderStateBlock wantState = RenderDevice::mCurrentRenderState;
        ASSERT_EQ(record(true), wantCalls) << "case " << i;
        ASSERT_EQ(RenderDevice::mCurrentRenderState, wantState) << "case " << i;
    }
}

TEST_P(DeviceTest, BlendModeAndDepthModeGoThroughTheCurrentBlock) {
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    GLCallRecorder rec;
    RenderDevice::SetBlendMode(RenderDevice::kBlendAdd);
    EXPECT_EQ(ToStrings(rec.GetCalls()), ToStrings({{"glEnable", {GL_BLEND}}, {"glBlendFunc", {GL_ONE, GL_ONE}}}));
    rec.Clear();
    ZTestFunction always;
    always.mZTestType = 8;
    RenderDevice::SetDepthMode(always);
    RenderDevice::InternalSetRenderState(3, 1);
    EXPECT_EQ(ToStrings(rec.GetCalls()), ToStrings({{"glDepthFunc", {GL_ALWAYS}}, {"glDepthMask", {1}}}));
}

TEST_P(DeviceTest, ViewportsAreSentOnlyWhenTheyChangeWithTheFarValueFirst) {
    GLCallRecorder rec;
    const Q5RenderViewport current = RenderDevice::mViewport;
    RenderDevice::SetCurrentViewport(current);
    EXPECT_TRUE(rec.GetCalls().empty());
    RenderDevice::SetCurrentViewport(3, 4, 20, 10, 0.25f, 0.75f);
    EXPECT_EQ(ToStrings(rec.GetCalls()), ToStrings({{"glViewport", {3, 4, 20, 10}},
                                                     {"glScissor", {3, 4, 20, 10}},
                                                     {"glDepthRangef", {0.75f, 0.25f}}}));
    EXPECT_EQ(RenderDevice::GetCurrentViewport(), (CRect{3, 4, 23, 14}));
}

TEST_P(DeviceTest, DrawCountsFollowTheModeAndUnknownModesDrawNothing) {
    // mode -> vertices for 5 primitives (0 for line loops and unknown modes)
    const struct { unsigned mode; int verts; } cases[] = {{0, 5}, {1, 10}, {2, 0}, {3, 6}, {4, 15},
                                                          {5, 7}, {6, 7}, {7, 0}, {99, 0}};
    for (const auto& c : cases) {
        RenderDevice::ResetStats();
        GLCallRecorder rec;
        RenderDevice::DrawPrimitive(c.mode, 0, 5);
        EXPECT_EQ(RenderDevice::mNumPrimitiveDrawCalls, 1) << c.mode;
        EXPECT_EQ(RenderDevice::mNumPrimitivesDrawn, 5) << c.mode;
        EXPECT_EQ(RenderDevice::mNumVertsDrawn, c.verts) << c.mode;
        EXPECT_EQ(rec.Count("glDrawArrays"), c.verts > 0 ? 1 : 0) << c.mode;
    }
}

TEST_P(DeviceTest, SettingTheCurrentTargetAgainChangesNothingNotEvenAClear) {
    Q5RenderTarget* def = Q5RenderTargetManager::GetDefaultRenderTarget();
    RenderDevice::SetCurrentRenderTarget(def, false, false, Color::Black, 0);
    RenderDevice::_BindCurrentFrameBuffer();
    GLCallRecorder rec;
    EXPECT_EQ(RenderDevice::SetCurrentRenderTarget(def, true, true, Color::Red, 0), def);
    EXPECT_EQ(RenderDevice::smRenderTargetClearMask, 0u);
    EXPECT_FALSE(RenderDevice::smbDirtyRenderTarget);
    RenderDevice::ClearZBuffer();
    EXPECT_EQ(rec.Count("glBindFramebuffer"), 0);
}

TEST_P(DeviceTest, AllocationThatSucceedsOnTheThirdReclaimReturnsTrue) {
    unsigned buffer = 0;
    gGL.GenBuffers(1, &buffer);
    gGL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    const unsigned char data[64] = {};
    const struct { std::vector<unsigned> errors; bool ok; int sends; const char* last; } cases[] = {
        {{}, true, 1, nullptr},                                            // no reclaim when GL has room
        {{GL_OUT_OF_MEMORY, GL_OUT_OF_MEMORY, GL_OUT_OF_MEMORY}, true, 4, " SUCCESS!!"},
        {std::vector<unsigned>(11, GL_OUT_OF_MEMORY), false, 11, "*** OpenGL vram allocation failed again.  This IS fatal."},
        {{GL_OUT_OF_MEMORY, GL_INVALID_VALUE}, false, 2, "    Vram usage"},  // another error is no success
        {{GL_INVALID_ENUM}, false, 1, nullptr},
    };
    for (const auto& c : cases) {
        ConsoleCapture console;
        GLCallRecorder rec;
        rec.FailBufferData(c.errors);
        EXPECT_EQ(RenderDevice::AllocateGLBuffer(GL_ARRAY_BUFFER, sizeof data, (void*)data, GL_STATIC_DRAW), c.ok);
        EXPECT_EQ(rec.Count("glBufferData"), c.sends);
        if (!c.last) {
            EXPECT_TRUE(console.lines.empty());
        } else {
            ASSERT_FALSE(console.lines.empty());
            EXPECT_EQ(console.lines.front(), "*** OpenGL vram allocation of 64 bytes failed.  This is NOT a fatal error.");
            EXPECT_EQ(console.lines.back().rfind(c.last, 0), 0u) << console.lines.back();
        }
    }
    // Each retry first asks for twice the size, at least 20 MiB.
    std::vector<unsigned> asked;
    GetRenderServices().mDevice.mReclaimVram = [&](unsigned bytes) { asked.push_back(bytes); };
    const struct { unsigned size; unsigned reclaim; } sizes[] = {{64, 0x1400000u}, {0xC00000u, 0x1800000u}};
    for (const auto& c : sizes) {
        asked.clear();
        ConsoleCapture console;
        GLCallRecorder rec;
        rec.FailBufferData({GL_OUT_OF_MEMORY, GL_OUT_OF_MEMORY});
        EXPECT_TRUE(RenderDevice::AllocateGLBuffer(GL_ARRAY_BUFFER, c.size, nullptr, GL_STATIC_DRAW));
        EXPECT_EQ(asked, (std::vector<unsigned>{c.reclaim, c.reclaim})) << c.size;
    }
    asked.clear();
    {
        GLCallRecorder rec;   // room at once: nothing is reclaimed
        EXPECT_TRUE(RenderDevice::AllocateGLBuffer(GL_ARRAY_BUFFER, sizeof data, (void*)data, GL_STATIC_DRAW));
    }
    EXPECT_TRUE(asked.empty());
    GetRenderServices().mDevice.mReclaimVram = nullptr;
    gGL.DeleteBuffers(1, &buffer);
}

TEST_P(DeviceTest, DynamicBuffersUsedWithinTheLast120FramesSurvivePresent) {
    unsigned names[2] = {};
    gGL.GenBuffers(2, names);
    Metrics::mFrameNum = 1000;
    RenderDevice::smDynamicBuffers = {{names[0], 1000 - 120}, {names[1], 1000 - 121}};
    RenderDevice::Present();
    ASSERT_EQ(RenderDevice::smDynamicBuffers.size(), 1u);
    EXPECT_EQ(RenderDevice::smDynamicBuffers.front().mGLBuffer, names[0]);
}

TEST_P(DeviceTest, StaticResourcesAreBuiltNamedAndCountedInTheBudget) {
    EXPECT_EQ(RenderDevice::mTotalVram, ES2() ? 0x1E00000u : 0x1600000u);
    EXPECT_EQ(RenderDevice::mPixelShaderVersion, 1);
    EXPECT_EQ(RenderDevice::mVertexShaderVersion, 3);
    EXPECT_EQ(RenderDevice::mpWhiteTx->mName, "Static White Texture");
    EXPECT_EQ(RenderDevice::mpBlackTx->mName, "Static Black Texture");
    EXPECT_EQ(RenderDevice::mpDiffuseEnvMap->mName, "Static Diffuse Env Map");
    EXPECT_EQ(RenderDevice::mpDiffuseBumpLightmapEnvMap->mName, "Static Diffuse Bump Lightmap Env Map");
    EXPECT_EQ(RenderDevice::mpBumpLightMapTexture->mType, 3);
    // shades asked -> ramp returned
    const struct { unsigned long shades; int ramp; } lookups[] = {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7},
                                                                  {0, 4}, {1, 4}, {9, 4}};
    for (const auto& l : lookups)
        EXPECT_EQ(RenderDevice::GetToonTexture(l.shades)->mName, String::Format("ToonTexture_%d", l.ramp)) << l.shades;
    // The global total is the sum of the live estimates; the back buffer's depth buffer is among them.
    uint32_t sum = 0;
    for (Q5RenderResource* r = Q5RenderResource::smResourceList.mpHead; r; r = r->GetNext())
        sum += r->GetEstimatedVramUsage();
    EXPECT_EQ(sum, Q5RenderResource::smTotalEstimatedVramUsage);
    EXPECT_EQ(RenderDevice::_GetDefaultZBuffer(64, 48)->GetEstimatedVramUsage(), 64u * 48u * 4u);
    EXPECT_GT(sum, 2u * 128u * 128u * 4u + 256u * 256u * 4u);
}

TEST(Letterbox, ForcedAspectViewportsByOrientationAndRatio) {
    const int orientation = RenderDevice::mCurrentDeviceOrientation;
    const float ratio = RenderDevice::sfGameContentAspectRatio;
    // back buffer, orientation, content ratio -> x, y, width, height
    const struct { int w, h, o; float r; int x, y, vw, vh; } cases[] = {
        {480, 320, 0, 4.0f / 3.0f, 27, 0, 426, 320},    // pillar-boxed
        {480, 320, 0, 16.0f / 9.0f, 0, 25, 480, 270},   // letter-boxed
        {320, 480, 2, 4.0f / 3.0f, 0, 27, 320, 426},    // turned: the logical screen is 480 x 320
        {320, 480, 3, 16.0f / 9.0f, 25, 0, 270, 480},
        {480, 320, 1, 1.5f, 0, 0, 480, 320},            // exact fit
        // A ratio that shapes nothing (a script's) leaves the whole target.
        {480, 320, 0, -1.0f, 0, 0, 480, 320},
        {320, 480, 2, -INFINITY, 0, 0, 320, 480},
        {480, 320, 0, INFINITY, 0, 0, 480, 320},
        {480, 320, 0, NAN, 0, 0, 480, 320},
    };
    for (const auto& c : cases) {
        RenderDevice::mCurrentDeviceOrientation = c.o;
        RenderDevice::sfGameContentAspectRatio = c.r;
        int x = -1, y = -1, w = -1, h = -1;
        RenderDevice::Compute_ForcedAspectRatio_Viewport(c.w, c.h, x, y, w, h);
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{c.x, c.y, c.vw, c.vh})) << c.w << "x" << c.h << " o" << c.o;
    }
    // Without 16:9 rendering the adjusted viewport is the whole target.
    RenderDevice::mCurrentDeviceOrientation = 0;
    RenderDevice::sfGameContentAspectRatio = 4.0f / 3.0f;
    Q5RenderViewport vp;
    RenderDevice::m16By9RenderingEnabled = false;
    RenderDevice::ComputeAdjustedViewport(480, 320, vp);
    EXPECT_EQ(vp, Q5RenderViewport(480, 320, 0, 0, 0.0f, 1.0f));
    RenderDevice::m16By9RenderingEnabled = true;
    RenderDevice::ComputeAdjustedViewport(480, 320, vp);
    EXPECT_EQ(vp, Q5RenderViewport(426, 320, 27, 0, 0.0f, 1.0f));
    RenderDevice::mCurrentDeviceOrientation = orientation;
    RenderDevice::sfGameContentAspectRatio = ratio;
}

TEST(Letterbox, LogicalRectanglesTurnInTheLandscapeOrientations) {
    const int orientation = RenderDevice::mCurrentDeviceOrientation;
    const Q5RenderViewport viewport = RenderDevice::mViewport;
    RenderDevice::sBackbufferWidth = 320;
    RenderDevice::sBackbufferHeight = 480;
    RenderDevice::mViewport = Q5RenderViewport(320, 426, 0, 27, 0.0f, 1.0f);
    for (int o : {0, 1, 2, 3}) {
        RenderDevice::mCurrentDeviceOrientation = o;
        const bool turned = o >= 2;
        EXPECT_EQ(RenderDevice::GetCurrentLogicalScreen(), turned ? (CRect{0, 0, 480, 320}) : (CRect{0, 0, 320, 480}));
        EXPECT_EQ(RenderDevice::GetCurrentLogicalViewport(),
                  turned ? (CRect{27, 0, 453, 320}) : (CRect{0, 27, 320, 453})) << o;
    }
    RenderDevice::sBackbufferWidth = RenderDevice::sBackbufferHeight = 0;
    RenderDevice::mCurrentDeviceOrientation = orientation;
    RenderDevice::mViewport = viewport;
}

TEST(RenderStatics, StartUpValues) {
    EXPECT_TRUE(RenderDevice::mbEnableRendering);
    EXPECT_EQ(RenderDevice::mCurrentDeviceOrientation, 2);
    EXPECT_TRUE(RenderDevice::sbForceAspectRatio);
    EXPECT_FLOAT_EQ(RenderDevice::sfGameContentAspectRatio, 1.3333334f);
    EXPECT_TRUE(RenderDevice::m16By9RenderingEnabled);
    EXPECT_FLOAT_EQ(RenderDevice::GetWidescreenAspectRatio(), 1.7777778f);
    EXPECT_EQ(RenderDevice::mTotalVram, 0u);   // the cache counts video memory as heap until the device is up
    EXPECT_EQ(RenderDevice::kExcludedRenderState, Q5RenderStateBlock::kEmpty);
    EXPECT_TRUE(RenderDevice::mLightEnvMap.empty());
    EXPECT_TRUE(Q5AfterEffectManager::mAfterEffectQueue.empty());
    EXPECT_TRUE(Q5AfterEffectManager::m3DAfterEffectQueue.empty());
    const Color tint = Q5AfterEffectManager::mFXColorTint;
    EXPECT_EQ((std::vector<float>{tint.r, tint.g, tint.b, tint.a}), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Q5RenderInstManager::smRenderHeap.GetNumPages(), 0);   // no page before the first draw record
    EXPECT_EQ(Q5SamplerStateBlock::kInvalid.mData, 0xFFFFFFFFu);
    // The culling modes by number, null outside 0..2.
    EXPECT_EQ(Q5RenderCullingManager::GetCullingMode(eCullingMode(0)), &Q5RenderCullingManager::mDefaultCulling);
    EXPECT_EQ(Q5RenderCullingManager::GetCullingMode(eCullingMode(1)), &Q5RenderCullingManager::mCullingNone);
    EXPECT_EQ(Q5RenderCullingManager::GetCullingMode(eCullingMode(2)), &Q5RenderCullingManager::mShadowCulling);
    EXPECT_EQ(Q5RenderCullingManager::GetCullingMode(eCullingMode(3)), nullptr);
    EXPECT_EQ(Q5RenderCullingManager::GetCullingMode(eCullingMode(-1)), nullptr);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(RenderDevice::mWorldTransform[i], (i % 5 == 0) ? 1.0f : 0.0f);
        EXPECT_EQ(RenderDevice::mProjTransform[i], (i % 5 == 0) ? 1.0f : 0.0f);
    }
}

TEST(DevicePreferences, InitializeReadsAndWritesThePreferencesAndFollowsThem) {
    RenderContext ctx(64, 48, true);
    ASSERT_TRUE(ctx.Ok());
    PropertySet& prefs = ctx.mPrefs;
    prefs.SetKeyValue(Symbol("Lightmaps only"), true);
    prefs.SetKeyValue(Symbol("Low Quality Render"), true);
    prefs.SetKeyValue(Symbol("Background Color"), Color{0.25f, 0.5f, 0.75f, 0.125f});
    RenderDevice::mbForceLowQualityRender = true;
    ConsoleCapture console;
    ASSERT_TRUE(RenderDevice::Initialize(0));
    EXPECT_FALSE(RenderDevice::sbForcedAlphaEnablesZWrite);   // no "rendering_system.prop"
    {
        ObjCacheMgr cache;
        auto* rendering = new PropertySet();
        rendering->SetKeyValue(Symbol("Forced Alpha Enables Z Writes"), true);
        cache.AddCachedObject("rendering_system.prop", rendering);
        ASSERT_TRUE(RenderDevice::Initialize(0));
        EXPECT_TRUE(RenderDevice::sbForcedAlphaEnablesZWrite);
    }
    RenderDevice::sbForcedAlphaEnablesZWrite = false;
    EXPECT_TRUE(RenderDevice::mbLightmapsOnly);
    EXPECT_FALSE(RenderDevice::mbBaseTextureOnly);
    EXPECT_TRUE(RenderDevice::mbLowQualityRender);
    EXPECT_FALSE(RenderDevice::mbForceLowQualityRender);
    Vector2 size;
    ASSERT_TRUE(prefs.GetKeyValue(Symbol("Window Size"), size, PropertySet::eSearchParents));
    EXPECT_EQ(size.x, 64.0f);
    EXPECT_EQ(size.y, 48.0f);
    ASSERT_TRUE(prefs.GetKeyValue(Symbol("Fullscreen Size"), size, PropertySet::eSearchParents));
    EXPECT_EQ(size.x, 64.0f);
    // The stored background colour applies at once, without its alpha.
    EXPECT_EQ(RenderDevice::mClearColor.r, 0.25f);
    EXPECT_EQ(RenderDevice::mClearColor.b, 0.75f);
    EXPECT_EQ(RenderDevice::mClearColor.a, 1.0f);
    EXPECT_NE(std::find(console.lines.begin(), console.lines.end(), "sBackbufferWidth=64,sBackbufferHeight=48,"),
              console.lines.end());
    // Later edits reach the device through the callbacks, once each, not twice.
    prefs.SetKeyValue(Symbol("Base Texture only"), true);
    prefs.SetKeyValue(Symbol("Low Quality Render"), false);
    PropertySet::UpdatePropertyChanges();
    EXPECT_TRUE(RenderDevice::mbBaseTextureOnly);
    EXPECT_FALSE(RenderDevice::mbLowQualityRender);
    EXPECT_EQ(prefs.GetKeyInfo(Symbol("Background Color"), false, false)->mCallbacks.size(), 1u);
    prefs.SetKeyValue(Symbol("Fullscreen anti-aliasing quality"), 2);
    PropertySet::UpdatePropertyChanges();
    EXPECT_TRUE(RenderDevice::mbReInitializeDevice);
    RenderDevice::Present();   // rebuilt here
    EXPECT_FALSE(RenderDevice::mbReInitializeDevice);
    // Writing the quality back does not call the callback again: no rebuild every frame.
    PropertySet::UpdatePropertyChanges();
    EXPECT_FALSE(RenderDevice::mbReInitializeDevice);
    EXPECT_NO_GL_ERRORS(ctx);
}

TEST_P(DeviceTest, TargetBindingAndItsClearsWaitForTheNextDrawAndMerge) {
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    auto* target = new Q5RenderTarget();
    target->mTexture.CreateTexture(32, 16, true, false);
    Q5ZBuffer depth;
    ASSERT_TRUE(depth.CreateZBuffer(32, 16));
    const Color blue{0.0f, 0.0f, 1.0f, 1.0f};
    GLCallRecorder rec;
    RenderDevice::SetCurrentRenderTarget(target, false, true, blue, 0);
    RenderDevice::SetCurrentZBuffer(&depth, true);
    // Only the target's viewport is sent so far.
    EXPECT_EQ(rec.GetNames(), (std::vector<std::string>{"glViewport", "glScissor", "glDepthRangef"}));
    EXPECT_EQ(RenderDevice::smRenderTargetClearMask, 0x4100u);
    rec.Clear();
    RenderDevice::DrawPrimitive(GL_TRIANGLES, 0, 1);
    const std::vector<Call> want = {
        {"glBindFramebuffer", {GL_FRAMEBUFFER, double(RenderDevice::mRenderTargetFBO)}},
        {"glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, double(target->mTexture.mGLTexture), 0}},
        {"glFramebufferRenderbuffer", {GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, double(depth.mGLRenderbuffer)}},
        {"glDepthMask", {1}},   // the default block writes no depth; the clear must
        {"glClearColor", {0, 0, 1, 0}},
        {"glClearDepthf", {0}},
        {"glClear", {0x4100}},
        {"glDepthMask", {0}},
        {"glDrawArrays", {GL_TRIANGLES, 0, 3}},
    };
    EXPECT_EQ(ToStrings(rec.GetCalls()), ToStrings(want));
    EXPECT_EQ(RenderDevice::smRenderTargetClearMask, 0u);
    rec.Clear();
    RenderDevice::DrawPrimitive(GL_TRIANGLES, 0, 1);   // bound: only the draw
    EXPECT_EQ(rec.GetNames(), (std::vector<std::string>{"glDrawArrays"}));
    // Without a depth buffer of its own the target gets the default one of its size.
    RenderDevice::SetCurrentZBuffer(nullptr, false);
    rec.Clear();
    RenderDevice::_BindCurrentFrameBuffer();
    ASSERT_EQ(rec.Count("glFramebufferRenderbuffer"), 1);
    const auto attach = std::find_if(rec.GetCalls().begin(), rec.GetCalls().end(),
                                     [](const Call& c) { return c.mName == "glFramebufferRenderbuffer"; });
    EXPECT_EQ(attach->mArgs[3], double(RenderDevice::_GetDefaultZBuffer(32, 16)->mGLRenderbuffer));
    RenderDevice::SetCurrentRenderTarget(Q5RenderTargetManager::GetDefaultRenderTarget(), true, false, Color::Black, 0);
    RenderDevice::_BindCurrentFrameBuffer();
    delete target;
}

TEST_P(DeviceTest, LeavingATargetWithAPendingClearPerformsItFirst) {
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    auto* a = new Q5RenderTarget();
    auto* b = new Q5RenderTarget();
    a->mTexture.CreateTexture(16, 16, true, false);
    b->mTexture.CreateTexture(8, 8, true, false);
    RenderDevice::SetCurrentRenderTarget(a, true, true, Color::Red, 0);
    GLCallRecorder rec;
    RenderDevice::SetCurrentRenderTarget(b, true, false, Color::Black, 0);
    const auto& calls = rec.GetCalls();
    const auto attachA = std::find_if(calls.begin(), calls.end(), [&](const Call& c) {
        return c.mName == "glFramebufferTexture2D" && c.mArgs[3] == double(a->mTexture.mGLTexture);
    });
    const auto clear = std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.mName == "glClear"; });
    ASSERT_NE(attachA, calls.end());
    ASSERT_NE(clear, calls.end());
    EXPECT_LT(attachA, clear);
    EXPECT_EQ(clear->mArgs, (std::vector<double>{0x4000}));
    EXPECT_EQ(RenderDevice::smRenderTargetClearMask, 0u);
    EXPECT_TRUE(RenderDevice::smbDirtyRenderTarget);   // b is bound at the next draw
    EXPECT_EQ(RenderDevice::mViewport, Q5RenderViewport(8, 8, 0, 0, RenderDevice::mViewport.mMinZ, RenderDevice::mViewport.mMaxZ));
    RenderDevice::SetCurrentRenderTarget(Q5RenderTargetManager::GetDefaultRenderTarget(), true, false, Color::Black, 0);
    RenderDevice::_BindCurrentFrameBuffer();
    delete a;
    delete b;
}
