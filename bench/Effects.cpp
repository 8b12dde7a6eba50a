// Effects. Loading effect binaries (read, compile, link, validate, uniform and
// attribute lookups) against compiling and linking the same two GLSL texts
// directly with GL; and drawing instances that share one effect and differ in
// their world matrix, against the same draws made with bare GL calls. Each at
// 1x, 10x and 100x the count; the uniform calls per draw are counted.
#include <benchmark/benchmark.h>

#include "BenchDevice.h"

#include <memory>
#include <string>
#include <vector>

#include "Effects/Q5CgEffect_GL.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectEnumerator.h"
#include "Effects/Q5EffectMaterialInterface.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectParameters.h"
#include "Effects/Q5EffectsManager.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Shell/EAGLView.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"

namespace {

const char* kVertex =
    "#version 100\n"
    "attribute vec3 a0;\n"
    "uniform vec4 p1b[4];\n"
    "void main() { gl_Position = mat4(p1b[0], p1b[1], p1b[2], p1b[3]) * vec4(a0, 1.0); }\n";
const char* kFragment =
    "#version 100\n"
    "precision mediump float;\n"
    "uniform vec4 p4c;\n"
    "void main() { gl_FragColor = p4c; }\n";

struct Device {
    std::unique_ptr<EAGLView> mpView;
    std::string mFile;   // one effect binary as written
    Device() {
        mpView = OpenBenchDevice();
        if (!mpView) return;
        MetaStream::Initialize();
        Q5EffectsManager::Q5InitEffectsSystem();
        const Q5EffectRequest r{eEffect_Text, 0, 0, "Text.q5fxb"};
        std::unique_ptr<Q5EffectBinary> binary(Q5EffectEnumerator::MakeBinary(r, kVertex, kFragment));
        FileMemory memory;
        FileMemory* file = &memory;
        Ptr<FileInterface> keep(file);
        MetaStream out;
        out.Open(keep, MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&out, binary.get());
        out.Close();
        mFile.resize(size_t(file->FileSize()));
        file->Seek(0, eSeek_Begin);
        file->Read(mFile.data(), int(mFile.size()));
    }
};

Device& TheDevice() {
    static Device device;
    return device;
}

void LoadBinaries(benchmark::State& state) {
    Device& d = TheDevice();
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            FileMemory memory;
            FileMemory* file = &memory;
            Ptr<FileInterface> keep(file);
            file->Write(d.mFile.data(), int(d.mFile.size()));
            file->Seek(0, eSeek_Begin);
            MetaStream in;
            in.Open(keep, MetaStream::eMetaStream_Read);
            Q5EffectBinary binary;
            PerformMetaSerialize(&in, &binary);
            in.Close();
            benchmark::DoNotOptimize(binary.GetEffect());
        }
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

unsigned CompileDirect(GLenum kind, const char* text) {
    unsigned s = gGL.CreateShader(kind);
    gGL.ShaderSource(s, 1, &text, nullptr);
    gGL.CompileShader(s);
    GLint ok = 0;
    gGL.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return s;
}

void CompileAndLinkDirectly(benchmark::State& state) {
    TheDevice();
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            const unsigned vs = CompileDirect(GL_VERTEX_SHADER, kVertex), fs = CompileDirect(GL_FRAGMENT_SHADER, kFragment);
            const unsigned p = gGL.CreateProgram();
            gGL.AttachShader(p, vs);
            gGL.AttachShader(p, fs);
            gGL.LinkProgram(p);
            GLint ok = 0;
            gGL.GetProgramiv(p, GL_LINK_STATUS, &ok);
            benchmark::DoNotOptimize(ok);
            gGL.DeleteShader(vs);
            gGL.DeleteShader(fs);
            gGL.DeleteProgram(p);
        }
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

class Quad : public Q5VertexBuffer {
public:
    Quad() {
        const float v[] = {-0.1f, -0.1f, 0, 0.1f, -0.1f, 0, 0.1f, 0.1f, 0, -0.1f, 0.1f, 0};
        gGL.GenBuffers(1, &mGLBuffer);
        gGL.BindBuffer(GL_ARRAY_BUFFER, mGLBuffer);
        gGL.BufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
        mVertSize = 12;
        AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
    }
};

struct Scene1000 {
    std::unique_ptr<Q5EffectBinary> mBinary;
    Q5CgEffect_GL* mpEffect = nullptr;
    Quad mQuad;
    Q5EffectMaterialInterface mMaterial;
    std::vector<Q5EffectMatricesInterface> mMatrices;
    std::vector<Q5RenderInst> mInsts;
    explicit Scene1000(int n) : mMatrices(size_t(n)) {
        const Q5EffectRequest r{eEffect_Text, 0, 0, "Text.q5fxb"};
        mBinary.reset(Q5EffectEnumerator::MakeBinary(r, kVertex, kFragment));
        mpEffect = dynamic_cast<Q5CgEffect_GL*>(mBinary->GetEffect());
        mMaterial.mDiffuseColor = Color(0.0f, 1.0f, 0.0f, 1.0f);
        mMaterial.Commit();
        for (int i = 0; i < n; ++i) {
            Q5EffectMatricesInterface& m = mMatrices[size_t(i)];
            m.SetWorldTransform(Vector3(float(i % 17) * 0.1f - 0.8f, float(i % 13) * 0.1f - 0.6f, 0.0f),
                                Quaternion::kIdentity, Vector3(1.0f, 1.0f, 1.0f));
            m.Commit();
            Q5RenderInst inst;
            inst.mRenderState = Q5RenderStateBlock::kDefault;
            inst.AddStream(&mQuad);
            inst.DrawPrimitive(GL_TRIANGLE_FAN, 0, 2);
            inst.mpInterfaces[eEffectInterface_Matrices] = &m;
            inst.mpInterfaces[eEffectInterface_Material] = &mMaterial;
            mInsts.push_back(inst);
        }
    }
    void Draw() {
        mpEffect->Begin();
        mpEffect->BeginPass(0);
        for (const Q5RenderInst& inst : mInsts) mpEffect->DrawPrimitives(inst, 0);
        mpEffect->EndPass();
        mpEffect->End();
    }
};

void DrawInstancesThroughTheEffect(benchmark::State& state) {
    TheDevice();
    Scene1000 scene(int(state.range(0)));
    {
        GLCallRecorder counter;
        scene.Draw();
        state.counters["uniform calls per draw"] =
            double(counter.Count("glUniform4fv") + counter.Count("glUniform1f")) / double(state.range(0));
    }
    for (auto _ : state) {
        scene.Draw();
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same draws with the matrix products and uploads written out by hand.
void DrawInstancesWithBareGL(benchmark::State& state) {
    TheDevice();
    Scene1000 scene(int(state.range(0)));
    const Q5CgEffect_GL::Pass& pass = scene.mpEffect->mTechniques[0].mPasses[0];
    const int wvp = pass.mUniformLocations[eFXParam_sWorldViewProjectionMatrix];
    const int colour = pass.mUniformLocations[eFXParam_sMaterialDiffuseColor];
    const int a0 = pass.mAttributeLocations[0];
    for (auto _ : state) {
        gGL.UseProgram(pass.mProgram);
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        gGL.Uniform4fv(colour, 1, green);
        gGL.BindBuffer(GL_ARRAY_BUFFER, scene.mQuad.mGLBuffer);
        gGL.EnableVertexAttribArray(unsigned(a0));
        gGL.VertexAttribPointer(unsigned(a0), 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        for (const Q5EffectMatricesInterface& m : scene.mMatrices) {
            const Matrix4 d = m.mWorld * Q5EffectMatricesInterface::OrientationMatrix(0);
            gGL.Uniform4fv(wvp, 4, &d.m[0][0]);
            gGL.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        gGL.DisableVertexAttribArray(unsigned(a0));
        gGL.UseProgram(0);
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(CompileAndLinkDirectly)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBinaries)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawInstancesWithBareGL)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawInstancesThroughTheEffect)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
