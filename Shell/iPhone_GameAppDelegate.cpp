// Launch, the display-link loop and termination of the application.
#include "Shell/iPhone_GameAppDelegate.h"

#include <chrono>
#include <thread>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Game/Application.h"
#include "Game/GameEngine.h"
#include "Game/GameWindowMessages.h"
#include "Platforms/Host/AppleLayer.h"
#include "Shell/EAGLView.h"
#include "Shell/HostAudio.h"
#include "Platforms/Host/HostInputScript.h"
#include "Platforms/Host/HostSignals.h"
#include "Script/LuaInterrupt.h"
#include "Shell/iPhone_Shell.h"

bool iPhone_GameAppDelegate::applicationDidFinishLaunching() {
    Apple_Initialize();
    glView->layoutSubviews();
    int width = 0, height = 0;
    bool windowed = false;
    const bool started = GameEngine_Start(commandLine.c_str(), &width, &height, &windowed) != 0;
    glView->animationInterval = 1.0 / 60.0;
    glView->startAnimation();
    return started;
}

void iPhone_GameAppDelegate::applicationDidReceiveMemoryWarning() {
    ConsoleMessage(0, "Shell") << "Received mem warning\n";
    IPhone_OnLowMemWarning();
}

void iPhone_GameAppDelegate::applicationWillTerminate() {
    ConsoleMessage(0, "Shell") << "App will terminate\n";
    IPhone_OnAppWillTerminate();
}

