// The count hook: interrupt requests, host polls and the instruction guard.
#include "Script/LuaInterrupt.h"
#include "Script/ScriptServices.h"

#include <atomic>
#include <cstring>

static std::atomic<bool> sRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the request is set from signal handlers");
static long long sLimit = LuaInterrupt::kDefaultInstructionLimit;
static long long sCount = 0;        // instructions since the outermost call began
static long long sSincePoll = 0;
static int sDepth = 0;

void LuaInterrupt::Request() { sRequested.store(true, std::memory_order_relaxed); }
bool LuaInterrupt::IsRequested() { return sRequested.load(std::memory_order_relaxed); }
void LuaInterrupt::Clear() { sRequested.store(false, std::memory_order_relaxed); }
void LuaInterrupt::SetInstructionLimit(long long instructions) { sLimit = instructions; }
long long LuaInterrupt::GetInstructionLimit() { return sLimit; }

LuaInterrupt::Call::Call() {
    if (sDepth++ == 0) sCount = 0;
}

// What runs outside any call (a collector's "__gc", a metamethod the host
// triggers) starts from zero too.
LuaInterrupt::Call::~Call() {
    if (--sDepth == 0) sCount = 0;
}

// A Lua error at the running script's line, as the virtual machine raises its
// own (from level 1 when level 0 is the C function being called).
static void Raise(lua_State* L, const char* what, int level = 0) {
    lua_Debug ar;
    if (lua_getstack(L, level, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
        lua_pushfstring(L, "%s:%d: %s", ar.short_src, ar.currentline, what);
    else
        lua_pushstring(L, what);
    lua_error(L);
}

static void Hook(lua_State* L, lua_Debug* event) {
    if (event->event == LUA_HOOKCALL) {
        if (lua_getinfo(L, "S", event) && !std::strcmp(event->what, "C")) Raise(L, LuaInterrupt::kStopError, 1);
        return;
    }
    const int ran = lua_gethookcount(L);
    sCount += ran;
    const Service<bool()>& poll = GetScriptServices().mInterrupt.mHostPoll;
    if (poll && (sSincePoll += ran) >= LuaInterrupt::kPollInstructions) {
        sSincePoll = 0;
        if (poll()) LuaInterrupt::Request();
    }
    if (LuaInterrupt::IsRequested()) {
        // From now on at every instruction: a script that catches the error
        // meets it again at its next one, outside its pcall.
        if (ran != 1) lua_sethook(L, Hook, lua_gethookmask(L), 1);
        Raise(L, "script interrupted");
    }
    if (ran != LuaInterrupt::kHookInstructions)
        lua_sethook(L, Hook, lua_gethookmask(L), LuaInterrupt::kHookInstructions);
    if (sLimit > 0 && sCount > sLimit) {
        // What runs after the stopped script (the caller of a nested call) gets a count of its own.
        sCount = 0;
        Raise(L, "script ran too long (endless loop?)");
    }
}

void LuaInterrupt::Install(lua_State* L) { lua_sethook(L, Hook, LUA_MASKCOUNT, kHookInstructions); }

void LuaInterrupt::StopAtNextCall(lua_State* co) {
    lua_sethook(co, Hook, LUA_MASKCOUNT | LUA_MASKCALL, kHookInstructions);
}
