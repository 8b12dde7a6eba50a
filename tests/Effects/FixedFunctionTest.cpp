// The fixed-function back end on an OpenGL ES-CM 1.1 context: the effect
// cache, the GL calls of lights, projection and constant streams (through the
// call recorder), and captures of the text, pre-Z and outline-less cartoon
// effects compared with the shader effects of ES 2.0 drawing the same quads.
#include "EffectsFixture.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>

#include "Effects/Q5EffectEnumerator.h"
#include "Effects/Q5EffectLightsInterface.h"
#include "Effects/Q5EffectManagerFFImpl_GL.h"
#include "Effects/Q5EffectMaterialInterface.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "Effects/Q5FFEffects_GL.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Scene/Camera.h"
#include "Scene/LightInstance.h"

namespace {

// A quad x0..x1 by -1..1 at clip depth z as a triangle fan: position, UV (u v
// scaled by uvScale) and RGBA bytes, in a GL buffer.
class Quad : public Q5VertexBuffer {
public:
    Quad(float x0, float x1, float z, float uvScale = 1.0f) {
        struct V {
            float p[3];
            float uv[2];
            unsigned char rgba[4];
        };
        const float s = uvScale;
        const V v[4] = {{{x0, -1, z}, {0, 0}, {255, 255, 255, 255}},
                        {{x1, -1, z}, {s, 0}, {255, 255, 255, 255}},
                        {{x1, 1, z}, {s, s}, {255, 255, 255, 255}},
                        {{x0, 1, z}, {0, s}, {255, 255, 255, 255}}};
        gGL.GenBuffers(1, &mGLBuffer);
        gGL.BindBuffer(GL_ARRAY_BUFFER, mGLBuffer);
        gGL.BufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
        mVertSize = sizeof(V);
        mNumVerts = 4;
        AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
        AddVertexComponent(eVertexStream_UV0, 12, 2, eVCT_Float);
    }
    ~Quad() override { gGL.DeleteBuffers(1, &mGLBuffer); }
};

// The interfaces of one draw: clip-space matrices, a texture, a colour.
struct Draw {
    Q5EffectMatricesInterface matrices;
    Q5EffectTexturesInterface textures;
    Q5EffectMaterialInterface material;
    Q5EffectLightsInterface lights;
    Q5RenderInst inst;

