#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <climits>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <set>
#include <vector>
#include <algorithm>

#include "Foundation/ConsoleBase.h"
#include "Foundation/GPool.h"
#include "Foundation/IQ5Allocator.h"
#include "Foundation/LinearHeap.h"
#include "Foundation/TempBuffer.h"
#include "Foundation/Thread.h"
#include "Foundation/iPhoneHeap.h"

namespace {


bool Aligned(const void* p, size_t a) { return uintptr_t(p) % a == 0; }

}  // namespace

// ---- main heap

TEST(iPhoneHeap, AllocAlignedFreeAndDataSize) {
    EXPECT_EQ(iPhoneHeap::DataSize(nullptr), 0);
    for (long align : {16L, 32L, 64L, 4096L}) {
        void* p = iPhoneHeap::AllocAligned(HeapType(-2), 1000, align);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned(p, size_t(align)));
        EXPECT_GE(iPhoneHeap::DataSize(p), 1000);
        EXPECT_TRUE(iPhoneHeap::InHeap(p));
        iPhoneHeap::Free(p);
    }
    char* p = (char*)iPhoneHeap::Alloc(10);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned(p, 16));
    iPhoneHeap::Free(p);
    iPhoneHeap::Free(nullptr);
}

TEST(iPhoneHeap, GrowsAndFailsCleanly) {
    const long before = iPhoneHeap::GetHeapSize(eHeapType_Default);
    EXPECT_GT(before, 0);
    // Larger than the first segment: the heap maps more.
    void* big = iPhoneHeap::Alloc(40 << 20);
    ASSERT_NE(big, nullptr);
    memset(big, 1, 40 << 20);
    EXPECT_GE(iPhoneHeap::GetHeapSize(eHeapType_Default), before + (40L << 20));
    iPhoneHeap::Free(big);
    EXPECT_EQ(iPhoneHeap::Alloc(-1), nullptr);
    EXPECT_EQ(iPhoneHeap::AllocAligned(eHeapType_Default, iPhoneHeap::kMaxHeapSize + 1, 32), nullptr);
}

TEST(iPhoneHeap, FlushLogs) {
    ConsoleCapture con;
    void* p = iPhoneHeap::Alloc(100);
    memset(p, 7, 100);
    iPhoneHeap::Flush();
    iPhoneHeap::Free(p);
    ASSERT_EQ(con.mLines.size(), 1u);
    EXPECT_EQ(con.mLines[0], "*** iPhoneHeap::Flush()...");
}

TEST(iPhoneHeap, GlobalObjectFlag) {
    auto& obj = GlobalMemObj<iPhoneHeap>::Get();
    EXPECT_EQ(obj.mbExternalAlloc, 0);
    obj.mbExternalAlloc = 1;
    EXPECT_EQ(GlobalMemObj<iPhoneHeap>::Get().mbExternalAlloc, 1);
    obj.mbExternalAlloc = 0;
}

// ---- pools

TEST(GPool, GrowsByPagesAndCountsBytes) {
    GPool pool(false, "TestPool", 28, 4, 2);
    EXPECT_EQ(pool.GetNumPooledBytes(), 0);  // pages come with the first request
    std::vector<void*> blocks;
    struct Step { int allocs; int pooledBlocks; };
    // 4 initial blocks, then pages of 2.
    const Step steps[] = {{1, 4}, {3, 4}, {1, 6}, {1, 6}, {1, 8}};
    for (const Step& s : steps) {
        for (int i = 0; i < s.allocs; ++i) blocks.push_back(pool.Alloc(28, "Test"));
        EXPECT_EQ(pool.GetNumPooledBytes(), s.pooledBlocks * pool.GetBlockSize()) << blocks.size();
        EXPECT_EQ(pool.GetNumAllocatedBytes(), int(blocks.size()) * pool.GetBlockSize());
    }
    EXPECT_EQ(pool.GetBlockSize(), 32);
    for (void* b : blocks) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(Aligned(b, 8));
        memset(b, 0xAB, 28);
    }
    // All distinct.
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end());
    for (void* b : blocks) pool.Free(b);
    EXPECT_EQ(pool.GetNumAllocatedBytes(), 0);
    EXPECT_EQ(pool.GetNumFreeBytes(), pool.GetNumPooledBytes());
}

