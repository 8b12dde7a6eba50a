// What the frame keeps between frames: suspension and the post-update script
// call. The frame itself is the engine layer's (Engine/GameEngineFrame.cpp).
#include "Game/GameEngine.h"
#include "Script/ScriptManager.h"

bool   GameEngine::mbSuspendGameLoop = false;
bool   GameEngine::mbDoPostUpdateScriptCall = false;
String GameEngine::mPostUpdateScriptCall = "EnginePostUpdate";

void GameEngine::DoPostUpdateScriptCall() {
    if (mbDoPostUpdateScriptCall && ScriptManager::ExistFunction(mPostUpdateScriptCall))
        ScriptManager::CallFunctionNoThread(mPostUpdateScriptCall);
}