    Draw(Q5VertexBuffer* vb, Q5Texture* texture, const Color& colour) {
        Matrix4 identity;
        identity.Identity();
        matrices.mpCamera = Camera::GetOrthoCamera(identity);
        textures.mpDiffuse = texture;
        material.mDiffuseColor = colour;
        material.mSilhouetteColor = colour;
        for (Q5EffectParameterInterface* i : {static_cast<Q5EffectParameterInterface*>(&matrices),
                                              static_cast<Q5EffectParameterInterface*>(&textures),
                                              static_cast<Q5EffectParameterInterface*>(&material),
                                              static_cast<Q5EffectParameterInterface*>(&lights)})
            i->Commit();
        inst.mpInterfaces[eEffectInterface_Matrices] = &matrices;
        inst.mpInterfaces[eEffectInterface_Textures] = &textures;
        inst.mpInterfaces[eEffectInterface_Material] = &material;
        inst.mpInterfaces[eEffectInterface_Lights] = &lights;
        inst.mRenderState = Q5RenderStateBlock::kDefault;
        inst.AddStream(vb);
        inst.DrawPrimitive(GL_TRIANGLE_FAN, 0, 2);
    }
};

void RunPasses(Q5Effect* effect, const Q5RenderInst& inst) {
    const int passes = effect->Begin();
    for (int p = 0; p < passes; ++p) {
        effect->BeginPass(unsigned(p));
        effect->DrawPrimitives(inst, 0);
        effect->EndPass();
    }
    effect->End();
}

class FixedFunctionTest : public EffectsFixture {
protected:
    // A 64 x 64 context of the version with the effect system up on it.
    bool Start(bool openGL2) {
        Q5EffectsManager::Q5ReleaseEffectsSystem();
        mBinaries.clear();
        mpContext.reset();
        if (!StartGL(openGL2)) return false;
        if (!Q5EffectsManager::Q5InitEffectsSystem()) return false;
        Q5EffectsManager::mCurrentTechnique = openGL2 ? 0 : 6;
        RenderDevice::sbForceAspectRatio = false;
        RenderDevice::SetCurrentViewport(0, 0, 64, 64, 0.0f, 1.0f);
        RenderDevice::ClearColor(false, Color(0.0f, 0.0f, 0.25f, 1.0f));
        RenderDevice::ClearZ();
        RenderDevice::_BindCurrentFrameBuffer();
        Q5FFEffect_GL::PrepareToRender();
        return true;
    }
    // The effect of the type for the running version: built in memory on ES 1.1,
    // composed from the authored shader sources on ES 2.0.
    Q5Effect* EffectOf(Q5EffectType type) {
        if (!mpContext->IsOpenGL2()) {
            Handle<Q5EffectBinary> h = Q5EffectsManager::LoadEffect(type, 0, 0);
            return h.GetObject() ? h.GetObject()->GetEffect() : nullptr;
        }
        const std::string dir = std::string(QV_SOURCE_DIR) + "/GameEngine/Effects/Shaders/";
        auto read = [](const std::string& path) {
            std::string s;
            if (FILE* f = std::fopen(path.c_str(), "rb")) {
                char buf[4096];
                for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
                std::fclose(f);
            }
            return String(s);
        };
        const Q5EffectRequest r{type, 0, 0, String()};
        const String common = read(dir + "Common.glsl");
        const String text = read(dir + Q5EffectEnumerator::SourceFileName(type).c_str());
        mBinaries.emplace_back(Q5EffectEnumerator::MakeBinary(r, Q5EffectEnumerator::ComposeSource(r, true, common, text),
                                                              Q5EffectEnumerator::ComposeSource(r, false, common, text)));
        return mBinaries.back()->GetEffect();
    }
    // 2 x 2 texels, red on the left and white on the right, nearest sampling.
    std::unique_ptr<Q5Texture> Checker() {
        auto t = std::make_unique<Q5Texture>();
        t->CreateTexture(2, 2, true, false);
        t->SetFiltered(false);
        unsigned char texels[] = {255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255};
        t->UpdateTexture(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        return t;
    }
    Q5EffectManagerFFImpl_GL* Backend() { return dynamic_cast<Q5EffectManagerFFImpl_GL*>(Q5EffectsManager::mpImpl); }

    std::vector<std::unique_ptr<Q5EffectBinary>> mBinaries;
};

// Pixels that differ by more than 3 in a channel.
int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a[i + size_t(c)]) - int(b[i + size_t(c)])) > 3) {
                ++n;
                break;
            }
    return n;
}

bool Near(std::array<int, 4> p, std::array<int, 4> q) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - q[i]) > 3) return false;
    return true;
}

}  // namespace

