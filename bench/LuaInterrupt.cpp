// The cost of the interrupt's count hook (one C call every 1,000 Lua
// instructions): a Lua loop on a bare state against the same loop with the
// engine's hook installed, at 10^5, 10^6 and 10^7 iterations.
#include <benchmark/benchmark.h>

#include "Script/LuaInterrupt.h"
#include "lauxlib.h"
#include "lualib.h"

static const char kLoop[] = "local n = ... local s = 0 for i = 1, n do s = s + i % 7 end return s";

static void RunLoop(benchmark::State& state, bool hooked) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (hooked) LuaInterrupt::Install(L);
    luaL_loadstring(L, kLoop);
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        LuaInterrupt::Call call;
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_pushinteger(L, state.range(0));
        lua_call(L, 1, 1);
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    lua_close(L);
}

static void BM_LoopBare(benchmark::State& state) { RunLoop(state, false); }
static void BM_LoopWithInterruptHook(benchmark::State& state) { RunLoop(state, true); }
BENCHMARK(BM_LoopBare)->Arg(100000)->Arg(1000000)->Arg(10000000);
BENCHMARK(BM_LoopWithInterruptHook)->Arg(100000)->Arg(1000000)->Arg(10000000);
