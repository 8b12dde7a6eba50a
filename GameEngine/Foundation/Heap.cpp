// TLSF heap over a caller range.
#include "Foundation/Heap.h"

#include <cassert>

bool Heap::Initialize(HeapType type, char* begin, char* end) {
    assert(!mTLSF && begin && end > begin);
    mTLSF = tlsf_create(begin, size_t(end - begin));
    if (!mTLSF) return false;
    mpBegin = begin;
    mpEnd = end;
    mType = type;
    return true;
}

void* Heap::Alloc(int size) {
    if (!mTLSF || size < 0) return nullptr;
    return tlsf_malloc(mTLSF, size_t(size));
}

void* Heap::Realloc(void* block, int size) {
    assert(!block || InHeap(block));
    if (!mTLSF || size < 0) return nullptr;
    return tlsf_realloc(mTLSF, block, size_t(size));
}

void Heap::Free(void* block) {
    if (!block) return;
    assert(InHeap(block));
    tlsf_free(mTLSF, block);
}

float Heap::GetPercentUsed() const {
    if (!mTLSF) return 0.0f;
    return float(double(tlsf_used_size(mTLSF)) / double(mpEnd - mpBegin));
}
