// A frame of mesh objects with GL behind the call recorder: each object one
// mesh of three triangle sets (four effects and sixteen textures among all
// sets), turned into render instances with their interfaces, sorted and
// executed; against a minimal loop that sends the same states, textures and
// draws in sorted order, and against a minimal engine's frame that gathers,
// sorts and sends the same draws from the objects every frame. At 100, 1,000
// and 10,000 objects, and at 10, 100 and 1,000 with no driver work behind the
// recorder; the heap
// allocations of a frame after the first are counted (the recorder itself is
// left out of that count: it keeps an argument list per call).
// The lit frame: the same objects as agents of a scene with point lights and
// a sun, drawn with effects that take the matrices, the nearest light, the sun,
// the ambient colour and the diffuse texture from the instances' interfaces;
// against a minimal loop over the same draws in the same order that computes
// each mesh's transform and light uniforms and sends them, binds its texture
// and draws. Both frames' GL calls are compared once, name by name.
#include <benchmark/benchmark.h>

#include "BenchRenderFrame.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "../tools/MeshWriter.h"
#include "Containers/StdGlobals.h"
#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/Thread.h"
#include "Game/GameWindow.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Render/Q5RenderCullingManager.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Mesh.h"
#include "Render/RenderServices.h"
#include "BenchSceneEngine.h"
#include "Effects/Q5EffectLightsInterface.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/LightInstance.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"
#include "Shell/EAGLView.h"

namespace {

constexpr int kSets = 3, kEffects = 4, kTextures = 16;

GLuint gBound = 0;
void SendDraw(const Q5RenderStateBlock& states, const Q5Texture* texture) {
    RenderDevice::SetRenderStateBlock(states);
    const GLuint name = texture ? texture->mGLTexture : 0;
    if (name != gBound) {
        gGL.BindTexture(GL_TEXTURE_2D, name);
        gBound = name;
    }
    gGL.DrawArrays(GL_TRIANGLES, 0, 3);
}

class LiteEffect : public LiteEffectBase {
public:
    void InternalDrawPrimitives(const Q5RenderInst& inst, int) override {
        auto* t = static_cast<const Q5EffectTexturesInterface*>(inst.mpInterfaces[eEffectInterface_Textures]);
        SendDraw(inst.mRenderState, t ? t->mpDiffuse : nullptr);
    }
};

// The uniforms of a textured, lit draw; each parameter's number is its location.
const EffectParameters kLitParameters[] = {
    eFXParam_sWorldViewProjectionMatrix, eFXParam_sLight0Color,   eFXParam_sLight0Position,
    eFXParam_sLight0Params,              eFXParam_sLightDirColor, eFXParam_sLightDirDirection,
    eFXParam_sLightDirParams,            eFXParam_sAmbientLightColor, eFXParam_sDiffuseMap};

void SendTexture(const Q5Texture* t) {
    const GLuint name = t ? t->mGLTexture : 0;
    if (name != gBound) {
        gGL.BindTexture(GL_TEXTURE_2D, name);
        gBound = name;
    }
}

// An effect whose parameters are uniforms: the interfaces of each draw are
// applied (those whose hash the pass has seen are skipped) before it draws.
class LitEffect : public LiteEffectBase {
public:
    void InternalGetNeededParameters(Q5EffectParameters& out) override {
        for (EffectParameters p : kLitParameters) out.SetParameter(p);
    }
    bool InternalSetFXConstScalar(EffectParameters p, float v) override {
        if (!mNeededParameters.TestParameter(p)) return false;
        gGL.Uniform1f(GLint(p), v);
        return true;
    }
    bool InternalSetFXConstVector(EffectParameters p, const float* v) override {
        return InternalSetFXConstVectorArray(p, 1, v);
    }
    bool InternalSetFXConstVectorArray(EffectParameters p, unsigned int count, const float* v) override {
        if (!mNeededParameters.TestParameter(p)) return false;
        gGL.Uniform4fv(GLint(p), GLsizei(count), v);
        return true;
    }
    bool InternalSetFXConstMatrix(EffectParameters p, const float* m) override {
        return InternalSetFXConstVectorArray(p, 4, m);
    }
    bool InternalSetFXConstTexture(EffectParameters p, Q5Texture* t) override {
        if (!mNeededParameters.TestParameter(p)) return false;
        SendTexture(t);
        return true;
    }
    void InternalDrawPrimitives(const Q5RenderInst& inst, int) override {
        SetPrarametersForRendering(inst);
        RenderDevice::SetRenderStateBlock(inst.mRenderState);
        gGL.DrawArrays(GL_TRIANGLES, 0, 3);
    }
};

struct World {
    std::unique_ptr<EAGLView> mpView;
    std::unique_ptr<GameWindow> mpWindow;
    LiteEffect mEffects[kEffects];
    Q5EffectBinary mBinaries[kEffects];
    LitEffect mLitEffects[kEffects];
    Q5EffectBinary mLitBinaries[kEffects];
    Q5Texture mTextures[kTextures];
    std::vector<std::unique_ptr<D3DMesh>> mMeshes;   // one per texture offset, so sets share textures
    std::vector<std::unique_ptr<D3DMesh>> mLitMeshes;
    std::vector<std::unique_ptr<RenderObject_Mesh>> mObjects;
    Q5RenderInstManager mManager;

