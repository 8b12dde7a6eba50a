// Script threads: coroutines resumed once per frame, their sleeps (by time,
// by count, on what they wait for), wakes, the scheduler pass and reaping.
#include <cassert>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Foundation/Thread.h"
#include "Script/LuaHeap.h"
#include "Script/LuaInterrupt.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptServices.h"
#include "lauxlib.h"
#include "lstate.h"

// What this file needs of the layers above it.
static ScriptManager::Services& Above() { return GetScriptServices().mManager; }

// Only the thread that owns a scratch buffer (the main thread) suspends coroutines.
bool ScriptManager::CanYield() { return Thread::ExistsTempBuffer(); }

static lua_State* CoroutineOf(const ScriptObject* thread) {
    return thread->mThreadRef == -1 ? nullptr : thread->mpCoroutine;
}

bool ScriptManager::CanWait(lua_State* L, const char* function) {
    const Ptr<ScriptObject>& thread = smpExecutingThread;
    if (!thread || !CanYield() || L != CoroutineOf(thread)) return false;
    // The test lua_yield makes: a C call (pcall, a metamethod) below the function.
    if (L->nCcalls <= L->baseCcalls) return true;
    return luaL_error(L, "%s: a script thread cannot wait inside pcall or a metamethod (Lua cannot suspend it there)",
                      function) != 0;
}

static void ReportStepError(const char* function, lua_State* L, int index, lua_State* co) {
    const char* text = lua_tostring(L, index);
    String message = text ? text : "(error without text)";
    const String where = co ? ScriptManager::GetErrorPosition(co, 0) : String();
    if (!where.empty() && !message.StartsWith(where)) message = where + " " + message;
    ConsoleMessage(0, "ScriptError") << function << ": " << message << "\n";
}

// Remembers the executing coroutine and thread, and restores them.
namespace {
struct ExecutingScope {
    lua_State*        mpState = ScriptManager::smpExecutingState;
    Ptr<ScriptObject> mpThread = ScriptManager::smpExecutingThread;
    ExecutingScope(lua_State* co, ScriptObject* thread) {
        ScriptManager::smpExecutingState = co;
        ScriptManager::smpExecutingThread = thread;
    }
    ~ExecutingScope() {
        ScriptManager::smpExecutingState = mpState;
        ScriptManager::smpExecutingThread = mpThread;
    }
};
}  // namespace

Ptr<ScriptObject> ScriptManager::CreateThread(lua_State* L, int index, bool) {
    if (index < 0) index = lua_gettop(L) + index + 1;
    const int nargs = lua_gettop(L) - index;
    lua_rawgeti(L, LUA_GLOBALSINDEX, smCreateCoroutineRef);
    lua_pushvalue(L, index);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        ReportStepError("ScriptManager::CreateThread", L, -1, nullptr);
        lua_replace(L, index);
        lua_settop(L, index);
        return nullptr;
    }
    lua_State* co = lua_tothread(L, -1);
    Ptr<ScriptObject> thread = CreateScriptObject(nullptr, nullptr);
    thread->SetType(ScriptObject::kScriptObjectExecuting);
    lua_pushvalue(L, -1);
    thread->mThreadRef = luaL_ref(L, LUA_GLOBALSINDEX);
    thread->mpCoroutine = co;
    // From index on: coroutine.resume, the coroutine, the arguments.
    lua_rawgeti(L, LUA_GLOBALSINDEX, smCoroutineResumeRef);
    lua_replace(L, index);
    lua_insert(L, index + 1);
    int status;
    {
        ExecutingScope scope(co, thread);
        LuaInterrupt::Call call;
        status = lua_pcall(L, nargs + 1, LUA_MULTRET, 0);
    }
    if (lua_status(co) != LUA_YIELD) thread->SetType(ScriptObject::kScriptObjectDead);
    if (status == 0) {
        const bool ok = lua_toboolean(L, index);
        lua_remove(L, index);
        if (!ok) ReportStepError("ScriptManager::CreateThread", L, index, co);
    } else {
        ReportStepError("ScriptManager::CreateThread", L, -1, co);
    }
    return thread;
}

