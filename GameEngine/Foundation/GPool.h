// Named pools of fixed-size blocks. A pool hands out blocks from pages of
// `initialCount` (the first) and `growCount` (later) blocks; with a grow
// count of 0 a full pool takes blocks from the main heap instead. Empty
// grown pages go back to the heap in ManageMemory, once per frame.
// Main thread only: pools take no lock.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Foundation/HeapType.h"

class GPool {
public:
    GPool(bool global, const char* name, int size, int initialCount, int growCount,
          HeapType type = eHeapType_Default);
    ~GPool();
    GPool(const GPool&) = delete;
    GPool& operator=(const GPool&) = delete;

    // One block of at least `size` bytes; `allocName` tags the request.
    void* Alloc(int size, const char* allocName = nullptr);
    void  Free(void* block);

    const char* GetName() const { return mpName; }
    int  GetBlockSize() const { return mBlockSize; }
    // Bytes of all blocks the pool's pages hold.
    int  GetNumPooledBytes() const { return mNumPooledBlocks * mBlockSize; }
    // Bytes handed out, overflow from the main heap included.
    int  GetNumAllocatedBytes() const { return mNumAllocatedBlocks * mBlockSize; }
    // Bytes of the free blocks of the present pages.
    int  GetNumFreeBytes() const;

    // Releases the empty pages of every pool (the first page stays).
    static void   ManageMemory();
    // The smallest global pool whose blocks hold `size` bytes, or null.
    static GPool* GetGlobalGPoolForSize(int size);

private:
    struct Page {
        char* begin;
        char* end;
        void* freeList;     // free blocks linked through their first word
        int   numBlocks;
        int   numFree;
    };

    bool  AddPage(int count);
    void* AllocOverflow(int size);
    void  ReleaseEmptyPages();
    int   FindPage(const void* block) const;

    const char*       mpName;
    int               mBlockSize;
    int               mInitialCount;
    int               mGrowCount;
    HeapType          mHeapType;
    bool              mbGlobal;
    std::vector<Page> mPages;
    // Page ends in address order with their page: frees find their page by a binary search.
    std::vector<std::pair<const char*, size_t>> mPageEnds;
    size_t            mFirstWithFree = 0;   // no page before this one has a free block
    size_t            mLastFreedPage = 0;   // where the last free went
    int               mNumPooledBlocks = 0;
    int               mNumAllocatedBlocks = 0;
    int               mNumOverflowBlocks = 0;
    GPool*            mpNextPool;
    GPool*            mpPrevPool = nullptr;

    static GPool*     smpFirstPool;
};

// The engine-wide global pool of N-byte blocks, created at first use.
template <int N>
class GPoolForSize {
public:
    static GPool* Get();
};

const char* GPoolForSizeName(int size);

template <int N>
GPool* GPoolForSize<N>::Get() {
    // Never destroyed: blocks may be freed during static teardown.
    static GPool* sPool = new GPool(true, GPoolForSizeName(N), N, 256, 256);
    return sPool;
}
