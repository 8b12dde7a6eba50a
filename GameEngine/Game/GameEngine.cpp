// The engine's names, flags and callbacks that lower layers read; start-up
// and shutdown are the engine layer's (Engine/GameEngineStartup.cpp).
#include "Game/GameEngine.h"

#include <cstdio>
#include <cstring>

#include "Containers/MetaInitialize.h"
#include "FileSystem/QVArchive.h"
#include "Foundation/Metrics.h"
#include "Foundation/Vector.h"
#include "Game/Application.h"
#include "Game/GameEngineCommand.h"
#include "Game/GameEngineObjects.h"
#include "Game/InputMapper.h"
#include "Game/PendingSystemMessages.h"
#include "Game/Platform.h"
#include "Game/PlatformInputMapper.h"
#include "Game/QVNMail.h"
#include "ObjectModel/MetaStream.h"
#include "Script/LUAFunction.h"
#include "Script/ScriptManager.h"

GameEngineObjects* spGameEngineObjects = nullptr;

void (*GameEngine::smpStepHook)(const char*) = nullptr;

char    GameEngine::mGameName[512] = "";
char    GameEngine::mFriendlyGameName[512] = "";
char    GameEngine::mSaveDataGameName[129] = "";
char    GameEngine::mSaveDataComment[64] = "by Fernwick";
bool    GameEngine::sbReset = false;
int     GameEngine::sQuitRequestCounter = 0;
bool    GameEngine::mbRequestedQuit = false;
String  GameEngine::sExeName;
String  GameEngine::msShutdownLuaCB;
GameWindow_iPhone* GameEngine::spGW = nullptr;
float GameEngine::mUserMasterVolume = 1.0f, GameEngine::mUserVoiceVolume = 1.0f, GameEngine::mUserSFXVolume = 1.0f,
      GameEngine::mUserMusicVolume = 1.0f, GameEngine::mUserAmbientVolume = 1.0f;
float GameEngine::mMixMaster = 1.0f, GameEngine::mMixVoice = 1.0f, GameEngine::mMixSFX = 1.0f,
      GameEngine::mMixMusic = 1.0f, GameEngine::mMixAmbient = 1.0f;

void GameEngine_TraceStep(const char* step) {
    if (GameEngine::smpStepHook) GameEngine::smpStepHook(step);
}

// Copies into a fixed buffer, cutting what does not fit.
template <size_t N>
static void CopyName(char (&buffer)[N], const char* text) {
    std::snprintf(buffer, N, "%s", text ? text : "");
}

void GameEngine::SetGameName(const char* name) { CopyName(mGameName, name); }
void GameEngine::SetFriendlyGameName(const char* name) { CopyName(mFriendlyGameName, name); }
void GameEngine::SetSaveDataGameName(const char* name) { CopyName(mSaveDataGameName, name); }
void GameEngine::SetSaveDataComment(const char* comment) { CopyName(mSaveDataComment, comment); }

bool GameEngine::IsStarted() { return spGameEngineObjects != nullptr; }

bool GameEngine::GetRunningFromCommandLine() {
    const char* cmd = spGameEngineObjects ? spGameEngineObjects->mpCommandLine : nullptr;
    return cmd && *cmd;
}

bool GameEngine::GetChoreAgentGroupFilterIncludesNonSkeleton() {
    return !spGameEngineObjects || spGameEngineObjects->mbChoreFilterIncludesNonSkeleton;
}

void GameEngine::SetChoreAgentGroupFilterIncludesNonSkeleton(bool include) {
    if (spGameEngineObjects) spGameEngineObjects->mbChoreFilterIncludesNonSkeleton = include;
}

void GameEngine::SetShutdownLuaCallback(const String& name) { msShutdownLuaCB = name; }

void GameEngine::CallShutdownLuaCallback() {
    if (!msShutdownLuaCB.empty() && ScriptManager::ExistFunction(msShutdownLuaCB))
        ScriptManager::CallFunctionNoThread(msShutdownLuaCB);
    LUAFunction::ClearLuaFunctions();
}

void GameEngine::AddSystemDirectory(FileSys_Directory* dir) {
    if (spGameEngineObjects && dir) spGameEngineObjects->mSystemDirectories.push_back(dir);
}

extern "C" void GameEngine_RequestQuit() { GameEngine::mbRequestedQuit = true; }

extern "C" void GameEngine_SetExeFile(const char* path) { GameEngine::sExeName = path ? path : ""; }
