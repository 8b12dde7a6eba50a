// The lights interface on real light agents: selection, the bump-light order
// and variance with a light group read from a scene file; attenuation and the
// uploads; and a sphere drawn with the authored mesh effect, brighter on the
// side of its light.
#include "Scene/SceneFixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CaptureEffect.h"
#include "Effects/Q5CgEffect_GL.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectEnumerator.h"
#include "Effects/Q5EffectLightsInterface.h"
#include "Effects/Q5EffectMaterialInterface.h"
#include "Effects/Q5EffectShadowsInterface.h"
#include "Render/Q5RenderShadowLightManager.h"
#include "Render/Q5Texture.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "Effects/Q5EffectsManager.h"
#include "Platforms/GL/GLApi.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"
#include "Render/RenderFixture.h"
#include "Scene/LightGroup.h"
#include "Scene/LightInstance.h"

namespace fs = std::filesystem;

namespace {

LightType Type(int t) {
    LightType type;
    type.mLightType = t;
    return type;
}

class LightsInterfaceTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Q5EffectParameters::Initialize();
    }
    // A light class set saved as a file, for agents of a scene file.
    void LightClass(const char* name, int type, bool bump, const Color& color = Color(1.0f, 0.5f, 0.25f, 1.0f),
                    bool dynamic = false) {
        PropertySet set;
        set.AddParent(Handle<PropertySet>("module_light.prop"), false);
        set.SetKeyValue(Symbol("Light Type"), Type(type));
        set.SetKeyValue(Symbol("Light Turned On"), true);
        set.SetKeyValue(Symbol("Light Intensity"), 2.0f);
        set.SetKeyValue(Symbol("Light Dimmer"), 0.5f);
        set.SetKeyValue(Symbol("Light Bump Light"), bump);
        set.SetKeyValue(Symbol("Dynamic on LightMap"), dynamic);
        set.SetKeyValue(Symbol("Light Color"), color);
        set.SetKeyValue(Symbol("Light Max Distance"), 10.0f);
        set.SetKeyValue(Symbol("Light Min Distance"), 2.0f);
        Set<String> groups;
        groups.insert("room");
        set.SetKeyValue(Symbol("Light Groups"), groups);
        ASSERT_TRUE(Save(set, name));
    }
    // The scene file "room.scene": three point lights (the middle one a bump
    // light), a sun, and the lit object at the origin; read and set up.
    Scene* Room(bool withSun = true) {
        LightClass("point.prop", LightType::ePointLight, false);
        LightClass("bump.prop", LightType::ePointLight, true);
        LightClass("sun.prop", LightType::eDirectional, false);
        {
            Scene s;
            s.SetName("Room");
            Handle<PropertySet> point("point.prop"), bump("bump.prop"), sun("sun.prop");
            s.AddAgent("Near", point, Vector3(1, 0, 0), Quaternion::kIdentity, false);
            s.AddAgent("Bumper", bump, Vector3(2, 0, 0), Quaternion::kIdentity, false);
            s.AddAgent("Far", point, Vector3(3, 0, 0), Quaternion::kIdentity, false);
            if (withSun) s.AddAgent("Sun", sun, Vector3(0, 10, 0), Quaternion::kIdentity, false);
            Handle<PropertySet> none;
            s.AddAgent("Object", none, Vector3(0, 0, 0), Quaternion::kIdentity, false);
            EXPECT_TRUE(Save(s, "room.scene"));
        }
        Scene* room = Handle<Scene>("room.scene").GetObject();
        if (room) room->Initialize();
        return room;
    }
    static Agent* AgentOf(Scene* scene, const char* name) {
        Scene::AgentInfo* info = scene->FindAgentInfo(Symbol(name));
        return info ? info->mpAgent.get() : nullptr;
    }
    std::vector<unsigned char> DrawSphere(const Q5EffectRequest& r, Q5EffectLightsInterface& lights, const char* png);
    static LightInstance* Light(Scene* scene, const char* name) {
        Agent* a = AgentOf(scene, name);
        return a ? a->GetNode()->GetObjData<LightInstance>(Symbol::EmptySymbol, false) : nullptr;
    }
};

}  // namespace

