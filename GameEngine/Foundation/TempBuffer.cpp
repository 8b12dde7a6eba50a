// Scoped scratch memory with a main-heap fallback.
#include "Foundation/TempBuffer.h"

#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "Foundation/iPhoneHeap.h"

TempBuffer::TempBuffer(int size) : TempBuffer(size, 1) {}

TempBuffer::TempBuffer(int size, int align) {
    mMarker = Thread::GetTempBufferMarker();
    if (size < 0) {
        ConsoleMessage(0) << "TempBuffer: cannot allocate " << size << " bytes\n";
        return;
    }
    // Pieces are 8-byte aligned already; stricter alignment takes padding.
    const int pad = align > 8 ? align - 8 : 0;
    if (char* p = size <= 0x7FFFFFFF - pad ? (char*)Thread::AllocTempBuffer(size + pad) : nullptr) {
        const unsigned long a = (unsigned long)(pad ? align : 1);
        mpBuffer = (void*)(((unsigned long)p + a - 1) & ~(a - 1));
        return;
    }
    ConsoleMessage(0) << "Temp buffer failed to allocate " << size << " bytes, allocating from heap.\n";
    mpBuffer = iPhoneHeap::AllocAligned(eHeapType_Default, size, 32);
    mbFromHeap = true;
}

TempBuffer::~TempBuffer() {
    if (mbFromHeap)
        iPhoneHeap::Free(mpBuffer);
    else
        Thread::SetTempBufferMarker(mMarker);
}
