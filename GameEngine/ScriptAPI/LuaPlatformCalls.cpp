// The platform calls the platform and console-service bindings share.
#include "ScriptAPI/LuaPlatformCalls.h"

#include "Game/Platform.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptObject.h"
#include "ScriptAPI/LuaArguments.h"

String LuaPlatformText(lua_State* L, int index) { return LuaTextArgument(L, index); }

int LuaPlatformInt(lua_State* L, int index) { return ScriptManager::LuaToInt(L, index); }

static int YieldWhenAsleep(lua_State* L, const Ptr<ScriptObject>& thread) {
    if (thread && thread->GetType() == ScriptObject::kScriptObjectSleeping) return ScriptManager::DoYield(L);
    return lua_gettop(L);
}

int LuaPlatformRequestSignIn(lua_State* L, bool flag) {
    const Ptr<ScriptObject> thread = ScriptManager::smpExecutingThread;
    if (Platform* platform = Platform::smInstance) platform->SetRequestSignIn(flag, thread);
    return YieldWhenAsleep(L, thread);
}

// The platform pushes its results onto the executing state: for this call that
// is the caller's own state, also when it is the main state or a coroutine the
// script made inside a thread (pushing onto another state would corrupt it).
int LuaPlatformGetAchievements(lua_State* L) {
    const Ptr<ScriptObject> thread = ScriptManager::smpExecutingThread;
    lua_State* const executing = ScriptManager::smpExecutingState;
    ScriptManager::smpExecutingState = L;
    if (Platform* platform = Platform::smInstance) platform->GetAchievements(thread);
    ScriptManager::smpExecutingState = executing;
    return YieldWhenAsleep(L, thread);
}

int LuaPlatformOpenAchievementUI(lua_State* L) {
    const Ptr<ScriptObject> thread = ScriptManager::smpExecutingThread;
    if (Platform* platform = Platform::smInstance) platform->OpenAchivementUI();
    return YieldWhenAsleep(L, thread);
}

bool LuaPlatformIsUserSpaceAvailable() {
    return Platform::smInstance && Platform::smInstance->IsUserSpaceAvailable();
}
