// A time limit on the engine's calls into Lua: a script that runs past it
// (an endless loop) gets a Lua error at its current line, and the engine goes on.
#pragma once

#include "lua.h"

class LuaTimeBox {
public:
    // Arms the limit unless an outer call into Lua has armed it already.
    explicit LuaTimeBox(float seconds);
    ~LuaTimeBox();
    LuaTimeBox(const LuaTimeBox&) = delete;
    LuaTimeBox& operator=(const LuaTimeBox&) = delete;

    // Installs the count hook that checks the limit; coroutines inherit it.
    static void Install(lua_State* L);

private:
    bool mbOutermost;
};