TEST(GPool, ServesTheFirstPageWithFreeBlocks) {
    GPool pool(false, "TestPool", 16, 2, 2);
    void* a = pool.Alloc(16);
    void* b = pool.Alloc(16);
    void* c = pool.Alloc(16);  // second page
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(16), a);  // back to the first page
    pool.Free(b);
    pool.Free(c);
}

TEST(GPool, ManageMemoryReleasesEmptyGrownPages) {
    GPool pool(false, "TestPool", 40, 3, 3);
    std::vector<void*> first, grown;
    for (int i = 0; i < 3; ++i) first.push_back(pool.Alloc(40));
    for (int i = 0; i < 4; ++i) grown.push_back(pool.Alloc(40));  // two grown pages
    EXPECT_EQ(pool.GetNumPooledBytes(), 9 * 40);
    pool.Free(grown[3]);           // third page empty
    GPool::ManageMemory();
    EXPECT_EQ(pool.GetNumPooledBytes(), 6 * 40);
    for (int i = 0; i < 3; ++i) pool.Free(grown[size_t(i)]);
    for (void* p : first) pool.Free(p);
    GPool::ManageMemory();
    EXPECT_EQ(pool.GetNumPooledBytes(), 3 * 40);  // the first page stays
    EXPECT_EQ(pool.GetNumAllocatedBytes(), 0);
    // Still serves after pages went away.
    std::vector<void*> again;
    for (int i = 0; i < 5; ++i) again.push_back(pool.Alloc(40));
    EXPECT_EQ(pool.GetNumPooledBytes(), 6 * 40);
    for (void* p : again) pool.Free(p);
}

// A released page in the middle moves the later ones down: their blocks
// must still go back to their own page, not to the main heap.
TEST(GPool, FreesAfterAMiddlePageIsReleasedFindTheirPage) {
    GPool pool(false, "TestPool", 16, 2, 2);
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) blocks.push_back(pool.Alloc(16));   // four pages
    pool.Free(blocks[2]);
    pool.Free(blocks[3]);   // the second page empty
    GPool::ManageMemory();
    EXPECT_EQ(pool.GetNumPooledBytes(), 6 * 16);
    // Out of order, so the lookup cannot lean on the page before.
    for (int i : {7, 4, 6, 0, 5, 1}) pool.Free(blocks[size_t(i)]);
    EXPECT_EQ(pool.GetNumAllocatedBytes(), 0);
    EXPECT_EQ(pool.GetNumFreeBytes(), pool.GetNumPooledBytes());
    // Every block served again comes from the pages kept.
    std::set<void*> kept = {blocks[0], blocks[1], blocks[4], blocks[5], blocks[6], blocks[7]};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(kept.erase(pool.Alloc(16)), 1u) << i;
    EXPECT_EQ(pool.GetNumPooledBytes(), 6 * 16);
    for (void* b : {blocks[0], blocks[1], blocks[4], blocks[5], blocks[6], blocks[7]}) pool.Free(b);
}

TEST(GPool, OverflowsToTheMainHeapWithoutGrowCount) {
    GPool pool(false, "Fixed", 24, 2, 0);
    void* a = pool.Alloc(24);
    void* b = pool.Alloc(24);
    void* c = pool.Alloc(24);  // from the main heap
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pool.GetNumPooledBytes(), 2 * 24);
    EXPECT_EQ(pool.GetNumAllocatedBytes(), 3 * 24);
    EXPECT_TRUE(iPhoneHeap::InHeap(c));
    EXPECT_GE(iPhoneHeap::DataSize(c), 24);
    pool.Free(c);
    EXPECT_EQ(pool.GetNumAllocatedBytes(), 2 * 24);
    pool.Free(a);
    pool.Free(b);
    GPool empty(false, "Heap only", 24, 0, 0);
    void* d = empty.Alloc(24);
    EXPECT_EQ(empty.GetNumPooledBytes(), 0);
    empty.Free(d);
}

