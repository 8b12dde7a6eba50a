// The script functions of script threads (collection gLuaCollectionLuaThread).
#include "Foundation/ConsoleBase.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

static void PushThreadTable(lua_State* L, const Ptr<ScriptObject>& thread) {
    if (thread) thread->PushTable(L, true);
    else lua_pushnil(L);
}

static int luaThreadStart(lua_State* L) {
    if (!lua_isfunction(L, 1)) {
        ConsoleMessage(0, "ScriptError") << "Parameter is not a function!\n";
        lua_settop(L, 0);
        return 0;
    }
    const Ptr<ScriptObject> thread = ScriptManager::CreateThread(L, 1, false);
    lua_settop(L, 0);
    PushThreadTable(L, thread);
    return 1;
}

static int luaGetNumExecutingThreads(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnumber(L, (lua_Number)ScriptObject::msThreadList.mCount);
    return 1;
}

static int luaGetCurrentThread(lua_State* L) {
    lua_settop(L, 0);
    PushThreadTable(L, ScriptManager::smpExecutingThread);
    return 1;
}

static int luaYield(lua_State* L) {
    const Ptr<ScriptObject>& thread = ScriptManager::smpExecutingThread;
    if (!ScriptManager::CanWait(L, "Yield")) return 0;
    if (thread->HasFlag(ScriptObject::kNoSleep))
        ConsoleMessage(0, "ScriptError") << ScriptManager::GetCurrentLine(L) << "This thread is not allowed to sleep!\n";
    return ScriptManager::DoYield(L);
}

static int luaSleep(lua_State* L) {
    const float seconds = (float)lua_tonumber(L, 1);
    lua_settop(L, 0);
    if (!ScriptManager::CanWait(L, "Sleep")) return 0;
    ScriptManager::SleepThread(ScriptManager::smpExecutingThread, seconds);
    return ScriptManager::DoYield(L);
}

static int luaThreadSleep(lua_State* L) {
    ScriptManager::SleepThread(ScriptManager::GetScriptObject(L, 1, false));
    lua_settop(L, 0);
    return 0;
}

static int luaThreadWake(lua_State* L) {
    const Ptr<ScriptObject> thread = ScriptManager::GetScriptObject(L, 1, false);
    lua_settop(L, 0);
    ScriptManager::WakeThread(thread, 0);
    return 0;
}

static int luaThreadSleepAll(lua_State* L) {
    ScriptManager::ThreadSleepAll();
    lua_settop(L, 0);
    return 0;
}

static int luaThreadWakeAll(lua_State* L) {
    lua_settop(L, 0);
    ScriptManager::ThreadWakeAll();
    return 0;
}

static int luaThreadKill(lua_State* L) {
    const int n = lua_gettop(L);
    if (!lua_isnil(L, 1)) {
        const bool cleanUp = n == 2 && lua_toboolean(L, 2);
        Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, 1, false);
        if (obj && obj->IsThread()) {
            obj->SetType(ScriptObject::kScriptObjectDead);
            obj = nullptr;
            if (cleanUp) ScriptManager::CleanUpThreads();
        } else if (obj) {
            ConsoleMessage(0, "ScriptError") << "Parameter is not a thread!\n";
        }
    }
    lua_settop(L, 0);
    return 0;
}

static bool IsLive(const Ptr<ScriptObject>& obj) {
    return obj && (obj->GetType() == ScriptObject::kScriptObjectSleeping ||
                   obj->GetType() == ScriptObject::kScriptObjectExecuting);
}

static int luaThreadIsRunning(lua_State* L) {
    const int n = lua_gettop(L);
    bool running = false;
    for (int i = 1; i <= n && !lua_isnil(L, 1) && !running; ++i)
        running = IsLive(ScriptManager::GetScriptObject(L, i, false));
    lua_settop(L, 0);
    lua_pushboolean(L, running);
    return 1;
}

static int luaThreadIsSleeping(lua_State* L) {
    const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, 1, false);
    lua_settop(L, 0);
    lua_pushboolean(L, obj && obj->GetType() == ScriptObject::kScriptObjectSleeping);
    return 1;
}

static int luaThreadAllowSleep(lua_State* L) {
    const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, 1, false);
    if (obj) obj->SetFlag(ScriptObject::kNoSleep, !lua_toboolean(L, 2));
    lua_settop(L, 0);
    return 0;
}

LuaFunctionCollection gLuaCollectionLuaThread;

static LuaFunctionRegObject sThreadStart(gLuaCollectionLuaThread, luaThreadStart, "ThreadStart");
static LuaFunctionRegObject sGetNumExecutingThreads(gLuaCollectionLuaThread, luaGetNumExecutingThreads,
                                                    "GetNumExecutingThreads");
static LuaFunctionRegObject sGetCurrentThread(gLuaCollectionLuaThread, luaGetCurrentThread, "GetCurrentThread");
static LuaFunctionRegObject sYield(gLuaCollectionLuaThread, luaYield, "Yield");
static LuaFunctionRegObject sSleep(gLuaCollectionLuaThread, luaSleep, "Sleep");
static LuaFunctionRegObject sThreadSleep(gLuaCollectionLuaThread, luaThreadSleep, "ThreadSleep");
static LuaFunctionRegObject sThreadWake(gLuaCollectionLuaThread, luaThreadWake, "ThreadWake");
static LuaFunctionRegObject sThreadSleepAll(gLuaCollectionLuaThread, luaThreadSleepAll, "ThreadSleepAll");
static LuaFunctionRegObject sThreadWakeAll(gLuaCollectionLuaThread, luaThreadWakeAll, "ThreadWakeAll");
static LuaFunctionRegObject sThreadKill(gLuaCollectionLuaThread, luaThreadKill, "ThreadKill");
static LuaFunctionRegObject sThreadIsRunning(gLuaCollectionLuaThread, luaThreadIsRunning, "ThreadIsRunning");
static LuaFunctionRegObject sThreadIsSleeping(gLuaCollectionLuaThread, luaThreadIsSleeping, "ThreadIsSleeping");
static LuaFunctionRegObject sThreadAllowSleep(gLuaCollectionLuaThread, luaThreadAllowSleep, "ThreadAllowSleep");

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| Yield | none | nothing | yes | Lets the other script threads run until the next frame.
//| Sleep | seconds | nothing | yes | Waits for some seconds.
//| ThreadStart | function, then its arguments | the new thread, or nil | no | Starts a script thread running a function with arguments.
//| GetNumExecutingThreads | none | number | no | The number of script threads.
//| GetCurrentThread | none | the running thread, or nil | no | The script thread that is running.
//| ThreadSleep | thread | nothing | no | Puts a script thread to sleep until woken.
//| ThreadWake | thread | nothing | no | Wakes a sleeping script thread.
//| ThreadSleepAll | none | nothing | no | Puts every script thread to sleep.
//| ThreadWakeAll | none | nothing | no | Wakes every script thread.
//| ThreadKill | thread, optional flag (clean up now) | nothing | no | Ends a script thread.
//| ThreadIsRunning | one or more threads | boolean | no | Tells whether any of the threads is alive.
//| ThreadIsSleeping | thread | boolean | no | Tells whether a script thread sleeps.
//| ThreadAllowSleep | thread, flag | nothing | no | Sets whether a script thread may be put to sleep.
