// The time box's count hook and its one deadline.
#include "Script/LuaTimeBox.h"

#include <chrono>

using Clock = std::chrono::steady_clock;

static Clock::time_point sDeadline;
static bool sArmed = false;

// Often enough to stop a loop promptly, rare enough to cost nothing.
static const int kHookInstructions = 10000;

LuaTimeBox::LuaTimeBox(float seconds) : mbOutermost(!sArmed) {
    if (!mbOutermost) return;
    sDeadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
    sArmed = true;
}

LuaTimeBox::~LuaTimeBox() {
    if (mbOutermost) sArmed = false;
}

static void CheckDeadline(lua_State* L, lua_Debug*) {
    if (!sArmed || Clock::now() < sDeadline) return;
    lua_Debug ar;
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
        lua_pushfstring(L, "%s:%d: script ran too long (endless loop?)", ar.short_src, ar.currentline);
    else
        lua_pushliteral(L, "script ran too long (endless loop?)");
    lua_error(L);
}

void LuaTimeBox::Install(lua_State* L) { lua_sethook(L, CheckDeadline, LUA_MASKCOUNT, kHookInstructions); }
