// The dormant after-effect chain: its scene-wide settings at start-up, the
// buffer sizes from the back buffer, activation bits, and preparing without
// effect binaries (nothing is loaded, nothing left behind).
#include "EffectsFixture.h"

#include "Effects/Q5AfterEffectBufferManager.h"
#include "Effects/Q5AfterEffectManager.h"
#include "Render/RenderDevice.h"
#include "ScopedValue.h"

namespace {

using M = Q5AfterEffectManager;
using B = Q5AfterEffectBufferManager;

class AfterEffectChainTest : public EffectsFixture {};

}  // namespace

TEST_F(AfterEffectChainTest, SettingsStartAsTheChainExpects) {
    EXPECT_EQ(M::mFXColorTint, Color(1, 0, 0, 1));
    EXPECT_EQ(M::mFXColorOpacity, 0.5f);
    EXPECT_EQ(M::mFXLevelsBlackPoint, 0.0f);
    EXPECT_EQ(M::mFXLevelsWhitePoint, 1.0f);
    EXPECT_EQ(M::mFXIntensity, 1.0f);
    EXPECT_FALSE(M::mFXCartoonEnabled);
    EXPECT_EQ(M::mOutineMinZ, 0.0f);
    EXPECT_EQ(M::mOutineMaxZ, 3.0f);
    EXPECT_EQ(M::mOutlineDistanceFader, 1.0f);
    EXPECT_EQ(M::mDimSelectionAmount, 0.0f);
}

TEST_F(AfterEffectChainTest, BufferSizesFollowTheBackBuffer) {
    struct Case { int w, h; unsigned long gauss; };
    const Case cases[] = {{480, 320, 128}, {1024, 768, 256}, {2048, 1536, 512}};
    for (const Case& c : cases) {
        ScopedValue<int> w(RenderDevice::sBackbufferWidth, c.w), h(RenderDevice::sBackbufferHeight, c.h);
        unsigned long gw = 0, gh = 0;
        B::GetGaussBufferSize(gw, gh);
        EXPECT_EQ(gw, c.gauss) << c.w;
        EXPECT_EQ(gh, c.gauss) << c.w;
        B::Init();
        ASSERT_EQ(B::mBuffers.size(), 18u);
        EXPECT_EQ(B::mBuffers[0].mWidth, unsigned(c.w));
        EXPECT_EQ(B::mBuffers[17].mHeight, unsigned(c.h));
        EXPECT_EQ(B::mBuffers[1].mWidth, unsigned(c.gauss));
        EXPECT_EQ(B::mBuffers[4].mWidth, unsigned(c.gauss / 8));
        EXPECT_EQ(B::mBuffers[12].mWidth, 1024u);
        EXPECT_EQ(B::GetBufferAsInputTarget(Q5AfterEffectBufferType(3)), nullptr);   // no targets made
        B::ReleaseAll();
        EXPECT_TRUE(B::mBuffers.empty());
    }
}

TEST_F(AfterEffectChainTest, ActivationBits) {
    M::mActiveEffects = 0;
    M::ActivateEffect(M::EffectType(4), false);
    EXPECT_EQ(M::mActiveEffects, 0u);
    M::ActivateEffect(M::EffectType(1), true);
    M::ActivateEffect(M::EffectType(2), true);
    M::ActivateEffect(M::EffectType(1), false);
    EXPECT_EQ(M::mActiveEffects, 4u);
    M::mActiveEffects = 0;
}

TEST_F(AfterEffectChainTest, WithoutBinariesPreparingStopsAtTheFirstAndKeepsNothing) {
    ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
    EXPECT_FALSE(M::PrepareAfterEffects());
    EXPECT_TRUE(Q5AfterEffect::smAfterEffectsList.empty());
    EXPECT_EQ(M::GetAfterEffect(eEffect_FX_Simple), nullptr);
    M::ReleaseAllAfterEffect();
    M::ReleaseResources();
    EXPECT_TRUE(M::mAfterEffectQueue.empty());
}
