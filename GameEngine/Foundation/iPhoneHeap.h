// The main heap: a TLSF heap over memory mapped from a private backing file,
// so that Flush can write the heap's pages out under memory pressure. It
// comes up at the first request and grows by mapping further file ranges.
// Thread-safe: one critical section guards it.
#pragma once

#include "Foundation/HeapType.h"

class iPhoneHeap {
public:
    // Null when out of memory (or for a negative size).
    static void* Alloc(int size);
    // `align` is a power of two; the heap type is accepted and ignored.
    static void* AllocAligned(HeapType type, long size, long align);
    static void  Free(void* block);
    // Usable size of a block, 0 for null.
    static int   DataSize(const void* block);
    // Bytes the heap manages (the type is ignored).
    static long  GetHeapSize(HeapType type);
    // Writes the mapped pages back to the backing file.
    static void  Flush();
    static bool  InHeap(const void* block);

    // The most the heap grows to.
    static constexpr long kMaxHeapSize = 1L << 30;
};

// The main heap's global object. Its flag marks the stretches in which an
// outside library (the GL driver, the audio kit) allocates; texture uploads
// and the audio start-up set it and clear it afterwards.
template <class H>
class GlobalMemObj {
public:
    static GlobalMemObj& Get() { return smInstance; }
    unsigned char mbExternalAlloc = 0;

private:
    static GlobalMemObj smInstance;
};

template <class H>
GlobalMemObj<H> GlobalMemObj<H>::smInstance;
