// The demo game's frame with GL behind the call recorder over a table with no
// driver work, so only the engine's own share of the frame is timed: the demo
// is started headless at 1024x768 as the program starts it, run until its
// scene is up, then each iteration is one display refresh of its story (150 a
// repetition: five repetitions cover its walk, dialogs, save and load, and end
// before the game quits at about frame 900). The recorder's call count per
// frame shows the frame sends its draws. The program then exits with the
// engine still running.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>


#include "../tests/HeadlessEngine.h"
#include "BenchNullGL.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Game/GameEngine.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Platforms/Host/AppleLayer.h"
#include "Platforms/Host/HostSystem.h"
#include "Shell/EAGLView.h"
#include "Shell/HostAudio.h"

namespace {

namespace fs = std::filesystem;

// The game clock of a headless run: a sixtieth of a second per refresh, so
// every refresh updates and draws however fast it runs.
int sTicks = 0;
double TickSeconds() { return sTicks / 60.0; }

struct Demo {
    std::unique_ptr<EAGLView> mpView;
    bool mbStarted = false;

    Demo() {
        ConsoleBase::Get().SetEchoToStdErr(false);
        const fs::path user = fs::temp_directory_path() / "qv-bench-demo-frame";
        fs::remove_all(user);
        fs::create_directories(user);
        const HeadlessStart start =
            StartHeadlessEngine(fs::path(QV_SOURCE_DIR) / "demo", user, 1024, 768, &sTicks, &TickSeconds);
        mpView.reset(start.mpView);
        if (!mpView) return;
        mbStarted = start.mbStarted;
        // The scene loads and its scripts settle over the first frames.
        for (int i = 0; i < 120 && mbStarted; ++i) Refresh();
    }
    void Refresh() {
        ++sTicks;
        mpView->drawView();
    }
};

void DemoFrame(benchmark::State& state) {
    static Demo& demo = *new Demo;   // left running to the exit, which ends the process normally
    if (!demo.mpView || !demo.mbStarted) {
        state.SkipWithError("the demo did not start");
        return;
    }
    NullGLDevice nullGL;
    GLCallRecorder recorder(false);
    demo.Refresh();
    const int before = recorder.GetNumCalls();
    demo.Refresh();
    state.counters["gl_calls_per_frame"] = double(recorder.GetNumCalls() - before);
    for (auto _ : state) demo.Refresh();
}

}  // namespace

BENCHMARK(DemoFrame)->Iterations(150)->Unit(benchmark::kMillisecond);
