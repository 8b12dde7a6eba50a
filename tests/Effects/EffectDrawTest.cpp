// The shader effect drawing: a textured, colour-modulated quad read back as
// pixels; alpha-test emulation on a horizontal alpha gradient; attribute slots
// a later buffer does not feed; interfaces of equal hash applied once a pass.
#include "EffectsFixture.h"

#include "Effects/Q5EffectMaterialInterface.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectParameterInterface.h"
#include <cstring>
#include <functional>
#include <utility>
#include "Platforms/GL/GLCallRecorder.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"

namespace {

// Position (a0) and UV (a1), both floats.
const char* kTexturedVertex =
    "attribute vec3 a0;\n"
    "attribute vec2 a1;\n"
    "varying vec2 vUV;\n"
    "void main() { vUV = a1; gl_Position = vec4(a0, 1.0); }\n";
// sDiffuseMap (0x27) times sMaterialDiffuseColor (0x4c).
const char* kTexturedFragment =
    "precision mediump float;\n"
    "uniform sampler2D p27;\n"
    "uniform vec4 p4c;\n"
    "varying vec2 vUV;\n"
    "void main() { gl_FragColor = texture2D(p27, vUV) * p4c; }\n";
// Alpha from the UV's u, emulated alpha test with sAlphaTestRef (0x68) and sAlphaTestDirection (0x69).
const char* kAlphaFragment =
    "precision mediump float;\n"
    "uniform float p68;\n"
    "uniform float p69;\n"
    "varying vec2 vUV;\n"
    "void main() {\n"
    "    if (vUV.x * p69 > p68) discard;\n"
    "    gl_FragColor = vec4(1.0, 1.0, 1.0, vUV.x);\n"
    "}\n";
// Position and normal (a2): the normal shows as colour.
const char* kNormalVertex =
    "attribute vec3 a0;\n"
    "attribute vec3 a2;\n"
    "varying vec3 vN;\n"
    "void main() { vN = a2; gl_Position = vec4(a0, 1.0); }\n";
const char* kNormalFragment =
    "precision mediump float;\n"
    "varying vec3 vN;\n"
    "void main() { gl_FragColor = vec4(vN, 1.0); }\n";

// A full-screen quad as a triangle fan, x y z u v per vertex, in a GL buffer.
class QuadBuffer : public Q5VertexBuffer {
public:
    explicit QuadBuffer(bool withUV = true, bool withNormal = false) {
        const float v[] = {-1, -1, 0, 0, 0, 0, 0, 1,
                           1, -1, 0, 1, 0, 0, 0, 1,
                           1, 1, 0, 1, 1, 0, 0, 1,
                           -1, 1, 0, 0, 1, 0, 0, 1};
        gGL.GenBuffers(1, &mGLBuffer);
        gGL.BindBuffer(GL_ARRAY_BUFFER, mGLBuffer);
        gGL.BufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
        mVertSize = 8 * 4;
        mNumVerts = 4;
        AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
        if (withUV) AddVertexComponent(eVertexStream_UV0, 12, 2, eVCT_Float);
        if (withNormal) AddVertexComponent(eVertexStream_Normal, 20, 3, eVCT_Float);
    }
    ~QuadBuffer() override { gGL.DeleteBuffers(1, &mGLBuffer); }
};

// An interface whose hash the test sets; it counts how often it is applied.
class CountingInterface : public Q5EffectParameterInterface {
public:
    void Commit() override {}
    void Apply(Q5Effect*, const Q5EffectParameters&, const Q5EffectParameterInterface* previous) override {
        ++mApplied;
        mpPrevious = previous;
    }
    void ApplyFixed(Q5Effect*, const Q5EffectParameterInterface*) override {}
    void SetHash(uint32_t h) { mHash = h; }
    int mApplied = 0;
    const Q5EffectParameterInterface* mpPrevious = nullptr;
};

class EffectDrawTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        ASSERT_TRUE(StartGL());
        ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
        RenderDevice::sbForceAspectRatio = false;
        RenderDevice::SetCurrentViewport(0, 0, 64, 64, 0.0f, 1.0f);
        RenderDevice::ClearColor(false, Color(0.0f, 0.0f, 0.0f, 1.0f));
        RenderDevice::_BindCurrentFrameBuffer();
    }
    // An effect of one pass that takes its states from the instance.
    Q5CgEffect_GL* Effect(const char* vs, const char* fs) {
        Q5EffectBinaryDataCg::Pass pass = MakePass(vs, fs);
        pass.mStateMask = Q5RenderStateBlock::kEmpty;
        mBinary.reset(MakeBinary(5, 0, 0, MakeData({{0, {pass}}})));
        return dynamic_cast<Q5CgEffect_GL*>(mBinary->GetEffect());
    }
    Q5RenderInst Inst(Q5VertexBuffer* vb) {
        Q5RenderInst inst;
        inst.mRenderState = Q5RenderStateBlock::kDefault;
        inst.AddStream(vb);
        inst.DrawPrimitive(GL_TRIANGLE_FAN, 0, 2);
        return inst;
    }
    std::unique_ptr<Q5EffectBinary> mBinary;
};

}  // namespace

