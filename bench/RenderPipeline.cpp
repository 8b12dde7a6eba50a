// The render pipeline's per-frame cost with GL behind the call recorder:
// instances of agents with three triangle sets each (four effects, sixteen
// textures among them) collected into the opaque pass, sorted and executed,
// against a minimal loop that sends the same states, textures and draws in
// the already-sorted order; and the same frame with every agent moving (its
// matrices' hash new each frame), so that the pass sorts afresh every frame.
// At 100, 1,000 and 10,000 agents; heap allocations outside the render arena
// are counted per frame after the first.
#include <benchmark/benchmark.h>

#include "BenchRenderFrame.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectParameterInterface.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObjectInterface.h"
#include "Shell/EAGLView.h"

namespace {

GLuint gTextures[16];

// A texture "interface": its hash names the texture to bind.
class TextureTag : public Q5EffectParameterInterface {
public:
    explicit TextureTag(uint32_t i) { mHash = i; }
    void Set(uint32_t h) { mHash = h; }
    void Commit() override {}
    void Apply(Q5Effect*, const Q5EffectParameters&, const Q5EffectParameterInterface*) override {}
    void ApplyFixed(Q5Effect*, const Q5EffectParameterInterface*) override {}
};

// The draw every instance leads to: its states, its texture when it changed, one indexed draw.
GLuint gBoundTexture = 0;
void SendDraw(const Q5RenderStateBlock& states, uint32_t texture) {
    RenderDevice::SetRenderStateBlock(states);
    if (gTextures[texture] != gBoundTexture) {
        gGL.BindTexture(GL_TEXTURE_2D, gTextures[texture]);
        gBoundTexture = gTextures[texture];
    }
    gGL.DrawArrays(GL_TRIANGLES, 0, 3);
}

class LiteEffect : public LiteEffectBase {
public:
    void InternalDrawPrimitives(const Q5RenderInst& inst, int) override {
        SendDraw(inst.mRenderState, inst.mpInterfaces[eEffectInterface_Textures]->GetHash());
    }
};

class Object : public RenderObjectInterface {
public:
    Object() : RenderObjectInterface(nullptr) {}
    void DoRender(RenderPass) override {}
};

struct World {
    std::unique_ptr<EAGLView> mpView;
    LiteEffect mEffects[4];
    std::vector<std::unique_ptr<TextureTag>> mTags;
    std::vector<std::unique_ptr<Object>> mObjects;
    Q5RenderInstManager mManager;
    World() {
        mpView = OpenBenchDevice();
        if (!mpView) return;
        Q5RenderPasses::Initialize();
        gGL.GenTextures(16, gTextures);
        for (uint32_t i = 0; i < 16; ++i) mTags.push_back(std::make_unique<TextureTag>(i));
    }
    void Agents(int n) {
        while (int(mObjects.size()) < n) mObjects.push_back(std::make_unique<Object>());
    }
    // Set s of agent a: its effect, its states and its texture.
    LiteEffect* EffectOf(int a, int s) { return &mEffects[(a + s) % 4]; }
    static Q5RenderStateBlock StatesOf(int, int s) {
        Q5RenderStateBlock b = Q5RenderStateBlock::kDefault;
        b.InternalSetRenderState(5, s == 2 ? 1 : 2);
        b.SetBlendMode(s == 1 ? 3 : 0, false);
        return b;
    }
    static uint32_t TextureOf(int a, int s) { return uint32_t(a * 3 + s) % 16; }
};

// moving: each agent's matrices carry a hash of this frame's.
void CollectSortExecute(World& w, int agents, std::vector<std::unique_ptr<TextureTag>>* moving = nullptr) {
    static uint32_t frame = 0;
    ++frame;
    if (moving)
        while (int(moving->size()) < agents) moving->push_back(std::make_unique<TextureTag>(0));
    for (int a = 0; a < agents; ++a)
        for (int s = 0; s < 3; ++s) {
            Q5RenderInst* inst = Q5RenderInstManager::smRenderHeap.NewNoDestruct<Q5RenderInst>(4);
            inst->mpRenderObject = w.mObjects[size_t(a)].get();
            inst->mpEffect = w.EffectOf(a, s);
            inst->mRenderState = World::StatesOf(a, s);
            inst->mpInterfaces[eEffectInterface_Textures] = w.mTags[World::TextureOf(a, s)].get();
            if (moving) {
                TextureTag& m = *(*moving)[size_t(a)];
                m.Set(Q5Hash32::Mix(uint32_t(a) * 2654435761u + frame));
                inst->mpInterfaces[eEffectInterface_Matrices] = &m;
            }
            inst->DrawPrimitive(GL_TRIANGLES, 0, 1);
            w.mManager.AddRenderInst(RenderPass(1), inst);
        }
    w.mManager.SortPass(RenderPass(1));
    w.mManager.ExecutePass(RenderPass(1));
    w.mManager.Clear();
    Q5RenderInstManager::FreeRenderHeap();
}

void TimePipeline(benchmark::State& state, bool moving) {
    World* world = BenchWorld<World>(state);
    if (!world) return;
    World& w = *world;
    const int agents = int(state.range(0));
    w.Agents(agents);
    std::vector<std::unique_ptr<TextureTag>> matrices;
    TimeFrames(state, agents, "us_per_agent", [&] { CollectSortExecute(w, agents, moving ? &matrices : nullptr); });
    state.SetItemsProcessed(state.iterations() * agents);
}

void PipelineFrame(benchmark::State& state) { TimePipeline(state, false); }
void PipelineFrameMoving(benchmark::State& state) { TimePipeline(state, true); }

// The same draws as the sorted pass issues them, from a prepared list.
void MinimalLoop(benchmark::State& state) {
    World* world = BenchWorld<World>(state);
    if (!world) return;
    World& w = *world;
    const int agents = int(state.range(0));
    struct Draw {
        Q5Effect* mpEffect;
        Q5RenderStateBlock mStates;
        uint32_t mTexture;
    };
    std::vector<Draw> draws;
    for (int a = 0; a < agents; ++a)
        for (int s = 0; s < 3; ++s) draws.push_back({w.EffectOf(a, s), World::StatesOf(a, s), World::TextureOf(a, s)});
    std::sort(draws.begin(), draws.end(), [](const Draw& x, const Draw& y) {
        if (x.mpEffect != y.mpEffect) return x.mpEffect < y.mpEffect;
        for (int i = 0; i < 3; ++i)
            if (x.mStates.mData[i] != y.mStates.mData[i]) return x.mStates.mData[i] < y.mStates.mData[i];
        return x.mTexture < y.mTexture;
    });
    TimeDrawList(state, agents, "us_per_agent", draws, [](const Draw& d) { SendDraw(d.mStates, d.mTexture); });
    state.SetItemsProcessed(state.iterations() * agents);
}

}  // namespace

BENCHMARK(PipelineFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PipelineFrameMoving)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(MinimalLoop)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
