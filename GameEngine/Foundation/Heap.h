// A TLSF heap over a memory range owned by the caller (the Lua heap's
// 3 MB block, for one). Not thread-safe: the owner serializes access.
#pragma once

#include "Foundation/HeapType.h"
#include "Foundation/TLSF.h"

class Heap {
public:
    Heap() = default;
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // Manages [begin, end); false when the range cannot hold the heap.
    bool  Initialize(HeapType type, char* begin, char* end);
    bool  IsInitialized() const { return mTLSF != nullptr; }

    void* Alloc(int size);
    // Null block: allocates. Otherwise resizes in place when it can, else
    // moves the block. When it cannot, returns null and the block and the
    // used-byte count stay as they were. Size 0 frees and returns null.
    void* Realloc(void* block, int size);
    void  Free(void* block);

    bool  InHeap(const void* block) const { return block >= mpBegin && block < mpEnd; }
    // (footprints of the blocks in use + the heap's own overhead) / managed
    // bytes, from 0 to 1.
    float GetPercentUsed() const;

private:
    tlsf_t   mTLSF = nullptr;
    char*    mpBegin = nullptr;
    char*    mpEnd = nullptr;
    HeapType mType = eHeapType_Default;
};