TEST_F(FixedFunctionTest, EffectsAreBuiltOncePerCombinationAndOnlyForTheEightTypes) {
    ASSERT_TRUE(Start(false));
    ASSERT_NE(Backend(), nullptr);
    Handle<Q5EffectBinary> a = Q5EffectsManager::LoadEffect(eEffect_NormalMap3Lights, 0x8, 0x4);
    Handle<Q5EffectBinary> b = Q5EffectsManager::LoadEffect(eEffect_NormalMap3Lights, 0x8, 0x4);
    Handle<Q5EffectBinary> c = Q5EffectsManager::LoadEffect(eEffect_NormalMap3Lights, 0x8, 0x2);
    ASSERT_TRUE(a.GetObject());
    EXPECT_EQ(a.GetObject(), b.GetObject());
    EXPECT_NE(a.GetObject(), c.GetObject());
    EXPECT_EQ(a.GetObjectName(), "");
    EXPECT_EQ(Backend()->_GetEffectEntry(eEffect_NormalMap3Lights, 0x8, 0x2)->mHandle.GetObject(), c.GetObject());

    struct Row { Q5EffectType type; bool built; };
    const Row rows[] = {{eEffect_NormalMap3Lights, true}, {eEffect_NPRendering, true},
                        {eEffect_NPRenderingNoSilhouette, true}, {eEffect_NPRenderingEnv, true},
                        {eEffect_NPRenderingSmooth, true}, {eEffect_Text, true}, {eEffect_Movie, false},
                        {eEffect_ScenePreZ, true}, {eEffect_ScenePreZAlphaTest, true}, {eEffect_SceneGlow, false}};
    for (const Row& r : rows) {
        mLog.clear();
        Handle<Q5EffectBinary> h = Q5EffectsManager::LoadEffect(r.type, 0, 0);
        EXPECT_EQ(h.GetObject() != nullptr, r.built) << Q5EffectsManager::kEffectName[r.type];
        if (r.built) {
            Q5Effect* e = h.GetObject()->GetEffect();
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->GetEffectType(), r.type);
            EXPECT_TRUE(e->ValidateTechnique(6));
            EXPECT_FALSE(e->ValidateTechnique(0));
            EXPECT_EQ(h.GetObject()->GetVariance(0).GetObject(), h.GetObject());
        } else {
            ASSERT_EQ(mLog.size(), 1u);
            EXPECT_EQ(mLog[0], std::string("WARNING! Failed to load effect ") + Q5EffectsManager::kEffectName[r.type] +
                                   " with features = 0, variance = 0");
        }
    }
    EXPECT_NE(dynamic_cast<Q5FFEffectCartoonEnv_GL*>(Q5EffectsManager::LoadEffect(eEffect_NPRenderingEnv, 0, 0)->GetEffect()),
              nullptr);
    // A device reset keeps effects that exist in memory only.
    Q5Effect* before = a.GetObject()->GetEffect();
    a.GetObject()->OnDeviceReset();
    EXPECT_EQ(a.GetObject()->GetEffect(), before);
    // The technique search settles on 6.
    EXPECT_EQ(Q5EffectsManager::SetEffectTechnique(0), 6);
    EXPECT_NO_GL_ERRORS(*mpContext);
}

// "_1LGT": point light 0 takes GL light 0 and the directional light GL light
// 1; the two lights are set with their colours and kinds of position.
TEST_F(FixedFunctionTest, OneLightMeshUsesGLLightsZeroAndOne) {
    ASSERT_TRUE(Start(false));
    Q5Effect* effect = Q5EffectsManager::LoadEffect(eEffect_NormalMap3Lights, 0, 0x4)->GetEffect();
    ASSERT_NE(effect, nullptr);
    LightInstance point(nullptr), sun(nullptr);
    point.SetColor(Color(1.0f, 0.5f, 0.25f, 1.0f));
    point.SetIntensity(2.0f);
    point.SetDimmer(0.5f);
    sun.SetColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    sun.SetDimmer(1.0f);
    Quad quad(-1, 1, 0);
    auto texture = Checker();
    Draw d(&quad, texture.get(), Color(1, 1, 1, 1));
    d.lights.mpPointLights[0] = &point;
    d.lights.mpDirectional = &sun;
    d.lights.mAmbient = Color(0.1f, 0.2f, 0.3f, 1.0f);
    d.lights.Commit();

    GLCallRecorder recorder;
    RunPasses(effect, d.inst);
    std::vector<std::vector<double>> diffuse;
    for (const GLCallRecorder::Call& c : recorder.GetCalls())
        if (c.mName == "glLightfv" && c.mArgs[1] == GL_DIFFUSE) diffuse.push_back(c.mArgs);
    ASSERT_EQ(diffuse.size(), 2u);
    EXPECT_EQ(diffuse[0], (std::vector<double>{GL_LIGHT0, GL_DIFFUSE, 1.0, 0.5, 0.25, 1.0}));
    EXPECT_EQ(diffuse[1], (std::vector<double>{GL_LIGHT1, GL_DIFFUSE, 0.0, 1.0, 0.0, 1.0}));
    int enabledLights = 0;
    for (const GLCallRecorder::Call& c : recorder.GetCalls()) {
        if (c.mName == "glEnable" && c.mArgs[0] >= GL_LIGHT0 && c.mArgs[0] < GL_LIGHT0 + 8) {
            EXPECT_LE(c.mArgs[0], GL_LIGHT1);
            ++enabledLights;
        }
        if (c.mName == "glLightfv" && c.mArgs[1] == GL_POSITION) {
            EXPECT_EQ(c.mArgs[5], c.mArgs[0] == GL_LIGHT0 ? 1.0 : 0.0) << "point light: w 1; directional: w 0";
            // GL takes the way towards a directional light: against the way it shines.
            const Vector3 towards = -sun.GetDirection();
            if (c.mArgs[0] == GL_LIGHT1) {
                EXPECT_EQ(c.mArgs, (std::vector<double>{GL_LIGHT1, GL_POSITION, towards.x, towards.y, towards.z, 0.0}));
            }
        }
        if (c.mName == "glLightModelfv") {
            EXPECT_EQ(c.mArgs, (std::vector<double>{GL_LIGHT_MODEL_AMBIENT, 0.1f, 0.2f, 0.3f, 1.0}));
        }
    }
    EXPECT_EQ(enabledLights, 2);
    EXPECT_EQ(recorder.Count("glPushMatrix"), recorder.Count("glPopMatrix"));
    EXPECT_NO_GL_ERRORS(*mpContext);
}