    World() {
        Thread::InitMainThread();
        StdGlobals::Initialize();
        MetaStream::Initialize();
        mpView = OpenBenchDevice();
        if (!mpView) return;
        Q5RenderPasses::Initialize();
        mpWindow = std::make_unique<GameWindow>();
        for (Q5Texture& t : mTextures) gGL.GenTextures(1, &t.mGLTexture);
        GetRenderServices().mMesh.mIsOpenGL2 = [] { return true; };
        GetRenderServices().mMesh.mGetVariance = [](const Handle<Q5EffectBinary>& h, unsigned long) { return h; };
        GetRenderServices().mMesh.mGetEffect = [this](const Handle<Q5EffectBinary>& h) -> Q5Effect* {
            for (int i = 0; i < kEffects; ++i) {
                if (h.GetObject() == &mBinaries[i]) return &mEffects[i];
                if (h.GetObject() == &mLitBinaries[i]) return &mLitEffects[i];
            }
            return nullptr;
        };
        Q5EffectParameters::Initialize();
        for (LitEffect& e : mLitEffects) e.Initialize();
        for (int m = 0; m < kTextures; ++m) mMeshes.push_back(MakeMesh(m, mBinaries));
        for (int m = 0; m < kTextures; ++m) mLitMeshes.push_back(MakeMesh(m, mLitBinaries));
    }

    // A mesh of three quads, each its own set with its own effect and texture.
    std::unique_ptr<D3DMesh> MakeMesh(int variant, Q5EffectBinary* binaries) {
        MeshWriter::Mesh m;
        m.members.mName = "bench.d3dmesh";
        for (int s = 0; s < kSets; ++s) {
            const float x = float(s) - 1.0f;
            const uint16_t b = uint16_t(m.positions.size());
            m.positions.insert(m.positions.end(), {{x, 0, 0}, {x + 0.8f, 0, 0}, {x + 0.8f, 0.8f, 0}, {x, 0.8f, 0}});
            m.normals.insert(m.normals.end(), 4, {0, 0, -1});
            m.uv0.insert(m.uv0.end(), {0, 1, 1, 1, 1, 0, 0, 0});
            m.indices.insert(m.indices.end(), {b, uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 3), uint16_t(b + 2)});
            D3DMesh::TriangleSet& set = MeshWriter::AddSet(m, s * 2, 2);
            set.mAlphaMode = s == 1 ? 3 : 0;
            set.mbDoubleSided = s == 2;
            m.members.mDiffuseTextureNames.Push_Back(String(("t" + std::to_string(s)).c_str()));
            set.mDiffuseTextureIndex = s;
        }
        MeshWriter::SetBounds(m);
        FileMemory file;
        file.SetFilename("bench.d3dmesh");
        {
            MetaStream out;
            out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
            MeshWriter::Write(out, m);
            out.Close();
        }
        file.Seek(0, eSeek_Begin);
        auto mesh = std::make_unique<D3DMesh>();
        MetaStream in;
        in.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
        PerformMetaSerialize(&in, mesh.get());
        for (int s = 0; s < mesh->mTriangleSets.GetSize(); ++s) {
            D3DMesh::TriangleSet& set = mesh->mTriangleSets[s];
            set.mhEffects[1] = Handle<Q5EffectBinary>(&binaries[(variant + s) % kEffects], "fx.q5fxb", false);
        }
        return mesh;
    }

