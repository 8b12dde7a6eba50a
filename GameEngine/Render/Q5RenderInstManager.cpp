// Collecting, sorting and executing render instances.
#include "Render/Q5RenderInstManager.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectParameterInterface.h"
#include "Effects/Q5EffectSkinningInterface.h"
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
    if (mbBlocksComplete[pass]) {
        Block* block = mpLastBlock[pass];
        if (!block || block->mCount == Block::kSize) {
            auto* fresh = static_cast<Block*>(smRenderHeap.Alloc(int(sizeof(Block)), alignof(Block)));
            if (!fresh) {
                mbBlocksComplete[pass] = false;   // the list alone is walked
                return true;
            }
            fresh->mpNext = nullptr;
            fresh->mCount = 0;
            (block ? block->mpNext : mpFirstBlock[pass]) = fresh;
            mpLastBlock[pass] = block = fresh;
        }
        block->mpInsts[block->mCount++] = inst;
    }
    return true;
}

void Q5RenderInstManager::Clear() {
    for (int p = 0; p < kNumPasses; ++p) {
        mpPassList[p] = nullptr;
        mpSorted[p] = nullptr;
        mCount[p] = 0;
        mpFirstBlock[p] = mpLastBlock[p] = nullptr;
        mbBlocksComplete[p] = true;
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
    if (mbBlocksComplete[pass]) {
        int i = 0;
        for (const Block* b = mpFirstBlock[pass]; b && i < n; b = b->mpNext)
            for (int k = 0; k < b->mCount && i < n; ++k) sorted[i++] = b->mpInsts[k];
    } else {
        int i = n;
        for (Q5RenderInst* inst = mpPassList[pass]; inst && i > 0; inst = inst->mpNext) sorted[--i] = inst;
    }
    mpSorted[pass] = sorted;
    if (pass == 0) std::sort(sorted, sorted + n, RenderInstSortPreZ);
    else if (pass != 5) SortByKeys(pass, sorted, n);
}

namespace {

using SortKey = Q5RenderInstManager::SortKey;
static_assert(sizeof(SortKey) == 7 * 8, "keys are compared as bytes: no padding");

bool KeyLess(const SortKey& a, const SortKey& b) {
    for (int w = 0; w < 6; ++w)
        if (a.mWords[w] != b.mWords[w]) return a.mWords[w] < b.mWords[w];
    return false;
}

SortKey MakeKey(Q5RenderInst* inst) {
    SortKey k{};
    k.mpInst = inst;
    // The sign bit flipped, so that unsigned order is the layers' signed order.
    k.mWords[0] = uint32_t(LayerOf(inst)) ^ 0x80000000u;
    k.mWords[1] = uint64_t(uintptr_t(inst->mpEffect));
    if (!inst->mpEffect) return k;   // without an effect only the layer counts
    uint32_t h[5];
    for (int i = 0; i < 5; ++i) h[i] = inst->mpInterfaces[i] ? inst->mpInterfaces[i]->GetHash() : 0;
    const uint32_t* s = inst->mRenderState.mData;
    static_assert(Q5RenderStateBlock::kNumWords == 3);
    k.mWords[2] = uint64_t(s[0]) << 32 | s[1];
    k.mWords[3] = uint64_t(s[2]) << 32 | h[0];
    k.mWords[4] = uint64_t(h[1]) << 32 | h[2];
    k.mWords[5] = uint64_t(h[3]) << 32 | h[4];
    return k;
}

// Numbers values from 1 in the order they are first met; 0 stays 0. The
// table is kept at most half full, growing as values come; it keeps the size
// it grew to, so later frames do not allocate it again.
class FirstSeen {
public:
    FirstSeen(std::vector<std::pair<uint64_t, uint64_t>>& slots, size_t values) : mSlots(slots) {
        size_t size = std::max<size_t>(16, mSlots.size());
        while (size < values) size <<= 1;
        mSlots.assign(size, {0, 0});
    }
    uint64_t operator()(uint64_t value) {
        if (value == 0) return 0;
        std::pair<uint64_t, uint64_t>& slot = Find(value);
        if (slot.second) return slot.second;
        slot = {value, ++mCount};
        if (mCount * 2 > mSlots.size()) Grow();
        return mCount;
    }

private:
    std::pair<uint64_t, uint64_t>& Find(uint64_t value) {
        const size_t mask = mSlots.size() - 1;
        const uint64_t mixed = value * 0x9E3779B97F4A7C15ull;
        for (size_t i = size_t(mixed ^ (mixed >> 29)) & mask;; i = (i + 1) & mask)
            if (mSlots[i].second == 0 || mSlots[i].first == value) return mSlots[i];
    }
    void Grow() {
        std::vector<std::pair<uint64_t, uint64_t>> old(mSlots.size() * 2, {0, 0});
        old.swap(mSlots);
        for (const auto& slot : old)
            if (slot.second) Find(slot.first) = slot;
    }

    std::vector<std::pair<uint64_t, uint64_t>>& mSlots;
    uint64_t mCount = 0;
};

// The key with its effect and its five hashes replaced by their numbers.
SortKey Ranked(const SortKey& k, FirstSeen& rank) {
    constexpr uint64_t kLow = 0xFFFFFFFFu;
    SortKey r = k;
    r.mWords[1] = rank(k.mWords[1]);
    r.mWords[3] = (k.mWords[3] & ~kLow) | rank(k.mWords[3] & kLow);
    r.mWords[4] = rank(k.mWords[4] >> 32) << 32 | rank(k.mWords[4] & kLow);
    r.mWords[5] = rank(k.mWords[5] >> 32) << 32 | rank(k.mWords[5] & kLow);
    return r;
}

}  // namespace

void Q5RenderInstManager::SortByKeys(RenderPass pass, Q5RenderInst** sorted, int n) {
    std::vector<SortKey>& keys = mLastKeys[pass];
    std::vector<uint32_t>& order = mLastOrder[pass];
    // Instances lie far apart in the arena: ask for them ahead of use.
    constexpr int kAhead = 8;
    for (int i = 0; i < n && i < kAhead; ++i) __builtin_prefetch(sorted[i]);
    // Compared with the last sort's keys while gathered: the same keys in the
    // same order sort to the same order, so that order is taken again.
    const bool sameSize = keys.size() == size_t(n) && order.size() == size_t(n);
    bool same = sameSize;
    if (!sameSize) keys.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(sorted[i + kAhead]);
        if (i + kAhead / 2 < n) {
            const Q5RenderInst* soon = sorted[i + kAhead / 2];
            if (soon->mpRenderObject) __builtin_prefetch(soon->mpRenderObject);
            for (int f = 0; f < 5; ++f)
                if (soon->mpInterfaces[f]) __builtin_prefetch(soon->mpInterfaces[f]);
        }
        const SortKey k = MakeKey(sorted[i]);
        if (same && __builtin_memcmp(&k, &keys[size_t(i)], sizeof k) == 0) continue;
        same = false;
        keys[size_t(i)] = k;
    }
    if (!same) {
        // Sorting indices moves 4 bytes where a key is 56; the comparisons, and
        // so the order (equal keys included), are the same as sorting the keys.
        order.resize(size_t(n));
        for (int i = 0; i < n; ++i) order[size_t(i)] = uint32_t(i);
        // An effect and five hashes an instance, numbered in submission order.
        FirstSeen rank(mRanks, size_t(n) * 2);
        mRankedKeys.resize(size_t(n));
        for (int i = 0; i < n; ++i) mRankedKeys[size_t(i)] = Ranked(keys[size_t(i)], rank);
        const SortKey* k = mRankedKeys.data();
        std::sort(order.begin(), order.end(), [k](uint32_t a, uint32_t b) { return KeyLess(k[a], k[b]); });
    }
    for (int i = 0; i < n; ++i) sorted[i] = keys[order[size_t(i)]].mpInst;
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
    const int n = mCount[pass];
    // Instances and their interfaces lie apart in memory, and a draw reads
    // both: the instances are asked for four ahead, the interfaces of the one
    // two ahead (by then in cache) so they arrive before the draw needs them.
    for (int i = 0; i < 4 && i < n; ++i) __builtin_prefetch(sorted[i]);
    for (int i = 0;; ++i) {
        Q5RenderInst* inst = sorted[i];
        if (i + 4 < n) __builtin_prefetch(sorted[i + 4]);
        if (i + 2 < n) {
            const Q5RenderInst* soon = sorted[i + 2];
            for (const Q5EffectParameterInterface* in : soon->mpInterfaces)
                if (in) __builtin_prefetch(in);
        }
        // The next one's interfaces are in by now: ask for what they read.
        if (i + 1 < n)
            for (const Q5EffectParameterInterface* in : sorted[i + 1]->mpInterfaces)
                if (const void* reads = in ? in->GetApplyReads() : nullptr) {
                    __builtin_prefetch(reads);
                    __builtin_prefetch(static_cast<const char*>(reads) + 64);
                }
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
            RenderDevice::InternalSetRenderState(eRSColorWriteEnable, eRSColorWriteAll);
            inst->mpRenderObject->DoRender(pass);
        }
    }
    RenderDevice::InternalSetRenderState(eRSZWriteEnable, 1);
    RenderDevice::InternalSetRenderState(eRSColorWriteEnable, eRSColorWriteAll);
    RenderDevice::SetDepthMode(ZTestFunction{ZTestFunction::eGreaterEqual});
}

void Q5RenderInstManager::ExecutePasses(const Q5RenderPasses& passes) {
    for (int p = 0; p < kNumPasses; ++p)
        if (passes.TestPass(RenderPass(p))) ExecutePass(RenderPass(p));
}

void Q5RenderInstManager::FreeRenderHeap() {
    Q5EffectSkinningInterface::ResetSkinCache();
    smRenderHeap.FreeAll();
}