TEST_F(EffectDrawTest, TexturedColourModulatedQuad) {
    Q5CgEffect_GL* effect = Effect(kTexturedVertex, kTexturedFragment);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->ValidateTechnique(0));
    // 2 x 2 texels: red on the left, white on the right; nearest sampling.
    Q5Texture texture;
    texture.CreateTexture(2, 2, true, false);
    texture.SetFiltered(false);
    unsigned char texels[] = {255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    texture.UpdateTexture(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    QuadBuffer quad;
    const Q5RenderInst inst = Inst(&quad);

    ASSERT_EQ(effect->Begin(), 1);
    effect->BeginPass(0);
    effect->SetTexture(eFXParam_sDiffuseMap, &texture);
    EXPECT_TRUE(effect->SetFXConst(eFXParam_sMaterialDiffuseColor, Color(0.5f, 1.0f, 0.25f, 1.0f)));
    EXPECT_FALSE(effect->SetFXConst(eFXParam_sWorldMatrix, Matrix4()));   // not used by the pass
    effect->DrawPrimitives(inst, 0);
    effect->EndPass();
    effect->End();

    const auto pixels = RenderContext::ReadPixels(0, 0, 64, 64);
    RenderContext::SavePNG("effect-textured-quad", 64, 64, pixels);
    auto near = [](std::array<int, 4> p, std::array<int, 4> q) {
        for (int i = 0; i < 4; ++i)
            if (std::abs(p[i] - q[i]) > 2) return false;
        return true;
    };
    for (int y : {8, 32, 56}) {
        EXPECT_TRUE(near(RenderContext::PixelAt(pixels, 64, 10, y), {128, 0, 0, 255})) << y;
        EXPECT_TRUE(near(RenderContext::PixelAt(pixels, 64, 54, y), {128, 255, 64, 255})) << y;
    }
    EXPECT_NO_GL_ERRORS(*mpContext);
}

// Alpha runs 0 to 1 from left to right; reference 128 keeps the half the function names.
TEST_F(EffectDrawTest, AlphaEmulationKeepsWhatEachFunctionNames) {
    Q5CgEffect_GL* effect = Effect(kTexturedVertex, kAlphaFragment);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->ValidateTechnique(0));
    QuadBuffer quad;
    struct Case { int func; bool left, right; };
    const Case cases[] = {{1, false, false}, {2, true, false}, {4, true, false}, {5, false, true},
                          {7, false, true}, {8, true, true}};
    for (const Case& c : cases) {
        RenderDevice::ClearColor(false, Color(0.0f, 0.0f, 0.0f, 1.0f));
        RenderDevice::_BindCurrentFrameBuffer();
        Q5RenderInst inst = Inst(&quad);
        inst.mRenderState.InternalSetRenderState(7, 1);   // the test on
        inst.mRenderState.InternalSetRenderState(8, unsigned(c.func));
        inst.mRenderState.InternalSetRenderState(9, 128);
        effect->Begin();
        effect->BeginPass(0);
        effect->DrawPrimitives(inst, 0);
        effect->EndPass();
        effect->End();
        const auto pixels = RenderContext::ReadPixels(0, 0, 64, 64);
        if (c.func == 5) RenderContext::SavePNG("effect-alpha-greater", 64, 64, pixels);
        // Count the kept columns on one row.
        int kept = 0;
        for (int x = 0; x < 64; ++x) kept += RenderContext::PixelAt(pixels, 64, x, 32)[0] == 255;
        EXPECT_EQ(kept, (c.left ? 32 : 0) + (c.right ? 32 : 0)) << "function " << c.func;
        EXPECT_EQ(RenderContext::PixelAt(pixels, 64, 4, 32)[0] == 255, c.left) << "function " << c.func;
        EXPECT_EQ(RenderContext::PixelAt(pixels, 64, 60, 32)[0] == 255, c.right) << "function " << c.func;
    }
    EXPECT_NO_GL_ERRORS(*mpContext);
}