TEST(GPool, GlobalPoolLookup) {
    GPool* p44 = GPoolForSize<44>::Get();
    GPool* p28 = GPoolForSize<28>::Get();
    EXPECT_EQ(GPoolForSize<44>::Get(), p44);
    EXPECT_STREQ(p44->GetName(), "GPoolForSize<44>");
    GPool local(false, "NotGlobal", 30, 1, 1);
    // Blocks round to 8 bytes: 28 -> 32, 44 -> 48.
    const struct { int size; GPool* pool; } table[] = {{1, nullptr}, {28, p28}, {32, p28}, {33, p44}, {48, p44}};
    for (auto& row : table) {
        GPool* found = GPool::GetGlobalGPoolForSize(row.size);
        ASSERT_NE(found, nullptr);
        if (row.pool) {
            EXPECT_EQ(found, row.pool) << row.size;
        }
        EXPECT_GE(found->GetBlockSize(), row.size);
        EXPECT_NE(found, &local);
    }
    EXPECT_EQ(GPool::GetGlobalGPoolForSize(1 << 30), nullptr);
    void* m = p28->Alloc(28, "Method1");
    p28->Free(m);
}

// ---- arenas

namespace {
struct Tracked {
    static std::vector<int>* log;
    int id;
    Tracked() : id(next++) {}
    ~Tracked() { log->push_back(id); }
    static int next;
};
std::vector<int>* Tracked::log = nullptr;
int Tracked::next = 0;
}  // namespace

TEST(LinearHeap, AlignsEveryRequest) {
    LinearHeap heap(4096);
    EXPECT_EQ(heap.GetNumPages(), 0);
    const struct { int size; int align; } table[] = {{1, 1}, {3, 4}, {5, 8}, {1, 16}, {7, 32}, {2, 64}, {9, 128}, {1, 2}};
    for (int round = 0; round < 3; ++round) {
        for (auto& row : table) {
            void* p = heap.Alloc(row.size, row.align);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(Aligned(p, size_t(row.align))) << row.align;
            memset(p, 0xCD, size_t(row.size));
        }
    }
    EXPECT_EQ(heap.GetNumPages(), 1);
}

TEST(LinearHeap, AddsPagesAndReusesThemAfterFreeAll) {
    LinearHeap heap(1000);
    char* a = (char*)heap.Alloc(600, 4);
    char* b = (char*)heap.Alloc(600, 4);  // does not fit: second page
    EXPECT_EQ(heap.GetNumPages(), 2);
    char* big = (char*)heap.Alloc(5000, 16);  // larger than a page: a page of its own size
    ASSERT_NE(big, nullptr);
    memset(big, 1, 5000);
    EXPECT_EQ(heap.GetNumPages(), 3);
    heap.FreeAll();
    EXPECT_EQ(heap.GetNumPages(), 3);
    EXPECT_EQ(heap.Alloc(600, 4), a);
    EXPECT_EQ(heap.Alloc(600, 4), b);
    EXPECT_EQ(heap.Alloc(4000, 16), big);  // later page that fits
    EXPECT_EQ(heap.GetNumPages(), 3);
    heap.ReleaseAll();
    EXPECT_EQ(heap.GetNumPages(), 0);
    EXPECT_NE(heap.Alloc(10, 4), nullptr);
}

