// Two-level segregated-fit allocator.
// A size maps to a first level (its power of two) and a second level (one of
// 32 linear steps within it); bitmaps find the smallest non-empty list in two
// bit scans. Physical neighbours merge on free.
#include "Foundation/TLSF.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr size_t kAlign       = 16;
constexpr int    kSLLog2      = 5;
constexpr int    kSLCount     = 1 << kSLLog2;
constexpr int    kFLShift     = 9;                      // sizes below 512 are one linear class
constexpr size_t kSmallBlock  = size_t(1) << kFLShift;
constexpr int    kFLMaxLog2   = 39;
constexpr int    kFLCount     = kFLMaxLog2 - kFLShift + 1;
constexpr size_t kMaxBlock    = (size_t(1) << kFLMaxLog2) - 1;

constexpr size_t kFreeBit     = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kFlagBits    = kFreeBit | kPrevFreeBit;

// The previous-neighbour link lives in the last word of the previous block
// and is valid only while that block is free; the free-list links live in
// the payload of a free block. A block in use costs only its size word.
struct Block {
    Block* prevPhys;
    size_t size;
    Block* nextFree;
    Block* prevFree;
};

constexpr size_t kHeaderSize   = sizeof(size_t);                 // per block in use
constexpr size_t kPayloadStart = offsetof(Block, nextFree);      // block start to payload
constexpr size_t kMinBlock     = sizeof(Block) - sizeof(Block*); // room for links and the next's back link
// Per pool: the unused back link and the size word of the first block, and
// the size word of the zero-sized sentinel that ends the pool.
constexpr size_t kPoolOverhead = kPayloadStart + kHeaderSize;

struct Pool {
    Block* first;
    Pool*  next;
};

struct Control {
    Block     nullBlock;            // every empty list points here
    uint32_t  flBitmap;
    uint32_t  slBitmap[kFLCount];
    Block*    blocks[kFLCount][kSLCount];
    size_t    managed;
    size_t    freeBytes;            // footprints (size word included) of free blocks
    Pool*     pools;
};

static_assert(kFLCount < 32, "first-level bitmap is one word");

int fls(size_t v) { return v ? 63 - __builtin_clzll((unsigned long long)v) : -1; }
int ffs32(uint32_t v) { return __builtin_ctz(v); }

size_t alignUp(size_t v, size_t a) { return (v + a - 1) & ~(a - 1); }
char*  alignPtr(void* p, size_t a) { return (char*)alignUp((uintptr_t)p, a); }

size_t blockSize(const Block* b) { return b->size & ~kFlagBits; }
bool   isFree(const Block* b) { return b->size & kFreeBit; }
bool   isPrevFree(const Block* b) { return b->size & kPrevFreeBit; }
void*  payload(const Block* b) { return (char*)b + kPayloadStart; }
Block* fromPayload(const void* p) { return (Block*)((char*)p - kPayloadStart); }
// The next block's back link overlaps the last word of this payload.
Block* nextPhys(const Block* b) { return (Block*)((char*)b + kHeaderSize + blockSize(b)); }

// Block sizes keep every payload 16-byte aligned: size + header is a
// multiple of 16. Zero means the request cannot be served at all.
size_t adjustSize(size_t size) {
    if (size > kMaxBlock - kAlign) return 0;
    size_t s = alignUp(size + kHeaderSize, kAlign) - kHeaderSize;
    return s < kMinBlock ? kMinBlock : s;
}

void mappingInsert(size_t size, int* fl, int* sl) {
    if (size < kSmallBlock) {
        *fl = 0;
        *sl = int(size / (kSmallBlock / kSLCount));
    } else {
        const int f = fls(size);
        *sl = int(size >> (f - kSLLog2)) ^ kSLCount;
        *fl = f - (kFLShift - 1);
    }
}

// Rounds up to the next list boundary so that any block found fits.
void mappingSearch(size_t size, int* fl, int* sl) {
    if (size >= kSmallBlock) size += (size_t(1) << (fls(size) - kSLLog2)) - 1;
    mappingInsert(size, fl, sl);
}

void insertFree(Control* c, Block* b) {
    int fl, sl;
    mappingInsert(blockSize(b), &fl, &sl);
    Block* head = c->blocks[fl][sl];
    b->nextFree = head;
    b->prevFree = &c->nullBlock;
    head->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
    c->freeBytes += blockSize(b) + kHeaderSize;
}

void removeFree(Control* c, Block* b) {
    int fl, sl;
    mappingInsert(blockSize(b), &fl, &sl);
    Block* prev = b->prevFree;
    Block* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (c->blocks[fl][sl] == b) {
        c->blocks[fl][sl] = next;
        if (next == &c->nullBlock) {
            c->slBitmap[fl] &= ~(1u << sl);
            if (!c->slBitmap[fl]) c->flBitmap &= ~(1u << fl);
        }
    }
    c->freeBytes -= blockSize(b) + kHeaderSize;
}