// A light-mapped mesh whose lights are not dynamic on light maps: lighting
// off, the ambient colour as the constant input of unit 0.
TEST_F(FixedFunctionTest, LightMappedMeshWithStaticLightsUsesTheAmbientConstant) {
    ASSERT_TRUE(Start(false));
    // Light-mapped ("_LGT") with specular ("_SPC").
    Q5Effect* effect = Q5EffectsManager::LoadEffect(eEffect_NormalMap3Lights, 0x48, 0)->GetEffect();
    ASSERT_NE(effect, nullptr);
    LightInstance point(nullptr);
    point.SetDimmer(1.0f);
    Quad quad(-1, 1, 0);
    Draw d(&quad, nullptr, Color(1, 1, 1, 1));
    // The exponent of an eccentricity of 0: more than GL ES 1.1 takes as shininess.
    d.material.mSpecularExponent = Q5EffectMaterialInterface::kMaxSpecularExponent;
    d.material.Commit();
    d.lights.mpPointLights[0] = &point;
    d.lights.mAmbient = Color(0.5f, 0.25f, 0.125f, 1.0f);
    d.lights.Commit();
    GLCallRecorder recorder;
    RunPasses(effect, d.inst);
    bool constant = false, colour = false;
    for (const GLCallRecorder::Call& c : recorder.GetCalls()) {
        EXPECT_FALSE(c.mName == "glEnable" && c.mArgs[0] == GL_LIGHTING);
        if (c.mName == "glTexEnvi" && c.mArgs[1] == GL_SRC1_RGB && c.mArgs[2] == GL_CONSTANT) constant = true;
        if (c.mName == "glTexEnvfv" && c.mArgs[1] == GL_TEXTURE_ENV_COLOR)
            colour = c.mArgs == std::vector<double>{GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 0.5, 0.25, 0.125, 1.0};
    }
    EXPECT_TRUE(constant);
    EXPECT_TRUE(colour);
    bool shininess = false;
    for (const GLCallRecorder::Call& c : recorder.GetCalls())
        if (c.mName == "glMaterialf" && c.mArgs[1] == GL_SHININESS) shininess = c.mArgs[2] == 128.0;
    EXPECT_TRUE(shininess) << "held at 128";
    // Once the light is dynamic on light maps it lights the object.
    point.SetDynamicOnLightMap(true);
    recorder.Clear();
    RunPasses(effect, d.inst);
    EXPECT_EQ(recorder.Count("glLightfv") > 0, true);
    EXPECT_NO_GL_ERRORS(*mpContext);
}

