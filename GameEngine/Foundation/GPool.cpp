// Fixed-size block pools.
#include "Foundation/GPool.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Foundation/iPhoneHeap.h"

GPool* GPool::smpFirstPool = nullptr;

static constexpr int kBlockAlign = 8;
static constexpr int kCacheLine = 64;

GPool::GPool(bool global, const char* name, int size, int initialCount, int growCount, HeapType type)
    : mpName(name),
      mBlockSize(std::max(kBlockAlign, (size + kBlockAlign - 1) & ~(kBlockAlign - 1))),
      mInitialCount(std::max(0, initialCount)),
      mGrowCount(std::max(0, growCount)),
      mHeapType(type),
      mbGlobal(global),
      mpNextPool(smpFirstPool) {
    if (smpFirstPool) smpFirstPool->mpPrevPool = this;
    smpFirstPool = this;
}

GPool::~GPool() {
    (mpPrevPool ? mpPrevPool->mpNextPool : smpFirstPool) = mpNextPool;
    if (mpNextPool) mpNextPool->mpPrevPool = mpPrevPool;
    // Pages with live blocks stay mapped: their owners may still use them.
    for (const Page& page : mPages)
        if (page.numFree == page.numBlocks) iPhoneHeap::Free(page.begin);
}

bool GPool::AddPage(int count) {
    // Blocks of whole cache lines start on one, so a block's first line holds its first fields.
    const int align = mBlockSize % kCacheLine == 0 ? kCacheLine : 16;
    char* mem = (char*)iPhoneHeap::AllocAligned(mHeapType, long(count) * mBlockSize, align);
    if (!mem) return false;
    Page page = {mem, mem + long(count) * mBlockSize, nullptr, count, count};
    for (char* b = page.end - mBlockSize; b >= page.begin; b -= mBlockSize) {
        *(void**)b = page.freeList;
        page.freeList = b;
    }
    const std::pair<const char*, size_t> end(page.end, mPages.size());
    mPageEnds.insert(std::upper_bound(mPageEnds.begin(), mPageEnds.end(), end), end);
    mPages.push_back(page);
    mNumPooledBlocks += count;
    return true;
}

void* GPool::Alloc(int size, const char* /*allocName*/) {
    assert(size <= mBlockSize && "request larger than the pool's blocks");
    // A wrong-sized request is served by the heap rather than overrun a block.
    if (size > mBlockSize) return AllocOverflow(size);
    while (mFirstWithFree < mPages.size() && !mPages[mFirstWithFree].numFree) ++mFirstWithFree;
    if (mFirstWithFree == mPages.size()) {
        const int count = mPages.empty() && mInitialCount ? mInitialCount : mGrowCount;
        if (!count || !AddPage(count)) return AllocOverflow(mBlockSize);
    }
    Page& page = mPages[mFirstWithFree];
    void* block = page.freeList;
    page.freeList = *(void**)block;
    --page.numFree;
    ++mNumAllocatedBlocks;
    return block;
}

void* GPool::AllocOverflow(int size) {
    void* p = iPhoneHeap::Alloc(size);
    if (p) {
        ++mNumOverflowBlocks;
        ++mNumAllocatedBlocks;
    }
    return p;
}

int GPool::FindPage(const void* block) const {
    const char* at = static_cast<const char*>(block);
    // Blocks go back mostly in the order they came: the page of the last
    // free first.
    if (mLastFreedPage < mPages.size()) {
        const Page& last = mPages[mLastFreedPage];
        if (!std::less<const char*>()(at, last.begin) && std::less<const char*>()(at, last.end))
            return int(mLastFreedPage);
    }
    // The first page ending after the block is the only one that can hold it.
    const auto it = std::upper_bound(mPageEnds.begin(), mPageEnds.end(), at,
                                     [](const char* p, const std::pair<const char*, size_t>& e) { return std::less<const char*>()(p, e.first); });
    if (it == mPageEnds.end()) return -1;
    const Page& page = mPages[it->second];
    return block >= page.begin ? int(it->second) : -1;
}

void GPool::Free(void* block) {
    if (!block) return;
    const int i = FindPage(block);
    if (i < 0) {
        assert(mNumOverflowBlocks > 0 && "block of another pool");
        --mNumOverflowBlocks;
        --mNumAllocatedBlocks;
        iPhoneHeap::Free(block);
        return;
    }
    mLastFreedPage = size_t(i);
    Page& page = mPages[size_t(i)];
    assert((size_t((char*)block - page.begin) % size_t(mBlockSize)) == 0);
    *(void**)block = page.freeList;
    page.freeList = block;
    ++page.numFree;
    --mNumAllocatedBlocks;
    mFirstWithFree = std::min(mFirstWithFree, size_t(i));
}

int GPool::GetNumFreeBytes() const {
    int free = 0;
    for (const Page& page : mPages) free += page.numFree;
    return free * mBlockSize;
}

void GPool::ReleaseEmptyPages() {
    // The first page was sized for the pool's steady use and stays.
    const size_t keep = mInitialCount ? 1 : 0;
    const size_t before = mPages.size();
    for (size_t i = mPages.size(); i-- > keep;) {
        if (mPages[i].numFree != mPages[i].numBlocks) continue;
        iPhoneHeap::Free(mPages[i].begin);
        mNumPooledBlocks -= mPages[i].numBlocks;
        mPages.erase(mPages.begin() + long(i));
    }
    mFirstWithFree = 0;
    mLastFreedPage = 0;
    if (mPages.size() == before) return;
    // The pages after a released one moved down: their ends name them anew.
    mPageEnds.clear();
    for (size_t i = 0; i < mPages.size(); ++i) mPageEnds.emplace_back(mPages[i].end, i);
    std::sort(mPageEnds.begin(), mPageEnds.end(), [](const auto& a, const auto& b) {
        return std::less<const char*>()(a.first, b.first);
    });
}

void GPool::ManageMemory() {
    for (GPool* pool = smpFirstPool; pool; pool = pool->mpNextPool) pool->ReleaseEmptyPages();
}

GPool* GPool::GetGlobalGPoolForSize(int size) {
    GPool* best = nullptr;
    for (GPool* pool = smpFirstPool; pool; pool = pool->mpNextPool) {
        if (pool->mbGlobal && pool->mBlockSize >= size && (!best || pool->mBlockSize < best->mBlockSize))
            best = pool;
    }
    return best;
}

const char* GPoolForSizeName(int size) {
    // Names outlive every pool; one per size, made once.
    static std::map<int, std::string>* sNames = new std::map<int, std::string>();
    std::string& name = (*sNames)[size];
    if (name.empty()) name = "GPoolForSize<" + std::to_string(size) + ">";
    return name.c_str();
}