TEST(LinearHeap, FreeAllRunsOnlyRegisteredDestructors) {
    std::vector<int> log;
    Tracked::log = &log;
    Tracked::next = 0;
    {
        LinearHeap heap(256);
        Tracked* a = heap.New<Tracked>(16);
        Tracked* b = heap.NewNoDestruct<Tracked>(4);
        Tracked* c = heap.New<Tracked>();
        for (int i = 0; i < 20; ++i) heap.New<Tracked>();  // spans pages
        EXPECT_TRUE(Aligned(a, 16));
        EXPECT_EQ(a->id, 0);
        EXPECT_EQ(b->id, 1);
        EXPECT_EQ(c->id, 2);
        Tracked copy;  // id 23
        Tracked* d = heap.NewNoDestruct<Tracked>(8, copy);
        EXPECT_EQ(d->id, 23);
        heap.FreeAll();
        ASSERT_EQ(log.size(), 22u);  // not b, not d
        EXPECT_EQ(log.front(), 22);  // most recent first
        EXPECT_EQ(log.back(), 0);
        log.clear();
        heap.New<Tracked>();
        heap.FreeAll();
        heap.FreeAll();  // destructors run once
        EXPECT_EQ(log.size(), 1u);
        log.clear();
        heap.New<Tracked>();
        // copy (id 23) and the new object die here; ReleaseAll runs from the destructor.
    }
    EXPECT_EQ(log.size(), 2u);
}

// ---- scratch buffers

TEST(Thread, MainThreadOwnsBuffers) {
    Thread::InitMainThread();
    EXPECT_TRUE(Thread::IsMainThread());
    EXPECT_TRUE(Thread::ExistsTempBuffer());
    EXPECT_TRUE(Aligned(Thread::GetTempBuffer(), 32));
    bool other = true, otherMain = true;
    std::thread t([&] {
        other = Thread::ExistsTempBuffer();
        otherMain = Thread::IsMainThread();
    });
    t.join();
    EXPECT_FALSE(other);
    EXPECT_FALSE(otherMain);
}

TEST(Thread, MarkersRewindAndSizesRoundUp) {
    Thread::InitMainThread();
    const int start = Thread::GetTempBufferMarker();
    const int free0 = Thread::GetTempBufferSize();
    char* a = (char*)Thread::AllocTempBuffer(5);
    EXPECT_EQ(Thread::GetTempBufferMarker(), start + 8);
    char* b = (char*)Thread::AllocTempBuffer(1);
    EXPECT_EQ(b, a + 8);
    EXPECT_EQ(Thread::GetTempBufferMarker(), start + 12);  // 1 rounds to 4
    EXPECT_TRUE(Aligned(Thread::AllocTempBuffer(8), 8));   // starts stay 8-aligned
    EXPECT_EQ(Thread::GetTempBufferSize(), free0 - 24);
    Thread::SetTempBufferMarker(start);
    EXPECT_EQ(Thread::AllocTempBuffer(5), a);
    Thread::SetTempBufferMarker(start);
    EXPECT_EQ(Thread::AllocTempBuffer(Thread::kTempBufferSize + 1), nullptr);

    const int fast = Thread::GetFastBufferMarker();
    void* f = Thread::AllocFastBuffer(100);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Thread::GetFastBufferMarker(), fast + 100);
    Thread::SetFastBufferMarker(fast);
    EXPECT_EQ(Thread::AllocFastBuffer(100), f);
    Thread::SetFastBufferMarker(fast);
}

// Sizes near INT_MAX once wrapped in the rounding and handed out the buffer.
TEST(Thread, TempRequestsBeyondTheBufferFailWithoutMovingTheMarker) {
    Thread::InitMainThread();
    const int start = Thread::GetTempBufferMarker();
    Thread::AllocTempBuffer(4);   // a marker that is not 8-aligned
    const int marker = Thread::GetTempBufferMarker();
    for (int size : {INT_MAX, INT_MAX - 1, INT_MAX - 3, INT_MAX - 7, Thread::GetTempBufferSize() + 1, -1}) {
        EXPECT_EQ(Thread::AllocTempBuffer(size), nullptr) << size;
        EXPECT_EQ(Thread::GetTempBufferMarker(), marker) << size;
    }
    Thread::SetTempBufferMarker(start);
}