TEST_F(EffectDrawTest, EqualAndNotEqualLeaveTheAlphaUniformsAlone) {
    Q5CgEffect_GL* effect = Effect(kTexturedVertex, kAlphaFragment);
    ASSERT_NE(effect, nullptr);
    QuadBuffer quad;
    for (int func : {3, 6}) {
        Q5RenderInst inst = Inst(&quad);
        inst.mRenderState.InternalSetRenderState(7, 1);
        inst.mRenderState.InternalSetRenderState(8, unsigned(func));
        GLCallRecorder recorder;
        effect->Begin();
        effect->BeginPass(0);
        effect->DrawPrimitives(inst, 0);
        effect->EndPass();
        effect->End();
        EXPECT_EQ(recorder.Count("glUniform1f"), 0) << func;
        EXPECT_EQ(recorder.Count("glDrawArrays"), 1) << func;
    }
}

// The second draw's buffer has no normals: the normal slot is disabled and reads (0, 0, 1, 0).
TEST_F(EffectDrawTest, SlotsALaterBufferDoesNotFeedAreDisabledAndReadTheConstant) {
    Q5CgEffect_GL* effect = Effect(kNormalVertex, kNormalFragment);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->ValidateTechnique(0));
    const int normalLoc = effect->mTechniques[0].mPasses[0].mAttributeLocations[eVertexStream_Normal];
    ASSERT_GE(normalLoc, 0);
    QuadBuffer withNormals(false, true), without(false, false);
    const Q5RenderInst first = Inst(&withNormals), second = Inst(&without);
    effect->Begin();
    effect->BeginPass(0);
    effect->DrawPrimitives(first, 0);
    auto pixels = RenderContext::ReadPixels(0, 0, 64, 64);
    EXPECT_EQ(RenderContext::PixelAt(pixels, 64, 32, 32), (std::array<int, 4>{0, 0, 255, 255}));   // normal (0, 0, 1)
    GLCallRecorder recorder;
    effect->DrawPrimitives(second, 0);
    effect->EndPass();
    effect->End();
    const auto calls = recorder.GetCalls();
    int disableAt = -1, constantAt = -1;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].mName == "glDisableVertexAttribArray" && calls[i].mArgs[0] == normalLoc && disableAt < 0) disableAt = int(i);
        if (calls[i].mName == "glVertexAttrib4fv" && calls[i].mArgs[0] == normalLoc) constantAt = int(i);
    }
    ASSERT_GE(disableAt, 0);
    ASSERT_GE(constantAt, 0);
    EXPECT_LT(disableAt, constantAt);
    EXPECT_EQ(Q5CgEffect_GL::smStreamSources[normalLoc], nullptr);
    EXPECT_NO_GL_ERRORS(*mpContext);
}