    void Objects(int n) {
        while (int(mObjects.size()) < n) {
            const int i = int(mObjects.size());
            auto obj = std::make_unique<RenderObject_Mesh>(nullptr);
            obj->mbCulling = false;
            Handle<D3DMesh> h(mMeshes[size_t(i % kTextures)].get(), "bench.d3dmesh", false);
            obj->SetMesh(h);
            obj->PrepareToDraw();
            for (int s = 0; s < kSets; ++s)
                obj->mTextureInstances[s].mhDrawnTexture =
                    Handle<Q5Texture>(&mTextures[(i * kSets + s) % kTextures], "t.d3dtx", false);
            mObjects.push_back(std::move(obj));
        }
    }
};

void Frame(World& w, int objects) {
    RenderParameters params;
    params.mpRenderInstManager = &w.mManager;
    params.mPasses.SetPass(RenderPass(1));
    params.mpCullingMode = Q5RenderCullingManager::GetCullingMode(eCullingMode_Default);
    for (int i = 0; i < objects; ++i) w.mObjects[size_t(i)]->Render(params);
    w.mManager.SortPasses(params.mPasses);
    w.mManager.ExecutePasses(params.mPasses);
    w.mManager.Clear();
    Q5RenderInstManager::FreeRenderHeap();
}

void MeshObjectsFrame(benchmark::State& state, bool noDriver) {
    World* world = BenchWorld<World>(state);
    if (!world) return;
    World& w = *world;
    const int objects = int(state.range(0));
    w.Objects(objects);
    TimeFrames(state, objects, "us_per_object", [&] { Frame(w, objects); }, noDriver);
}

// What a minimal loop sends for one instance: its effect, states and texture.
struct Draw {
    Q5Effect* mpEffect;
    Q5RenderStateBlock mStates;
    const Q5Texture* mpTexture;
};
Draw DrawOf(const Q5RenderInst& inst) {
    auto* t = static_cast<const Q5EffectTexturesInterface*>(inst.mpInterfaces[eEffectInterface_Textures]);
    return {inst.mpEffect, inst.mRenderState, t ? t->mpDiffuse : nullptr};
}

void MinimalSortedDraws(benchmark::State& state, bool noDriver) {
    World* world = BenchWorld<World>(state);
    if (!world) return;
    World& w = *world;
    const int objects = int(state.range(0));
    // The draws the frame above sends, in its sorted order.
    w.Objects(objects);
    RenderParameters params;
    params.mpRenderInstManager = &w.mManager;
    params.mPasses.SetPass(RenderPass(1));
    for (int i = 0; i < objects; ++i) w.mObjects[size_t(i)]->Render(params);
    w.mManager.SortPasses(params.mPasses);
    std::vector<Draw> draws;
    Q5RenderInst* const* sorted = w.mManager.GetSorted(RenderPass(1));
    for (int i = 0; i < w.mManager.GetCount(RenderPass(1)); ++i) draws.push_back(DrawOf(*sorted[i]));
    w.mManager.Clear();
    Q5RenderInstManager::FreeRenderHeap();
    TimeDrawList(state, objects, "us_per_object", draws, [](const Draw& d) { SendDraw(d.mStates, d.mpTexture); },
                 noDriver);
}