TEST(TempBuffer, SizesThatOverflowFailWithAMessage) {
    Thread::InitMainThread();
    ConsoleCapture con;
    const int start = Thread::GetTempBufferMarker();
    {
        TempArray<int> wraps(0x40000001);   // 4 GB + 4 bytes, 4 bytes once truncated
        EXPECT_EQ(wraps.Get(), nullptr);
        EXPECT_EQ(wraps.GetCount(), 0);
        TempArray<double> negative(-1);
        EXPECT_EQ(negative.Get(), nullptr);
        TempBuffer raw(-5);
        EXPECT_EQ(raw.Get(), nullptr);
        EXPECT_FALSE(raw.IsFromHeap());
        EXPECT_EQ(Thread::GetTempBufferMarker(), start);
    }
    EXPECT_EQ(Thread::GetTempBufferMarker(), start);
    ASSERT_EQ(con.lines.size(), 3u);
    EXPECT_EQ(con.lines[0], "TempBuffer: cannot allocate -1 bytes");
}

TEST(Thread, LockGivesTheFreePartExclusively) {
    Thread::InitMainThread();
    const int start = Thread::GetTempBufferMarker();
    Thread::AllocTempBuffer(64);
    void* locked = Thread::LockTempBuffer();
    EXPECT_EQ(locked, (char*)Thread::GetTempBuffer() + start + 64);
    EXPECT_TRUE(Thread::IsTempBufferLocked());
    EXPECT_EQ(Thread::LockTempBuffer(), nullptr);
    EXPECT_EQ(Thread::AllocTempBuffer(4), nullptr);
    Thread::ReleaseTempBuffer();
    EXPECT_FALSE(Thread::IsTempBufferLocked());
    EXPECT_NE(Thread::AllocTempBuffer(4), nullptr);
    Thread::SetTempBufferMarker(start);
}

TEST(TempBuffer, ScopedUseAndHeapFallback) {
    Thread::InitMainThread();
    ConsoleCapture con;
    const int start = Thread::GetTempBufferMarker();
    {
        TempBuffer a(10);
        EXPECT_FALSE(a.IsFromHeap());
        EXPECT_EQ(Thread::GetTempBufferMarker(), start + 12);
        {
            TempArray<double> zeros(100);
            EXPECT_TRUE(Aligned(zeros.GetData(), alignof(double)));
            for (int i = 0; i < 100; ++i) ASSERT_EQ(zeros[i], 0.0);
            TempBuffer big(Thread::kTempBufferSize);  // no room: from the heap
            EXPECT_TRUE(big.IsFromHeap());
            ASSERT_NE(big.Get(), nullptr);
            EXPECT_TRUE(Aligned(big.Get(), 32));
            memset(big.Get(), 0, size_t(Thread::kTempBufferSize));
        }
        EXPECT_EQ(Thread::GetTempBufferMarker(), start + 12);
    }
    EXPECT_EQ(Thread::GetTempBufferMarker(), start);
    ASSERT_EQ(con.mLines.size(), 1u);
    EXPECT_EQ(con.mLines[0], "Temp buffer failed to allocate 1048576 bytes, allocating from heap.");

    Thread::LockTempBuffer();  // a locked buffer also falls back
    {
        TempArray<int> ints(3);
        EXPECT_TRUE(ints.IsFromHeap());
        EXPECT_EQ(ints[2], 0);
    }
    Thread::ReleaseTempBuffer();
    EXPECT_EQ(con.mLines.size(), 2u);
}

TEST(IQ5Allocator, FastTempTakesFastThenTemp) {
    Thread::InitMainThread();
    const int fast = Thread::GetFastBufferMarker(), temp = Thread::GetTempBufferMarker();
    IQ5Allocator& a = Q5FastTempAllocator::Instance;
    void* f = a.Allocate(64);
    EXPECT_EQ(Thread::GetFastBufferMarker(), fast + 64);
    void* t = a.Allocate(Thread::kFastBufferSize);  // too big for the fast buffer
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Thread::GetTempBufferMarker(), temp + Thread::kFastBufferSize);
    a.Deallocate(f);
    a.Deallocate(t);
    EXPECT_EQ(Thread::GetFastBufferMarker(), fast + 64);  // only markers give memory back
    Thread::SetFastBufferMarker(fast);
    Thread::SetTempBufferMarker(temp);

    IQ5Allocator& h = Q5HeapAllocator::Instance;
    void* p = h.Allocate(100);
    EXPECT_TRUE(iPhoneHeap::InHeap(p));
    h.Deallocate(p);
}
