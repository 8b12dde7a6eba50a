// The physics functions of the script API (collection gLuaCollectionLuaPhysics):
// ballistic moves of agents, stopping them, their positions and the
// done-moving callbacks.
#include <cstring>
#include <strings.h>

#include "Foundation/Plane.h"
#include "Foundation/Vector.h"
#include "Movement/Physics.h"
#include "Scene/Agent.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

namespace {

// The condition, parameter, rebound and absorb arguments from index k on.
struct MoveArgs {
    Physics::TCond cond = Physics::eStopped;
    Physics::TParam param;
    bool rebound = false;
    float absorb = Physics::msDefReboundAbsorb;
};

MoveArgs ReadMoveArgs(lua_State* L, int k) {
    MoveArgs a;
    const int n = lua_gettop(L);
    const char* cond = lua_tostring(L, k);
    a.cond = cond && strcasecmp(cond, "time") == 0 ? Physics::eTime : Physics::eStopped;
    a.param.mValues[0] = (float)lua_tonumber(L, k + 1);
    if (n >= k + 2) a.rebound = lua_toboolean(L, k + 2) != 0;
    if (n >= k + 3) a.absorb = (float)lua_tonumber(L, k + 3);
    return a;
}

const Plane kGround(Vector3(0.0f, 1.0f, 0.0f), 0.0f);

template <class Start>
int MoveTo(lua_State* L, Start start) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Vector3 target;
    ScriptManager::PopVector3(L, 2, target);
    const float amount = (float)lua_tonumber(L, 3);
    const bool apply = lua_toboolean(L, 4) != 0;
    const bool gravity = lua_toboolean(L, 5) != 0;
    lua_settop(L, 0);
    if (agent) start(agent, target, amount, apply, gravity);
    return 0;
}

template <class Start>
int MoveThrough(lua_State* L, Start start) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Vector3 point;
    ScriptManager::PopVector3(L, 2, point);
    const float amount = (float)lua_tonumber(L, 3);
    const bool apply = lua_toboolean(L, 4) != 0;
    const bool gravity = lua_toboolean(L, 5) != 0;
    const MoveArgs a = ReadMoveArgs(L, 6);
    lua_settop(L, 0);
    if (agent) start(agent, point, amount, apply, gravity, a.cond, a.param, a.rebound ? &kGround : nullptr, a.absorb);
    return 0;
}

}  // namespace

static int luaPhysicsMoveAgentToByTime(lua_State* L) { return MoveTo(L, &Physics::MoveAgentToByTime); }
static int luaPhysicsMoveAgentToBySpeed(lua_State* L) { return MoveTo(L, &Physics::MoveAgentToBySpeed); }
static int luaPhysicsMoveAgentThroughByTime(lua_State* L) { return MoveThrough(L, &Physics::MoveAgentThroughByTime); }
static int luaPhysicsMoveAgentThroughBySpeed(lua_State* L) {
    return MoveThrough(L, &Physics::MoveAgentThroughBySpeed);
}

static int luaPhysicsMoveAgent(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Vector3 velocity, acceleration;
    ScriptManager::PopVector3(L, 2, velocity);
    ScriptManager::PopVector3(L, 3, acceleration);
    const bool apply = lua_toboolean(L, 4) != 0;
    const MoveArgs a = ReadMoveArgs(L, 5);
    lua_settop(L, 0);
    if (agent)
        Physics::MoveAgent(agent, velocity, acceleration, apply, a.cond, a.param, a.rebound ? &kGround : nullptr,
                           a.absorb);
    return 0;
}

static int luaPhysicsStopMovingAgent(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const bool callbacks = lua_gettop(L) >= 2 && lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (agent) Physics::StopMovingAgent(agent, callbacks);
    return 0;
}

static int luaPhysicsStopAllMovingAgents(lua_State* L) {
    const bool callbacks = lua_gettop(L) >= 1 && lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    Physics::StopAllMovingAgents(callbacks);
    return 0;
}

static int luaPhysicsGetMovingAgentPos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    ScriptManager::PushVector3(L, agent ? Physics::GetMovingAgentPos(agent) : Vector3::Zero);
    return 1;
}

static int luaPhysicsSetDoneMovingCallback(lua_State* L) {
    const char* name = lua_tostring(L, 1);
    lua_settop(L, 0);
    if (name) Physics::msAgentDoneCallback.AddCallback(String(name));
    return 0;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaPhysics, lua##name, #name)
QV_REG(PhysicsMoveAgentToByTime);
QV_REG(PhysicsMoveAgentToBySpeed);
QV_REG(PhysicsMoveAgentThroughByTime);
QV_REG(PhysicsMoveAgentThroughBySpeed);
QV_REG(PhysicsMoveAgent);
QV_REG(PhysicsStopMovingAgent);
QV_REG(PhysicsStopAllMovingAgents);
QV_REG(PhysicsGetMovingAgentPos);
QV_REG(PhysicsSetDoneMovingCallback);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| PhysicsMoveAgentToByTime | agent, position, time, apply, gravity | none | no | Moves an agent to a point in a given time.
//| PhysicsMoveAgentToBySpeed | agent, position, speed, apply, gravity | none | no | Moves an agent to a point at a given speed.
//| PhysicsMoveAgentThroughByTime | agent, position, time, apply, gravity, condition, parameter, [rebound], [absorb] | none | no | Throws an agent through a point in a given time.
//| PhysicsMoveAgentThroughBySpeed | agent, position, speed, apply, gravity, condition, parameter, [rebound], [absorb] | none | no | Throws an agent through a point at a given speed.
//| PhysicsMoveAgent | agent, velocity (Vector3), acceleration (Vector3), apply, condition, parameter, [rebound], [absorb] | none | no | Moves an agent with a velocity and an acceleration.
//| PhysicsStopMovingAgent | agent, [callbacks (boolean, default false)] | none | no | Ends an agent's movement.
//| PhysicsStopAllMovingAgents | [callbacks (boolean, default false)] | none | no | Ends every agent's movement.
//| PhysicsGetMovingAgentPos | agent | Vector3 | no | Where an agent's movement has it now.
//| PhysicsSetDoneMovingCallback | function name (text) | none | no | Names a script function called when a movement ends.
