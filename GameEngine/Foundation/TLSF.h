// Two-level segregated-fit allocator over memory the caller supplies:
// constant-time allocate and free, blocks 16-byte aligned, 8 bytes of
// header per block in use. Not thread-safe: callers lock.
#pragma once

#include <cstddef>

typedef void* tlsf_t;

// Builds a heap whose control structure and first pool share `mem`.
// Returns null when the block is too small to hold both.
tlsf_t tlsf_create(void* mem, size_t bytes);
// Adds a further range to a heap; false when the range is too small.
bool   tlsf_add_pool(tlsf_t tlsf, void* mem, size_t bytes);
// Bytes the heap needs for itself out of the block given to tlsf_create.
size_t tlsf_overhead();

// Each returns null when no free block is large enough.
void*  tlsf_malloc(tlsf_t tlsf, size_t size);
void*  tlsf_memalign(tlsf_t tlsf, size_t align, size_t size);
// Null block: allocates. Size 0: frees and returns null. Otherwise resizes
// in place when the neighbouring space allows, else moves the block; on
// failure returns null and leaves the block and the heap as they were.
void*  tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size);
void   tlsf_free(tlsf_t tlsf, void* ptr);

// Usable size of a block in use.
size_t tlsf_block_size(const void* ptr);
// Bytes given to the heap (tlsf_create plus every pool added) not held by
// free blocks: blocks in use with their headers, plus the heap's overhead.
size_t tlsf_used_size(tlsf_t tlsf);
// Walks every pool and free list; false when a link or flag is damaged.
bool   tlsf_check(tlsf_t tlsf);
