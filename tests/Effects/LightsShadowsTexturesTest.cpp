// The textures, shadows and lights interfaces against stand-in lights and a
// stand-in light group: variance tables, skipped uploads, shadow slot packing,
// light selection and the bump-light order, attenuation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "CaptureEffect.h"
#include "Effects/Q5AfterEffectManager.h"
#include "Effects/Q5EffectAEScreenSpaceInterface.h"
#include "Effects/Q5EffectLightSource.h"
#include "Effects/Q5EffectLightsInterface.h"
#include "Effects/Q5EffectShadowsInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Effects/Q5CgEffect_GL.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectEnumerator.h"
#include "Effects/Q5EffectMaterialInterface.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectsManager.h"
#include "Platforms/GL/GLApi.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"
#include "Render/RenderFixture.h"

namespace fs = std::filesystem;

namespace {

class FakeLight : public Q5EffectLightSource {
public:
    explicit FakeLight(int kind = eKind_Point, Vector3 pos = {0, 0, 0}) : mKind(kind), mPos(pos) {}
    int     GetKind() const override { return mKind; }
    Color   GetColor() const override { return mColor; }
    float   GetIntensity() const override { return mIntensity; }
    float   GetDimmer() const override { return mDimmer; }
    float   GetMaxDistance() const override { return mMax; }
    float   GetMinDistance() const override { return mMin; }
    bool    IsDynamicOnLightMap() const override { return mbDynamic; }
    bool    IsBumpLight() const override { return mbBump; }
    Vector3 GetWorldPosition() const override { return mPos; }
    Vector3 GetWorldForward() const override { return Vector3::Forward; }
    int     GetNumLightCameras() const override { return int(mVisible.size()); }
    bool    GetLightCameraVisible(int i) const override { return mVisible[size_t(i)]; }
    Vector3 GetLightCameraForward(int i) const override { return Vector3(float(i), 0.0f, 1.0f); }

    int     mKind;
    Vector3 mPos;
    Color   mColor{1.0f, 0.5f, 0.25f, 1.0f};
    float   mIntensity = 2.0f, mDimmer = 0.5f, mMax = 10.0f, mMin = 2.0f;
    bool    mbDynamic = false, mbBump = false;
    std::vector<bool> mVisible;
};

class LightsShadowsTexturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Q5EffectParameters::Initialize();
        mpScene = new Scene();
        mpAgent = Agent::AllocateAgent("Lit", mpScene);
    }
    void TearDown() override {
        Q5EffectShadowsInterface::spShadowLightOf = nullptr;
        Q5EffectShadowsInterface::spShadowMap = nullptr;
        Agent::FreeAgent(mpAgent);
        delete mpScene;
    }
    Scene*    mpScene = nullptr;
    Ptr<Agent> mpAgent;
};

}  // namespace

TEST_F(LightsShadowsTexturesTest, ShadowSlotsArePackedByVisibleCamera) {
    static FakeLight light(Q5EffectLightSource::eKind_Directional);
    light.mVisible = {true, false, true};
    Q5EffectShadowsInterface::spShadowLightOf = [](Agent*) -> Q5EffectLightSource* { return &light; };
    static Q5Texture maps[3];
    Q5EffectShadowsInterface::spShadowMap = [](int i) { return &maps[i]; };
    Camera camera;
    Q5EffectShadowsInterface shadows;
    EXPECT_TRUE(shadows.SetShadowsForAgent(mpAgent.get(), &camera, false));
    shadows.Commit();
    EXPECT_EQ(shadows.GetVariance(), 0x40u);   // _2SL
    CaptureEffect effect;
    shadows.Apply(&effect, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_EQ(effect.mTextures[eFXParam_sShadowMap], &maps[0]);
    EXPECT_EQ(effect.mTextures[eFXParam_sShadowMap1], &maps[2]);
    EXPECT_FALSE(effect.Has(eFXParam_sShadowMap2));
    EXPECT_EQ(effect.mValues[eFXParam_sLightDirShadow1Direction], (std::vector<float>{2.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(effect.mValues[eFXParam_sLightDirShadow0Intensity], (std::vector<float>{2.0f}));

    Q5EffectShadowsInterface none;
    Q5EffectShadowsInterface::spShadowLightOf = nullptr;
    EXPECT_FALSE(none.SetShadowsForAgent(mpAgent.get(), &camera, true));
    none.Commit();
    EXPECT_EQ(none.GetVariance(), 0u);
    light.mVisible = {true, true, true, true};
    Q5EffectShadowsInterface::spShadowLightOf = [](Agent*) -> Q5EffectLightSource* { return &light; };
    EXPECT_TRUE(none.SetShadowsForAgent(mpAgent.get(), &camera, false));
    none.Commit();
    EXPECT_EQ(none.GetVariance(), 0u);   // four: no bit
}

TEST_F(LightsShadowsTexturesTest, TextureMatrixVarianceAndRepeatedTransformsUploadOnce) {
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

TEST_F(LightsShadowsTexturesTest, ScreenSpaceRaisesTheWhitePointAndSkipsOutlinesWithoutCartoon) {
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
