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
#include <benchmark/benchmark.h>

#include "BenchRenderFrame.h"

#include <algorithm>
#include <atomic>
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

struct World {
    std::unique_ptr<EAGLView> mpView;
    std::unique_ptr<GameWindow> mpWindow;
    LiteEffect mEffects[kEffects];
    Q5EffectBinary mBinaries[kEffects];
    Q5Texture mTextures[kTextures];
    std::vector<std::unique_ptr<D3DMesh>> mMeshes;   // one per texture offset, so sets share textures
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
            for (int i = 0; i < kEffects; ++i)
                if (h.GetObject() == &mBinaries[i]) return &mEffects[i];
            return nullptr;
        };
        for (int m = 0; m < kTextures; ++m) mMeshes.push_back(MakeMesh(m));
    }

    // A mesh of three quads, each its own set with its own effect and texture.
    std::unique_ptr<D3DMesh> MakeMesh(int variant) {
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
            set.mhEffects[1] = Handle<Q5EffectBinary>(&mBinaries[(variant + s) % kEffects], "fx.q5fxb", false);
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

}  // namespace

BENCHMARK_CAPTURE(MeshObjectsFrame, , false)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MinimalSortedDraws, , false)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
// The engine's own share: the same frames and draw lists with no driver work behind the recorder.
BENCHMARK_CAPTURE(MeshObjectsFrame, NoDriver, true)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MinimalSortedDraws, NoDriver, true)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MinimalFrameLoop, NoDriver, true)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