TEST_F(EffectDrawTest, AnInterfaceOfEqualHashIsAppliedOncePerPass) {
    Q5CgEffect_GL* effect = Effect(kTexturedVertex, kTexturedFragment);   // needs material and textures
    ASSERT_NE(effect, nullptr);
    QuadBuffer quad;
    CountingInterface material, sameContent, matrices;
    material.SetHash(11);
    sameContent.SetHash(11);
    matrices.SetHash(5);
    Q5RenderInst a = Inst(&quad), b = Inst(&quad);
    a.mpInterfaces[eEffectInterface_Material] = &material;
    b.mpInterfaces[eEffectInterface_Material] = &sameContent;
    a.mpInterfaces[eEffectInterface_Matrices] = &matrices;   // the effect reads no matrix: never applied
    effect->Begin();
    effect->BeginPass(0);
    EXPECT_TRUE(effect->SetPrarametersForRendering(a));
    effect->DrawPrimitives(a, 0);
    effect->DrawPrimitives(b, 0);
    EXPECT_EQ(material.mApplied, 1);
    EXPECT_EQ(sameContent.mApplied, 0);
    sameContent.SetHash(12);
    effect->DrawPrimitives(b, 0);
    EXPECT_EQ(sameContent.mApplied, 1);
    EXPECT_EQ(sameContent.mpPrevious, &material);
    effect->EndPass();
    effect->BeginPass(0);
    effect->DrawPrimitives(a, 0);
    EXPECT_EQ(material.mApplied, 2);
    EXPECT_EQ(material.mpPrevious, nullptr);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(matrices.mApplied, 0);
}

// 1,000 instances sharing one effect and one material, each with its own world
// matrix: one matrix upload per instance, the material once for the pass.
TEST_F(EffectDrawTest, InstancesThatDifferOnlyInTheirWorldMatrixUploadOnlyThatMatrix) {
    const char* vs =
        "attribute vec3 a0;\n"
        "uniform vec4 p1b[4];\n"   // sWorldViewProjectionMatrix as four rows
        "void main() { gl_Position = mat4(p1b[0], p1b[1], p1b[2], p1b[3]) * vec4(a0, 1.0); }\n";
    Q5CgEffect_GL* effect = Effect(vs, kFlatFragment);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->ValidateTechnique(0));
    QuadBuffer quad;
    Q5EffectMaterialInterface material;
    material.mDiffuseColor = Color(0.0f, 1.0f, 0.0f, 1.0f);
    material.Commit();
    std::vector<Q5EffectMatricesInterface> matrices(1000);
    std::vector<Q5RenderInst> insts;
    for (int i = 0; i < 1000; ++i) {
        matrices[size_t(i)].SetWorldTransform(Vector3(float(i % 10) * 0.01f, float(i / 10) * 0.001f, 0.0f),
                                              Quaternion::kIdentity, Vector3(0.5f, 0.5f, 0.5f));
        matrices[size_t(i)].Commit();
        insts.push_back(Inst(&quad));
        insts.back().mpInterfaces[eEffectInterface_Matrices] = &matrices[size_t(i)];
        insts.back().mpInterfaces[eEffectInterface_Material] = &material;
    }
    GLCallRecorder recorder;
    effect->Begin();
    effect->BeginPass(0);
    for (const Q5RenderInst& inst : insts) effect->DrawPrimitives(inst, 0);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(recorder.Count("glDrawArrays"), 1000);
    EXPECT_EQ(recorder.Count("glUniform4fv"), 1000 + 1);   // a matrix each, the colour once
    EXPECT_EQ(recorder.Count("glUniform1f"), 0);
    EXPECT_EQ(recorder.Count("glVertexAttribPointer"), 1);   // the same buffer keeps feeding a0
    const auto pixels = RenderContext::ReadPixels(0, 0, 64, 64);
    EXPECT_EQ(RenderContext::PixelAt(pixels, 64, 20, 40)[1], 255);
    EXPECT_NO_GL_ERRORS(*mpContext);
}

