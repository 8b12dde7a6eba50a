// Bump arena over chained pages.
#include "Foundation/LinearHeap.h"

#include <algorithm>
#include <cassert>

#include "Foundation/iPhoneHeap.h"

static constexpr long kPageHeader = 32;   // keeps page data 16-byte aligned

// The allocation type only tags statistics on this platform.
LinearHeap::LinearHeap(int pageSize, HeapType type, AllocTypes)
    : mPageSize(pageSize > 0 ? pageSize : 4096), mHeapType(type) {}

LinearHeap::~LinearHeap() { ReleaseAll(); }

char* LinearHeap::PageData(Page* page) { return (char*)page + kPageHeader; }

void LinearHeap::Enter(Page* page) {
    mpCurrent = page;
    mpCursor = PageData(page);
    mpLimit = mpCursor + page->size;
}

void* LinearHeap::AllocSlow(int size, int align) {
    assert(align <= 1 || (align & (align - 1)) == 0);
    if (size < 0) return nullptr;
    // Later pages are empty since the last FreeAll: take the first that fits.
    for (Page* page = mpCurrent ? mpCurrent->next : mpFirst; page; page = page->next) {
        char* p = AlignUp(PageData(page), align);
        if (size <= PageData(page) + page->size - p) {
            Enter(page);
            mpCursor = p + size;
            return p;
        }
    }
    const long pad = align > 16 ? align - 16 : 0;
    const long bytes = std::max(long(mPageSize), long(size) + pad);
    Page* page = (Page*)iPhoneHeap::AllocAligned(mHeapType, kPageHeader + bytes, 16);
    if (!page) return nullptr;
    *page = {nullptr, bytes};
    Page** tail = &mpFirst;
    while (*tail) tail = &(*tail)->next;
    *tail = page;
    Enter(page);
    char* p = AlignUp(mpCursor, align);
    mpCursor = p + size;
    assert(mpCursor <= mpLimit);
    return p;
}

void LinearHeap::RunDestructors() {
    while (Destructor* d = mpDestructors) {
        mpDestructors = d->next;
        d->destroy(d->object);
    }
}

void LinearHeap::FreeAll() {
    ++mEpoch;
    RunDestructors();
    if (mpFirst) Enter(mpFirst);
}

void LinearHeap::ReleaseAll() {
    ++mEpoch;
    RunDestructors();
    while (Page* page = mpFirst) {
        mpFirst = page->next;
        iPhoneHeap::Free(page);
    }
    mpCurrent = nullptr;
    mpCursor = mpLimit = nullptr;
}

int LinearHeap::GetNumPages() const {
    int n = 0;
    for (Page* page = mpFirst; page; page = page->next) ++n;
    return n;
}
