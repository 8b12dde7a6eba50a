// The Lua allocator's placement of blocks and the collector's pressure policy.
#include "ScriptFixture.h"

#include "Foundation/iPhoneHeap.h"
#include "ScopedValue.h"
#include "Script/LuaHeap.h"
#include "Script/ScriptServices.h"

using LuaHeapTest = ScriptFixture;

TEST_F(LuaHeapTest, SmallBlocksStayInTheLuaHeap) {
    void* small = LuaReallocFunc(nullptr, nullptr, 0, 4095);
    void* large = LuaReallocFunc(nullptr, nullptr, 0, 4096);
    EXPECT_TRUE(sLuaHeap.InHeap(small));
    EXPECT_FALSE(sLuaHeap.InHeap(large));
    LuaReallocFunc(nullptr, small, 4095, 0);
    LuaReallocFunc(nullptr, large, 4096, 0);
}

TEST_F(LuaHeapTest, GrowingMovesToTheMainHeapAndShrinkingMovesBack) {
    const int before = ScriptManager::sLuaInMainHeap;
    char* block = static_cast<char*>(LuaReallocFunc(nullptr, nullptr, 0, 100));
    std::memset(block, 'x', 100);
    block = static_cast<char*>(LuaReallocFunc(nullptr, block, 100, 5000));
    ASSERT_FALSE(sLuaHeap.InHeap(block));
    const int grown = iPhoneHeap::DataSize(block);
    EXPECT_GE(grown, 5000);
    EXPECT_EQ(before + grown, ScriptManager::sLuaInMainHeap);
    EXPECT_EQ('x', block[99]);
    block = static_cast<char*>(LuaReallocFunc(nullptr, block, 5000, 100));
    EXPECT_TRUE(sLuaHeap.InHeap(block));
    EXPECT_EQ(before, ScriptManager::sLuaInMainHeap);
    EXPECT_EQ('x', block[99]);
    LuaReallocFunc(nullptr, block, 100, 0);
}

TEST_F(LuaHeapTest, RebuildingTheStateKeepsTheOneBlock) {
    void* a = LuaReallocFunc(nullptr, nullptr, 0, 64);
    ScriptManager::Initialize();
    void* b = LuaReallocFunc(nullptr, nullptr, 0, 64);
    EXPECT_TRUE(sLuaHeap.InHeap(a));
    EXPECT_TRUE(sLuaHeap.InHeap(b));
    LuaReallocFunc(nullptr, a, 64, 0);
    LuaReallocFunc(nullptr, b, 64, 0);
    L = ScriptManager::GetState();
}

TEST_F(LuaHeapTest, FullCollectionOnRequest) {
    Run("garbage = {} for i = 1, 1000 do garbage[i] = {} end garbage = nil");
    const int kb = lua_gc(L, LUA_GCCOUNT, 0);
    ScriptManager::GarbageCollect(1);
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), kb);
    EXPECT_TRUE(std::any_of(mLines.begin(), mLines.end(),
                            [](const Line& l) { return l.mText == "Forcing full Lua garbage collection..."; }));
}

TEST_F(LuaHeapTest, PressureRunsAPartialCollectionAtMostEveryThirdOfASecond) {
    std::vector<void*> held;
    while (sLuaHeap.GetPercentUsed() < 0.8f) held.push_back(LuaReallocFunc(nullptr, nullptr, 0, 4000));
    ASSERT_TRUE(LuaHeapGettingFull());
    double now = 100.0;
    ScopedValue<Service<double()>> clock(GetScriptServices().mManager.mTime, [&now] { return now; });
    const auto partials = [this] {
        return std::count_if(mLines.begin(), mLines.end(), [](const Line& l) {
            return l.mText == "Lua memory is low, running partial collection...";
        });
    };
    ScriptManager::GarbageCollect(0);   // long since the last collection: a partial one
    EXPECT_EQ(1, partials());
    EXPECT_TRUE(std::any_of(mLines.begin(), mLines.end(),
                            [](const Line& l) { return l.mText.rfind("  LuaGetRemainingPoolObjects() ", 0) == 0; }));
    ScriptManager::GarbageCollect(0);
    now += 0.3;
    ScriptManager::GarbageCollect(0);
    EXPECT_EQ(1, partials());
    while (!LuaHeapGettingFull()) held.push_back(LuaReallocFunc(nullptr, nullptr, 0, 4000));
    now += 0.05;
    ScriptManager::GarbageCollect(0);
    EXPECT_EQ(2, partials());
    for (void* b : held) LuaReallocFunc(nullptr, b, 4000, 0);
    EXPECT_FALSE(LuaHeapGettingFull());
}

TEST_F(LuaHeapTest, ScriptsRunWhileTheLuaHeapIsFull) {
    std::vector<void*> held;
    do held.push_back(LuaReallocFunc(nullptr, nullptr, 0, 2000));
    while (held.back() && sLuaHeap.InHeap(held.back()));
    EXPECT_EQ("5000", Run("local t = {} for i = 1, 5000 do t[i] = tostring(i) end return #t"));
    for (void* b : held) LuaReallocFunc(nullptr, b, 2000, 0);  // null when the main heap refused too
}

// Sizes are never cut to int: a request the heaps cannot meet fails whole,
// and Lua reports it as "not enough memory" (4 GiB + 32 MiB once got 32 MiB).
TEST_F(LuaHeapTest, RequestsBeyondTheHeapsFailWhole) {
    const size_t MiB = size_t(1) << 20;
    for (const size_t size : {(size_t(4) << 30) + 32 * MiB, (size_t(2) << 30) + 5, size_t(iPhoneHeap::kMaxHeapSize) + 1,
                              ~size_t(0)}) {
        EXPECT_EQ(nullptr, LuaReallocFunc(nullptr, nullptr, 0, size)) << size;
        void* block = LuaReallocFunc(nullptr, nullptr, 0, 100);
        EXPECT_EQ(nullptr, LuaReallocFunc(nullptr, block, 100, size)) << size;   // the old block stays
        LuaReallocFunc(nullptr, block, 100, 0);
    }
    std::string concat = "local s = string.rep('x', 32 * 1024 * 1024) return #(s";
    for (int i = 1; i < 129; ++i) concat += " .. s";
    EXPECT_EQ("error: not enough memory", Run(concat + ")"));
    EXPECT_EQ("ok", Run("return 'ok'"));
}
