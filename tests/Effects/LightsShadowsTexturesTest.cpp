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

// Lights in a fixed order: nearest first is the test's own order.
class FakeGroup : public Q5EffectLightGroupView {
public:
    unsigned GetChangeCount() const override { return mChanges; }
    int FindPointLights(const Vector3&, float, bool, int max, Q5EffectLightSource** out) const override {
        ++mSearches;
        int n = 0;
        for (int i = 0; i < max; ++i) out[i] = nullptr;
        for (Q5EffectLightSource* l : mPoints)
            if (n < max) out[n++] = l;
        return n;
    }
    Q5EffectLightSource* FindDirectionalLight(const Vector3&) const override { return mpDirectional; }
    Q5EffectLightSource* FindLightLocalAmbient(const Vector3&) const override { return mpLocal; }
    std::vector<Q5EffectLightSource*> mPoints;
    Q5EffectLightSource* mpDirectional = nullptr;
    Q5EffectLightSource* mpLocal = nullptr;
    unsigned mChanges = 1;
    mutable int mSearches = 0;
};

FakeGroup* gGroup = nullptr;

class LightsShadowsTexturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Q5EffectParameters::Initialize();
        gGroup = &mGroup;
        Q5EffectLightsInterface::spGetLightGroup = [](Scene*, const Symbol&) -> Q5EffectLightGroupView* { return gGroup; };
        mpScene = new Scene();
        mpAgent = Agent::AllocateAgent("Lit", mpScene);
    }
    void TearDown() override {
        Q5EffectLightsInterface::spGetLightGroup = nullptr;
        Q5EffectShadowsInterface::spShadowLightOf = nullptr;
        Q5EffectShadowsInterface::spShadowMap = nullptr;
        Agent::FreeAgent(mpAgent);
        delete mpScene;
    }
    FakeGroup mGroup;
    Scene*    mpScene = nullptr;
    Ptr<Agent> mpAgent;
};

}  // namespace

TEST_F(LightsShadowsTexturesTest, LightVarianceFollowsTheChosenLights) {
    FakeLight a, b, c, dir(Q5EffectLightSource::eKind_Directional);
    struct Case { std::vector<Q5EffectLightSource*> points; bool directional, lightMapped, dynamic; uint32_t variance; };
    const Case cases[] = {
        {{}, false, false, false, 0x8},            // no light: _0LGT
        {{}, true, false, false, 0x4},             // directional only: _1LGT
        {{&a}, false, false, false, 0x4},
        {{&a, &b}, false, false, false, 0x2},
        {{&a, &b, &c}, false, false, false, 0x0},  // three: no count bit
        {{&a}, false, true, false, 0x5},           // light-mapped: _VND
        {{&a}, false, true, true, 0x4},            // a light dynamic on light maps: no _VND
    };
    for (const Case& k : cases) {
        Q5EffectLightsInterface lights;
        mGroup.mPoints = k.points;
        mGroup.mpDirectional = k.directional ? &dir : nullptr;
        a.mbDynamic = k.dynamic;
        ++mGroup.mChanges;
        Q5EffectLightsInterface::Params params;
        params.mbLightMapped = k.lightMapped;
        lights.SetLightsForAgent(mpAgent.get(), params, 1.0f, Symbol("group"));
        lights.Commit();
        EXPECT_EQ(lights.GetVariance(), k.variance) << k.points.size() << k.directional << k.lightMapped;
    }
}

