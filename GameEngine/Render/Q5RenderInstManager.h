// The per-scene collector of render instances: seventeen pass lists that
// render objects fill, sorted per pass into arrays closed by a sentinel and
// executed in runs of one effect, each of the effect's passes applied to the
// whole run. All per-frame memory comes from smRenderHeap.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Foundation/LinearHeap.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5RenderPasses.h"

class Q5RenderInstManager {
public:
    enum { kNumPasses = eNumRenderPasses };

    // The per-frame render arena: every draw record and parameter interface of a frame.
    static LinearHeap smRenderHeap;
    // The skin cache lives in the heap: it goes with it, or the next frame reads the old pose.
    static void FreeRenderHeap();

    Q5RenderInstManager();
    Q5RenderInstManager(const Q5RenderInstManager&) = delete;
    Q5RenderInstManager& operator=(const Q5RenderInstManager&) = delete;

    // The instance must live in the render arena; false for a pass out of range or no instance.
    bool AddRenderInst(RenderPass pass, Q5RenderInst* inst);
    void Clear();

    void SortPass(RenderPass pass);
    void SortPasses(const Q5RenderPasses& passes);
    // A pass runs only once sorted in this frame.
    void ExecutePass(RenderPass pass);
    void ExecutePasses(const Q5RenderPasses& passes);

    int GetCount(RenderPass pass) const { return Valid(pass) ? mCount[pass] : 0; }
    // The newest instance of the pass list, or null.
    Q5RenderInst* GetPassList(RenderPass pass) const { return Valid(pass) ? mpPassList[pass] : nullptr; }
    // The sorted array (count elements, then the sentinel), or null before SortPass.
    Q5RenderInst* const* GetSorted(RenderPass pass) const { return Valid(pass) ? mpSorted[pass] : nullptr; }

    // The pass orders: depth ascending for the pre-pass; layer, effect, states,
    // interface hashes for the rest. Both are strict weak orderings: within a
    // layer an instance without an effect ranks as the lowest effect. A pass
    // sorts by the second with each effect and each hash (but a null one)
    // numbered from 1 in the order it first appears in the pass: effects and
    // hashes hold addresses, which differ from run to run, and where two
    // instances meet at equal depth the one drawn last shows.
    static bool RenderInstSortPreZ(const Q5RenderInst* a, const Q5RenderInst* b);
    static bool RenderInstSort(const Q5RenderInst* a, const Q5RenderInst* b);

    // RenderInstSort's fields gathered once per instance, so that comparisons
    // read one contiguous record instead of chasing the instance, its object
    // (a virtual call) and its interfaces every time.
    struct SortKey {
        uint64_t      mWords[6];
        Q5RenderInst* mpInst;
    };

private:
    void SortByKeys(RenderPass pass, Q5RenderInst** sorted, int n);
    static bool Valid(RenderPass pass) { return int(pass) >= 0 && int(pass) < kNumPasses; }

    // The instances of a pass in submission order, in arena blocks, so that
    // sorting reads an array instead of chasing the list through the arena.
    struct Block {
        enum { kSize = 254 };
        Block*        mpNext;
        int           mCount;
        Q5RenderInst* mpInsts[kSize];
    };

    Q5RenderInst*  mpPassList[kNumPasses];
    Block*         mpFirstBlock[kNumPasses];
    Block*         mpLastBlock[kNumPasses];
    bool           mbBlocksComplete[kNumPasses];   // false once a block could not be had
    Q5RenderInst** mpSorted[kNumPasses];
    int            mCount[kNumPasses];
    Q5RenderInst   mSentinel;
    // The keys of each pass's last sort and the order it gave: a frame that
    // gathers the same keys (the same instances with the same fields, in the
    // same order) takes that order instead of sorting again. Kept from frame
    // to frame, so they grow to the largest pass once and are not allocated again.
    std::vector<SortKey>  mLastKeys[kNumPasses];
    std::vector<uint32_t> mLastOrder[kNumPasses];
    // A sort's keys with effects and hashes numbered, and the table that numbers them.
    std::vector<SortKey>  mRankedKeys;
    std::vector<std::pair<uint64_t, uint64_t>> mRanks;   // (value, number); number 0: free
};
