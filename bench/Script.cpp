// Calling an engine script function from Lua against a bare lua_CFunction,
// and resuming sleeping script threads against bare lua_resume calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Foundation/Thread.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"
#include "lualib.h"

static int luaBenchAdd(lua_State* L) {
    const lua_Number a = lua_tonumber(L, 1), b = lua_tonumber(L, 2);
    lua_settop(L, 0);
    lua_pushnumber(L, a + b);
    return 1;
}

// An engine script function: registered through a collection into the engine's state.
static LuaFunctionRegObject sBenchAdd(gLuaCollectionLuaMisc, luaBenchAdd, "BenchAdd");

static const char kCallLoop[] = "local f = ... local s = 0 for i = 1, 1000 do s = f(s, 1) end return s";

static void RunCallLoop(benchmark::State& state, lua_State* L, const char* function) {
    luaL_loadstring(L, kCallLoop);
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_getglobal(L, function);
        lua_call(L, 1, 1);
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

static void BM_CallBareCFunction(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "BareAdd", luaBenchAdd);
    RunCallLoop(state, L, "BareAdd");
    lua_close(L);
}
BENCHMARK(BM_CallBareCFunction);

static void StartEngine() {
    ConsoleBase::Get().SetEchoToStdErr(false);
    Thread::InitMainThread();
    ScriptManager::Initialize();
}

static void BM_CallEngineScriptFunction(benchmark::State& state) {
    StartEngine();
    RunCallLoop(state, ScriptManager::GetState(), "BenchAdd");
    ScriptManager::Shutdown();
}
BENCHMARK(BM_CallEngineScriptFunction);

static const char kYieldLoop[] = "return function() while true do coroutine.yield() end end";

static void BM_Bare1000Resumes(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kYieldLoop);
    std::vector<lua_State*> threads;
    for (int i = 0; i < 1000; ++i) {
        lua_State* co = lua_newthread(L);
        luaL_ref(L, LUA_REGISTRYINDEX);  // keeps the coroutine alive off the stack
        lua_pushvalue(L, 1);
        lua_xmove(L, co, 1);
        lua_resume(co, 0);
        threads.push_back(co);
    }
    for (auto _ : state)
        for (lua_State* co : threads) lua_resume(co, 0);
    state.SetItemsProcessed(state.iterations() * 1000);
    lua_close(L);
}
BENCHMARK(BM_Bare1000Resumes);

// 1000 threads that sleep every step, woken by their timed sleeps in one update.
static void BM_Update1000SleepingThreads(benchmark::State& state) {
    StartEngine();
    Metrics::mFrameTime = 0.02f;
    ScriptManager::Execute(String("for i = 1, 1000 do ThreadStart(function() while true do Sleep(0.01) end end) end"));
    for (auto _ : state) ScriptManager::Update(0.02f);
    state.SetItemsProcessed(state.iterations() * 1000);
    ScriptManager::Shutdown();
}
BENCHMARK(BM_Update1000SleepingThreads);
