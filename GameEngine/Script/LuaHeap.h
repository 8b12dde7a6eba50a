// The Lua state's memory: small blocks in a 3 MB TLSF heap of their own,
// larger ones (and those that no longer fit) in the main heap, counted; and
// the pressure test that drives the time-boxed collector.
#pragma once

#include <cstddef>

#include "Foundation/Heap.h"

class LuaHeap {
public:
    static constexpr int kSize = 0x300000;
    // Requests below this go to the Lua heap first.
    static constexpr int kSmallBlockLimit = 4096;

    LuaHeap() = default;
    // Returns the block to the main heap (only at program end).
    ~LuaHeap();

    // Takes the block once; later calls (rebuilds of the state) do nothing.
    void  Initialize();
    void* Realloc(void* block, int size) { return mHeap.Realloc(block, size); }
    void  Free(void* block) { mHeap.Free(block); }
    bool  InHeap(const void* block) const { return mpMemory && mHeap.InHeap(block); }
    float GetPercentUsed() const { return mpMemory ? mHeap.GetPercentUsed() : 0.0f; }

private:
    char* mpMemory = nullptr;
    Heap  mHeap;
};

extern LuaHeap sLuaHeap;

// The allocator given to lua_newstate.
void* LuaReallocFunc(void* ud, void* block, size_t oldSize, size_t newSize);
// Frees a block wherever it lives.
void  LuaFreeFunc(void* block);
// Script memory under pressure: main-heap bytes, Lua heap use, free script objects.
bool  LuaHeapGettingFull();

// While one lives, the collector's "1/3 s since the last collection" test uses
// the time read when it was made, so a scheduler pass reads the clock once
// rather than before every resumption. A collection within it ends the wait
// for the rest of it.
class LuaCollectorPassClock {
public:
    LuaCollectorPassClock();
    ~LuaCollectorPassClock();
    LuaCollectorPassClock(const LuaCollectorPassClock&) = delete;
    LuaCollectorPassClock& operator=(const LuaCollectorPassClock&) = delete;
};