// A portrait 320 x 480 frame drawn with device orientation 2 or 3 is the
// landscape 480 x 320 frame of orientation 0 turned a quarter one way or the
// other (orientation 2: landscape (x, y) lands on portrait (319 - y, x)), and
// orientation 1 turns it half a turn.
TEST(EffectOrientation, TurnedOrientationsAreTheLandscapeFrameTurned) {
    const char* vs =
        "attribute vec3 a0;\n"
        "uniform vec4 p1b[4];\n"
        "void main() { gl_Position = mat4(p1b[0], p1b[1], p1b[2], p1b[3]) * vec4(a0, 1.0); }\n";
    auto render = [vs](int w, int h, int orientation) {
        RenderContext ctx(w, h, true);
        EXPECT_TRUE(ctx.Ok());
        Q5EffectParameters::Initialize();
        Q5EffectBinaryDataCg::Pass pass;
        pass.mVertexProgram.SetData(int(strlen(vs)), vs);
        pass.mFragmentProgram.SetData(int(strlen(kFlatFragment)), kFlatFragment);
        pass.mStateMask = Q5RenderStateBlock::kEmpty;
        auto* data = new Q5EffectBinaryDataCg_GL();
        Q5EffectBinaryDataCg::Technique t;
        t.mPasses.Push_Back(pass);
        data->mTechniques.Push_Back(t);
        Q5EffectBinary binary;
        binary.mEffectType = eEffect_Text;
        binary.AddData(data);
        auto* effect = dynamic_cast<Q5CgEffect_GL*>(binary.GetEffect());
        EXPECT_NE(effect, nullptr);
        RenderDevice::sbForceAspectRatio = false;
        RenderDevice::SetCurrentViewport(0, 0, w, h, 0.0f, 1.0f);
        RenderDevice::ClearColor(false, Color(0.0f, 0.0f, 0.0f, 1.0f));
        RenderDevice::_BindCurrentFrameBuffer();
        RenderDevice::mCurrentDeviceOrientation = orientation;
        // An asymmetric triangle, and a square off to one side.
        class Shape : public Q5VertexBuffer {
        public:
            Shape() {
                const float v[] = {-0.8f, -0.6f, 0, 0.5f, -0.6f, 0, -0.8f, 0.7f, 0,
                                   0.4f, 0.2f, 0, 0.7f, 0.2f, 0, 0.7f, 0.6f, 0,
                                   0.4f, 0.2f, 0, 0.7f, 0.6f, 0, 0.4f, 0.6f, 0};
                gGL.GenBuffers(1, &mGLBuffer);
                gGL.BindBuffer(GL_ARRAY_BUFFER, mGLBuffer);
                gGL.BufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
                mVertSize = 12;
                AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
            }
            ~Shape() override { gGL.DeleteBuffers(1, &mGLBuffer); }
        } shape;
        Q5EffectMatricesInterface matrices;
        matrices.Commit();
        Q5EffectMaterialInterface material;
        material.mDiffuseColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
        material.Commit();
        Q5RenderInst inst;
        inst.mRenderState = Q5RenderStateBlock::kDefault;
        inst.AddStream(&shape);
        inst.DrawPrimitive(GL_TRIANGLES, 0, 3);
        inst.mpInterfaces[eEffectInterface_Matrices] = &matrices;
        inst.mpInterfaces[eEffectInterface_Material] = &material;
        effect->Begin();
        effect->BeginPass(0);
        effect->DrawPrimitives(inst, 0);
        effect->EndPass();
        effect->End();
        std::vector<unsigned char> pixels = RenderContext::ReadPixels(0, 0, w, h);
        RenderContext::SavePNG("effect-orientation-" + std::to_string(orientation), w, h, pixels);
        RenderDevice::mCurrentDeviceOrientation = 0;
        return pixels;
    };
    const auto landscape = render(480, 320, 0);
    // Where landscape (x, y) lands in the frame of each turned orientation.
    const struct { int orientation, w, h; std::function<std::pair<int, int>(int, int)> at; } turns[] = {
        {2, 320, 480, [](int x, int y) { return std::make_pair(319 - y, x); }},
        {3, 320, 480, [](int x, int y) { return std::make_pair(y, 479 - x); }},
        {1, 480, 320, [](int x, int y) { return std::make_pair(479 - x, 319 - y); }},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(testing::Message() << "orientation " << t.orientation);
        const auto turned = render(t.w, t.h, t.orientation);
        int lit = 0, differ = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x) {
                const auto [tx, ty] = t.at(x, y);
                const int a = RenderContext::PixelAt(landscape, 480, x, y)[0];
                const int b = RenderContext::PixelAt(turned, t.w, tx, ty)[0];
                lit += a > 128;
                differ += (a > 128) != (b > 128);
            }
        EXPECT_GT(lit, 20000);
        EXPECT_LT(differ, 400) << "of " << lit << " lit pixels";
    }
}
