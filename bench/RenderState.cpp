// Render-state sends. A frame of draws cycling through 8 render-state blocks
// (neighbours differ in one state) and 4 textures, counted by the GL call
// recorder: state calls per draw and redundant sends. And the cost of merging a
// pass's forced states and sending only on change, against the bare compare of
// the three packed words (of the instances, and of the merged blocks the check
// sees), at 1x, 10x and 100x the count.
#include <benchmark/benchmark.h>

#include "BenchDevice.h"

#include <memory>
#include <vector>

#include "Platforms/GL/GLCallRecorder.h"
#include "Shell/EAGLView.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"

namespace {

struct Device {
    std::unique_ptr<EAGLView> mpView;
    Device() : mpView(OpenBenchDevice(64, 48)) {}
};

Device& TheDevice() {
    static Device device;
    return device;
}

// Eight blocks in Gray-code order over depth write, blending and the depth function.
std::vector<Q5RenderStateBlock> GrayBlocks() {
    std::vector<Q5RenderStateBlock> blocks;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned g = i ^ (i >> 1);
        Q5RenderStateBlock b = Q5RenderStateBlock::kDefault;
        b.InternalSetRenderState(3, g & 1);
        b.InternalSetRenderState(10, (g >> 1) & 1);
        b.InternalSetRenderState(4, (g & 4) ? 8 : 4);
        blocks.push_back(b);
    }
    return blocks;
}

// The effects' texture-unit cache as they keep it: bind only on change.
void BindTexture(Q5Texture* t) {
    if (RenderDevice::mpCurTex[0] == t) return;
    gGL.BindTexture(GL_TEXTURE_2D, t->mGLTexture);
    RenderDevice::mpCurTex[0] = t;
}

}  // namespace

static void BM_FrameStateSends(benchmark::State& state) {
    if (!TheDevice().mpView) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::vector<Q5RenderStateBlock> blocks = GrayBlocks();
    Q5Texture textures[4];
    for (Q5Texture& t : textures) t.CreateSolidTexture(Color::White);
    const int draws = int(state.range(0));
    GLCallRecorder rec(false);
    RenderDevice::SetRenderStateBlock(blocks[7]);
    double stateCalls = 0, redundant = 0, binds = 0, frames = 0;
    for (auto _ : state) {
        rec.Clear();
        for (int i = 0; i < draws; ++i) {
            RenderDevice::SetRenderStateBlock(blocks[size_t(i % 8)]);
            BindTexture(&textures[i % 4]);
            RenderDevice::DrawPrimitive(GL_TRIANGLES, 0, 1);
        }
        stateCalls += rec.GetNumStateCalls();
        redundant += rec.GetNumRedundantStateCalls();
        binds += rec.GetNumCalls() - rec.GetNumStateCalls() - draws;
        ++frames;
    }
    state.counters["state_calls_per_draw"] = stateCalls / (frames * draws);
    state.counters["redundant_sends"] = redundant / frames;
    state.counters["texture_binds_per_draw"] = binds / (frames * draws);
    RenderDevice::mpCurTex[0] = nullptr;
}
BENCHMARK(BM_FrameStateSends)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

namespace {

// Instance blocks with a pass mask that forces the depth function: every merge
// gives the device's current block, so only the check runs.
struct MergeInput {
    std::vector<Q5RenderStateBlock> mInstances;
    Q5RenderStateBlock mPass, mMask;
    explicit MergeInput(size_t n) {
        mPass = Q5RenderStateBlock::kDefault;
        mMask.SetStateMask(4);
        for (size_t i = 0; i < n; ++i) {
            Q5RenderStateBlock b = Q5RenderStateBlock::kDefault;
            b.InternalSetRenderState(4, 1 + unsigned(i % 8));   // overridden by the pass
            mInstances.push_back(b);
        }
    }
};

}  // namespace

static void BM_MergeAndSendIfChanged(benchmark::State& state) {
    if (!TheDevice().mpView) {
        state.SkipWithError("no GL context");
        return;
    }
    const MergeInput in(size_t(state.range(0)));
    RenderDevice::SetRenderStateBlock(Q5RenderStateBlock::kDefault);
    for (auto _ : state) {
        for (const Q5RenderStateBlock& b : in.mInstances) RenderDevice::SetMergedRenderStateBlock(b, in.mPass, in.mMask);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MergeAndSendIfChanged)->Arg(1000)->Arg(10000)->Arg(100000);

// Baseline: the check alone, three packed words against the current block.
static void BM_PlainCompareOfThreeWords(benchmark::State& state) {
    const MergeInput in(size_t(state.range(0)));
    const Q5RenderStateBlock current = Q5RenderStateBlock::kDefault;
    for (auto _ : state) {
        int equal = 0;
        for (const Q5RenderStateBlock& b : in.mInstances)
            equal += b.mData[0] == current.mData[0] && b.mData[1] == current.mData[1] && b.mData[2] == current.mData[2];
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlainCompareOfThreeWords)->Arg(1000)->Arg(10000)->Arg(100000);

// The same compare over the merged blocks, which all equal the current one as
// the merge's check finds them: all three words are compared every time.
static void BM_PlainCompareOfEqualWords(benchmark::State& state) {
    const MergeInput in(size_t(state.range(0)));
    std::vector<Q5RenderStateBlock> merged;
    for (const Q5RenderStateBlock& b : in.mInstances) merged.push_back(b.Merge(in.mPass, in.mMask));
    const Q5RenderStateBlock current = Q5RenderStateBlock::kDefault;
    for (auto _ : state) {
        int equal = 0;
        for (const Q5RenderStateBlock& b : merged)
            equal += b.mData[0] == current.mData[0] && b.mData[1] == current.mData[1] && b.mData[2] == current.mData[2];
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlainCompareOfEqualWords)->Arg(1000)->Arg(10000)->Arg(100000);

namespace {
__attribute__((noinline)) void Resend(const Q5RenderStateBlock& b) { benchmark::DoNotOptimize(b); }
}  // namespace

// Baseline as the device runs it: the three-word check, then a send on change (never taken).
static void BM_PlainCheckThenSend(benchmark::State& state) {
    const MergeInput in(size_t(state.range(0)));
    const Q5RenderStateBlock current = Q5RenderStateBlock::kDefault;
    for (auto _ : state) {
        for (const Q5RenderStateBlock& b : in.mInstances)
            if (b.mData[0] != current.mData[0] || b.mData[1] != current.mData[1] || b.mData[2] != current.mData[2])
                Resend(b);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlainCheckThenSend)->Arg(1000)->Arg(10000)->Arg(100000);
