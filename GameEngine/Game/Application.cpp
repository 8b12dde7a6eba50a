// The application loop.
#include "Game/Application.h"

#include "Foundation/PerfCounter.h"
#include "Game/GameEngine.h"
#include "Game/Platform.h"

bool Application::mbQuit = false;
bool Application::mbInitialized = false;
bool Application::mbShutdown = false;
Application::Services Application::sServices;

void Application::Run() {
    PostTimer("Application::Run");
    mbQuit = false;
    while (!mbQuit) InternalLoop();
}

void Application::InternalLoop() {
    if (sServices.mHostTickBegin && !sServices.mHostTickBegin()) {
        mbQuit = true;
        return;
    }
    if (!GameEngine::GetSuspendGameLoop() || GameEngine::mbRunningFromMaya) GameEngine::Loop();
    if (Platform::smInstance) Platform::smInstance->Update();
    GameEngine::ProcessExitRequests(false);
    // The tick ends even after a quit request, so the host knows the run is over.
    const bool hostGoesOn = !sServices.mHostTickEnd || sServices.mHostTickEnd();
    if (GameEngine::mbRequestedQuit || !hostGoesOn) mbQuit = true;
}

void Application::Shutdown() {
    if (mbShutdown) return;
    mbInitialized = false;
    mbShutdown = true;
}
