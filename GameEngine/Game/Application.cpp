// The application loop's flags; the loop itself is the engine layer's
// (Engine/ApplicationLoop.cpp).
#include "Game/Application.h"

bool Application::mbQuit = false;
bool Application::mbInitialized = false;
bool Application::mbShutdown = false;

void Application::Shutdown() {
    if (mbShutdown) return;
    mbInitialized = false;
    mbShutdown = true;
}
