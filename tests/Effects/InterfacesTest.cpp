// The matrices, skinning and material interfaces: hashes and variance, what
// each uploads, the orientation turn, the skin cache and the specular clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "CaptureEffect.h"
#include "Effects/Q5AfterEffectManager.h"
#include "Effects/Q5EffectAEScreenSpaceInterface.h"
#include "Effects/Q5EffectLightsInterface.h"
#include "Effects/Q5EffectMaterialInterface.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectSkinningInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "Foundation/Metrics.h"
#include "Render/D3DMesh.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"

namespace {

class InterfacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Q5EffectParameters::Initialize();
        Q5EffectSkinningInterface::ResetSkinCache();
    }
    void TearDown() override {
        Q5EffectSkinningInterface::ResetSkinCache();
        GetRenderServices().mEffectSkinning.mBonePalette = nullptr;
        Q5RenderInstManager::FreeRenderHeap();
        RenderDevice::mCurrentDeviceOrientation = 0;
    }
    CaptureEffect mEffect;
};

Matrix4 FromFloats(const std::vector<float>& v, size_t at = 0) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = v[at + size_t(i)];
    return m;
}

bool Same(const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i / 4][i % 4] - b.m[i / 4][i % 4]) > 1e-5f) return false;
    return true;
}

}  // namespace

TEST_F(InterfacesTest, OrientationTurnsOnlyTheWorldViewProjection) {
    Q5EffectMatricesInterface matrices;
    matrices.SetWorldTransform(Vector3(1.0f, 2.0f, 3.0f), Quaternion::kIdentity, Vector3(2.0f, 2.0f, 2.0f));
    Matrix4 expectedWorld;
    MatrixTransformation(&expectedWorld, Vector3(2.0f, 2.0f, 2.0f), Quaternion::kIdentity, Vector3(1.0f, 2.0f, 3.0f));
    struct Case { int orientation; float r00, r01, r10, r11; };
    const Case cases[] = {{0, 1, 0, 0, 1}, {1, -1, 0, 0, -1}, {2, 0, -1, 1, 0}, {3, 0, 1, -1, 0}, {7, 1, 0, 0, 1}};
    for (const Case& c : cases) {
        RenderDevice::mCurrentDeviceOrientation = c.orientation;
        mEffect.mValues.clear();
        matrices.Apply(&mEffect, Q5EffectParameters::smAllParameters, nullptr);
        Matrix4 o;
        o.Identity();
        o.m[0][0] = c.r00; o.m[0][1] = c.r01; o.m[1][0] = c.r10; o.m[1][1] = c.r11;
        EXPECT_TRUE(Same(FromFloats(mEffect.mValues[eFXParam_sWorldViewProjectionMatrix]), expectedWorld * o)) << c.orientation;
        Matrix4 identity;
        identity.Identity();
        EXPECT_TRUE(Same(FromFloats(mEffect.mValues[eFXParam_sProjectionMatrix]), identity)) << c.orientation;
        EXPECT_TRUE(Same(FromFloats(mEffect.mValues[eFXParam_sWorldMatrix]), expectedWorld));
        EXPECT_TRUE(Same(FromFloats(mEffect.mValues[eFXParam_sInvWorldMatrix]) * expectedWorld, identity));
    }
}

TEST_F(InterfacesTest, MatricesUploadOnlyWhatIsNeededBesidesThe2DShadowRange) {
    Q5EffectMatricesInterface matrices;
    Q5EffectParameters needed;
    needed.SetParameter(eFXParam_sWorldViewProjectionMatrix);
    matrices.Apply(&mEffect, needed, nullptr);
    EXPECT_TRUE(mEffect.Has(eFXParam_sWorldViewProjectionMatrix));
    EXPECT_FALSE(mEffect.Has(eFXParam_sWorldViewMatrix));
    EXPECT_FALSE(mEffect.Has(eFXParam_sWorldMatrix));
    EXPECT_FALSE(mEffect.Has(eFXParam_sEnvMapX));
    EXPECT_TRUE(mEffect.Has(eFXParam_s2DShadowNear));
    EXPECT_TRUE(mEffect.Has(eFXParam_s2DShadowFar));
    Q5EffectMatricesInterface other;
    matrices.Commit();
    other.Commit();
    EXPECT_EQ(matrices.GetHash(), other.GetHash());
    other.SetWorldTransform(Vector3(0.0f, 0.0f, 1.0f), Quaternion::kIdentity, Vector3(1.0f, 1.0f, 1.0f));
    other.Commit();
    EXPECT_NE(matrices.GetHash(), other.GetHash());
    EXPECT_EQ(other.GetVariance(), 0u);
}