// A minimal engine's frame over the same meshes: each object keeps its sets'
// effects, states and textures (taken from the engine's instances once); per
// frame the loop gathers every set's draw from the objects, sorts them by
// effect, states and texture, and sends them.
void MinimalFrameLoop(benchmark::State& state, bool noDriver) {
    World* world = BenchWorld<World>(state);
    if (!world) return;
    World& w = *world;
    const int objects = int(state.range(0));
    struct Mesh {
        std::vector<Draw> mSets;
    };
    w.Objects(objects);
    std::vector<Mesh> meshes(static_cast<size_t>(objects));
    {
        RenderParameters params;
        params.mpRenderInstManager = &w.mManager;
        params.mPasses.SetPass(RenderPass(1));
        for (int i = 0; i < objects; ++i) w.mObjects[size_t(i)]->Render(params);
        // The pass list is newest first: walk it back to front for each object's sets in order.
        std::vector<Q5RenderInst*> added;
        for (Q5RenderInst* inst = w.mManager.GetPassList(RenderPass(1)); inst; inst = inst->mpNext) added.push_back(inst);
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            Q5RenderInst* inst = *it;
            for (int i = 0; i < objects; ++i)
                if (inst->mpRenderObject == w.mObjects[size_t(i)].get()) {
                    meshes[size_t(i)].mSets.push_back(DrawOf(*inst));
                    break;
                }
        }
        w.mManager.Clear();
        Q5RenderInstManager::FreeRenderHeap();
    }
    std::vector<const Draw*> draws;
    auto less = [](const Draw* a, const Draw* b) {
        if (a->mpEffect != b->mpEffect) return a->mpEffect < b->mpEffect;
        for (int k = 0; k < Q5RenderStateBlock::kNumWords; ++k)
            if (a->mStates.mData[k] != b->mStates.mData[k]) return a->mStates.mData[k] < b->mStates.mData[k];
        return a->mpTexture < b->mpTexture;
    };
    TimeFrames(state, objects, "us_per_object", [&] {
        draws.clear();
        for (const Mesh& m : meshes)
            for (const Draw& d : m.mSets) draws.push_back(&d);
        std::sort(draws.begin(), draws.end(), less);
        Q5Effect* current = nullptr;
        for (const Draw* d : draws) {
            if (d->mpEffect != current) {
                if (current) current->End();
                current = d->mpEffect;
                current->Begin();
                current->BeginPass(0);
            }
            SendDraw(d->mStates, d->mpTexture);
        }
        if (current) current->End();
    }, noDriver);
}


// ---- The lit frame

constexpr int kPointLights = 4;

// A scene of the objects as agents on a grid, lit by point lights of the
// default group and a sun, seen by the scene's camera.
struct LitWorld {
    World& mWorld;
    MemoryFiles mFiles;
    Scene* mpScene = nullptr;
    Camera* mpCamera = nullptr;
    std::vector<std::unique_ptr<RenderObject_Mesh>> mObjects;
    Q5RenderInstManager mManager;
    int mClasses = 0;