TEST_F(LightsInterfaceTest, SelectionFromASceneFilePutsTheBumpLightFirst) {
    Scene* room = Room();
    ASSERT_NE(room, nullptr);
    Agent* object = AgentOf(room, "Object");
    ASSERT_NE(object, nullptr);
    LightInstance *nearL = Light(room, "Near"), *bumper = Light(room, "Bumper"), *farL = Light(room, "Far");
    ASSERT_TRUE(nearL && bumper && farL);

    Q5EffectLightsInterface lights;
    Q5EffectLightsInterface::Params params;
    params.mLightGroupRadius = 10.0f;
    lights.SetLightsForAgent(object, params, 0.5f, Symbol("room"));
    EXPECT_EQ(lights.mpPointLights[0], bumper);   // nearest first, then the bump light moved to the front
    EXPECT_EQ(lights.mpPointLights[1], nearL);
    EXPECT_EQ(lights.mpPointLights[2], farL);
    EXPECT_EQ(lights.mpDirectional, Light(room, "Sun"));
    EXPECT_EQ(lights.mAmbient.a, 0.5f);
    lights.Commit();
    EXPECT_EQ(lights.GetVariance(), 0u);   // three lights: no count bit

    // Cartoon objects take two at most.
    Q5EffectLightsInterface cartoon;
    params.mbCartoon = true;
    cartoon.SetLightsForAgent(object, params, 1.0f, Symbol("room"));
    cartoon.Commit();
    EXPECT_EQ(cartoon.mpPointLights[0], bumper);
    EXPECT_EQ(cartoon.mpPointLights[1], nearL);
    EXPECT_EQ(cartoon.mpPointLights[2], nullptr);
    EXPECT_EQ(cartoon.GetVariance(), 0x2u);

    // A light switched off is not chosen again once the group has counted the change.
    farL->GetAgent()->GetPropertySet()->SetKeyValue(Symbol("Light Turned On"), false);
    PropertySet::UpdatePropertyChanges();
    room->GetLightGroup(Symbol("room"), false)->PeriodicCall();
    params.mbCartoon = false;
    lights.SetLightsForAgent(object, params, 0.5f, Symbol("room"));
    EXPECT_EQ(lights.mpPointLights[2], nullptr);
    lights.Commit();
    EXPECT_EQ(lights.GetVariance(), 0x2u);

    // Self-illuminated: no lights, white ambient, "_0LGT".
    Q5EffectLightsInterface self;
    Q5EffectLightsInterface::Params selfLit;
    selfLit.mbSelfIlluminated = true;
    self.SetLightsForAgent(object, selfLit, 1.0f, Symbol("room"));
    self.Commit();
    EXPECT_EQ(self.GetVariance(), 0x8u);
    EXPECT_EQ(self.mAmbient, Color(1.0f, 1.0f, 1.0f, 1.0f));

    // An object without a group of that name keeps what it had, even when the
    // group it had changes meanwhile, and its ambient keeps the alpha it had.
    nearL->GetAgent()->GetPropertySet()->SetKeyValue(Symbol("Light Turned On"), false);
    PropertySet::UpdatePropertyChanges();
    room->GetLightGroup(Symbol("room"), false)->PeriodicCall();
    lights.SetLightsForAgent(object, params, 0.25f, Symbol("nowhere"));
    EXPECT_EQ(lights.mpPointLights[0], bumper);
    EXPECT_EQ(lights.mpPointLights[1], nearL);
    EXPECT_EQ(lights.mAmbient.a, 0.5f);
    room->Shutdown();
}

TEST_F(LightsInterfaceTest, VarianceOfLightMappedObjects) {
    Scene* room = Room(false);
    ASSERT_NE(room, nullptr);
    Agent* object = AgentOf(room, "Object");
    Q5EffectLightsInterface lights;
    Q5EffectLightsInterface::Params params;
    params.mbLightMapped = true;
    params.mLightGroupRadius = 10.0f;
    lights.SetLightsForAgent(object, params, 1.0f, Symbol("room"));
    lights.Commit();
    EXPECT_EQ(lights.GetVariance(), 0x1u);   // three lights, none dynamic on light maps: "_VND"
    Light(room, "Far")->mbDynamicOnLightMap = true;
    lights.Commit();
    EXPECT_EQ(lights.GetVariance(), 0x0u);
    room->Shutdown();
}

