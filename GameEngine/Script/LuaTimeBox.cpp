// The time box's count hook and its one deadline.
#include "Script/LuaTimeBox.h"

#include <chrono>

using Clock = std::chrono::steady_clock;

static Clock::time_point sDeadline;
static Clock::duration sLimit;
static bool sArmed = false;

// Often enough to stop a loop promptly, rare enough to cost nothing.
static const int kHookInstructions = 10000;

LuaTimeBox::LuaTimeBox(float seconds) : mbOutermost(!sArmed) {
    if (!mbOutermost) return;
    sLimit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
    sDeadline = Clock::now() + sLimit;
    sArmed = true;
}

LuaTimeBox::~LuaTimeBox() {
    if (mbOutermost) sArmed = false;
}

static void CheckDeadline(lua_State* L, lua_Debug*) {
    const Clock::time_point now = Clock::now();
    if (!sArmed || now < sDeadline) return;
    // What runs after the stopped script (the next thread of the pass, the
    // caller of a nested call) gets a limit of its own.
    sDeadline = now + sLimit;
    lua_Debug ar;
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
        lua_pushfstring(L, "%s:%d: script ran too long (endless loop?)", ar.short_src, ar.currentline);
    else
        lua_pushliteral(L, "script ran too long (endless loop?)");
    lua_error(L);
}

void LuaTimeBox::Install(lua_State* L) { lua_sethook(L, CheckDeadline, LUA_MASKCOUNT, kHookInstructions); }