Ptr<ScriptObject> ScriptManager::CreateThread(const String& text) {
    lua_State* L = spGlobalState;
    if (!L) return nullptr;
    const int top = lua_gettop(L);
    PushGlobal(L, "loadstring", "ScriptManager::CreateThread");
    lua_pushlstring(L, text.data(), text.size());
    Ptr<ScriptObject> thread;
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_isfunction(L, -1)) thread = CreateThread(L, top + 1, false);
    lua_settop(L, top);
    return thread;
}

bool ScriptManager::sbStopping = false;

void ScriptManager::BeginStop() { sbStopping = true; }

// Resumes the coroutine directly (as qvResumeCoroutine would through
// coroutine.resume); what the step returns or yields is dropped.
void ScriptManager::RunThread(ScriptObject* thread, int nargs) {
    lua_State* L = spGlobalState;
    lua_State* co = CoroutineOf(thread);
    if (!co || lua_status(co) != LUA_YIELD) {
        thread->SetType(ScriptObject::kScriptObjectDead);
        return;
    }
    GarbageCollect(0);
    const int top = lua_gettop(L);
    for (int i = 0; i < nargs; ++i) lua_pushvalue(L, top - nargs + 1 + i);
    lua_xmove(L, co, nargs);
    if (sbStopping) LuaInterrupt::StopAtNextCall(co);
    int status;
    {
        ExecutingScope scope(co, thread);
        LuaInterrupt::Call call;
        status = lua_resume(co, nargs);
    }
    if (status == LUA_YIELD) {
        lua_settop(co, 0);
        return;
    }
    thread->SetType(ScriptObject::kScriptObjectDead);
    // A thread the stop ended is not at fault.
    const char* error = status != 0 ? lua_tostring(co, -1) : nullptr;
    if (sbStopping && error && String(error).EndsWith(LuaInterrupt::kStopError)) return;
    if (status != 0) ReportStepError("ScriptManager::RunThread", co, -1, co);
}

void ScriptManager::SleepThread(Ptr<ScriptObject> thread) {
    if (!thread) return;
    if (thread->HasFlag(ScriptObject::kNoSleep))
        ConsoleMessage(0, "ScriptError") << GetCurrentLine(smpExecutingState) << "This thread is not allowed to sleep!\n";
    const int type = thread->GetType();
    if (type != ScriptObject::kScriptObjectSleeping && type != ScriptObject::kScriptObjectExecuting) return;
    // A running thread's earlier timed sleep is over; a stale flag would end this sleep early.
    if (type == ScriptObject::kScriptObjectExecuting) thread->SetFlag(ScriptObject::kSleepTimed, false);
    if (!thread->HasFlag(ScriptObject::kSleepTimed)) thread->mSleepTime = 0;
    ++thread->mSleepCount;
    thread->SetType(ScriptObject::kScriptObjectSleeping);
}

void ScriptManager::SleepThread(Ptr<ScriptObject> thread, float seconds) {
    if (!thread) return;
    SleepThread(thread);
    thread->SetSleepTime(seconds);
}

void ScriptManager::SleepThread(Ptr<ScriptObject> thread, int dialogID) {
    if (!thread || dialogID == -1) return;
    SleepThread(thread);
    if (thread->GetType() != ScriptObject::kScriptObjectSleeping) return;
    thread->mWaitDialog = dialogID;
    if (ScriptWaitable* dialog = Above().mGetDialogInstance ? Above().mGetDialogInstance(dialogID) : nullptr)
        dialog->AddCompletionCallback(thread);
}

void ScriptManager::SleepThread(Ptr<ScriptObject> thread, Ptr<ScriptWaitable> controller) {
    if (!thread) return;
    SleepThread(thread);
    if (!controller || thread->GetType() != ScriptObject::kScriptObjectSleeping) return;
    // A thread waits for one controller at a time: the new wait replaces the
    // old one and its outstanding wake.
    if (thread->mpWaitController) {
        thread->mpWaitController->RemoveCompletionCallback(thread);
        --thread->mSleepCount;
    }
    thread->mpWaitController = controller;
    controller->AddCompletionCallback(thread);
}

