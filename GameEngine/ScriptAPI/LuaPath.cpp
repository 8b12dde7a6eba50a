// The path functions of the script API (collection gLuaCollectionLuaPath):
// walking agents along paths over walk boxes, their path state and speed,
// facing things, and where one agent stands to use another.
#include "Animation/PlaybackController.h"
#include "Foundation/Vector.h"
#include "Movement/PathMover.h"
#include "Movement/PathTo.h"
#include "Movement/WalkAnimator.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkPath.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaControllerWait.h"

namespace {

// The agent's path mover, made when missing and bound to the agent.
PathMover* MoverOf(const Ptr<Agent>& agent) {
    PathMover* m = PathMover::Get(agent, true);
    if (m) m->SetAgent(agent);
    return m;
}

// Turns the agent about its vertical axis toward a world position.
void FaceWorldPos(Agent* agent, const Vector3& target) {
    Node* node = agent ? agent->GetNode() : nullptr;
    if (!node) return;
    const Transform& t = node->GetGlobalTransform();
    Vector3 local = (target - t.mTrans) / t.mRot;
    local.y = 0.0f;
    node->LookAt(t.mTrans + local * t.mRot);
}

int PushController(lua_State* L, PlaybackController* c) {
    if (c) ScriptManager::PushObject(L, c, MetaClassDescription_Typed<PlaybackController>::GetMetaClassDescription());
    else lua_pushnil(L);
    return 1;
}

PlaybackController* StartWalk(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Vector3 target;
    ScriptManager::PopVector3(L, 2, target);
    lua_settop(L, 0);
    PathMover* m = agent ? MoverOf(agent) : nullptr;
    return m ? m->PathToPos(target).get() : nullptr;
}

}  // namespace

static int luaPathAgentTo(lua_State* L) { return PushController(L, StartWalk(L)); }

// Without a walk (no path, no agent) these return at once.
static int luaPathAgentToAndWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "PathAgentToAndWait");
    return LuaWaitForController(L, wait, StartWalk(L));
}

static int luaPathAgentWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "PathAgentWait");
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    PathMover* m = agent ? MoverOf(agent) : nullptr;
    return LuaWaitForController(L, wait, m ? m->GetController() : nullptr);
}

static int luaPathAgentStop(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (PathMover* m = agent ? MoverOf(agent) : nullptr) m->StopPathing();
    return 0;
}

static int luaPathAgentIsPathing(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    PathMover* m = agent ? MoverOf(agent) : nullptr;
    lua_pushboolean(L, m && m->IsPathing());
    return 1;
}

static int luaPathAgentIsBlocked(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    bool blocked = false;
    PathMover* m = agent ? MoverOf(agent) : nullptr;
    if (WalkPath* path = m ? m->GetPath() : nullptr)
        if (WalkBoxes* boxes = path->mhWalkBoxes.GetObject())
            for (int tri : path->mTriangles)
                if (boxes->IsValidTri(tri) && boxes->mTris[tri].mFlags.Test(0x20 | 0x40)) blocked = true;
    lua_pushboolean(L, blocked);
    return 1;
}

static int luaPathAgentDoesPathReachDestination(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    PathMover* m = agent ? MoverOf(agent) : nullptr;
    WalkPath* path = m ? m->GetPath() : nullptr;
    lua_pushboolean(L, path && path->PathReachedRequestedDestination());
    return 1;
}

static int luaPathAgentGetPathDistanceRemaining(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    PathMover* m = agent ? MoverOf(agent) : nullptr;
    WalkPath* path = m ? m->GetPath() : nullptr;
    lua_pushnumber(L, path ? path->GetLength() - m->mDistanceAlongPath : 0.0f);
    return 1;
}

static int luaPathAgentSetSpeedScale(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const float scale = (float)lua_tonumber(L, 2);
    lua_settop(L, 0);
    if (PathMover* m = agent ? MoverOf(agent) : nullptr)
        if (scale != 0.0f) m->mScale = scale;
    return 0;
}

static int luaPathAgentGetSpeedScale(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    PathMover* m = agent ? MoverOf(agent) : nullptr;
    lua_pushnumber(L, m ? m->mScale : 0.0f);
    return 1;
}

static int luaPathAgentSetMaxPathLength(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const float length = (float)lua_tonumber(L, 2);
    lua_settop(L, 0);
    if (PropertySet* props = agent ? agent->GetPropertySet() : nullptr)
        props->SetKeyValue(PathTo::kMaxPathLength, length);
    return 0;
}