// Two draws with one camera load the projection once; the next frame loads it again.
TEST_F(FixedFunctionTest, ProjectionIsLoadedOncePerFrameAndCamera) {
    ASSERT_TRUE(Start(false));
    Q5Effect* effect = Q5EffectsManager::LoadEffect(eEffect_ScenePreZ, 0, 0)->GetEffect();
    Quad quad(-1, 1, 0);
    Draw first(&quad, nullptr, Color(1, 1, 1, 1)), second(&quad, nullptr, Color(1, 1, 1, 1));
    second.matrices.mWorld.m[3][0] = 0.5f;   // another object, same camera
    second.matrices.Commit();
    auto projections = [](const GLCallRecorder& r) {
        int n = 0;
        for (const GLCallRecorder::Call& c : r.GetCalls()) n += c.mName == "glMatrixMode" && c.mArgs[0] == GL_PROJECTION;
        return n;
    };
    GLCallRecorder recorder;
    RunPasses(effect, first.inst);
    RunPasses(effect, second.inst);
    EXPECT_EQ(projections(recorder), 1);
    EXPECT_EQ(recorder.Count("glLoadMatrixf"), 3);   // the projection, then each object's modelview
    Q5EffectsManager::PrepareToRender();
    recorder.Clear();
    RunPasses(effect, first.inst);
    EXPECT_EQ(projections(recorder), 1);
    // A new effect system (as on a new context) loads it again for the same camera.
    RunPasses(effect, first.inst);
    Q5EffectsManager::Q5ReleaseEffectsSystem();
    ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
    effect = Q5EffectsManager::LoadEffect(eEffect_ScenePreZ, 0, 0)->GetEffect();
    recorder.Clear();
    RunPasses(effect, first.inst);
    EXPECT_EQ(projections(recorder), 1);
    EXPECT_NO_GL_ERRORS(*mpContext);
}

// A buffer whose colour stream holds one constant value sets the current colour.
TEST_F(FixedFunctionTest, ConstantColourStreamSetsTheCurrentColour) {
    ASSERT_TRUE(Start(false));
    Q5Effect* effect = Q5EffectsManager::LoadEffect(eEffect_NormalMap3Lights, 0, 0x8)->GetEffect();
    Quad quad(-1, 1, 0);
    Q5VertexBuffer colour;
    colour.mVertSize = 16;
    colour.AddVertexComponent(eVertexStream_Color, 0, 4, eVCT_Float);
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    colour.SetConstantValue(value);
    Draw d(&quad, nullptr, Color(1, 1, 1, 1));
    d.inst.AddStream(&colour);
    GLCallRecorder recorder;
    RunPasses(effect, d.inst);
    bool set = false;
    for (const GLCallRecorder::Call& c : recorder.GetCalls()) {
        if (c.mName == "glColor4f" && c.mArgs == std::vector<double>{0.25, 0.5, 0.75, 1.0}) set = true;
        EXPECT_FALSE(c.mName == "glEnableClientState" && c.mArgs[0] == GL_COLOR_ARRAY);
    }
    EXPECT_TRUE(set);
    EXPECT_NO_GL_ERRORS(*mpContext);
}

// The same textured, colour-modulated text quad on both versions.
TEST_F(FixedFunctionTest, TextQuadMatchesTheShaderPath) {
    std::vector<unsigned char> image[2];
    for (bool openGL2 : {false, true}) {
        ASSERT_TRUE(Start(openGL2));
        Q5Effect* effect = EffectOf(eEffect_Text);
        ASSERT_NE(effect, nullptr);
        auto texture = Checker();
        // Both paths read the text's UVs as plain floats.
        Quad quad(-0.5f, 0.5f, 0.0f, 1.0f);
        Draw d(&quad, texture.get(), Color(0.5f, 1.0f, 0.25f, 1.0f));
        RunPasses(effect, d.inst);
        image[openGL2] = RenderContext::ReadPixels(0, 0, 64, 64);
        RenderContext::SavePNG(openGL2 ? "ff-text-es2" : "ff-text-es1", 64, 64, image[openGL2]);
        EXPECT_NO_GL_ERRORS(*mpContext);
    }
    EXPECT_LE(Differing(image[0], image[1]), 64 * 2) << "at most one column of edge pixels";
    // Background, red half, white half.
    EXPECT_TRUE(Near(RenderContext::PixelAt(image[0], 64, 4, 32), {0, 0, 64, 255}));
    EXPECT_TRUE(Near(RenderContext::PixelAt(image[0], 64, 24, 32), {128, 0, 0, 255}));
    EXPECT_TRUE(Near(RenderContext::PixelAt(image[0], 64, 40, 32), {128, 255, 64, 255}));
}