TEST_F(LightsShadowsTexturesTest, SelectionIsReusedUntilTheGroupChangesAndTheBumpLightGoesFirst) {
    FakeLight a, b, c;
    c.mbBump = true;
    mGroup.mPoints = {&a, &b, &c};
    Q5EffectLightsInterface lights;
    Q5EffectLightsInterface::Params params;
    lights.SetLightsForAgent(mpAgent.get(), params, 0.5f, Symbol("group"));
    EXPECT_EQ(lights.mpPointLights[0], &c);
    EXPECT_EQ(lights.mpPointLights[1], &a);
    EXPECT_EQ(lights.mpPointLights[2], &b);
    EXPECT_EQ(lights.mAmbient.a, 0.5f);
    lights.SetLightsForAgent(mpAgent.get(), params, 0.5f, Symbol("group"));
    EXPECT_EQ(mGroup.mSearches, 1);   // nothing moved, nothing changed
    mGroup.mPoints = {&a};            // a light switched off
    ++mGroup.mChanges;
    lights.SetLightsForAgent(mpAgent.get(), params, 0.5f, Symbol("group"));
    EXPECT_EQ(mGroup.mSearches, 2);
    EXPECT_EQ(lights.mpPointLights[0], &a);
    EXPECT_EQ(lights.mpPointLights[1], nullptr);
    EXPECT_EQ(lights.mpPointLights[2], nullptr);

    params.mbCartoon = true;
    mGroup.mPoints = {&a, &b, &c};
    ++mGroup.mChanges;
    lights.SetLightsForAgent(mpAgent.get(), params, 1.0f, Symbol("group"));
    lights.Commit();
    EXPECT_EQ(lights.mpPointLights[2], nullptr);   // two at most
    EXPECT_EQ(lights.GetVariance(), 0x2u);

    Q5EffectLightsInterface self;
    Q5EffectLightsInterface::Params selfLit;
    selfLit.mbSelfIlluminated = true;
    self.SetLightsForAgent(mpAgent.get(), selfLit, 1.0f, Symbol("group"));
    self.Commit();
    EXPECT_EQ(self.GetVariance(), 0x8u);
    EXPECT_EQ(self.mAmbient, Color(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(LightsShadowsTexturesTest, AttenuationAndLightParameters) {
    EXPECT_FLOAT_EQ(LightDistanceAttenuation(2.0f, 10.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(LightDistanceAttenuation(6.0f, 10.0f, 2.0f), 0.25f);
    EXPECT_FLOAT_EQ(LightDistanceAttenuation(12.0f, 10.0f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(LightDistanceAttenuation(0.5f, 1.0f, 1.0f), 1.0f);   // equal distances: range 0.001

    FakeLight a(Q5EffectLightSource::eKind_Point, Vector3(1.0f, 2.0f, 3.0f));
    mGroup.mPoints = {&a};
    Q5EffectLightsInterface lights;
    lights.SetLightsForAgent(mpAgent.get(), {}, 1.0f, Symbol("group"));
    CaptureEffect effect;
    lights.Apply(&effect, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_EQ(effect.mValues[eFXParam_sLight0Color], (std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f}));   // x dimmer x intensity = 1
    EXPECT_EQ(effect.mValues[eFXParam_sLight0Params], (std::vector<float>{0.125f, 2.0f, 2.0f, 0.0f}));
    EXPECT_EQ(effect.mValues[eFXParam_sLight0Position], (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(effect.mValues[eFXParam_sLight1Params], (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(effect.mValues[eFXParam_sLightDirDirection], (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
    // Against a previous interface with the same light only the position goes up again.
    CaptureEffect second;
    lights.Apply(&second, Q5EffectParameters::smAllParameters, &lights);
    EXPECT_TRUE(second.Has(eFXParam_sLight0Position));
    EXPECT_FALSE(second.Has(eFXParam_sLight0Color));
    EXPECT_FALSE(second.Has(eFXParam_sLight1Color));
    EXPECT_FALSE(second.Has(eFXParam_sAmbientLightColor));
}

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

// The authored mesh effect with one point light to the right: the right side
// of a lit sphere is brighter than its left.
TEST_F(LightsShadowsTexturesTest, ALitSphereIsBrighterOnTheSideOfItsLight) {
    RenderContext ctx(128, 128, true);
    ASSERT_TRUE(ctx.Ok());
    Q5EffectsManager::FillTables();
    const fs::path shaders = fs::path(QV_SOURCE_DIR) / "GameEngine" / "Effects" / "Shaders";
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return String(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    };
    const String common = read(shaders / "Common.glsl"), text = read(shaders / "NormalMap3Lights.glsl");
    const Q5EffectRequest r{eEffect_NormalMap3Lights, 0, 0x14, "NormalMap3Lights_1LGT_VNTM.q5fxb"};
    std::unique_ptr<Q5EffectBinary> binary(Q5EffectEnumerator::MakeBinary(
        r, Q5EffectEnumerator::ComposeSource(r, true, common, text), Q5EffectEnumerator::ComposeSource(r, false, common, text)));
    Q5Effect* effect = binary->GetEffect();
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->ValidateTechnique(0));

    // A sphere of radius 0.8 as triangles: position and normal per vertex.
    class Sphere : public Q5VertexBuffer {
    public:
        Sphere() {
            std::vector<float> v;
            const int rings = 16, segments = 32;
            auto point = [&](int i, int j) {
                const float theta = 3.14159265f * float(i) / rings, phi = 6.2831853f * float(j) / segments;
                const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
                for (float c : n) v.push_back(0.8f * c);
                for (float c : n) v.push_back(c);
            };
            for (int i = 0; i < rings; ++i)
                for (int j = 0; j < segments; ++j) {
                    point(i, j); point(i + 1, j); point(i + 1, j + 1);
                    point(i, j); point(i + 1, j + 1); point(i, j + 1);
                }
            mNumVerts = int(v.size() / 6);
            gGL.GenBuffers(1, &mGLBuffer);
            gGL.BindBuffer(GL_ARRAY_BUFFER, mGLBuffer);
            gGL.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * 4), v.data(), GL_STATIC_DRAW);
            mVertSize = 24;
            AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
            AddVertexComponent(eVertexStream_Normal, 12, 3, eVCT_Float);
        }
        ~Sphere() override { gGL.DeleteBuffers(1, &mGLBuffer); }
    } sphere;

    FakeLight light(Q5EffectLightSource::eKind_Point, Vector3(2.0f, 0.0f, 0.0f));
    light.mColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    light.mIntensity = 1.0f;
    light.mDimmer = 1.0f;
    light.mMin = 0.0f;
    light.mMax = 100.0f;
    mGroup.mPoints = {&light};
    Q5EffectLightsInterface lights;
    lights.SetLightsForAgent(mpAgent.get(), {}, 1.0f, Symbol("group"));
    lights.Commit();
    ASSERT_EQ(lights.GetVariance(), 0x4u);
    Q5EffectMatricesInterface matrices;
    matrices.Commit();
    Q5EffectMaterialInterface material;
    material.mDiffuseColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    material.Commit();
    Q5EffectTexturesInterface textures;
    textures.SetDiffuseTexture(RenderDevice::mpWhiteTx);
    textures.SetTextureMatrix({0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    textures.Commit();

    Q5RenderInst inst;
    inst.mRenderState = Q5RenderStateBlock::kDefault;
    inst.mVertexBuffers.push_back(&sphere);
    inst.mDrawCalls.push_back({GL_TRIANGLES, 0, sphere.mNumVerts / 3});
    inst.mpInterfaces[eEffectInterface_Matrices] = &matrices;
    inst.mpInterfaces[eEffectInterface_Material] = &material;
    inst.mpInterfaces[eEffectInterface_Textures] = &textures;
    inst.mpInterfaces[eEffectInterface_Lights] = &lights;
    RenderDevice::sbForceAspectRatio = false;
    RenderDevice::SetCurrentViewport(0, 0, 128, 128, 0.0f, 1.0f);
    RenderDevice::ClearColor(false, Color(0.0f, 0.0f, 0.0f, 1.0f));
    RenderDevice::_BindCurrentFrameBuffer();
    effect->Begin();
    effect->BeginPass(0);
    effect->DrawPrimitives(inst, 0);
    effect->EndPass();
    effect->End();
    const auto pixels = RenderContext::ReadPixels(0, 0, 128, 128);
    RenderContext::SavePNG("effect-lit-sphere", 128, 128, pixels);
    const int right = RenderContext::PixelAt(pixels, 128, 100, 64)[0];
    const int left = RenderContext::PixelAt(pixels, 128, 28, 64)[0];
    const int outside = RenderContext::PixelAt(pixels, 128, 2, 2)[0];
    EXPECT_GT(right, 80);
    EXPECT_LT(left, right / 4);
    EXPECT_EQ(outside, 0);
    EXPECT_NO_GL_ERRORS(ctx);
}
