// Input events handed to scripts: the event table ("code", "type", "controller",
// "x", "y", "agent", "agentName") and the call of a function or of a handler
// table's method with it, run as a script thread while yielding is allowed.
#pragma once

#include "Foundation/String.h"

class Agent;
struct lua_State;

struct ScriptInputEvent {
    // Calls the function of the global reference with the event table.
    static void PushInputEvent(lua_State* L, int functionRef, int code, int type, float x, float y, Agent* agent,
                               int controller);
    // Calls the handler table's method with the table and the event table.
    static void PushInputEventToHandler(lua_State* L, int code, int type, float x, float y, Agent* agent,
                                        int controller, int handlerRef, const String& method);
};
