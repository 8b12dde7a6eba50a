// What the platform and console-service bindings share: texts of arguments
// and the platform calls that may put the calling script thread to sleep.
#pragma once

#include "Foundation/String.h"
#include "lua.h"

// The argument as text (numbers as their Lua text); empty for anything else.
String LuaPlatformText(lua_State* L, int index);

// The argument truncated toward zero, held to the range of int (NaN reads 0).
int LuaPlatformInt(lua_State* L, int index);

// Each passes the calling thread to the platform, then yields it when the
// platform put it to sleep, else returns what is on the stack.
int LuaPlatformRequestSignIn(lua_State* L, bool flag);
int LuaPlatformGetAchievements(lua_State* L);
int LuaPlatformOpenAchievementUI(lua_State* L);

bool LuaPlatformIsUserSpaceAvailable();