static int luaPathAgentGetWalkBoxes(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    Handle<WalkBoxes> boxes;
    if (PropertySet* props = agent ? agent->GetPropertySet() : nullptr)
        props->GetKeyValue<Handle<WalkBoxes>>(WalkAnimator::kWalkBoxesName, boxes, PropertySet::eSearchParents);
    if (!boxes.Loaded() && agent && agent->GetScene()) boxes = agent->GetScene()->GetWalkBoxes();
    if (agent && boxes.HasObject())
        ScriptManager::PushObject(L, &boxes, MetaClassDescription_Typed<Handle<WalkBoxes>>::GetMetaClassDescription());
    else
        lua_pushnil(L);
    return 1;
}

static int luaPathAgentFacePos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Vector3 pos;
    ScriptManager::PopVector3(L, 2, pos);
    lua_settop(L, 0);
    FaceWorldPos(agent, pos);
    return 0;
}

static int luaPathAgentFaceAgent(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> other = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    if (agent && other && other->GetNode()) FaceWorldPos(agent, other->GetWorldPosition());
    return 0;
}

static int luaPathAgentFaceCamera(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    Scene* scene = agent ? agent->GetScene() : nullptr;
    Ptr<Camera> view = scene ? scene->GetViewCamera() : nullptr;
    Agent* eye = view ? view->GetAgent() : nullptr;
    if (eye && eye->GetNode()) FaceWorldPos(agent, eye->GetWorldPosition());
    return 0;
}

static int luaPathAgentMatchAgent(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> other = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    if (agent && agent->GetNode() && other && other->GetNode())
        agent->GetNode()->SetWorldTransform(other->GetNode()->GetGlobalTransform());
    return 0;
}

static int luaPathAgentGetUsePosition(lua_State* L) {
    const Ptr<Agent> user = ScriptManager::GetAgentObject(L, 1);
    const Ptr<Agent> target = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    Vector3 result;
    if (user && target && target->GetNode()) {
        float r = 0.0f;
        if (PathTo* p = PathTo::Get(user)) r = p->mRadius;
        Vector3 dir;
        const Transform& t = target->GetNode()->GetGlobalTransform();
        if (PathTo* p = PathTo::Get(target)) {
            r += p->mRadius;
            dir = p->mUseDir * t.mRot;
        } else {
            dir = target->GetNode()->Forward();
        }
        dir.Normalize(r);
        result = t.mTrans + (r == 0.0f ? Vector3::Zero : dir);
    }
    ScriptManager::PushVector3(L, result);
    return 1;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaPath, lua##name, #name)
QV_REG(PathAgentTo);
QV_REG(PathAgentToAndWait);
QV_REG(PathAgentWait);
QV_REG(PathAgentStop);
QV_REG(PathAgentIsPathing);
QV_REG(PathAgentIsBlocked);
QV_REG(PathAgentDoesPathReachDestination);
QV_REG(PathAgentGetPathDistanceRemaining);
QV_REG(PathAgentSetSpeedScale);
QV_REG(PathAgentGetSpeedScale);
QV_REG(PathAgentSetMaxPathLength);
QV_REG(PathAgentGetWalkBoxes);
QV_REG(PathAgentFacePos);
QV_REG(PathAgentFaceAgent);
QV_REG(PathAgentFaceCamera);
QV_REG(PathAgentMatchAgent);
QV_REG(PathAgentGetUsePosition);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| PathAgentToAndWait | agent, position | none | yes | Walks an agent to a point or agent and waits until it gets there.
//| PathAgentWait | agent | none | yes | Waits until an agent's walk ends.
//| PathAgentTo | agent, position | playback controller, or nil | no | Walks an agent to a point or agent along the walk boxes.
//| PathAgentStop | agent | none | no | Stops an agent's walk.
//| PathAgentIsPathing | agent | boolean | no | Tells whether an agent is walking a path.
//| PathAgentIsBlocked | agent | boolean | no | Tells whether an agent's path is blocked.
//| PathAgentDoesPathReachDestination | agent | boolean | no | Tells whether an agent's path reaches where it was asked to go.
//| PathAgentGetPathDistanceRemaining | agent | number | no | How far an agent still has to walk.
//| PathAgentSetSpeedScale | agent, scale | none | no | Sets how fast an agent walks its paths.
//| PathAgentGetSpeedScale | agent | number | no | How fast an agent walks its paths.
//| PathAgentSetMaxPathLength | agent, length | none | no | Sets the longest path an agent will walk.
//| PathAgentGetWalkBoxes | agent | walk-boxes handle table, or nil | no | The walk boxes an agent walks on.
//| PathAgentFacePos | agent, position | none | no | Turns an agent about its upright axis towards a point.
//| PathAgentFaceAgent | agent, other agent | none | no | Turns an agent about its upright axis towards another agent.
//| PathAgentFaceCamera | agent | none | no | Turns an agent about its upright axis towards the camera.
//| PathAgentMatchAgent | agent, other agent | none | no | Places an agent exactly where another is, turned the same way.
//| PathAgentGetUsePosition | user agent, target agent | Vector3 | no | Where an agent should stand to use another.
