// The record of engine-owned objects (null before start-up and after shutdown),
// shared by the engine's start-up, frame and data-folder code.
#pragma once

#include <list>
#include <vector>

#include "Containers/DCArray.h"
#include "Foundation/ConsoleBase.h"
#include "FileSystem/FileSysBase.h"
#include "Game/GameEngine.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"
#include "Script/ScriptManager.h"

struct GameEngineObjects {
    const char*                   mpCommandLine = nullptr;   // never copied
    unsigned char                 mbRunning = 0;
    bool                          mbChoreFilterIncludesNonSkeleton = true;
    int                           mRunFinished = 0;
    DCArray<String>               mCommandArguments;
    ConsoleBase                   mConsole;
    std::list<FileSys_Directory*> mSystemDirectories;
    FileSysBase*                  mpFileSys = nullptr;
    ObjCacheMgr                   mObjectCache;
    HandleLock<PropertySet>       mPreferences;        // "prefs.prop", the live set
    Handle<PropertySet>           mGamePreferences;    // "game_prefs.prop", the stored set
};

// The live preference set, null when there is none.
PropertySet* GameEngine_LivePreferences();

extern GameEngineObjects* spGameEngineObjects;

// Tells the step hook, then makes the call; the call's value is the expression's.
#define GE_STEP(call) (GameEngine_TraceStep(#call), call)
void GameEngine_TraceStep(const char* step);
