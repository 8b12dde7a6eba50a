// Agents walking their paths, per frame: path movers advancing at the walk
// cycle's speed, the walk animators blending the walk in from the motion, and
// the movers writing the root nodes, against the baseline of the same paths
// evaluated and written straight into the nodes. Sizes: 100 agents, then 10
// and 1,000. "frame_pct" is the share of a 60 Hz frame on one core (processor time).
#include <benchmark/benchmark.h>

#include "BenchSceneEngine.h"

#include <ctime>
#include <memory>
#include <vector>

#include "Animation/AnimOrChore.h"
#include "Animation/AnimationManager.h"
#include "Animation/AnimationServices.h"
#include "Animation/SingleValue.h"
#include "Foundation/Metrics.h"
#include "Foundation/Periodic.h"
#include "Movement/Mover.h"
#include "Movement/PathMover.h"
#include "Movement/WalkAnimator.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkPath.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCells = 20;   // the floor: 20 x 20 cells of 2 m, two triangles each

struct World {
    MemoryFiles files;
    ObjCacheMgr* cache = nullptr;
    Handle<PropertySet> walkerClass;
    Scene* scene = nullptr;

    World() {
        cache = StartSceneEngine(files);
        Animation_RegisterTypes();
        GetAnimationServices().mManager.mRouteToMover = &Mover::RouteAnimation;
        auto* boxes = new WalkBoxes();
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j) {
                const float x = 2.0f * (float)i, z = 2.0f * (float)j;
                boxes->AddTri(Vector3(x, 0, z), Vector3(x, 0, z + 2), Vector3(x + 2, 0, z + 2), false);
                boxes->AddTri(Vector3(x, 0, z), Vector3(x + 2, 0, z + 2), Vector3(x + 2, 0, z), false);
            }
        boxes->UpdateAll();
        cache->AddCachedObject(String("floor.wbox"), boxes);
        auto* walk = new Animation();
        walk->mLength = 1.0f;
        auto* v = new SingleValue<Vector3>(Vector3(0, 0, 1.4f));
        v->mName = Symbol("relativeNode");
        v->mFlags = 4u << 24;
        walk->AddAnimatedValue(v);
        cache->AddCachedObject(String("walk.anm"), walk);
        walkerClass = Handle<PropertySet>(cache->AddCachedObject("walker_class.prop", new PropertySet()));
        AnimOrChore forward;
        forward.SetFileName("walk.anm");
        walkerClass->SetKeyValue(WalkAnimator::kForwardKeyName, forward);
        walkerClass->SetKeyValue(WalkAnimator::kFadeInTimeKeyName, 0.3f);
        walkerClass->SetKeyValue(WalkAnimator::kFadeOutTimeKeyName, 0.3f);
        walkerClass->SetKeyValue(WalkAnimator::kTurnDampen, 12.5f);
        scene = new Scene();
        scene->SetName("bench.scene");
        scene->Initialize();
        scene->SetWalkBoxes(Handle<WalkBoxes>(String("floor.wbox")));
    }
};

World& GetWorld() {
    static World* sWorld = new World;
    return *sWorld;
}

// Agent i walks between two corners of the floor, diagonally across it.
Vector3 StartOf(int i) { return Vector3(1.0f + (float)(i % 7), 0, 1.0f + (float)(i % 5)); }
Vector3 EndOf(int i) { return Vector3(38.0f - (float)(i % 5), 0, 38.0f - (float)(i % 7)); }

std::vector<Ptr<Agent>> MakeWalkers(int n) {
    World& w = GetWorld();
    std::vector<Ptr<Agent>> agents;
    for (int i = 0; i < n; ++i) {
        Ptr<Agent> a = w.scene->CreateAgent(String(("walker" + std::to_string(i)).c_str()), w.walkerClass, StartOf(i),
                                            Quaternion::kIdentity, false);
        auto* animator = new WalkAnimator();
        a->GetNode()->AddObjData(animator, Symbol::EmptySymbol);
        animator->SetAgent(a);
        agents.push_back(a);
    }
    return agents;
}

