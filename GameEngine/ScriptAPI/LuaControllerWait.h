// The waiting half of the "AndWait" script functions: the executing script
// thread sleeps until a playback controller's end-of-playback callbacks fire
// (or it completes without them, which would otherwise leave the thread
// asleep for good).
#pragma once

#include "lua.h"

class PlaybackController;

// Clears the stack; when there is a controller and the script function may
// wait (wait: ScriptManager::CanWait, asked before the function starts
// anything), puts the thread to sleep on the controller and yields (the
// return value of the script function), else returns 0 at once.
int LuaWaitForController(lua_State* L, bool wait, PlaybackController* controller);