Block* findSuitable(Control* c, int fl, int sl) {
    uint32_t slMap = c->slBitmap[fl] & (~0u << sl);
    if (!slMap) {
        const uint32_t flMap = fl + 1 < 32 ? c->flBitmap & (~0u << (fl + 1)) : 0;
        if (!flMap) return nullptr;
        fl = ffs32(flMap);
        slMap = c->slBitmap[fl];
    }
    return c->blocks[fl][ffs32(slMap)];
}

// Takes a free block of at least `size` off its list.
Block* locateFree(Control* c, size_t size) {
    int fl, sl;
    mappingSearch(size, &fl, &sl);
    if (fl >= kFLCount) return nullptr;
    Block* b = findSuitable(c, fl, sl);
    if (b) removeFree(c, b);
    return b;
}

void markFree(Block* b) {
    Block* next = nextPhys(b);
    next->prevPhys = b;
    next->size |= kPrevFreeBit;
    b->size |= kFreeBit;
}

void markUsed(Block* b) {
    nextPhys(b)->size &= ~kPrevFreeBit;
    b->size &= ~kFreeBit;
}

bool canSplit(const Block* b, size_t size) { return blockSize(b) >= size + kHeaderSize + kMinBlock; }

// Cuts `b` to `size`; the rest becomes a new block with no flags set.
Block* split(Block* b, size_t size) {
    Block* rest = (Block*)((char*)b + kHeaderSize + size);
    rest->size = blockSize(b) - size - kHeaderSize;
    b->size = size | (b->size & kFlagBits);
    return rest;
}

Block* absorbNext(Control* c, Block* b) {
    Block* next = nextPhys(b);
    removeFree(c, next);
    b->size += blockSize(next) + kHeaderSize;
    nextPhys(b)->prevPhys = b;
    return b;
}

Block* mergePrev(Control* c, Block* b) {
    if (!isPrevFree(b)) return b;
    Block* prev = b->prevPhys;
    assert(isFree(prev));
    removeFree(c, prev);
    prev->size += blockSize(b) + kHeaderSize;
    nextPhys(prev)->prevPhys = prev;
    return prev;
}

Block* mergeNext(Control* c, Block* b) {
    return isFree(nextPhys(b)) ? absorbNext(c, b) : b;
}

// Returns the tail of a block in use beyond `size` to the free lists.
void trimUsed(Control* c, Block* b, size_t size) {
    if (!canSplit(b, size)) return;
    Block* rest = split(b, size);
    markFree(rest);
    insertFree(c, mergeNext(c, rest));
}

// `b` is off the lists; trims it to `size` and hands out its payload.
void* prepareUsed(Control* c, Block* b, size_t size) {
    markUsed(b);
    trimUsed(c, b, size);
    return payload(b);
}

Control* control(tlsf_t t) { return static_cast<Control*>(t); }

}  // namespace

size_t tlsf_overhead() { return alignUp(sizeof(Control), kAlign) + alignUp(sizeof(Pool), kAlign) + kPoolOverhead; }

tlsf_t tlsf_create(void* mem, size_t bytes) {
    char* start = alignPtr(mem, kAlign);
    const size_t skip = size_t(start - (char*)mem) + alignUp(sizeof(Control), kAlign);
    if (bytes < skip + kPoolOverhead + kMinBlock) return nullptr;
    Control* c = new (start) Control;
    c->nullBlock.nextFree = c->nullBlock.prevFree = &c->nullBlock;
    c->flBitmap = 0;
    memset(c->slBitmap, 0, sizeof(c->slBitmap));
    for (auto& row : c->blocks)
        for (auto& head : row) head = &c->nullBlock;
    c->managed = 0;
    c->freeBytes = 0;
    c->pools = nullptr;
    if (!tlsf_add_pool(c, (char*)mem + skip, bytes - skip)) return nullptr;
    c->managed += skip;
    return c;
}

bool tlsf_add_pool(tlsf_t t, void* mem, size_t bytes) {
    Control* c = control(t);
    char* begin = (char*)mem;
    char* poolAt = alignPtr(begin, alignof(Pool));
    char* start = alignPtr(poolAt + sizeof(Pool), kAlign);
    char* end   = (char*)((uintptr_t)(begin + bytes) & ~(uintptr_t)(kAlign - 1));
    if (end <= start || size_t(end - start) < kPoolOverhead + kMinBlock) return false;
    const size_t size = size_t(end - start) - kPoolOverhead;
    if (size > kMaxBlock) return false;
    Pool* pool = new (poolAt) Pool;

    Block* b = (Block*)start;
    b->size = size | kFreeBit;             // no previous block: prev-free stays clear
    Block* sentinel = nextPhys(b);
    assert((char*)sentinel + kPayloadStart == end);
    sentinel->prevPhys = b;
    sentinel->size = kPrevFreeBit;          // size 0, in use: merges stop here
    insertFree(c, b);

    pool->first = b;
    pool->next = c->pools;
    c->pools = pool;
    c->managed += bytes;
    return true;
}