void FreeWalkers(std::vector<Ptr<Agent>>& agents) {
    World& w = GetWorld();
    for (Ptr<Agent>& a : agents) w.scene->RequestDeleteAgent(a);
    w.scene->DeleteQueuedAgents();
    PlaybackController::TerminateAll();
    PlaybackController::GarbageCollect();
    PlaybackController::GarbageCollect();
}

// The thread's processor time: the cost on one core, whatever else the machine runs.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// The frame's share in percent, from the processor time of the timed loop.
void SetFrameCounters(benchmark::State& state, double start) {
    const double seconds = ThreadSeconds() - start;
    if (state.iterations() > 0) state.counters["frame_pct"] = 100.0 * seconds / (double)state.iterations() * 60.0;
}

// ---- Baseline: the same paths, each agent's node set to its point along its path.

void BM_PathsWrittenDirectly(benchmark::State& state) {
    const int n = (int)state.range(0);
    World& w = GetWorld();
    std::vector<Ptr<Agent>> agents = MakeWalkers(n);
    std::vector<std::unique_ptr<WalkPath>> paths;
    std::vector<float> along((size_t)n, 0.0f);
    WalkBoxes* boxes = w.scene->GetWalkBoxes().GetObject();
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<WalkPath>();
        if (!boxes->FindPath(StartOf(i), EndOf(i), 0.0f, *p, true)) state.SkipWithError("no path");
        paths.push_back(std::move(p));
    }
    const double start = ThreadSeconds();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            float& d = along[(size_t)i];
            d += 1.4f * kFrame;
            if (d > paths[(size_t)i]->GetLength()) d = 0.0f;
            const Vector3 p = paths[(size_t)i]->GetPosition(d);
            Vector3 dir = paths[(size_t)i]->GetPosition(d + 0.01f) - p;
            dir.y = 0.0f;
            dir.Normalize();
            Quaternion q;
            q.SetDirection(dir);
            Node* node = agents[(size_t)i]->GetNode();
            node->SetLocalPosition(p);
            node->SetLocalQuaternion(q);
            benchmark::DoNotOptimize(node->GetGlobalTransform());
        }
    }
    SetFrameCounters(state, start);
    paths.clear();
    FreeWalkers(agents);
}

// ---- Walking: path movers, controllers, movers and walk animators, frame by frame.

void BM_AgentsWalking(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::vector<Ptr<Agent>> agents = MakeWalkers(n);
    std::vector<PathMover*> movers;
    Metrics::mFrameTime = kFrame;
    for (int i = 0; i < n; ++i) {
        PathMover* m = PathMover::Get(agents[(size_t)i], true);
        m->SetAgent(agents[(size_t)i]);
        if (!m->PathToPos(EndOf(i))) state.SkipWithError("no path");
        movers.push_back(m);
    }
    std::vector<bool> outward((size_t)n, true);
    int restarts = 0;
    const double start = ThreadSeconds();
    for (auto _ : state) {
        Metrics::mTotalTime += kFrame;
        PlaybackController::UpdatePlaybackControllers(kFrame, kFrame);
        Mover::UpdateMovers(kFrame);
        Periodic::CallPeriodics();
        WalkAnimator::UpdateWalkAnimators(kFrame);
        // A walker at its end walks back: rare, and counted with the rest.
        for (int i = 0; i < n; ++i)
            if (!movers[(size_t)i]->IsPathing()) {
                outward[(size_t)i] = !outward[(size_t)i];
                movers[(size_t)i]->PathToPos(outward[(size_t)i] ? EndOf(i) : StartOf(i));
                ++restarts;
            }
    }
    SetFrameCounters(state, start);
    state.counters["restarts"] = restarts;
    FreeWalkers(agents);
}

}  // namespace

BENCHMARK(BM_PathsWrittenDirectly)->Arg(100)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentsWalking)->Arg(100)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
