// From the program's start to its first drawn frame, headless at 1024x768 as
// the program starts it: the demo game up to the first frame of its scene after
// the splash, beside the bare start of an empty game (a "Pack" folder with
// nothing in it) up to its first frame. Each iteration makes the view, starts
// the engine, runs display refreshes until that frame is presented, and then
// stops the engine and closes the view untimed. The splash's hold is left out:
// its clock runs out at its first present, so the splash is loaded and drawn
// once and never waited for. A frame of the scene is a game-loop frame that
// sent draws (a cleared frame with nothing in it does not count).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "../tests/HeadlessEngine.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Game/GameEngine.h"
#include "Platforms/Host/AppleLayer.h"
#include "Platforms/Host/HostSystem.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"
#include "Render/RenderUtility.h"
#include "Shell/EAGLView.h"
#include "Shell/HostAudio.h"

namespace {

namespace fs = std::filesystem;

int  sTicks = 0;
int  sSplashPresents = 0;
bool sInSplashPresent = false;
bool sGameFrame = false;   // the game loop presented a frame
bool sSceneDrawn = false;  // ... one that sent draws

double TickSeconds() { return sTicks / 60.0; }

// The splash's clock: 0 until a splash frame has been presented, then past its hold.
double SplashSeconds() { return sSplashPresents > 0 ? 1000.0 : 0.0; }

void SplashPresent() {
    ++sSplashPresents;
    sInSplashPresent = true;
    RenderDevice::Present();
    sInSplashPresent = false;
}

// Each present of the game loop; it counts as drawn when the frame sent draws of its own.
int OnPresent() {
    if (!sInSplashPresent) {
        sGameFrame = true;
        // The splash drawn again for a frame of nothing is not the scene.
        if (RenderDevice::mNumPrimitiveDrawCalls > 0 && !RenderUtility::mData.mpHeldSplash) sSceneDrawn = true;
    }
    return sTicks;
}

struct Game {
    fs::path mResource;
    fs::path mUser;
};

Game DemoGame() { return {fs::path(QV_SOURCE_DIR) / "demo", fs::temp_directory_path() / "qv-bench-startup-demo"}; }

Game EmptyGame() {
    const fs::path root = fs::temp_directory_path() / "qv-bench-startup-empty";
    fs::remove_all(root);
    fs::create_directories(root / "game" / "Pack");
    return {root / "game", root / "user"};
}

// One start: true when the frame wanted was drawn within the refresh limit.
// `scene`: wait for a frame with draws (the demo's scene), else the first frame.
bool StartToFirstFrame(benchmark::State& state, const Game& game, bool scene) {
    state.PauseTiming();
    fs::remove_all(game.mUser);
    fs::create_directories(game.mUser);
    sTicks = sSplashPresents = 0;
    sGameFrame = sSceneDrawn = false;
    Metrics::mFrameNum = 0;   // a fresh program's: the splash belongs to the first frame
    state.ResumeTiming();

    const HeadlessStart start = StartHeadlessEngine(game.mResource, game.mUser, 1024, 768, &sTicks, &TickSeconds,
                                                    [](EAGLView* v) { v->GetDisplay()->SetFrameNumbering(&OnPresent); });
    std::unique_ptr<EAGLView> view(start.mpView);
    if (!view) return false;
    const bool started = start.mbStarted;
    GetRenderServices().mUtility.mSeconds = &SplashSeconds;
    GetRenderServices().mUtility.mPresent = &SplashPresent;
    bool drawn = false;
    for (int tick = 0; started && tick < 600 && !drawn; ++tick) {
        ++sTicks;
        view->drawView();
        drawn = scene ? sSceneDrawn : sGameFrame;
    }

    state.PauseTiming();
    state.counters["refreshes"] = double(sTicks);
    state.counters["splash_frames"] = double(sSplashPresents);
    view->GetDisplay()->SetFrameNumbering(nullptr);
    Apple_Shutdown();
    GameEngine_Stop();
    HostAudio_Stop();
    Metrics::SetClock(nullptr);
    view.reset();
    HostSystem::SetResourceFolder("");
    HostSystem::SetUserFolder("");
    state.ResumeTiming();
    return drawn;
}

void StartUp_EmptyGame(benchmark::State& state) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    const Game game = EmptyGame();
    for (auto _ : state)
        if (!StartToFirstFrame(state, game, false)) {
            state.SkipWithError("the empty game drew no frame");
            return;
        }
}

void StartUp_DemoScene(benchmark::State& state) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    const Game game = DemoGame();
    for (auto _ : state)
        if (!StartToFirstFrame(state, game, true)) {
            state.SkipWithError("the demo's scene drew no frame");
            return;
        }
}

}  // namespace

BENCHMARK(StartUp_EmptyGame)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUp_DemoScene)->Iterations(10)->Unit(benchmark::kMillisecond);
