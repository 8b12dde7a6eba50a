// Script calls as a game makes them: "AgentGetPos" with an agent's table and
// "AgentFind" by name, each against a bare C function that pushes three
// numbers in a table (the baseline), in scenes of 100, 1,000 and 10,000 agents;
// and "PropertyGet" of a key two parents up against the C++ GetKeyValue, in
// sets of 16, 160 and 1,600 keys each (with the floor of a script call that
// takes a set and a key and does nothing).
#include <benchmark/benchmark.h>

#include "BenchLuaLoop.h"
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

// The floor of any script call with a set and a key: read two arguments, push nil.
int BareTwoArgs(lua_State* L) {
    benchmark::DoNotOptimize(lua_touserdata(L, 1));
    benchmark::DoNotOptimize(lua_tostring(L, 2));
    lua_settop(L, 0);
    lua_pushnil(L);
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
        lua_register(ScriptManager::GetState(), "BareTwoArgs", BareTwoArgs);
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
void RunLoop(benchmark::State& state, const char* call, bool populate = true) {
    World& w = GetWorld();
    if (populate) w.Populate((int)state.range(0));
    BenchLuaLoop loop(state, kCallsPerRun, std::string("local p = ") + call);
    if (!loop.Ready()) return;
    for (auto _ : state)
        if (!loop.Run(state)) break;
    state.counters["s_per_call"] = benchmark::Counter((double)state.iterations() * kCallsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A chain child -> parent -> grandparent of n keys each; the value read
// lives in the grandparent. The child's table is the global "set".
struct PropertyChain {
    Handle<PropertySet> child, parent, grandparent;

    explicit PropertyChain(int n) {
        ObjCacheMgr* cache = GetWorld().cache;
        const std::string tag = std::to_string(n);
        grandparent = Handle<PropertySet>(cache->AddCachedObject("grandparent" + tag + ".prop", new PropertySet()));
        parent = Handle<PropertySet>(cache->AddCachedObject("parent" + tag + ".prop", new PropertySet()));
        child = Handle<PropertySet>(cache->AddCachedObject("child" + tag + ".prop", new PropertySet()));
        for (int i = 0; i < n; ++i) {
            grandparent->SetKeyValue(Symbol(("Grand Key " + std::to_string(i)).c_str()), (float)i);
            parent->SetKeyValue(Symbol(("Parent Key " + std::to_string(i)).c_str()), (float)i);
            child->SetKeyValue(Symbol(("Child Key " + std::to_string(i)).c_str()), (float)i);
        }
        parent->AddParent(grandparent, false);
        child->AddParent(parent, false);
    }
};

// The chain of n keys, made once; its child's table becomes the global "set".
PropertyChain& GetChain(int n) {
    static std::map<int, PropertyChain*> sChains;
    PropertyChain*& chain = sChains[n];
    if (!chain) chain = new PropertyChain(n);
    lua_State* L = ScriptManager::GetState();
    ScriptManager::PushHandle(L, chain->child);
    lua_setglobal(L, "set");
    return *chain;
}

// The key's name is the text a script gives: the baseline hashes it too.
void BM_GetKeyValueTwoParentsUp(benchmark::State& state) {
    PropertyChain& chain = GetChain((int)state.range(0));
    const std::string name = "Grand Key " + std::to_string(state.range(0) / 2);
    PropertySet* set = chain.child.GetObject();
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerRun; ++i) {
            float value = 0.0f;
            benchmark::DoNotOptimize(set->GetKeyValue(Symbol(name.c_str()), value, PropertySet::eSearchParents));
            benchmark::DoNotOptimize(value);
        }
    }
    state.counters["s_per_call"] = benchmark::Counter((double)state.iterations() * kCallsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PropertyGetTwoParentsUp(benchmark::State& state) {
    GetChain((int)state.range(0));
    const std::string call = "PropertyGet(set, 'Grand Key " + std::to_string(state.range(0) / 2) + "')";
    RunLoop(state, call.c_str(), false);
}

void BM_BareTwoArgsCall(benchmark::State& state) {
    GetChain((int)state.range(0));
    RunLoop(state, "BareTwoArgs(set, 'Grand Key')", false);
}

void BM_BarePushThree(benchmark::State& state) { RunLoop(state, "BarePushThree(a)"); }
void BM_AgentGetPos(benchmark::State& state) { RunLoop(state, "AgentGetPos(a)"); }
void BM_AgentFindByName(benchmark::State& state) { RunLoop(state, "AgentFind(name)"); }

}  // namespace

BENCHMARK(BM_BarePushThree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentGetPos)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetKeyValueTwoParentsUp)->Arg(16)->Arg(160)->Arg(1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareTwoArgsCall)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PropertyGetTwoParentsUp)->Arg(16)->Arg(160)->Arg(1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentFindByName)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