void* tlsf_malloc(tlsf_t t, size_t size) {
    Control* c = control(t);
    const size_t adjusted = adjustSize(size);
    if (!adjusted) return nullptr;
    Block* b = locateFree(c, adjusted);
    return b ? prepareUsed(c, b, adjusted) : nullptr;
}

void* tlsf_memalign(tlsf_t t, size_t align, size_t size) {
    assert((align & (align - 1)) == 0);
    if (align <= kAlign) return tlsf_malloc(t, size);
    Control* c = control(t);
    const size_t adjusted = adjustSize(size);
    // A leading gap must itself be able to stand as a free block.
    const size_t minGap = kHeaderSize + kMinBlock;
    const size_t search = adjusted ? adjustSize(adjusted + align + minGap) : 0;
    if (!search) return nullptr;
    Block* b = locateFree(c, search);
    if (!b) return nullptr;

    char* p = (char*)payload(b);
    char* aligned = alignPtr(p, align);
    if (aligned != p && size_t(aligned - p) < minGap) aligned = alignPtr(p + minGap, align);
    const size_t gap = size_t(aligned - p);
    if (gap) {
        Block* lead = b;
        b = split(lead, gap - kHeaderSize);
        b->prevPhys = lead;
        b->size |= kPrevFreeBit;
        nextPhys(b)->prevPhys = b;
        insertFree(c, lead);                // still flagged free
    }
    assert(blockSize(b) >= adjusted);
    return prepareUsed(c, b, adjusted);
}

void tlsf_free(tlsf_t t, void* ptr) {
    if (!ptr) return;
    Control* c = control(t);
    Block* b = fromPayload(ptr);
    assert(!isFree(b) && "block freed twice");
    markFree(b);
    b = mergePrev(c, b);
    b = mergeNext(c, b);
    insertFree(c, b);
}

void* tlsf_realloc(tlsf_t t, void* ptr, size_t size) {
    if (!ptr) return tlsf_malloc(t, size);
    if (!size) {
        tlsf_free(t, ptr);
        return nullptr;
    }
    Control* c = control(t);
    Block* b = fromPayload(ptr);
    const size_t current = blockSize(b);
    const size_t adjusted = adjustSize(size);
    if (!adjusted) return nullptr;
    if (adjusted > current) {
        Block* next = nextPhys(b);
        if (isFree(next) && current + kHeaderSize + blockSize(next) >= adjusted) {
            absorbNext(c, b);
            markUsed(b);
        } else {
            void* moved = tlsf_malloc(t, size);
            if (!moved) return nullptr;
            memcpy(moved, ptr, current < size ? current : size);
            tlsf_free(t, ptr);
            return moved;
        }
    }
    trimUsed(c, b, adjusted);
    return ptr;
}

size_t tlsf_block_size(const void* ptr) { return ptr ? blockSize(fromPayload(ptr)) : 0; }
size_t tlsf_used_size(tlsf_t t) { return control(t)->managed - control(t)->freeBytes; }

bool tlsf_check(tlsf_t t) {
    Control* c = control(t);
    size_t freeBytes = 0;
    for (Pool* pool = c->pools; pool; pool = pool->next) {
        bool prevFree = false;
        Block* b = pool->first;
        for (; blockSize(b); b = nextPhys(b)) {
            if (isPrevFree(b) != prevFree) return false;
            if (prevFree && isFree(b)) return false;          // neighbours must have merged
            if (isFree(b)) {
                freeBytes += blockSize(b) + kHeaderSize;
                if (nextPhys(b)->prevPhys != b) return false;
            }
            prevFree = isFree(b);
        }
        if (isFree(b) || isPrevFree(b) != prevFree) return false;   // the sentinel
    }
    if (freeBytes != c->freeBytes) return false;
    for (int fl = 0; fl < kFLCount; ++fl) {
        for (int sl = 0; sl < kSLCount; ++sl) {
            const bool listed = c->slBitmap[fl] & (1u << sl);
            if (listed != (c->blocks[fl][sl] != &c->nullBlock)) return false;
            for (Block* b = c->blocks[fl][sl]; b != &c->nullBlock; b = b->nextFree) {
                int f, s;
                mappingInsert(blockSize(b), &f, &s);
                if (!isFree(b) || f != fl || s != sl) return false;
            }
        }
        if (bool(c->flBitmap & (1u << fl)) != bool(c->slBitmap[fl])) return false;
    }
    return true;
}
