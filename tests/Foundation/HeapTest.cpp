#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Foundation/Heap.h"
#include "Foundation/TLSF.h"

namespace {

struct HeapFixture : ::testing::Test {
    static constexpr size_t kBytes = 1 << 20;
    std::vector<char> mem = std::vector<char>(kBytes);
    Heap heap;
    void SetUp() override { ASSERT_TRUE(heap.Initialize(eHeapType_Default, mem.data(), mem.data() + kBytes)); }
};

}  // namespace

TEST(TLSF, RejectsTooSmallRanges) {
    char tiny[64];
    EXPECT_EQ(tlsf_create(tiny, sizeof(tiny)), nullptr);
    std::vector<char> mem(tlsf_overhead() + 64);
    EXPECT_NE(tlsf_create(mem.data(), mem.size()), nullptr);
}

TEST(TLSF, BlocksAreAlignedAndSizedAtLeastAsAsked) {
    std::vector<char> mem(1 << 16);
    tlsf_t t = tlsf_create(mem.data() + 3, mem.size() - 3);  // odd start
    ASSERT_NE(t, nullptr);
    for (size_t size : {0u, 1u, 8u, 24u, 25u, 100u, 511u, 512u, 4000u}) {
        void* p = tlsf_malloc(t, size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(uintptr_t(p) % 16, 0u) << size;
        EXPECT_GE(tlsf_block_size(p), size);
    }
    for (size_t align : {32u, 64u, 256u, 4096u}) {
        void* p = tlsf_memalign(t, align, 40);
        ASSERT_NE(p, nullptr) << align;
        EXPECT_EQ(uintptr_t(p) % align, 0u) << align;
    }
    EXPECT_TRUE(tlsf_check(t));
}

TEST(TLSF, FreeingEverythingRestoresOneFreeBlock) {
    std::vector<char> mem(1 << 18);
    tlsf_t t = tlsf_create(mem.data(), mem.size());
    const size_t usedEmpty = tlsf_used_size(t);
    void* whole = tlsf_malloc(t, mem.size() - tlsf_overhead() - 64);
    ASSERT_NE(whole, nullptr);
    tlsf_free(t, whole);
    std::vector<void*> blocks;
    for (int i = 0; i < 200; ++i) blocks.push_back(tlsf_malloc(t, size_t(16 + i * 7)));
    for (size_t i = 0; i < blocks.size(); i += 2) tlsf_free(t, blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2) tlsf_free(t, blocks[i]);
    EXPECT_TRUE(tlsf_check(t));
    EXPECT_EQ(tlsf_used_size(t), usedEmpty);
    // Fully merged again: the largest block fits once more.
    EXPECT_NE(tlsf_malloc(t, mem.size() - tlsf_overhead() - 64), nullptr);
}

// Random traffic against a shadow copy of every block's contents.
TEST(TLSF, RandomTrafficKeepsContentsAndInvariants) {
    std::vector<char> mem(1 << 20);
    tlsf_t t = tlsf_create(mem.data(), mem.size());
    struct Live { unsigned char* p; size_t size; unsigned char fill; };
    std::vector<Live> live;
    std::mt19937 rng(7);
    auto verify = [](const Live& l) {
        for (size_t i = 0; i < l.size; ++i)
            if (l.p[i] != l.fill) return false;
        return true;
    };
    for (int step = 0; step < 20000; ++step) {
        const unsigned op = rng() % 4;
        if (op < 2 || live.empty()) {
            size_t size = rng() % 3 ? rng() % 256 : rng() % 20000;
            unsigned char* p = (unsigned char*)(rng() % 8 ? tlsf_malloc(t, size) : tlsf_memalign(t, 64, size));
            if (!p) continue;
            unsigned char fill = (unsigned char)rng();
            memset(p, fill, size);
            live.push_back({p, size, fill});
        } else {
            size_t i = rng() % live.size();
            ASSERT_TRUE(verify(live[i]));
            if (op == 2) {  // free
                tlsf_free(t, live[i].p);
                live[i] = live.back();
                live.pop_back();
            } else {
                size_t size = rng() % 6000 + 1;
                unsigned char* p = (unsigned char*)tlsf_realloc(t, live[i].p, size);
                if (!p) continue;
                size_t keep = std::min(size, live[i].size);
                for (size_t k = 0; k < keep; ++k) ASSERT_EQ(p[k], live[i].fill);
                memset(p, live[i].fill, size);
                live[i].p = p;
                live[i].size = size;
            }
        }
        if (step % 1000 == 0) {
            ASSERT_TRUE(tlsf_check(t));
        }
    }
    for (auto& l : live) EXPECT_TRUE(verify(l));
    EXPECT_TRUE(tlsf_check(t));
}

TEST_F(HeapFixture, ReallocGrowsInPlaceWhenTheNeighbourIsFree) {
    void* a = heap.Realloc(nullptr, 100);
    ASSERT_NE(a, nullptr);
    memset(a, 0x5A, 100);
    void* b = heap.Realloc(a, 4000);
    EXPECT_EQ(b, a);
    EXPECT_EQ(((unsigned char*)b)[99], 0x5A);
    EXPECT_EQ(heap.Realloc(b, 50), a);  // shrinking stays put
}

TEST_F(HeapFixture, ReallocMovesWhenBlocked) {
    char* a = (char*)heap.Alloc(100);
    void* fence = heap.Alloc(100);
    ASSERT_NE(fence, nullptr);
    memcpy(a, "payload", 8);
    char* b = (char*)heap.Realloc(a, 2000);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_STREQ(b, "payload");
    EXPECT_TRUE(heap.InHeap(b));
}

TEST_F(HeapFixture, FailedReallocLeavesBlockAndCountUnchanged) {
    char* a = (char*)heap.Alloc(1000);
    memset(a, 'q', 1000);
    const float before = heap.GetPercentUsed();
    EXPECT_EQ(heap.Realloc(a, int(kBytes)), nullptr);
    EXPECT_EQ(heap.GetPercentUsed(), before);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a[i], 'q');
    EXPECT_EQ(heap.Alloc(int(kBytes)), nullptr);
    EXPECT_EQ(heap.Alloc(-1), nullptr);
}

TEST_F(HeapFixture, PercentUsedCountsFootprintsAndOverhead) {
    const float empty = heap.GetPercentUsed();
    EXPECT_GT(empty, 0.0f);  // the heap's own control data
    EXPECT_LT(empty, 0.02f);
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) blocks.push_back(heap.Alloc(1000));
    // 100 blocks of 1000 bytes, each with its 8-byte header.
    const float expected = empty + 100.0f * (1000 + 8) / float(kBytes);
    EXPECT_NEAR(heap.GetPercentUsed(), expected, 1e-6);
    for (void* p : blocks) heap.Free(p);
    EXPECT_FLOAT_EQ(heap.GetPercentUsed(), empty);
    // Filling the heap drives the figure to 1.
    while (heap.Alloc(64)) {}
    EXPECT_GT(heap.GetPercentUsed(), 0.999f);
    EXPECT_LE(heap.GetPercentUsed(), 1.0f);
}

TEST_F(HeapFixture, InHeapIsTheRange) {
    void* p = heap.Alloc(10);
    int outside = 0;
    EXPECT_TRUE(heap.InHeap(p));
    EXPECT_FALSE(heap.InHeap(&outside));
    EXPECT_FALSE(heap.InHeap(nullptr));
    EXPECT_TRUE(heap.InHeap(mem.data()));
    EXPECT_FALSE(heap.InHeap(mem.data() + kBytes));
}
