// Opening and shutting down a scene of N renderable agents, per agent: the
// cost at 1,000 agents is the baseline for 10,000 (and 100 for a tenth).
#include <benchmark/benchmark.h>

#include "BenchSceneEngine.h"

#include <map>
#include <string>
#include <vector>

#include "Containers/StdGlobals.h"
#include "FileSystem/FileMemory.h"
#include "Services/ConnectServices.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/AgentModules.h"
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"

namespace {

// The engine pieces a scene needs, set up once for the whole program.
struct World {
    MemoryFiles files;
    ObjCacheMgr* cache = nullptr;
    Handle<PropertySet> meshClass;

    World() {
        cache = StartSceneEngine(files);
        // Renderable agents get their mesh render objects through the engine's wiring.
        ConnectServices();
        meshClass = Handle<PropertySet>(cache->AddCachedObject("mesh_class.prop", new PropertySet()));
        meshClass->AddParent(Handle<PropertySet>("module_renderable.prop"), false);
    }
};

World& GetWorld() {
    static World* sWorld = new World;
    return *sWorld;
}

// A scene of `agents` renderable agents (one render object each), not yet open.
Scene* MakeScene(int agents) {
    World& w = GetWorld();
    Scene* s = new Scene();
    s->SetName("bench.scene");
    for (int i = 0; i < agents; ++i) s->AddAgent("agent" + std::to_string(i), w.meshClass);
    return s;
}

void BM_SceneInitialize(benchmark::State& state) {
    const int agents = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene* s = MakeScene(agents);
        state.ResumeTiming();
        s->Initialize();
        state.PauseTiming();
        const bool rendered = (int)s->GetRenderObjects().size() == agents;
        Scene::ShutdownAll();
        delete s;
        if (!rendered) {
            state.SkipWithError("agents without render objects");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["s_per_agent"] =
        benchmark::Counter((double)state.iterations() * agents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SceneShutdownAll(benchmark::State& state) {
    const int agents = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene* s = MakeScene(agents);
        s->Initialize();
        PropertySet::UpdatePropertyChanges();  // the frame between opening and shutting down
        state.ResumeTiming();
        Scene::ShutdownAll();
        state.PauseTiming();
        delete s;
        state.ResumeTiming();
    }
    state.counters["s_per_agent"] =
        benchmark::Counter((double)state.iterations() * agents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// An open scene with `agents` hidden agents made at run time (as AgentCreate
// makes them: transient), with nothing to draw. The engine is started first
// whichever benchmark runs first, so every size frees the same runtime sets
// and script objects.
Scene* MakeSceneOfTransients(int agents) {
    GetWorld();
    Scene* s = new Scene();
    s->SetName("transients.scene");
    s->Initialize();
    Handle<PropertySet> none;
    for (int i = 0; i < agents; ++i)
        s->CreateAgent("made" + std::to_string(i), none, Vector3::Zero, Quaternion::kIdentity, true);
    Agent::SetupNewAgents();
    PropertySet::UpdatePropertyChanges();
    return s;
}

// The scene's end with every agent made at run time: each record goes once.
void BM_ShutdownTransientAgents(benchmark::State& state) {
    const int agents = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene* s = MakeSceneOfTransients(agents);
        state.ResumeTiming();
        Scene::ShutdownAll();
        state.PauseTiming();
        const bool empty = s->GetAgentList().size() == 0;
        delete s;
        if (!empty) {
            state.SkipWithError("transient records left after the shutdown");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["s_per_agent"] =
        benchmark::Counter((double)state.iterations() * agents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every agent asked to go in one frame (AgentDestroy of each), then the frame's scene stage.
void BM_DestroyEveryAgent(benchmark::State& state) {
    const int agents = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene* s = MakeSceneOfTransients(agents);
        std::vector<Ptr<Agent>> all;
        for (Scene::AgentInfo* info = s->GetAgentList().head(); info; info = s->GetAgentList().next(info))
            all.push_back(info->mpAgent);
        state.ResumeTiming();
        for (const Ptr<Agent>& agent : all) s->RequestDeleteAgent(agent);
        all.clear();
        s->DeleteQueuedAgents();
        state.PauseTiming();
        const bool empty = s->GetAgentList().size() == 0;
        Scene::ShutdownAll();
        delete s;
        if (!empty) {
            state.SkipWithError("records left after deleting every agent");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["s_per_agent"] =
        benchmark::Counter((double)state.iterations() * agents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ShutdownTransientAgents)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DestroyEveryAgent)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneInitialize)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneShutdownAll)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
