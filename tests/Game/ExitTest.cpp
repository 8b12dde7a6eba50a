// A program may end while the engine still runs (a host that returns from main
// without stopping it, a script's os.exit) or after it stopped: either way the
// destruction of the static objects at exit ends the process normally. Each
// case plays the demo game headless in a child process and exits there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "HeadlessEngine.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Game/GameEngine.h"
#include "Platforms/Host/AppleLayer.h"
#include "Platforms/Host/HostSystem.h"
#include "Shell/EAGLView.h"
#include "Shell/HostAudio.h"

namespace fs = std::filesystem;

namespace {

int    sTicks = 0;
double TickSeconds() { return sTicks / 60.0; }

// Starts the demo and plays `refreshes` display refreshes of it; the view is
// left to the exit, as a program that never closes it leaves it.
void PlayDemo(int refreshes, bool stop) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    const fs::path user = fs::path(QV_BINARY_DIR) / "test_tmp" / ("exit-" + std::to_string(getpid()));
    fs::remove_all(user);
    fs::create_directories(user);
    const HeadlessStart start =
        StartHeadlessEngine(fs::path(QV_SOURCE_DIR) / "demo", user, 480, 320, &sTicks, &TickSeconds);
    EAGLView* view = start.mpView;
    if (!view) std::_Exit(3);
    if (!start.mbStarted) std::_Exit(4);
    for (int i = 0; i < refreshes; ++i) {
        ++sTicks;
        view->drawView();
    }
    if (stop) {
        Apple_Shutdown();
        GameEngine_Stop();
        HostAudio_Stop();
        Metrics::SetClock(nullptr);
    }
    fs::remove_all(user);
}

}  // namespace

TEST(EngineExit, TheProgramEndsNormallyWhetherTheEngineRunsOrStopped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Into the classic dialog (its callbacks registered), into the walk, and after both.
    for (int refreshes : {130, 280, 420}) {
        SCOPED_TRACE(refreshes);
        EXPECT_EXIT(
            {
                PlayDemo(refreshes, false);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EXIT(
            {
                PlayDemo(refreshes, true);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
