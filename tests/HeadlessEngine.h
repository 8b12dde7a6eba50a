// Starting the engine in this process as the program starts it headless, for
// tests and benchmarks that play a game refresh by refresh: the folders, a
// headless view, a clock of display refreshes, the sound card's sink, the
// platform and the game.
#pragma once

#include <filesystem>

#include "Foundation/Metrics.h"
#include "Game/GameEngine.h"
#include "Platforms/Host/AppleLayer.h"
#include "Platforms/Host/HostSystem.h"
#include "Shell/EAGLView.h"
#include "Shell/HostAudio.h"

struct HeadlessStart {
    EAGLView* mpView = nullptr;   // null when no display could be made
    bool mbStarted = false;       // the game started
};

// `ticks` counts the display refreshes and `clock` reads them as seconds;
// `prepare`, when given, sees the view before anything else starts.
inline HeadlessStart StartHeadlessEngine(const std::filesystem::path& resources, const std::filesystem::path& user,
                                         int width, int height, int* ticks, double (*clock)(),
                                         void (*prepare)(EAGLView*) = nullptr) {
    HeadlessStart s;
    HostSystem::SetResourceFolder(String(resources.string().c_str()));
    HostSystem::SetUserFolder(String(user.string().c_str()));
    HostDisplayConfig config;
    config.mbHeadless = true;
    config.mWidth = width;
    config.mHeight = height;
    s.mpView = EAGLView::initWithConfig(config);
    if (!s.mpView) return s;
    if (prepare) prepare(s.mpView);
    Metrics::SetClock(clock);
    HostAudio_Start(true, String(), ticks, 1.0 / 60.0);
    Apple_Initialize();
    s.mpView->layoutSubviews();
    int gameWidth = 0, gameHeight = 0;
    bool windowed = false;
    s.mbStarted = GameEngine_Start("", &gameWidth, &gameHeight, &windowed) != 0;
    s.mpView->animationInterval = 1.0 / 60.0;
    s.mpView->startAnimation();
    return s;
}