    explicit LitWorld(World& w) : mWorld(w) {
        StartSceneEngine(mFiles);
        // The mesh services as the mesh frame set them: the scene engine's start keeps them.
        mpScene = new Scene();
        mpScene->SetName("lit");
        mpScene->Initialize();
        Handle<PropertySet> eye = ClassSet({"module_camera.prop"});
        eye->SetKeyValue(Symbol("Field of View"), 60.0f);
        eye->SetKeyValue(Symbol("Clip Plane - Near"), 0.1f);
        eye->SetKeyValue(Symbol("Clip Plane - Far"), 1000.0f);
        Ptr<Agent> camera = mpScene->CreateAgent("eye", eye, Vector3(0, 0, -20), Quaternion::kIdentity, false);
        mpCamera = camera->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false);
        mpScene->SetViewCamera(Ptr<Camera>(mpCamera));
        for (int l = 0; l <= kPointLights; ++l) {
            Handle<PropertySet> cls = ClassSet({"module_light.prop"});
            LightType type;
            type.mLightType = l < kPointLights ? LightType::ePointLight : LightType::eDirectional;
            cls->SetKeyValue(Symbol("Light Type"), type);
            cls->SetKeyValue(Symbol("Light Turned On"), true);
            cls->SetKeyValue(Symbol("Light Intensity"), 1.0f);
            cls->SetKeyValue(Symbol("Light Dimmer"), 1.0f);
            cls->SetKeyValue(Symbol("Light Color"), Color(1.0f, 0.9f - 0.1f * float(l), 0.8f, 1.0f));
            cls->SetKeyValue(Symbol("Light Max Distance"), 40.0f);
            cls->SetKeyValue(Symbol("Light Min Distance"), 1.0f);
            Set<String> groups;
            groups.insert("default");
            cls->SetKeyValue(Symbol("Light Groups"), groups);
            const Vector3 at(float(l % 2) * 40.0f - 20.0f, float(l / 2) * 40.0f - 20.0f, -5.0f);
            mpScene->CreateAgent(String(("lamp" + std::to_string(l)).c_str()), cls, at, Quaternion::kIdentity, false);
        }
        mpScene->SetAmbientColor(Color(0.1f, 0.1f, 0.1f, 1.0f));
    }

    Handle<PropertySet> ClassSet(std::initializer_list<const char*> modules) {
        const String name(("bench_class" + std::to_string(mClasses++) + ".prop").c_str());
        Handle<PropertySet> set(ObjCacheMgr::spGlobalObjCache->AddCachedObject(name, new PropertySet()));
        for (const char* m : modules) set->AddParent(Handle<PropertySet>(m), false);
        return set;
    }

    void Objects(int n) {
        Handle<PropertySet> none;
        while (int(mObjects.size()) < n) {
            const int i = int(mObjects.size());
            const Vector3 at(float(i % 32) - 16.0f, float((i / 32) % 32) - 16.0f, float(i / 1024));
            Ptr<Agent> agent =
                mpScene->CreateAgent(String(("mesh" + std::to_string(i)).c_str()), none, at, Quaternion::kIdentity, false);
            auto obj = std::make_unique<RenderObject_Mesh>(mpScene);
            obj->SetAgent(agent);
            obj->mbCulling = false;
            Handle<D3DMesh> h(mWorld.mLitMeshes[size_t(i % kTextures)].get(), "bench.d3dmesh", false);
            obj->SetMesh(h);
            obj->PrepareToDraw();
            for (int s = 0; s < kSets; ++s)
                obj->mTextureInstances[s].mhDrawnTexture =
                    Handle<Q5Texture>(&mWorld.mTextures[(i * kSets + s) % kTextures], "t.d3dtx", false);
            mObjects.push_back(std::move(obj));
        }
    }

    RenderParameters Params() {
        RenderParameters params;
        params.mpRenderInstManager = &mManager;
        params.mPasses.SetPass(RenderPass(1));
        params.mpCamera = mpCamera;
        params.mpCullingMode = Q5RenderCullingManager::GetCullingMode(eCullingMode_Default);
        return params;
    }
    void Frame(int objects) {
        const RenderParameters params = Params();
        for (int i = 0; i < objects; ++i) mObjects[size_t(i)]->Render(params);
        mManager.SortPasses(params.mPasses);
        mManager.ExecutePasses(params.mPasses);
        mManager.Clear();
        Q5RenderInstManager::FreeRenderHeap();
    }
};

LitWorld* BenchLitWorld(benchmark::State& state) {
    World* w = BenchWorld<World>(state);
    if (!w) return nullptr;
    static LitWorld lit(*w);
    return &lit;
}

