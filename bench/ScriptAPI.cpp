// Script calls as a game makes them: "AgentGetPos" with an agent's table and
// "AgentFind" by name, each against a bare C function that pushes three
// numbers in a table (the baseline), in scenes of 100, 1,000 and 10,000 agents.
#include <benchmark/benchmark.h>

#include "BenchSceneEngine.h"

#include <map>
#include <string>

#include "Containers/StdGlobals.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/AgentModules.h"
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"

namespace {

// The baseline: what any binding returning a position must at least do.
int BarePushThree(lua_State* L) {
    lua_settop(L, 0);
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, 1.0f);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, 2.0f);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, 3.0f);
    lua_setfield(L, -2, "z");
    return 1;
}

struct World {
    MemoryFiles files;
    ObjCacheMgr* cache = nullptr;
    Handle<PropertySet> propClass;
    Scene* scene = nullptr;
    int agents = 0;

    World() {
        cache = StartSceneEngine(files);
        lua_register(ScriptManager::GetState(), "BarePushThree", BarePushThree);
        propClass = Handle<PropertySet>(cache->AddCachedObject("prop_class.prop", new PropertySet()));
    }

    // A scene of n agents, the middle one's table in the global "a" and its name in "name".
    void Populate(int n) {
        if (agents == n) return;
        if (scene) {
            Scene::ShutdownAll();
            delete scene;
        }
        scene = new Scene();
        scene->SetName("bench.scene");
        for (int i = 0; i < n; ++i) scene->AddAgent("agent" + std::to_string(i), propClass);
        scene->Initialize();
        agents = n;
        lua_State* L = ScriptManager::GetState();
        const std::string middle = "agent" + std::to_string(n / 2);
        ScriptManager::RetrieveScriptObject(Agent::FindAgent(Symbol(middle)),
                                            MetaClassDescription_Typed<Agent>::GetMetaClassDescription())
            ->PushTable(L, false);
        lua_setglobal(L, "a");
        lua_pushstring(L, middle.c_str());
        lua_setglobal(L, "name");
    }
};

World& GetWorld() {
    static World* sWorld = new World;
    return *sWorld;
}

constexpr int kCallsPerRun = 1000;

// Runs a loop of kCallsPerRun calls compiled once; time per call.
void RunLoop(benchmark::State& state, const char* call) {
    World& w = GetWorld();
    w.Populate((int)state.range(0));
    lua_State* L = ScriptManager::GetState();
    const std::string code = "return function() for i = 1, " + std::to_string(kCallsPerRun) +
                             " do local p = " + call + " end end";
    if (luaL_loadstring(L, code.c_str()) || lua_pcall(L, 0, 1, 0)) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (lua_pcall(L, 0, 0, 0)) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    state.counters["s_per_call"] = benchmark::Counter((double)state.iterations() * kCallsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BarePushThree(benchmark::State& state) { RunLoop(state, "BarePushThree(a)"); }
void BM_AgentGetPos(benchmark::State& state) { RunLoop(state, "AgentGetPos(a)"); }
void BM_AgentFindByName(benchmark::State& state) { RunLoop(state, "AgentFind(name)"); }

}  // namespace

BENCHMARK(BM_BarePushThree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentGetPos)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentFindByName)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
