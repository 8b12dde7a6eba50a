// The main-heap and scratch-buffer allocators.
#include "Foundation/IQ5Allocator.h"

#include "Foundation/Thread.h"
#include "Foundation/iPhoneHeap.h"

Q5HeapAllocator     Q5HeapAllocator::Instance;
Q5FastTempAllocator Q5FastTempAllocator::Instance;

void* Q5HeapAllocator::Allocate(int size) { return iPhoneHeap::Alloc(size); }
void  Q5HeapAllocator::Deallocate(void* block) { iPhoneHeap::Free(block); }

void* Q5FastTempAllocator::Allocate(int size) {
    if (void* p = Thread::AllocFastBuffer(size)) return p;
    return Thread::AllocTempBuffer(size);
}

void Q5FastTempAllocator::Deallocate(void*) {}