// Pre-Z writes depth only; a quad drawn after it shows where the depth stopped it.
TEST_F(FixedFunctionTest, PreZMatchesTheShaderPath) {
    std::vector<unsigned char> depthOnly[2], image[2];
    for (bool openGL2 : {false, true}) {
        ASSERT_TRUE(Start(openGL2));
        Q5Effect* preZ = EffectOf(eEffect_ScenePreZ);
        Q5Effect* text = EffectOf(eEffect_Text);
        ASSERT_TRUE(preZ && text);
        auto texture = Checker();
        Quad left(-1.0f, 0.0f, -0.5f), full(-1.0f, 1.0f, 0.5f, 1.0f);
        Draw z(&left, nullptr, Color(1, 1, 1, 1));
        z.inst.mRenderState.InternalSetRenderState(3, 1);   // depth writes on
        // The shader pass takes its states from the draw; the fixed-function
        // pass turns colour writes off whatever the draw asks.
        if (openGL2) z.inst.mRenderState.InternalSetRenderState(14, 0);
        RunPasses(preZ, z.inst);
        depthOnly[openGL2] = RenderContext::ReadPixels(0, 0, 64, 64);
        Draw d(&full, texture.get(), Color(1, 1, 1, 1));
        RunPasses(text, d.inst);
        image[openGL2] = RenderContext::ReadPixels(0, 0, 64, 64);
        RenderContext::SavePNG(openGL2 ? "ff-prez-es2" : "ff-prez-es1", 64, 64, image[openGL2]);
        EXPECT_NO_GL_ERRORS(*mpContext);
    }
    for (const auto& img : depthOnly)
        for (int x : {4, 30, 60}) EXPECT_TRUE(Near(RenderContext::PixelAt(img, 64, x, 32), {0, 0, 64, 255})) << x;
    EXPECT_LE(Differing(image[0], image[1]), 64 * 2);
    // The left half stays the clear colour on one of the two sides of the depth test.
    const bool leftCleared = Near(RenderContext::PixelAt(image[0], 64, 8, 32), {0, 0, 64, 255});
    const bool rightCleared = Near(RenderContext::PixelAt(image[0], 64, 56, 32), {0, 0, 64, 255});
    EXPECT_TRUE(leftCleared);
    EXPECT_FALSE(rightCleared);
}

// Cartoon sets without outline draw untextured in magenta on ES 1.1.
TEST_F(FixedFunctionTest, CartoonWithoutOutlineDrawsMagenta) {
    ASSERT_TRUE(Start(false));
    Q5Effect* effect = EffectOf(eEffect_NPRenderingNoSilhouette);
    auto texture = Checker();
    Quad quad(-0.5f, 0.5f, 0.0f);
    Draw d(&quad, texture.get(), Color(1, 1, 1, 1));
    RunPasses(effect, d.inst);
    const auto pixels = RenderContext::ReadPixels(0, 0, 64, 64);
    for (int x : {20, 40}) EXPECT_TRUE(Near(RenderContext::PixelAt(pixels, 64, x, 32), {255, 0, 255, 255})) << x;
    EXPECT_TRUE(Near(RenderContext::PixelAt(pixels, 64, 4, 32), {0, 0, 64, 255}));
    EXPECT_NO_GL_ERRORS(*mpContext);
}

TEST(FixedFunctionAttenuation, PointLightFalloffByDistanceMode) {
    struct Case { float D, d; bool comp; float linear, quadratic; };
    const Case cases[] = {
        {10.0f, 1.0f, false, 0.0f, 0.9f / (0.1f * 100.0f)},
        {10.0f, 7.0f, true, 0.0f, 0.5f / (0.5f * 900.0f)},            // r = 0.3
        {10.0f, 5.0f, true, 0.465f / 1.4f, 0.465f / (400.0f * 0.07f)}, // r = 0.5
        {10.0f, 1.0f, true, 0.95f / 1.0f, 0.0f},                       // r = 0.9
        {0.0f, 0.0f, false, 0.0f, 0.0f},                               // no range: no falloff
    };
    for (const Case& c : cases) {
        float linear = -1, quadratic = -1;
        Q5FFEffectMesh_GL::Attenuation(c.D, c.d, c.comp, linear, quadratic);
        EXPECT_FLOAT_EQ(linear, c.linear) << c.D << " " << c.d;
        EXPECT_FLOAT_EQ(quadratic, c.quadratic) << c.D << " " << c.d;
    }
}

