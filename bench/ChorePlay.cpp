// "ChorePlay" from a script against the same work done from C++: a new
// controller, Chore::CreateInstance, Play and the looping bit cleared. The
// chore is loaded in the cache; its roles each play one animation on an agent
// of the scene. Sizes: chores of 1 role, then 10x and 100x. Instances pile up
// within a batch and are cleared between batches, outside the timing.
#include <benchmark/benchmark.h>

#include "BenchLuaLoop.h"
#include "BenchSceneEngine.h"

#include <string>

#include "Animation/Animation.h"
#include "Animation/Chore.h"
#include "Animation/ChoreInst.h"
#include "Animation/KeyframedValue.h"
#include "Animation/PlaybackController.h"
#include "Scene/Scene.h"
#include "lauxlib.h"

namespace {

using PC = PlaybackController;
constexpr int kBatch = 100;

struct World {
    MemoryFiles files;
    ObjCacheMgr* cache = nullptr;
    Handle<PropertySet> propClass;
    Scene* scene = nullptr;
    int roles = 0;

    World() {
        cache = StartSceneEngine(files);
        Animation_RegisterTypes();
        propClass = Handle<PropertySet>(cache->AddCachedObject("prop_class.prop", new PropertySet()));
        auto* anim = new Animation();
        anim->mLength = 2.0f;
        auto* v = new KeyframedValue<float>();
        v->mName = Symbol("Alpha");
        for (float t : {0.0f, 2.0f}) {
            auto& k = v->mSamples.Push_Back();
            k.mTime = t;
            k.mValue = t * 0.5f;
        }
        v->ComputeRecipTimes();
        anim->AddAnimatedValue(v);
        cache->AddCachedObject("bench.anm", anim);
    }

    // A scene of n agents and "bench<n>.chore" with a role for each.
    void Populate(int n) {
        if (roles == n) return;
        Clear();
        if (scene) {
            Scene::ShutdownAll();
            delete scene;
        }
        scene = new Scene();
        scene->SetName("bench.scene");
        auto* chore = new Chore();
        chore->mName = String(("bench" + std::to_string(n) + ".chore").c_str());
        chore->mLength = 2.0f;
        for (int i = 0; i < n; ++i) {
            const String name(("agent" + std::to_string(i)).c_str());
            scene->AddAgent(name, propClass);
            chore->AddResource("bench.anm");
            chore->AddAgent(name)->mResources.Push_Back(i);
        }
        scene->Initialize();
        cache->AddCachedObject(chore->mName, chore);
        mChore = Handle<Chore>(chore->mName);
        roles = n;
    }
    // Ends every instance and collects controllers and script objects.
    void Clear() {
        PC::TerminateAll();
        lua_gc(ScriptManager::GetState(), LUA_GCCOLLECT, 0);
        PC::GarbageCollect();
    }
    Handle<Chore> mChore;
};

World& GetWorld() {
    static World* sWorld = new World;
    return *sWorld;
}

void BM_ChorePlayFromCpp(benchmark::State& state) {
    World& w = GetWorld();
    w.Populate((int)state.range(0));
    Chore* chore = w.mChore.GetObject();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            Ptr<PC> controller = new PC();
            chore->CreateInstance(100, nullptr, controller);
            controller->Play();
            controller->mFlags &= ~PC::eLooping;
        }
        state.PauseTiming();
        w.Clear();
        state.ResumeTiming();
    }
    state.counters["s_per_play"] = benchmark::Counter((double)state.iterations() * kBatch,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ChorePlayFromScript(benchmark::State& state) {
    World& w = GetWorld();
    w.Populate((int)state.range(0));
    BenchLuaLoop loop(state, kBatch, std::string("local c = ChorePlay('") + w.mChore.GetObjectName().c_str() + "')");
    if (!loop.Ready()) return;
    for (auto _ : state) {
        if (!loop.Run(state)) break;
        state.PauseTiming();
        w.Clear();
        state.ResumeTiming();
    }
    state.counters["s_per_play"] = benchmark::Counter((double)state.iterations() * kBatch,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ChorePlayFromCpp)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChorePlayFromScript)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
