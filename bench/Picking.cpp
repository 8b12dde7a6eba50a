// Picking at a pointer position among N selectable agents against a plain
// loop of the same work over arrays: per box, the ray brought into the box's
// space and one segment-versus-box test. Side by side at N = 100, 1,000 and
// 10,000; picking should keep a constant ratio to the loop (linear growth).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameWindow.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/AgentModules.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/Selectable.h"

namespace {

class BenchWindow : public GameWindow {
public:
    BenchWindow() { mDeviceRect = CRect{0, 0, 640, 480}; }
};

// Box i: a unit cube on a spiral in front of the camera, none on the centre ray
// but the last, so every box is tested and the walk finds one at the end.
Vector3 BoxPos(int i, int n) {
    if (i == n - 1) return Vector3(0.0f, 0.0f, 50.0f);
    const float a = 0.37f * (float)i;
    return Vector3(std::cos(a) * (3.0f + 0.01f * i), std::sin(a) * (3.0f + 0.01f * i), 5.0f + 0.02f * i);
}

Transform BoxPose(int i, int n) { return Transform(Quaternion(Vector3::Up, 0.1f * (float)i), BoxPos(i, n)); }

// One engine with a scene of n selectable agents and a camera in view.
class PickWorld {
public:
    explicit PickWorld(int n) {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        mpCache = new ObjCacheMgr();
        for (const char* m : {"module_scene.prop", "module_camera.prop", "module_selectable.prop"})
            mpCache->AddCachedObject(m, new PropertySet());
        InitializeAgentModules();
        mpWindow = new BenchWindow();
        mpScene = new Scene();
        mpScene->SetName("bench");
        mpScene->Initialize();
        Handle<PropertySet> cam = Class("bench_cam.prop", "module_camera.prop");
        cam->SetKeyValue(Symbol("Field of View"), 60.0f);
        Ptr<Agent> eye = mpScene->CreateAgent("eye", cam, Vector3(0, 0, 0), Quaternion::kIdentity, false);
        mpScene->SetViewCamera(Ptr<Camera>(eye->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false)));
        Handle<PropertySet> box = Class("bench_box.prop", "module_selectable.prop");
        box->SetKeyValue(Symbol("Extents Min"), Vector3(-0.5f, -0.5f, -0.5f));
        box->SetKeyValue(Symbol("Extents Max"), Vector3(0.5f, 0.5f, 0.5f));
        for (int i = 0; i < n; ++i) {
            const Transform t = BoxPose(i, n);
            mpScene->CreateAgent(String::Format("box%d", i), box, t.mTrans, t.mRot, false);
        }
    }
    ~PickWorld() {
        Scene::ShutdownAll();
        delete mpScene;
        ShutdownAgentModules();
        Camera::Shutdown();
        delete mpWindow;
        delete mpCache;
        ConsoleBase::Get().SetEchoToStdErr(true);
    }

private:
    Handle<PropertySet> Class(const char* name, const char* module) {
        Handle<PropertySet> set(mpCache->AddCachedObject(name, new PropertySet()));
        set->AddParent(Handle<PropertySet>(module), false);
        return set;
    }
    ObjCacheMgr* mpCache = nullptr;
    GameWindow*  mpWindow = nullptr;
    Scene*       mpScene = nullptr;
};

void BM_PickPlainLoop(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::vector<Transform> poses;
    std::vector<BoundingBox> boxes(n, BoundingBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)));
    for (int i = 0; i < n; ++i) poses.push_back(BoxPose(i, n));
    const Vector3 eye(0, 0, 0), dir(0, 0, 1);
    for (auto _ : state) {
        int hit = -1;
        float best = 1e7f;
        for (int i = 0; i < n; ++i) {
            const Vector3 o = eye / poses[i];
            const Vector3 end = o + dir * poses[i].mRot.Conjugate() * 10000.0f;
            float t = 0.0f;
            if (!boxes[i].PointInBox(o) && boxes[i].CollideWithLine(o, end, &t) && t < best) {
                best = t;
                hit = i;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_PickPlainLoop)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

void BM_FindSelectableObject(benchmark::State& state) {
    const int n = (int)state.range(0);
    PickWorld world(n);
    if (!Selectable::FindSelectableObject(320, 240, true)) state.SkipWithError("nothing picked");
    for (auto _ : state) benchmark::DoNotOptimize(Selectable::FindSelectableObject(320, 240, true));
    state.SetComplexityN(n);
}
BENCHMARK(BM_FindSelectableObject)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

}   // namespace
