// The engine's own application loop, for runs started by an engine command:
// frames, platform updates and exit requests until something asks it to quit.
#include "Foundation/PerfCounter.h"
#include "Game/Application.h"
#include "Game/GameEngine.h"
#include "Game/GameEngineCommand.h"
#include "Game/GameEngineObjects.h"
#include "Game/Platform.h"
#include "Scene/Scene.h"
#include "Shell/iPhone_Shell.h"

void Application::Run() {
    PostTimer("Application::Run");
    mbQuit = false;
    while (!mbQuit) InternalLoop();
}

void Application::InternalLoop() {
    if (!iPhone_HostTickBegin()) {
        mbQuit = true;
        return;
    }
    if (!GameEngine::GetSuspendGameLoop() || GameEngine::mbRunningFromMaya) GameEngine::Loop();
    if (Platform::smInstance) Platform::smInstance->Update();
    GameEngine::ProcessExitRequests(false);
    // The tick ends even after a quit request, so the host knows the run is over.
    const bool hostGoesOn = iPhone_HostTickEnd();
    if (GameEngine::mbRequestedQuit || !hostGoesOn) mbQuit = true;
}

bool GameEngine::Run(const char* commandLine) {
    if (spGameEngineObjects) {
        spGameEngineObjects->mpCommandLine = commandLine;
        spGameEngineObjects->mbRunning = 1;
    }
    return RunEngine();
}

bool RunEngine() {
    GameEngine::mbUseQtFromMaya = false;
    if (spGameEngineObjects && spGameEngineObjects->mpCommandLine) {
        const String line = spGameEngineObjects->mpCommandLine;
        if (line == "Run ") GameEngine::mbUseQtFromMaya = true;
        else if (line.size() > 1) GameEngineCommand::Execute(line.c_str(), spGameEngineObjects->mCommandArguments);
    }
    if (spGameEngineObjects) {
        Application::Run();
        Scene::ShutdownAll();
        spGameEngineObjects->mRunFinished = 1;
        spGameEngineObjects->mbRunning = 0;
    }
    return true;
}
