// Building the event table and running the script function with it.
#include "Game/ScriptInputEvent.h"

#include "Foundation/ConsoleBase.h"
#include "Game/InputAgentServices.h"
#include "Script/ScriptManager.h"
#include "lua.h"

static void SetNumber(lua_State* L, ScriptManager::KeyRef key, lua_Number value) {
    ScriptManager::PushKey(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

static void PushEventTable(lua_State* L, int code, int type, float x, float y, Agent* agent, int controller) {
    lua_newtable(L);
    SetNumber(L, ScriptManager::kKeyCode, lua_Number(code));
    SetNumber(L, ScriptManager::kKeyType, lua_Number(type));
    SetNumber(L, ScriptManager::kKeyController, lua_Number(controller));
    SetNumber(L, ScriptManager::kKeyX, x);
    SetNumber(L, ScriptManager::kKeyY, y);
    ScriptManager::PushKey(L, ScriptManager::kKeyAgent);
    const InputAgentServices& s = InputAgentServices::sServices;
    if (agent && s.mpPushAgentTable) s.mpPushAgentTable(L, agent);
    else lua_pushnil(L);
    lua_rawset(L, -3);
    ScriptManager::PushKey(L, ScriptManager::kKeyAgentName);
    const String name = GetInputAgentName(agent);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawset(L, -3);
}

// t[k] with metamethods, protected: a failing "__index" must not reach the panic handler.
static int GetMethod(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

void ScriptInputEvent::PushInputEvent(lua_State* L, int functionRef, int code, int type, float x, float y,
                                      Agent* agent, int controller) {
    if (!L || functionRef <= 0) return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, functionRef);
    PushEventTable(L, code, type, x, y, agent, controller);
    ScriptManager::Execute(L, top + 1);
    lua_settop(L, top);
}

void ScriptInputEvent::PushInputEventToHandler(lua_State* L, int code, int type, float x, float y, Agent* agent,
                                               int controller, int handlerRef, const String& method) {
    if (!L || handlerRef <= 0) return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, handlerRef);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_pushcfunction(L, GetMethod);
    lua_pushvalue(L, top + 1);
    lua_pushlstring(L, method.data(), method.size());
    if (lua_pcall(L, 2, 1, 0) != 0 || !lua_isfunction(L, -1)) {
        ConsoleMessage(0, "ScriptError") << "PushInputEventToHandler: the handler table has no function \"" << method
                                         << "\"\n";
        lua_settop(L, top);
        return;
    }
    lua_pushvalue(L, top + 1);
    PushEventTable(L, code, type, x, y, agent, controller);
    ScriptManager::Execute(L, top + 2);
    lua_settop(L, top);
}
