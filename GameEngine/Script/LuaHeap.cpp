// The Lua allocator over the Lua heap and the main heap, and the collector
// policy: a slice of at most 1/30 s, at most every 1/3 s, under pressure.
#include "Script/LuaHeap.h"

#include <algorithm>
#include <cstring>

#include "Foundation/ConsoleBase.h"
#include "Foundation/TimeStamp.h"
#include "Foundation/iPhoneHeap.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptServices.h"

LuaHeap sLuaHeap;
int ScriptManager::sLuaInMainHeap = 0;
static TimeStamp sgGarbageCollectTime;
static double sgCollectedAt = 0;     // the services' clock at the last collection, when they have one
static int    sPassClocks = 0;       // live LuaCollectorPassClocks
static double sPassSinceCollect = 0;  // seconds since the last collection, as read by the outermost

// The script host's clock when its services give one (tests), else the system's.
static double ElapsedSinceCollect() {
    const auto& clock = GetScriptServices().mManager.mTime;
    return clock ? clock() - sgCollectedAt : sgGarbageCollectTime.Elapsed();
}

LuaCollectorPassClock::LuaCollectorPassClock() {
    if (sPassClocks++ == 0) sPassSinceCollect = ElapsedSinceCollect();
}

LuaCollectorPassClock::~LuaCollectorPassClock() { --sPassClocks; }

static double SecondsSinceCollect() { return sPassClocks ? sPassSinceCollect : ElapsedSinceCollect(); }

static void RecordCollect() {
    sgGarbageCollectTime.Reset();
    if (const auto& clock = GetScriptServices().mManager.mTime) sgCollectedAt = clock();
    sPassSinceCollect = 0;
}

LuaHeap::~LuaHeap() {
    if (mpMemory) iPhoneHeap::Free(mpMemory);
}

void LuaHeap::Initialize() {
    if (mpMemory) return;
    mpMemory = static_cast<char*>(iPhoneHeap::AllocAligned(eHeapType_Default, kSize, 32));
    if (mpMemory && !mHeap.Initialize(eHeapType_Default, mpMemory, mpMemory + kSize)) {
        iPhoneHeap::Free(mpMemory);
        mpMemory = nullptr;
    }
}

// Sizes stay size_t here: one the main heap cannot hold fails, never wraps.
static void* AllocMain(size_t size) {
    if (size > size_t(iPhoneHeap::kMaxHeapSize)) return nullptr;
    void* block = iPhoneHeap::AllocAligned(eHeapType_Default, long(size), 16);
    if (block) ScriptManager::sLuaInMainHeap += iPhoneHeap::DataSize(block);
    return block;
}

void LuaFreeFunc(void* block) {
    if (sLuaHeap.InHeap(block)) {
        sLuaHeap.Free(block);
        return;
    }
    ScriptManager::sLuaInMainHeap -= iPhoneHeap::DataSize(block);
    if (block) iPhoneHeap::Free(block);
}

// A new block for the size: the Lua heap for small ones when it has room,
// else the main heap. Null when neither can serve it.
static void* NewBlock(size_t size) {
    if (size < size_t(LuaHeap::kSmallBlockLimit))
        if (void* block = sLuaHeap.Realloc(nullptr, int(size))) return block;
    return AllocMain(size);
}

void* LuaReallocFunc(void*, void* block, size_t oldSize, size_t newSize) {
    if (oldSize == newSize && block) return block;
    if (newSize == 0) {
        LuaFreeFunc(block);
        return nullptr;
    }
    if (block && sLuaHeap.InHeap(block) && newSize < size_t(LuaHeap::kSmallBlockLimit))
        if (void* resized = sLuaHeap.Realloc(block, int(newSize))) return resized;
    void* moved = (block && sLuaHeap.InHeap(block)) ? AllocMain(newSize) : NewBlock(newSize);
    if (!moved) {
        // Lua raises "not enough memory" for a null it did not ask to shrink.
        // Lua requires that shrinking never fails: the old block still serves.
        return newSize <= oldSize ? block : nullptr;
    }
    if (block) {
        std::memcpy(moved, block, std::min(oldSize, newSize));
        LuaFreeFunc(block);
    }
    return moved;
}

bool LuaHeapGettingFull() {
    return ScriptManager::sLuaInMainHeap >= 0x300000 || sLuaHeap.GetPercentUsed() >= 0.8f ||
           ScriptManager::LuaGetRemainingPoolObjects() < 128;
}

namespace {
struct CollectRequest {
    int mWhat, mData, mResult;
};
}  // namespace

static int CollectStep(lua_State* L) {
    CollectRequest* r = static_cast<CollectRequest*>(lua_touserdata(L, 1));
    r->mResult = lua_gc(L, r->mWhat, r->mData);
    return 0;
}

// A "__gc" a script gave a userdata (through newproxy) may raise an error;
// outside a protected call that would end the program. Non-zero when the
// request finished a cycle, or failed.
static int Collect(lua_State* L, int what, int data) {
    CollectRequest r{what, data, 0};
    if (lua_cpcall(L, CollectStep, &r) == 0) return r.mResult;
    const char* text = lua_tostring(L, -1);
    ConsoleMessage(0, "ScriptError") << "ScriptManager::GarbageCollect: " << (text ? text : "") << "\n";
    lua_pop(L, 1);
    return 1;
}

void ScriptManager::GarbageCollect(int code) {
    lua_State* L = spGlobalState;
    if (!L) return;
    if (code != 0) {
        ConsoleMessage(2) << "Forcing full Lua garbage collection...\n";
        Collect(L, LUA_GCCOLLECT, 0);
        RecordCollect();
        return;
    }
    if (SecondsSinceCollect() <= 1.0 / 3.0 || !LuaHeapGettingFull()) return;
    ConsoleMessage(1) << "Lua memory is low, running partial collection...\n";
    ConsoleMessage(1) << "  sLuaInMainHeap() " << sLuaInMainHeap << "\n";
    ConsoleMessage(1) << "  sLuaHeap.GetPercentUsed()    " << sLuaHeap.GetPercentUsed() << "\n";
    ConsoleMessage(1) << "  LuaGetRemainingPoolObjects() " << LuaGetRemainingPoolObjects() << "\n";
    const TimeStamp slice;
    while (slice.Elapsed() < 1.0 / 30.0) {
        if (Collect(L, LUA_GCSTEP, 1) || !LuaHeapGettingFull()) break;
    }
    RecordCollect();
}
