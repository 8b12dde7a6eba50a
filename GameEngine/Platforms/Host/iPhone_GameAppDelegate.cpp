// Launch, the display-link loop and termination of the application.
#include "Platforms/Host/iPhone_GameAppDelegate.h"

#include <chrono>
#include <thread>

#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Platforms/Host/AppleLayer.h"
#include "Platforms/Host/EAGLView.h"
#include "Platforms/Host/HostInputScript.h"
#include "Platforms/Host/HostSignals.h"
#include "Platforms/Host/iPhone_Shell.h"

void QVN_AlertDelegate::willPresentAlertView() { Apple_SetSuspendGameLoop(true); }
void QVN_AlertDelegate::alertViewDidDismiss() { Apple_SetSuspendGameLoop(false); }

bool iPhone_GameAppDelegate::applicationDidFinishLaunching() {
    Apple_Initialize();
    glView->layoutSubviews();
    int width = 0, height = 0;
    bool windowed = false;
    const bool started = GameEngine_Start("", &width, &height, &windowed) != 0;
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

// Hands one host event to the view or the delegate; false for a quit.
static bool Dispatch(iPhone_GameAppDelegate& app, const HostEvent& e) {
    switch (e.mKind) {
    case HostEvent::kFingerDown:
    case HostEvent::kFingerMove:
    case HostEvent::kFingerUp: app.glView->HandleTouchEvent(e); return true;
    case HostEvent::kMemoryWarning: app.applicationDidReceiveMemoryWarning(); return true;
    case HostEvent::kSuspend: Apple_GetAlertDelegate()->willPresentAlertView(); return true;
    case HostEvent::kResume: Apple_GetAlertDelegate()->alertViewDidDismiss(); return true;
    case HostEvent::kQuit: return false;
    }
    return true;
}

int iPhone_GameAppDelegate::UIApplicationMain(const HostOptions& options) {
    HostInputScript script;
    if (!options.mInputFile.empty() && !script.Load(options.mInputFile)) return 2;
    iPhone_GameAppDelegate app;
    app.glView = EAGLView::initWithConfig(options.mDisplay);
    if (!app.glView) return 1;
    HostSignals::Install();
    const bool started = app.applicationDidFinishLaunching();
    // A half-started engine is not run: no frames, straight to termination.
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(app.glView->animationInterval));
    auto nextTick = Clock::now();
    for (int tick = 1; started; ++tick) {
        std::vector<HostEvent> events;
        app.glView->GetDisplay()->PollEvents(events);
        HostSignals::TakeEvents(events);
        script.TakeEvents(tick, events);
        bool quit = false;
        for (const HostEvent& e : events) quit = quit || !Dispatch(app, e);
        if (quit) break;
        if (app.glView->IsAnimating()) app.glView->drawView();
        // Scripts ask to quit through the engine; here a program may end itself.
        if (GameEngine::mbRequestedQuit || (options.mFrames > 0 && tick >= options.mFrames)) break;
        nextTick += interval;
        const auto now = Clock::now();
        if (nextTick > now) std::this_thread::sleep_for(nextTick - now);
        else nextTick = now;
    }
    app.applicationWillTerminate();
    HostSignals::Uninstall();
    delete app.glView;
    return started ? 0 : 1;
}