void ScriptManager::WakeThread(ScriptObject* thread, int nargs) {
    if (!thread || thread->GetType() != ScriptObject::kScriptObjectSleeping) return;
    if (--thread->mSleepCount > 0) return;
    thread->mSleepCount = 0;
    thread->DetachFromWaits();
    thread->SetType(ScriptObject::kScriptObjectExecuting);
    // A thread woken by its own step (or by one it resumed) is running now:
    // the scheduler resumes it once it has yielded.
    lua_State* co = CoroutineOf(thread);
    if (co && lua_status(co) == LUA_YIELD) RunThread(thread, nargs);
}

static std::vector<WeakPtr<ScriptObject>> SnapshotThreads() {
    std::vector<WeakPtr<ScriptObject>> threads;
    threads.reserve(ScriptObject::msThreadList.mCount);
    for (ScriptObject* t = ScriptObject::msThreadList.mpHead; t; t = t->mpNext) threads.emplace_back(t);
    return threads;
}

void ScriptManager::ThreadSleepAll() {
    for (const WeakPtr<ScriptObject>& t : SnapshotThreads())
        if (t) SleepThread(t.get());
}

void ScriptManager::ThreadWakeAll() {
    for (const WeakPtr<ScriptObject>& t : SnapshotThreads())
        if (t) WakeThread(t.get(), 0);
}

void ScriptManager::DestroyThread(ScriptObject* thread) {
    if (thread->mThreadRef != -1 && spGlobalState) luaL_unref(spGlobalState, LUA_GLOBALSINDEX, thread->mThreadRef);
    thread->mThreadRef = -1;
    thread->mpCoroutine = nullptr;
    thread->DetachFromWaits();
    ReleaseScriptObject(thread);
}

void ScriptManager::CleanUpThreads() {
    ScriptObject* next = nullptr;
    for (ScriptObject* t = ScriptObject::msThreadList.mpHead; t; t = next) {
        next = t->mpNext;
        if (t->GetType() != ScriptObject::kScriptObjectDead) continue;
        if (t->GetRefCount() == 0) DestroyThread(t);
        else ConsoleMessage(0) << "Waiting for dead thread to become unreferenced!\n";
    }
    GarbageCollect(0);
}

static void StepThread(ScriptObject* t, float frameTime) {
    if (t->GetType() == ScriptObject::kScriptObjectSleeping && t->HasFlag(ScriptObject::kSleepTimed)) {
        t->mSleepTime -= frameTime;
        if (t->mSleepTime > 0) return;
        t->mSleepTime = 0;
        t->SetFlag(ScriptObject::kSleepTimed, false);
        ScriptManager::WakeThread(t, 0);
    } else if (t->GetType() == ScriptObject::kScriptObjectExecuting) {
        ScriptManager::RunThread(t, 0);
    }
}

// Handlers may start, kill or remove threads. When no thread left the list
// during a step, the stepped thread is still there and its next link leads on
// (to threads started meanwhile, too: they join the tail); otherwise the walk
// starts again from the head, skipping the threads this pass reached already.
void ScriptManager::SchedulerPass() {
    static unsigned sPass = 0;
    const unsigned pass = ++sPass;
    const float frameTime = Metrics::mFrameTime;
    // One collector clock read for the pass; each step is a call of its own
    // for the endless-loop guard (RunThread).
    LuaCollectorPassClock clock;
    ScriptObject::List& list = ScriptObject::msThreadList;
    ScriptObject* t = list.mpHead;
    while (t) {
        if (t->mSchedulerPass == pass) {
            t = t->mpNext;
            continue;
        }
        t->mSchedulerPass = pass;
        const unsigned removals = list.mRemovals;
        StepThread(t, frameTime);
        t = list.mRemovals == removals ? t->mpNext : list.mpHead;
    }
}

int ScriptManager::DoYield(lua_State* L) { return lua_yield(L, 0); }
