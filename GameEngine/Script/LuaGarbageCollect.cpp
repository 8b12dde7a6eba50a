// The collector policy: full collections on request.
#include "Foundation/ConsoleBase.h"
#include "Script/ScriptManager.h"

void ScriptManager::GarbageCollect(int code) {
    lua_State* L = spGlobalState;
    if (!L || code == 0) return;
    ConsoleMessage(2) << "Forcing full Lua garbage collection...\n";
    lua_gc(L, LUA_GCCOLLECT, 0);
}