// Hands one host event to the view, the delegate or the window; false for a quit.
static bool Dispatch(iPhone_GameAppDelegate& app, const HostEvent& e) {
    switch (e.mKind) {
    case HostEvent::kFingerDown:
    case HostEvent::kFingerMove:
    case HostEvent::kFingerUp:
    case HostEvent::kPointerMove: app.glView->HandleTouchEvent(e); return true;
    case HostEvent::kKeyDown: GameEngine_Event(kMsgKeyDown, e.mKey, 0, 0); return true;
    case HostEvent::kKeyUp: GameEngine_Event(kMsgKeyUp, e.mKey, 0, 0); return true;
    case HostEvent::kMemoryWarning: app.applicationDidReceiveMemoryWarning(); return true;
    case HostEvent::kSuspend: Apple_GetAlertDelegate()->willPresentAlertView(); return true;
    case HostEvent::kResume: Apple_GetAlertDelegate()->alertViewDidDismiss(); return true;
    case HostEvent::kQuit: return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// The run's ticks, shared by the display link and, while an engine command
// runs the engine's own application loop, by that loop's tick hooks.
struct HostRun {
    iPhone_GameAppDelegate* mpApp = nullptr;
    HostInputScript*        mpScript = nullptr;
    int                     mFrames = 0;
    int                     mTick = 0;
    int                     mExtraTicks = 0;   // further presents of one tick (the splash)
    int                     mHeldTicks = 0;    // ticks in which the game loop stood still (an alert)
    bool                    mbPresented = true;   // this tick has presented (start-up counts as one)
    bool                    mbEnded = false;
    Clock::duration         mInterval{};
    Clock::time_point       mNextTick;
    double                  mTickSeconds = 1.0 / 60.0;
};
static HostRun sRun;

// A headless run's game clock: the ticks its loop ran, so that its frames,
// sounds and captures keep step however fast the frames are drawn. The
// splash's frames, all drawn in the loop's first tick, and the ticks of an
// alert do not move the game on (a window's clock restarts after an alert).
static double TickSeconds() { return (sRun.mTick - sRun.mExtraTicks - sRun.mHeldTicks) * sRun.mTickSeconds; }

// Each present is a display refresh: one that a tick makes after its first
// (the splash screens, shown inside the first tick) is a tick of its own, so
// captures, scripted input and the WAV count the same ticks. The engine mixes
// nothing meanwhile: the WAV gets that time as silence. Numbers the capture.
static int PresentTick() {
    if (sRun.mbPresented) {
        ++sRun.mTick;
        ++sRun.mExtraTicks;
        HostAudio_SkipToClock();
    }
    sRun.mbPresented = true;
    return sRun.mTick;
}

// Takes and hands on the next tick's events; false once the host asks to quit.
static bool BeginTick() {
    ++sRun.mTick;
    sRun.mbPresented = false;
    std::vector<HostEvent> events;
    sRun.mpApp->glView->GetDisplay()->PollEvents(events);
    HostSignals::TakeEvents(events);
    sRun.mpScript->TakeEvents(sRun.mTick, events);
    for (const HostEvent& e : events) sRun.mbEnded = sRun.mbEnded || !Dispatch(*sRun.mpApp, e);
    if (GameEngine::GetSuspendGameLoop()) ++sRun.mHeldTicks;
    return !sRun.mbEnded;
}

// After the tick's frame: false once the run is over, else waits for the next tick.
static bool EndTick() {
    // Scripts ask to quit through the engine; here a program may end itself.
    if (GameEngine::mbRequestedQuit || (sRun.mFrames > 0 && sRun.mTick >= sRun.mFrames)) sRun.mbEnded = true;
    if (sRun.mbEnded) return false;
    sRun.mNextTick += sRun.mInterval;
    const auto now = Clock::now();
    // A late tick does not fire twice at once: the display refreshes once per interval.
    if (sRun.mNextTick <= now) sRun.mNextTick = now + sRun.mInterval;
    std::this_thread::sleep_for(sRun.mNextTick - now);
    return true;
}

// Between the run's start and its loop's end the engine's own loop paces by the host's ticks.
static bool sbHostRunning = false;

bool iPhone_HostTickBegin() { return !sbHostRunning || BeginTick(); }
bool iPhone_HostTickEnd() { return !sbHostRunning || EndTick(); }
// Asked by a long-running script: a closed window interrupts it as a signal does.
bool iPhone_HostWindowClosing() { return sbHostRunning && sRun.mpApp->glView->GetDisplay()->QuitPending(); }

int iPhone_GameAppDelegate::UIApplicationMain(const HostOptions& options) {
    HostInputScript script;
    if (!options.mInputFile.empty() && !script.Load(options.mInputFile)) return 2;
    iPhone_GameAppDelegate app;
    app.glView = EAGLView::initWithConfig(options.mDisplay);
    if (!app.glView) return 1;
    app.commandLine = options.mCommandLine;
    HostSignals::Install(LuaInterrupt::Request);
    sRun = HostRun();
    sRun.mpApp = &app;
    sRun.mpScript = &script;
    sRun.mFrames = options.mFrames;
    sRun.mInterval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(app.glView->animationInterval));
    sRun.mNextTick = Clock::now();
    app.glView->GetDisplay()->SetFrameNumbering(PresentTick);
    sbHostRunning = true;
    // The WAV output's clock is the run's tick count: the same ticks give the same mix.
    const double tick = std::chrono::duration<double>(sRun.mInterval).count();
    sRun.mTickSeconds = tick > 0 ? tick : 1.0 / 60.0;
    HostAudio_Start(options.mDisplay.mbHeadless, options.mAudioOut, &sRun.mTick, sRun.mTickSeconds);
    if (options.mDisplay.mbHeadless) Metrics::SetClock(&TickSeconds);
    const bool started = app.applicationDidFinishLaunching();
    // A half-started engine is not run: no frames, straight to termination.
    while (started && !sRun.mbEnded) {
        if (!BeginTick()) break;
        if (app.glView->IsAnimating()) app.glView->drawView();
        if (!EndTick()) break;
    }
    sbHostRunning = false;
    Metrics::SetClock(nullptr);
    // The quit is taken: what runs of the scripts while the engine stops runs normally.
    LuaInterrupt::Clear();
    app.glView->GetDisplay()->SetFrameNumbering(nullptr);
    app.applicationWillTerminate();
    HostAudio_Stop();
    HostSignals::Uninstall();
    delete app.glView;
    return started ? 0 : 1;
}
