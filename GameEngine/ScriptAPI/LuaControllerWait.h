// The "AndWait" step of the script functions that start a controller: the
// executing script thread sleeps until the controller's playback completes.
#pragma once

#include "lua.h"

class PlaybackController;

// Sleeps the executing thread on the controller and yields; with no
// controller or no thread that may sleep, returns no result at once.
int LuaWaitForController(lua_State* L, PlaybackController* controller);