// Objects on a grid differ only in the high bits of their positions' floats;
// a shared hash makes the effect skip the second object's world matrix.
TEST_F(InterfacesTest, MatricesOfObjectsOnAGridHashApart) {
    std::map<uint32_t, Vector3> seen;
    for (int y = -16; y < 16; ++y)
        for (int x = -16; x < 16; ++x) {
            Q5EffectMatricesInterface m;
            const Vector3 at(float(x), float(y), 0.0f);
            m.SetWorldTransform(at, Quaternion::kIdentity, Vector3(1.0f, 1.0f, 1.0f));
            m.Commit();
            const auto [it, fresh] = seen.emplace(m.GetHash(), at);
            EXPECT_TRUE(fresh) << "(" << x << ", " << y << ") hashes as (" << it->second.x << ", " << it->second.y << ")";
        }
}

// A record applied again (once for each effect run its object draws in) sends
// what a fresh record with its values sends, after each change of its world,
// of the camera's view or projection, or of the device's orientation.
TEST_F(InterfacesTest, MatricesAppliedAgainFollowEveryChangeOfWorldCameraAndTurn) {
    Camera camera;
    camera.mbTransformDirty = false;
    camera.mProjectionFrame = Metrics::mFrameNum;
    MatrixTransformation(&camera.mViewMatrix, 1.0f, Quaternion(Vector3(0, 1, 0), 0.3f), Vector3(0, 0, 5));
    MatrixPerspectiveRH(&camera.mProjectionMatrix, 1.0f, 0.75f, 0.1f, 100.0f);
    Q5EffectMatricesInterface kept;
    kept.SetCamera(&camera);
    kept.SetWorldTransform(Vector3(1, 2, 3), Quaternion::kIdentity, Vector3(1, 1, 1));
    kept.Commit();
    auto sent = [](Q5EffectMatricesInterface& m) {
        CaptureEffect e;
        m.Apply(&e, Q5EffectParameters::smAllParameters, nullptr);
        return std::vector<std::vector<float>>{e.mValues[eFXParam_sWorldViewMatrix],
                                               e.mValues[eFXParam_sWorldViewProjectionMatrix]};
    };
    auto fresh = [&] {
        Q5EffectMatricesInterface f;
        f.SetCamera(&camera);
        f.mWorld = kept.mWorld;
        f.Commit();
        return sent(f);
    };
    struct Case {
        const char* mName;
        std::function<void()> mChange;
    };
    const Case cases[] = {
        {"moved", [&] { kept.SetWorldTransform(Vector3(-1, 0, 2), Quaternion::kIdentity, Vector3(2, 2, 2)); kept.Commit(); }},
        {"world written", [&] { kept.mWorld.m[3][1] = 7.0f; kept.Commit(); }},
        {"view", [&] { camera.mViewMatrix.m[3][0] = 0.5f; }},
        {"projection", [&] { camera.mProjectionMatrix.m[0][0] *= 2.0f; }},
        {"turned", [] { RenderDevice::mCurrentDeviceOrientation = RenderDevice::mCurrentDeviceOrientation == 2 ? 1 : 2; }},
        {"view and world", [&] { camera.mViewMatrix.m[3][2] = 9.0f; kept.SetWorldTransform(Vector3(0, 0, 0), Quaternion::kIdentity, Vector3(1, 1, 1)); kept.Commit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const auto before = sent(kept);
        EXPECT_EQ(sent(kept), before);   // applied again unchanged
        c.mChange();
        const auto after = sent(kept);
        EXPECT_EQ(after, fresh());
        EXPECT_NE(after, before);
    }
}

// The slots an effect applies follow its needed parameters, which Initialize
// sets: an effect drawn before it applies nothing, and everything after.
TEST_F(InterfacesTest, AnEffectAppliesTheInterfacesItsParametersNeedOnceInitialized) {
    class Needs : public CaptureEffect {
    public:
        void InternalGetNeededParameters(Q5EffectParameters& out) override { out = mNeeds; }
        Q5EffectParameters mNeeds;
    };
    Needs effect;
    Q5EffectMatricesInterface matrices;
    matrices.Commit();
    Q5EffectLightsInterface lights;
    lights.Commit();
    Q5RenderInst inst;
    inst.mpInterfaces[eEffectInterface_Matrices] = &matrices;
    inst.mpInterfaces[eEffectInterface_Lights] = &lights;
    auto draw = [&] {
        effect.mValues.clear();
        const bool applied = effect.SetPrarametersForRendering(inst);
        effect.EndPass();   // forgets what was applied
        return applied;
    };
    EXPECT_FALSE(draw());
    effect.mNeeds.SetParameter(eFXParam_sWorldViewProjectionMatrix);
    EXPECT_FALSE(draw());   // not yet initialized with it
    effect.Initialize();
    EXPECT_TRUE(draw());
    EXPECT_TRUE(effect.Has(eFXParam_sWorldViewProjectionMatrix));
    EXPECT_FALSE(effect.Has(eFXParam_sAmbientLightColor));
    effect.mNeeds.SetParameter(eFXParam_sAmbientLightColor);
    effect.Initialize();
    EXPECT_TRUE(draw());
    EXPECT_TRUE(effect.Has(eFXParam_sAmbientLightColor));
    effect.mNeeds = Q5EffectParameters();
    effect.Initialize();
    EXPECT_FALSE(draw());
}

// Kept objects skip making the after-effect record while its inputs hold:
// each setting it is made from must show in the inputs and in the record.
TEST_F(InterfacesTest, EveryAfterEffectSettingShowsInTheScreenSpaceInputsAndRecord) {
    using M = Q5AfterEffectManager;
    M::mFXCartoonEnabled = true;   // the outline values count only with cartoons on
    struct Case {
        const char* mName;
        float* mpValue;
    };
    const Case cases[] = {{"dim", &M::mDimSelectionAmount}, {"delta u", &Q5EffectAEScreenSpaceInterface::smDeltaU},
                          {"delta v", &Q5EffectAEScreenSpaceInterface::smDeltaV},
                          {"background", &M::m2DShadowIntensityB}, {"contour", &M::m2DShadowIntensityC},
                          {"tint", &M::mFXColorTint.g}, {"opacity", &M::mFXColorOpacity},
                          {"black", &M::mFXLevelsBlackPoint}, {"white", &M::mFXLevelsWhitePoint},
                          {"intensity", &M::mFXIntensity}, {"fader", &M::mOutlineDistanceFader},
                          {"max z", &M::mOutineMaxZ}, {"min z", &M::mOutineMinZ}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const float saved = *c.mpValue;
        const Q5EffectAEScreenSpaceInterface::Inputs before = Q5EffectAEScreenSpaceInterface::CurrentInputs();
        Q5EffectAEScreenSpaceInterface a, b;
        a.SetParameters();
        *c.mpValue = saved + 0.375f;
        b.SetParameters();
        EXPECT_FALSE(Q5EffectAEScreenSpaceInterface::CurrentInputs() == before);
        EXPECT_FALSE(a.SameValues(b));
        *c.mpValue = saved;
        EXPECT_TRUE(Q5EffectAEScreenSpaceInterface::CurrentInputs() == before);
    }
    M::mFXCartoonEnabled = false;
}

TEST_F(InterfacesTest, AnUnskinnedDrawUploadsEighteenScaleMatrices) {
    Q5EffectSkinningInterface skinning;
    skinning.SetParameters(nullptr, nullptr, 0, Vector3(2.0f, 3.0f, 4.0f));
    skinning.Apply(&mEffect, Q5EffectParameters::smAllParameters, nullptr);
    const std::vector<float>& v = mEffect.mValues[eFXParam_sSkinningMatrices];
    ASSERT_EQ(v.size(), 18u * 16u);
    Matrix4 s;
    MatrixScaling(&s, 2.0f, 3.0f, 4.0f);
    for (size_t i = 0; i < 18; ++i) EXPECT_TRUE(Same(FromFloats(v, 16 * i), s)) << i;
}

TEST_F(InterfacesTest, SkinCacheIsSharedAcrossTriangleSetsAndEmptyAfterTheFrame) {
    int computed = 0;
    GetRenderServices().mEffectSkinning.mBonePalette = [&computed](const Q5EffectSkinningInterface::Data&, Matrix4* out, int max) {
        ++computed;
        for (int i = 0; i < 3 && i < max; ++i) out[i].Identity();
        return 3;
    };
    auto* skeleton = reinterpret_cast<SkeletonInstance*>(uintptr_t(0x1000));
    auto* mesh = reinterpret_cast<D3DMesh*>(uintptr_t(0x2000));
    Q5EffectSkinningInterface setA, setB, nearScale, otherPalette;
    setA.SetParameters(skeleton, mesh, 1, Vector3(1.0f, 1.0f, 1.0f));
    setB.SetParameters(skeleton, mesh, 1, Vector3(1.0f, 1.0f, 1.0f));
    nearScale.SetParameters(skeleton, mesh, 1, Vector3(1.00005f, 1.0f, 1.0f));   // squared distance below 1e-8
    otherPalette.SetParameters(skeleton, mesh, 2, Vector3(1.0f, 1.0f, 1.0f));
    for (Q5EffectSkinningInterface* s : {&setA, &setB, &nearScale}) s->Apply(&mEffect, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(Q5EffectSkinningInterface::GetSkinCacheSize(), 1);
    EXPECT_EQ(mEffect.mValues[eFXParam_sSkinningMatrices].size(), 3u * 16u);
    otherPalette.Apply(&mEffect, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_EQ(computed, 2);
    Q5EffectSkinningInterface::ResetSkinCache();
    EXPECT_EQ(Q5EffectSkinningInterface::GetSkinCacheSize(), 0);
    setA.Apply(&mEffect, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_EQ(computed, 3);   // a new frame computes again
}

TEST_F(InterfacesTest, MaterialClampsTheSpecularExponentAndFogSetsItsVariance) {
    EXPECT_TRUE(std::isfinite(Q5EffectMaterialInterface::SpecularExponentOf(0.0f)));
    EXPECT_EQ(Q5EffectMaterialInterface::SpecularExponentOf(0.0f), Q5EffectMaterialInterface::kMaxSpecularExponent);
    EXPECT_FLOAT_EQ(Q5EffectMaterialInterface::SpecularExponentOf(0.5f), 4.0f);
    EXPECT_FLOAT_EQ(Q5EffectMaterialInterface::SpecularExponentOf(-0.1f), 100.0f);

    Scene scene;
    scene.SetFogEnabled(true);
    scene.SetFogColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    scene.SetFogMaxDistance(40.0f);
    Q5EffectMaterialInterface material;
    Q5EffectMaterialInterface::Params params;   // eccentricity 0, shadows -1
    params.mBumpDepth = 1.0f;
    material.SetParameters(params, &scene, 0.25f);
    material.Commit();
    EXPECT_EQ(material.GetVariance(), 0x100u);
    EXPECT_EQ(material.mShadowIntensity, 0.25f);
    EXPECT_FLOAT_EQ(material.mBumpDepth, 2.6f);
    material.Apply(&mEffect, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_TRUE(std::isfinite(mEffect.mValues[eFXParam_sMaterialSpecularExp][0]));
    EXPECT_EQ(mEffect.mValues[eFXParam_sMaxFogDistance][0], 40.0f);
    EXPECT_EQ(mEffect.mValues[eFXParam_sMaterialBumpDepth], (std::vector<float>{2.6f, 2.6f, 1.0f, 0.0f}));
    material.SetParameters(params, nullptr);
    material.Commit();
    EXPECT_EQ(material.GetVariance(), 0u);
    EXPECT_EQ(material.mShadowIntensity, 1.0f);

    // Without the material set only the always-sent values go up.
    CaptureEffect other;
    Q5EffectParameters needed;
    needed.SetParameter(eFXParam_sMaterialDiffuseColor);
    material.Apply(&other, needed, nullptr);
    EXPECT_FALSE(other.Has(eFXParam_sMaterialSpecularExp));
    EXPECT_FALSE(other.Has(eFXParam_sFogColor));
    EXPECT_TRUE(other.Has(eFXParam_sMaterialShadowIntensity));
}

// A material's own maps: black stands in for a missing normal or environment
// map, and a cartoon set's ramp follows its shades value (white when absent).
TEST(TexturesInterface, TakesTheMaterialMapsAndTheToonRampByShades) {
    Q5Texture black, white, ramps[6], own;
    Q5Texture* const saved[] = {RenderDevice::mpBlackTx, RenderDevice::mpWhiteTx};
    Q5Texture* savedRamps[6];
    for (int i = 0; i < 6; ++i) {
        savedRamps[i] = RenderDevice::mpToonTexture[i];
        RenderDevice::mpToonTexture[i] = &ramps[i];
    }
    RenderDevice::mpBlackTx = &black;
    RenderDevice::mpWhiteTx = &white;

    D3DMesh::TriangleSet set;
    Q5EffectTexturesInterface t;
    t.mpToonRamp = &own;
    t.SetParameters(set, set.mToonNumShades);
    EXPECT_EQ(t.mpNormalMap, &black);
    EXPECT_EQ(t.mpEnvMap, &black);
    EXPECT_EQ(t.mpSpecularColorMap, nullptr);
    EXPECT_EQ(t.mpAmbientMap, nullptr);
    EXPECT_EQ(t.mpToonRamp, nullptr);   // no cartoon rendering: no ramp

    set.mbToonRendering = true;
    // Shades value -> the device ramp slot (slots hold 2, 3, 4, 5, 6, 7 shades).
    const struct { int value; Q5Texture* ramp; } cases[] = {
        {0, &ramps[5]}, {1, &ramps[4]}, {2, &ramps[3]}, {3, &ramps[2]}, {4, &ramps[1]}, {5, &ramps[0]},
        {6, &white},   // the set's own ramp, which it lacks
        {9, &ramps[2]},
    };
    for (const auto& c : cases) {
        t.SetParameters(set, c.value);
        EXPECT_EQ(t.mpToonRamp, c.ramp) << c.value;
    }
    RenderDevice::mpToonTexture[2] = nullptr;
    t.SetParameters(set, 3);
    EXPECT_EQ(t.mpToonRamp, &white);

    RenderDevice::mpBlackTx = saved[0];
    RenderDevice::mpWhiteTx = saved[1];
    for (int i = 0; i < 6; ++i) RenderDevice::mpToonTexture[i] = savedRamps[i];
}

// A remembered hash is the plain hash of the words committed, row after row,
// whatever changed since the last: a word at either end, the count, nothing.
TEST(HashMemo, GivesThePlainHashOfEveryRow) {
    const std::vector<std::vector<uint32_t>> rows = {
        {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 5}, {9, 2, 3, 5}, {9, 2, 3}, {9, 2, 3, 0}, {}, {9, 2, 3, 0}, {7},
    };
    Q5HashMemo<4> memo;
    for (size_t r = 0; r < rows.size(); ++r) {
        Q5Hash32 plain;
        for (uint32_t w : rows[r]) plain.Word(w);
        EXPECT_EQ(memo.Hash(rows[r].data(), int(rows[r].size())), plain.mValue) << "row " << r;
    }
}

// Interfaces that remember their last commit still hash what they hold now.
TEST(HashMemo, RecommittedInterfacesHashWhatTheyHoldNow) {
    Q5EffectLightsInterface lights, fresh;
    lights.Commit();
    const uint32_t black = lights.GetHash();
    lights.mAmbient.a = 0.5f;   // the last word of the row
    lights.Commit();
    fresh.mAmbient.a = 0.5f;
    fresh.Commit();
    EXPECT_EQ(lights.GetHash(), fresh.GetHash());
    EXPECT_NE(lights.GetHash(), black);

    Q5EffectAEScreenSpaceInterface a, b;
    a.Commit();
    b.mOutlineDistanceFader = 2.0f;   // the last word of the row
    b.Commit();
    EXPECT_NE(a.GetHash(), b.GetHash());
    const uint32_t first = a.GetHash();
    a.Commit();
    EXPECT_EQ(a.GetHash(), first);
    a.mDimSelection = 1.0f;   // the first word
    a.Commit();
    EXPECT_NE(a.GetHash(), first);
}