TEST_F(LightsInterfaceTest, AttenuationAndTheUploadsOfALight) {
    EXPECT_FLOAT_EQ(LightDistanceAttenuation(2.0f, 10.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(LightDistanceAttenuation(6.0f, 10.0f, 2.0f), 0.25f);
    EXPECT_FLOAT_EQ(LightDistanceAttenuation(12.0f, 10.0f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(LightDistanceAttenuation(0.5f, 1.0f, 1.0f), 1.0f);   // equal distances: range 0.001

    Scene* room = Room(false);
    ASSERT_NE(room, nullptr);
    Q5EffectLightsInterface lights;
    Q5EffectLightsInterface::Params params;
    params.mLightGroupRadius = 10.0f;
    lights.SetLightsForAgent(AgentOf(room, "Object"), params, 1.0f, Symbol("room"));
    CaptureEffect effect;
    lights.Apply(&effect, Q5EffectParameters::smAllParameters, nullptr);
    // Colour x dimmer 0.5 x intensity 2; params (1 / range, min, intensity, dynamic); position in object space.
    EXPECT_EQ(effect.mValues[eFXParam_sLight0Color], (std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(effect.mValues[eFXParam_sLight0Params], (std::vector<float>{0.125f, 2.0f, 2.0f, 0.0f}));
    EXPECT_EQ(effect.mValues[eFXParam_sLight0Position], (std::vector<float>{2.0f, 0.0f, 0.0f, 1.0f}));   // the bump light
    EXPECT_EQ(effect.mValues[eFXParam_sLightDirDirection], (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));   // no sun
    CaptureEffect second;
    lights.Apply(&second, Q5EffectParameters::smAllParameters, &lights);
    EXPECT_TRUE(second.Has(eFXParam_sLight0Position));
    EXPECT_FALSE(second.Has(eFXParam_sLight0Color));
    EXPECT_FALSE(second.Has(eFXParam_sAmbientLightColor));
    room->Shutdown();
}

// The authored mesh effect with one point light to the right.
// A sphere of radius 0.8 at the origin drawn at 128 x 128 with the authored
// mesh effect of the request, white, lit by the given lights interface.
std::vector<unsigned char> LightsInterfaceTest::DrawSphere(const Q5EffectRequest& r, Q5EffectLightsInterface& lights,
                                                           const char* png) {
    Q5EffectsManager::FillTables();
    const fs::path shaders = fs::path(QV_SOURCE_DIR) / "GameEngine" / "Effects" / "Shaders";
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return String(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    };
    const String common = read(shaders / "Common.glsl"), text = read(shaders / "NormalMap3Lights.glsl");
    std::unique_ptr<Q5EffectBinary> binary(Q5EffectEnumerator::MakeBinary(
        r, Q5EffectEnumerator::ComposeSource(r, true, common, text), Q5EffectEnumerator::ComposeSource(r, false, common, text)));
    Q5Effect* effect = binary->GetEffect();
    EXPECT_NE(effect, nullptr);
    if (!effect || !effect->ValidateTechnique(0)) {
        ADD_FAILURE() << r.mName << " does not validate";
        return {};
    }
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

    Q5EffectMatricesInterface matrices;
    matrices.Commit();
    Q5EffectMaterialInterface material;
    material.mDiffuseColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    material.Commit();
    Q5EffectTexturesInterface textures;
    textures.SetDiffuseTexture(RenderDevice::mpWhiteTx);
    if (r.mFeatures & 0x8) textures.SetLightmapTexture(RenderDevice::mpBlackTx);
    textures.SetTextureMatrix({0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f);
    textures.Commit();

    Q5RenderInst inst;
    inst.mRenderState = Q5RenderStateBlock::kDefault;
    inst.AddStream(&sphere);
    inst.DrawPrimitive(GL_TRIANGLES, 0, sphere.mNumVerts / 3);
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
    RenderContext::SavePNG(png, 128, 128, pixels);
    return pixels;
}

TEST_F(LightsInterfaceTest, ALitSphereIsBrighterOnTheSideOfItsLight) {
    RenderContext ctx(128, 128, true);
    ASSERT_TRUE(ctx.Ok());
    // One white point light two units to the right of the object.
    LightClass("lamp.prop", LightType::ePointLight, false, Color(1.0f, 1.0f, 1.0f, 1.0f));
    {
        Scene s;
        s.SetName("Lit");
        Handle<PropertySet> lamp("lamp.prop"), none;
        s.AddAgent("Lamp", lamp, Vector3(2, 0, 0), Quaternion::kIdentity, false);
        s.AddAgent("Ball", none, Vector3(0, 0, 0), Quaternion::kIdentity, false);
        ASSERT_TRUE(Save(s, "lit.scene"));
    }
    Scene* lit = Handle<Scene>("lit.scene").GetObject();
    ASSERT_NE(lit, nullptr);
    lit->Initialize();
    Light(lit, "Lamp")->mMaxDistance = 100.0f;
    Light(lit, "Lamp")->mMinDistance = 0.0f;
    Q5EffectLightsInterface lights;
    lights.SetLightsForAgent(AgentOf(lit, "Ball"), {}, 1.0f, Symbol("room"));
    lights.Commit();
    ASSERT_EQ(lights.GetVariance(), 0x4u);   // "_1LGT"
    const auto pixels = DrawSphere({eEffect_NormalMap3Lights, 0, 0x14, "NormalMap3Lights_1LGT_VNTM.q5fxb"}, lights,
                                   "effect-lit-sphere");
    ASSERT_FALSE(pixels.empty());
    const int right = RenderContext::PixelAt(pixels, 128, 100, 64)[0];
    const int left = RenderContext::PixelAt(pixels, 128, 28, 64)[0];
    EXPECT_GT(right, 80);
    EXPECT_LT(left, right / 4);
    EXPECT_EQ(RenderContext::PixelAt(pixels, 128, 2, 2)[0], 0);
    EXPECT_NO_GL_ERRORS(ctx);
    lit->Shutdown();
}

// A scene without lights still has its "default" group once set up, and a
// mesh lit through it shows the scene's ambient colour; a group the scene
// lacks leaves the ambient as new: black, with full alpha.
TEST_F(LightsInterfaceTest, AnUnlitSceneShowsItsAmbientThroughTheDefaultGroup) {
    RenderContext ctx(128, 128, true);
    ASSERT_TRUE(ctx.Ok());
    {
        Scene s;
        s.SetName("Dim");
        Handle<PropertySet> none;
        s.AddAgent("Ball", none, Vector3(0, 0, 0), Quaternion::kIdentity, false);
        ASSERT_TRUE(Save(s, "dim.scene"));
    }
    Scene* dim = Handle<Scene>("dim.scene").GetObject();
    ASSERT_NE(dim, nullptr);
    dim->Initialize();
    dim->SetAmbientColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    const Q5EffectRequest unlit{eEffect_NormalMap3Lights, 0, 0x18, "NormalMap3Lights_0LGT_VNTM.q5fxb"};
    struct Case { const char* group; int centre; Color ambient; };
    for (const Case& k : {Case{"default", 128, Color(0.5f, 0.5f, 0.5f, 1.0f)}, Case{"nowhere", 0, Color::Black}}) {
        Q5EffectLightsInterface lights;
        lights.SetLightsForAgent(AgentOf(dim, "Ball"), {}, 1.0f, Symbol(k.group));
        lights.Commit();
        EXPECT_EQ(lights.GetVariance(), 0x8u);   // "_0LGT"
        EXPECT_EQ(lights.mAmbient, k.ambient) << k.group;
        const auto pixels = DrawSphere(unlit, lights, (std::string("effect-unlit-sphere-") + k.group).c_str());
        ASSERT_FALSE(pixels.empty());
        EXPECT_NEAR(RenderContext::PixelAt(pixels, 128, 64, 64)[0], k.centre, 2) << k.group;
        EXPECT_NEAR(RenderContext::PixelAt(pixels, 128, 40, 80)[1], k.centre, 2) << k.group;   // flat: no light falls off
    }
    EXPECT_NO_GL_ERRORS(ctx);
    dim->Shutdown();
}

// A light-mapped object takes only the lights that are dynamic on light maps;
// the others are in its light map already (here black).
TEST_F(LightsInterfaceTest, ALightMappedSphereIsLitOnlyByItsDynamicLight) {
    RenderContext ctx(128, 128, true);
    ASSERT_TRUE(ctx.Ok());
    LightClass("baked.prop", LightType::ePointLight, false, Color(1.0f, 1.0f, 1.0f, 1.0f), false);
    LightClass("live.prop", LightType::ePointLight, false, Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    {
        Scene s;
        s.SetName("Mapped");
        Handle<PropertySet> baked("baked.prop"), live("live.prop"), none;
        s.AddAgent("Baked", baked, Vector3(2, 0, 0), Quaternion::kIdentity, false);
        s.AddAgent("Live", live, Vector3(-2, 0, 0), Quaternion::kIdentity, false);
        s.AddAgent("Ball", none, Vector3(0, 0, 0), Quaternion::kIdentity, false);
        ASSERT_TRUE(Save(s, "mapped.scene"));
    }
    Scene* mapped = Handle<Scene>("mapped.scene").GetObject();
    ASSERT_NE(mapped, nullptr);
    mapped->Initialize();
    for (const char* name : {"Baked", "Live"}) {
        Light(mapped, name)->mMaxDistance = 100.0f;
        Light(mapped, name)->mMinDistance = 0.0f;
    }
    Q5EffectLightsInterface::Params params;
    params.mbLightMapped = true;
    Q5EffectLightsInterface lights;
    lights.SetLightsForAgent(AgentOf(mapped, "Ball"), params, 1.0f, Symbol("room"));
    lights.Commit();
    ASSERT_EQ(lights.GetVariance(), 0x2u);   // "_2LGT": one light is dynamic, so no "_VND"
    const auto pixels = DrawSphere({eEffect_NormalMap3Lights, 0x8, 0x12, "NormalMap3Lights_LGT_2LGT_VNTM.q5fxb"},
                                   lights, "effect-light-mapped-sphere");
    ASSERT_FALSE(pixels.empty());
    // The baked side shows only what the light does not change: the level at the
    // centre, where the live light grazes the surface.
    const int baked = RenderContext::PixelAt(pixels, 128, 100, 64)[0];
    const int centre = RenderContext::PixelAt(pixels, 128, 64, 64)[0];
    const int live = RenderContext::PixelAt(pixels, 128, 28, 64)[0];
    EXPECT_NEAR(baked, centre, 8);
    EXPECT_GT(live, baked + 60);
    EXPECT_NO_GL_ERRORS(ctx);
    mapped->Shutdown();
}

// The scene's shadow-casting light with cameras 0 and 2 visible, 1 not: slots
// 0 and 1 are filled from cameras 0 and 2, and the variance is "_2SL".
TEST_F(LightsInterfaceTest, ShadowSlotsArePackedByVisibleCamera) {
    Scene* room = Room(false);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->GetShadowLightManager(), nullptr);
    Agent* object = AgentOf(room, "Object");
    Camera viewer;
    Q5EffectShadowsInterface none;
    EXPECT_FALSE(none.SetShadowsForAgent(object, &viewer, true));   // no light casts shadows
    none.Commit();
    EXPECT_EQ(none.GetVariance(), 0u);
    CaptureEffect nothing;
    none.Apply(&nothing, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_TRUE(nothing.mValues.empty());

    LightInstance* light = Light(room, "Near");
    Camera cameras[3];
    light->mNumLightCameras = 3;
    for (int i = 0; i < 3; ++i) light->mpLightCameras[i] = &cameras[i];
    light->mbLightCameraVisible[0] = true;
    light->mbLightCameraVisible[2] = true;
    room->GetShadowLightManager()->mLightObjects[light];
    static Q5Texture maps[3];
    Q5EffectShadowsInterface::spShadowMap = [](int i) { return &maps[i]; };
    Q5EffectShadowsInterface shadows;
    EXPECT_TRUE(shadows.SetShadowsForAgent(object, &viewer, false));
    shadows.Commit();
    EXPECT_EQ(shadows.GetVariance(), 0x40u);
    CaptureEffect effect;
    shadows.Apply(&effect, Q5EffectParameters::smAllParameters, nullptr);
    EXPECT_EQ(effect.mTextures[eFXParam_sShadowMap], &maps[0]);
    EXPECT_EQ(effect.mTextures[eFXParam_sShadowMap1], &maps[2]);
    EXPECT_FALSE(effect.Has(eFXParam_sShadowMap2));
    EXPECT_FALSE(effect.Has(eFXParam_sLightDirShadow2Matrix));
    EXPECT_EQ(effect.mValues[eFXParam_sLightDirShadow1Intensity], (std::vector<float>{2.0f}));
    EXPECT_EQ(effect.mValues[eFXParam_sLightDirShadow1Direction], (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));

    light->mbLightCameraVisible[1] = true;
    light->mNumLightCameras = 3;
    EXPECT_TRUE(shadows.SetShadowsForAgent(object, &viewer, false));
    shadows.Commit();
    EXPECT_EQ(shadows.GetVariance(), 0x20u);   // three: "_3SL"
    Q5EffectShadowsInterface::spShadowMap = nullptr;
    room->GetShadowLightManager()->mLightObjects.clear();
    light->mNumLightCameras = 0;
    room->Shutdown();
}