// The cartoon effect: the outline pass in the silhouette colour with culling
// inverted, then the ramp pass with the lighting byte through unit 0 and the
// texture coordinates through unit 1.
TEST_F(FixedFunctionTest, CartoonPassesMapStreamsToTheirUnits) {
    ASSERT_TRUE(Start(false));
    Q5Effect* effect = EffectOf(eEffect_NPRendering);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetNumPasses(6), 2);
    // Positions (shorts) at 0, outline positions at 6, lighting byte pair at 12, UVs at 14; in plain memory.
    Q5VertexBuffer vb;
    vb.CreateStream(4, 20, 0, eVBUsage_Memory);
    vb.AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Short);
    vb.AddVertexComponent(eVertexStream_OutlinePosition, 6, 3, eVCT_Short);
    vb.AddVertexComponent(eVertexStream_Unused11, 12, 2, eVCT_Byte);
    vb.AddVertexComponent(eVertexStream_UV0, 16, 2, eVCT_Short);
    ASSERT_TRUE(vb.Lock());
    std::memset(vb.GetData(), 0, 80);
    const double base = double(uintptr_t(vb.GetData()));
    vb.Unlock();
    Draw d(&vb, nullptr, Color(0.25f, 0.5f, 0.75f, 1.0f));
    GLCallRecorder recorder;
    RunPasses(effect, d.inst);

    std::vector<std::string> seen;
    int pass = -1;
    for (const GLCallRecorder::Call& c : recorder.GetCalls()) {
        if (c.mName == "glDrawArrays") ++pass;
        if (c.mName == "glColor4f" && pass == -1) {
            EXPECT_EQ(c.mArgs, (std::vector<double>{0.25, 0.5, 0.75, 1.0})) << "outline in the silhouette colour";
        }
        if (c.mName == "glFrontFace") seen.push_back("front " + std::to_string(int(c.mArgs[0])) + " pass " + std::to_string(pass));
        if (c.mName == "glClientActiveTexture") seen.push_back("client " + std::to_string(int(c.mArgs[0] - GL_TEXTURE0)));
        if (c.mName == "glTexCoordPointer")
            seen.push_back("coords " + std::to_string(int(c.mArgs[0])) + " type " + std::to_string(int(c.mArgs[1])) +
                           " at " + std::to_string(int(c.mArgs[3] - base)));
        if (c.mName == "glVertexPointer")
            seen.push_back("vertex at " + std::to_string(int(c.mArgs[3] - base)));
    }
    // Within a pass the streams are set, and at its end cleared, in slot order.
    const std::vector<std::string> want = {
        "front " + std::to_string(GL_CW) + " pass -1",   // inverted culling for the outline
        "vertex at 0",
        "front " + std::to_string(GL_CCW) + " pass 0",
        "client 1", "coords 2 type " + std::to_string(GL_SHORT) + " at 16",   // UVs: unit 1
        "vertex at 6",                                                        // outline positions
        "client 0", "coords 2 type " + std::to_string(GL_BYTE) + " at 12",   // lighting byte: unit 0
        "client 1", "client 0",
    };
    std::vector<std::string> got;
    for (const std::string& s : seen)
        if (std::find(want.begin(), want.end(), s) != want.end()) got.push_back(s);
    EXPECT_EQ(got, want);
    EXPECT_EQ(recorder.Count("glDrawArrays"), 2);

    // A plain-memory buffer without storage feeds no client array.
    Q5VertexBuffer empty;
    empty.mUsage = eVBUsage_Memory;
    empty.mVertSize = 20;
    empty.AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Short);
    Draw e(&empty, nullptr, Color(1, 1, 1, 1));
    recorder.Clear();
    RunPasses(effect, e.inst);
    EXPECT_EQ(recorder.Count("glVertexPointer"), 0);
    EXPECT_NO_GL_ERRORS(*mpContext);
}