void LitMeshObjectsFrame(benchmark::State& state, bool noDriver) {
    LitWorld* lit = BenchLitWorld(state);
    if (!lit) return;
    const int objects = int(state.range(0));
    lit->Objects(objects);
    TimeFrames(state, objects, "us_per_object", [&] { lit->Frame(objects); }, noDriver);
}

// What a minimal lit loop keeps of one draw: its effect, states and texture,
// the node it is placed by, its light and the sun, the ambient colour; and
// what the effect keys its uploads by (a change of object, of lit agent, of
// texture), so that both send a uniform exactly when the other does.
struct LitDraw {
    Q5Effect* mpEffect;
    Q5RenderStateBlock mStates;
    const Q5Texture* mpTexture;
    Node* mpNode;
    Vector3 mScale;
    LightInstance* mpLight;
    LightInstance* mpSun;
    Color mAmbient;
    const void* mpPlacedBy;
    uint32_t mLightsHash;
    uint32_t mTexturesHash;
};

// A light's colour (dimmed) and its parameters, as the lights interface sends them.
void SendLight(EffectParameters color, EffectParameters params, const LightInstance& l, const Vector4& values) {
    const float s = l.mDimmer * l.mIntensity;
    const float c[4] = {l.mColor.r * s, l.mColor.g * s, l.mColor.b * s, l.mColor.a * s};
    const float v[4] = {values.x, values.y, values.z, values.w};
    gGL.Uniform4fv(GLint(color), 1, c);
    gGL.Uniform4fv(GLint(params), 1, v);
}

// The GL calls a frame sends, by name.
template <class Frame>
std::vector<std::string> CallNames(Frame frame) {
    frame();
    GLCallRecorder recorder(true);
    frame();
    return recorder.GetNames();
}

