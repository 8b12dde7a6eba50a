// The textures and after-effect screen-space interfaces: variance, skipped
// uploads, the levels white point and the outline inputs.
#include <gtest/gtest.h>

#include <vector>

#include "CaptureEffect.h"
#include "Effects/Q5AfterEffectManager.h"
#include "Effects/Q5EffectAEScreenSpaceInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "Render/Q5Texture.h"

namespace {

class TexturesScreenSpaceTest : public ::testing::Test {
protected:
    void SetUp() override { Q5EffectParameters::Initialize(); }
};

}  // namespace

TEST_F(TexturesScreenSpaceTest, TextureMatrixVarianceAndRepeatedTransformsUploadOnce) {
    Q5EffectTexturesInterface fresh;
    fresh.Commit();
    EXPECT_EQ(fresh.GetVariance(), 0u);   // scale (0, 0)
    Q5EffectTexturesInterface a, b;
    a.SetTextureMatrix({0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    a.Commit();
    EXPECT_EQ(a.GetVariance(), 0x10u);
    b.SetTextureMatrix({0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    b.SetLightMapScale({2.0f, 2.0f});
    b.Commit();
    EXPECT_EQ(b.GetVariance(), 0u);
    Q5EffectParameters needed;
    needed.SetParameter(eFXParam_sTextureMatrix);
    CaptureEffect effect;
    a.Apply(&effect, needed, nullptr);
    b.Apply(&effect, needed, &a);
    EXPECT_EQ(effect.mCount[eFXParam_sTextureMatrix], 1);
    EXPECT_EQ(effect.mCount[eFXParam_sLightMapTransform], 2);   // the light-map scale differs
    EXPECT_EQ(effect.mValues[eFXParam_sLightMapTransform], (std::vector<float>{2.0f, 2.0f, 1.0f, 1.0f}));
}

TEST_F(TexturesScreenSpaceTest, ScreenSpaceRaisesTheWhitePointAndSkipsOutlinesWithoutCartoon) {
    Q5AfterEffectManager::mFXLevelsWhitePoint = 0.5f;
    Q5AfterEffectManager::mFXLevelsBlackPoint = 0.45f;
    Q5AfterEffectManager::mFXCartoonEnabled = false;
    Q5AfterEffectManager::mOutlineDistanceFader = 3.0f;
    static Q5Texture buffers[18];
    Q5EffectAEScreenSpaceInterface::spBufferTexture = [](int type) { return type >= 0 ? &buffers[type] : &buffers[5]; };
    Q5EffectAEScreenSpaceInterface ae;
    ae.SetParameters();
    EXPECT_FLOAT_EQ(ae.mLevelsWhite, 0.55f);
    CaptureEffect effect;
    ae.Apply(&effect, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_EQ(effect.mValues[eFXParam_sOutlineDistFader], (std::vector<float>{0.0f}));
    EXPECT_FALSE(effect.Has(eFXParam_sDepthtTargetMap));
    EXPECT_EQ(effect.mTextures[eFXParam_sGaussX1Map], &buffers[1]);
    EXPECT_EQ(effect.mTextures[eFXParam_sRenderTargetMap], &buffers[0]);
    EXPECT_EQ(effect.mTextures[eFXParam_sTempTextureMap], &buffers[5]);
    Q5AfterEffectManager::mFXCartoonEnabled = true;
    ae.SetParameters();
    CaptureEffect cartoon;
    ae.Apply(&cartoon, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_EQ(cartoon.mTextures[eFXParam_sDepthtTargetMap], &buffers[17]);
    EXPECT_EQ(cartoon.mValues[eFXParam_sOutlineDistFader], (std::vector<float>{3.0f}));
    Q5AfterEffectManager::mFXCartoonEnabled = false;
    Q5AfterEffectManager::mFXLevelsWhitePoint = Q5AfterEffectManager::mFXLevelsBlackPoint = 0.0f;
    Q5EffectAEScreenSpaceInterface::spBufferTexture = nullptr;
}
