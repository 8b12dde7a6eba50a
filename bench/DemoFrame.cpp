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
        HostSystem::SetResourceFolder(String((fs::path(QV_SOURCE_DIR) / "demo").string().c_str()));
        HostSystem::SetUserFolder(String(user.string().c_str()));
        HostDisplayConfig config;
        config.mbHeadless = true;
        config.mWidth = 1024;
        config.mHeight = 768;
        mpView.reset(EAGLView::initWithConfig(config));
        if (!mpView) return;
        Metrics::SetClock(&TickSeconds);
        HostAudio_Start(true, String(), &sTicks, 1.0 / 60.0);
        Apple_Initialize();
        mpView->layoutSubviews();
        int width = 0, height = 0;
        bool windowed = false;
        mbStarted = GameEngine_Start("", &width, &height, &windowed) != 0;
        mpView->animationInterval = 1.0 / 60.0;
        mpView->startAnimation();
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