void MinimalSortedLitDraws(benchmark::State& state, bool noDriver) {
    LitWorld* lit = BenchLitWorld(state);
    if (!lit) return;
    const int objects = int(state.range(0));
    lit->Objects(objects);
    // The draws of the engine's frame, in its sorted order.
    std::vector<LitDraw> draws;
    {
        const RenderParameters params = lit->Params();
        for (int i = 0; i < objects; ++i) lit->mObjects[size_t(i)]->Render(params);
        lit->mManager.SortPasses(params.mPasses);
        Q5RenderInst* const* sorted = lit->mManager.GetSorted(RenderPass(1));
        for (int i = 0; i < lit->mManager.GetCount(RenderPass(1)); ++i) {
            const Q5RenderInst& inst = *sorted[i];
            auto* t = static_cast<const Q5EffectTexturesInterface*>(inst.mpInterfaces[eEffectInterface_Textures]);
            auto* l = static_cast<const Q5EffectLightsInterface*>(inst.mpInterfaces[eEffectInterface_Lights]);
            auto* obj = static_cast<RenderObject_Mesh*>(inst.mpRenderObject);
            draws.push_back({inst.mpEffect, inst.mRenderState, t ? t->mpDiffuse : nullptr,
                             obj->GetAgent()->GetNode(), obj->mAxisScale * obj->mObjectScale, l->mpPointLights[0],
                             l->mpDirectional, l->mAmbient, obj, l->GetHash(), t ? t->GetHash() : 0});
        }
        lit->mManager.Clear();
        Q5RenderInstManager::FreeRenderHeap();
    }
    auto send = [&] {
        Camera* camera = lit->mpCamera;
        const Matrix4 viewProjection = camera->GetViewMatrix() * camera->GetProjectionMatrix() *
                                       Q5EffectMatricesInterface::OrientationMatrix(RenderDevice::mCurrentDeviceOrientation);
        Q5Effect* current = nullptr;
        const LitDraw* last = nullptr;
        for (const LitDraw& d : draws) {
            if (d.mpEffect != current) {
                if (current) current->End();
                current = d.mpEffect;
                current->Begin();
                current->BeginPass(0);
                last = nullptr;
            }
            const Transform& xf = d.mpNode->GetGlobalTransform();
            if (!last || last->mpPlacedBy != d.mpPlacedBy) {
                Matrix4 world;
                MatrixTransformation(&world, d.mScale, xf.mRot, xf.mTrans);
                const Matrix4 wvp = world * viewProjection;
                gGL.Uniform4fv(eFXParam_sWorldViewProjectionMatrix, 4, &wvp.m[0][0]);
            }
            if (!last || last->mTexturesHash != d.mTexturesHash) SendTexture(d.mpTexture);
            if (!last || last->mLightsHash != d.mLightsHash) {
                const Vector3 p = d.mpLight->GetWorldPosition() / xf;
                const float at[4] = {p.x, p.y, p.z, 1.0f};
                gGL.Uniform4fv(eFXParam_sLight0Position, 1, at);
                if (!last || last->mpLight != d.mpLight) {
                    const LightInstance& l = *d.mpLight;
                    const float range = std::max(l.mMaxDistance - l.mMinDistance, 0.001f);
                    SendLight(eFXParam_sLight0Color, eFXParam_sLight0Params, l,
                              {1.0f / range, l.mMinDistance, l.mIntensity, l.mbDynamicOnLightMap ? 1.0f : 0.0f});
                }
                const Vector3 dir = -(d.mpSun->GetDirection() * xf.mRot.Conjugate());
                const float toward[4] = {dir.x, dir.y, dir.z, 1.0f};
                gGL.Uniform4fv(eFXParam_sLightDirDirection, 1, toward);
                if (!last || last->mpSun != d.mpSun) {
                    const LightInstance& l = *d.mpSun;
                    SendLight(eFXParam_sLightDirColor, eFXParam_sLightDirParams, l,
                              {0.0f, l.mbDynamicOnLightMap ? 1.0f : 0.0f, l.mIntensity, 0.0f});
                }
                if (!last || !(last->mAmbient == d.mAmbient)) gGL.Uniform4fv(eFXParam_sAmbientLightColor, 1, &d.mAmbient.r);
            }
            RenderDevice::SetRenderStateBlock(d.mStates);
            gGL.DrawArrays(GL_TRIANGLES, 0, 3);
            last = &d;
        }
        if (current) current->End();
        // What the pipeline leaves after a pass, for the next one to start from.
        RenderDevice::InternalSetRenderState(eRSZWriteEnable, 1);
        RenderDevice::InternalSetRenderState(eRSColorWriteEnable, eRSColorWriteAll);
        RenderDevice::SetDepthMode(ZTestFunction{ZTestFunction::eGreaterEqual});
    };
    {
        std::optional<NullGLDevice> nullGL;
        if (noDriver) nullGL.emplace();
        // The loop must send what the engine sends: the same calls in the same order.
        const bool same = CallNames(send) == CallNames([&] { lit->Frame(objects); });
        state.counters["same_gl_calls_as_engine"] = same ? 1.0 : 0.0;
        if (!same) std::fprintf(stderr, "the minimal lit loop sends other GL calls than the engine\n");
    }
    TimeFrames(state, objects, "us_per_object", send, noDriver);
}
}  // namespace

BENCHMARK_CAPTURE(MeshObjectsFrame, , false)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MinimalSortedDraws, , false)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
// The engine's own share: the same frames and draw lists with no driver work behind the recorder.
BENCHMARK_CAPTURE(MeshObjectsFrame, NoDriver, true)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MinimalSortedDraws, NoDriver, true)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MinimalFrameLoop, NoDriver, true)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
// Textured, lit meshes in a scene: the engine's frame and a minimal loop sending the same GL calls.
BENCHMARK_CAPTURE(LitMeshObjectsFrame, NoDriver, true)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MinimalSortedLitDraws, NoDriver, true)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
