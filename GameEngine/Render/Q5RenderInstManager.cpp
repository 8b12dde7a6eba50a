// Collecting, sorting and executing render instances.
#include "Render/Q5RenderInstManager.h"

#include <algorithm>
#include <cstdint>

#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectParameterInterface.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObjectInterface.h"

LinearHeap Q5RenderInstManager::smRenderHeap(0x20000, HeapType(0), AllocTypes(1));

// Marks the sentinel as carrying an effect, so the last run is ended before the walk stops.
static Q5Effect* const kSentinelEffect = reinterpret_cast<Q5Effect*>(uintptr_t(1));

Q5RenderInstManager::Q5RenderInstManager() { Clear(); }

bool Q5RenderInstManager::AddRenderInst(RenderPass pass, Q5RenderInst* inst) {
    if (!Valid(pass) || !inst) return false;
    inst->mpNext = mpPassList[pass];
    mpPassList[pass] = inst;
    ++mCount[pass];
    return true;
}

void Q5RenderInstManager::Clear() {
    for (int p = 0; p < kNumPasses; ++p) {
        mpPassList[p] = nullptr;
        mpSorted[p] = nullptr;
        mCount[p] = 0;
    }
}

bool Q5RenderInstManager::RenderInstSortPreZ(const Q5RenderInst* a, const Q5RenderInst* b) {
    return a->mDepth < b->mDepth;
}

static int LayerOf(const Q5RenderInst* inst) {
    return inst->mpRenderObject ? inst->mpRenderObject->GetRenderLayer() : 0;
}

bool Q5RenderInstManager::RenderInstSort(const Q5RenderInst* a, const Q5RenderInst* b) {
    const int la = LayerOf(a), lb = LayerOf(b);
    if (la != lb) return la < lb;
    // No effect ranks as 0, below every effect object.
    const uintptr_t ea = uintptr_t(a->mpEffect), eb = uintptr_t(b->mpEffect);
    if (ea != eb) return ea < eb;
    if (!ea) return false;
    for (int w = 0; w < Q5RenderStateBlock::kNumWords; ++w)
        if (a->mRenderState.mData[w] != b->mRenderState.mData[w])
            return a->mRenderState.mData[w] < b->mRenderState.mData[w];
    for (int i = 0; i < 5; ++i) {
        const uint32_t ha = a->mpInterfaces[i] ? a->mpInterfaces[i]->GetHash() : 0;
        const uint32_t hb = b->mpInterfaces[i] ? b->mpInterfaces[i]->GetHash() : 0;
        if (ha != hb) return ha < hb;
    }
    return false;
}

void Q5RenderInstManager::SortPass(RenderPass pass) {
    if (!Valid(pass)) return;
    const int n = mCount[pass];
    if (n == 0) return;
    auto** sorted = static_cast<Q5RenderInst**>(smRenderHeap.Alloc(int(sizeof(Q5RenderInst*)) * (n + 1),
                                                                   alignof(Q5RenderInst*)));
    if (!sorted) return;   // no room: the pass is not drawn this frame
    mSentinel.mpEffect = kSentinelEffect;
    mSentinel.mRenderState = Q5RenderStateBlock::kEmpty;
    sorted[n] = &mSentinel;
    int i = n;
    for (Q5RenderInst* inst = mpPassList[pass]; inst && i > 0; inst = inst->mpNext) sorted[--i] = inst;
    mpSorted[pass] = sorted;
    if (pass == 0) std::sort(sorted, sorted + n, RenderInstSortPreZ);
    else if (pass != 5) std::sort(sorted, sorted + n, RenderInstSort);
}

void Q5RenderInstManager::SortPasses(const Q5RenderPasses& passes) {
    for (int p = 0; p < kNumPasses; ++p)
        if (passes.TestPass(RenderPass(p))) SortPass(RenderPass(p));
}

void Q5RenderInstManager::ExecutePass(RenderPass pass) {
    if (!Valid(pass) || mCount[pass] == 0 || !mpSorted[pass]) return;
    Q5RenderInst* const* sorted = mpSorted[pass];
    Q5Effect* current = nullptr;
    int runStart = 0, numEffectPasses = 0, effectPass = 0;
    for (int i = 0;; ++i) {
        Q5RenderInst* inst = sorted[i];
        if (inst->mpEffect == current && current) {
            current->DrawPrimitives(*inst, int(pass));
            continue;
        }
        if (current) {
            current->EndPass();
            if (++effectPass < numEffectPasses) {
                current->BeginPass(unsigned(effectPass));
                i = runStart - 1;   // the loop steps back onto the run's first instance
                continue;
            }
            current->End();
            current = nullptr;
        }
        if (inst == &mSentinel) break;
        if (inst->mpEffect) {
            current = inst->mpEffect;
            runStart = i;
            numEffectPasses = current->Begin();
            effectPass = 0;
            current->BeginPass(0);
            current->DrawPrimitives(*inst, int(pass));
        } else if (inst->mpRenderObject) {
            RenderDevice::SetBlendMode(RenderDevice::kBlendNormal);
            RenderDevice::InternalSetRenderState(14, 15);
            inst->mpRenderObject->DoRender(pass);
        }
    }
    RenderDevice::InternalSetRenderState(3, 1);
    RenderDevice::InternalSetRenderState(14, 15);
    RenderDevice::SetDepthMode(ZTestFunction{4});
}

void Q5RenderInstManager::ExecutePasses(const Q5RenderPasses& passes) {
    for (int p = 0; p < kNumPasses; ++p)
        if (passes.TestPass(RenderPass(p))) ExecutePass(RenderPass(p));
}
