// The walk-box functions of the script API (collection gLuaCollectionLuaWalkBoxes):
// switching triangles off and on (one at a time or around an agent), moving
// vertices, and the point queries that snap positions and touches onto the
// walk boxes. Indices from scripts are checked here before they reach the
// walk boxes.
#include <cmath>

#include "Foundation/BoundingBox.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameWindow.h"
#include "Movement/WalkBoxes.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/Selectable.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

static Handle<WalkBoxes> BoxesArgument(lua_State* L, int index) {
    return ScriptManager::GetResourceHandle<WalkBoxes>(L, index, ScriptManager::kTypeExtension);
}

static Handle<WalkBoxes> SceneBoxes(Scene* scene) { return scene ? scene->GetWalkBoxes() : Handle<WalkBoxes>(); }

// An index argument truncated to an integer, or -1 when it is no number or
// lies outside 0..count-1 (checked before the conversion, so any number is safe).
static int IndexArgument(lua_State* L, int index, int count) {
    if (!lua_isnumber(L, index)) return -1;
    const double d = lua_tonumber(L, index);
    return d > -1.0 && d < double(count) ? int(d) : -1;
}

static Vector3 VectorArgument(lua_State* L, int index) {
    Vector3 v;
    ScriptManager::PopVector3(L, index, v);
    return v;
}

static int ReturnVector(lua_State* L, const Vector3& v) {
    lua_settop(L, 0);
    ScriptManager::PushVector3(L, v);
    return 1;
}

static const BoundingBox* SelectionBox(const Agent* agent) {
    const Selectable* sel = agent ? Selectable::GetSelectable(agent) : nullptr;
    return sel ? &sel->mBoundingBox : nullptr;
}

static int luaWalkBoxesEnableAll(lua_State* L) {
    Handle<WalkBoxes> boxes = BoxesArgument(L, 1);
    lua_settop(L, 0);
    if (WalkBoxes* w = boxes.GetObject()) w->EnableAllTris();
    return 0;
}

static int luaWalkBoxesDisableTri(lua_State* L) {
    Handle<WalkBoxes> boxes = BoxesArgument(L, 1);
    WalkBoxes* w = boxes.GetObject();
    const int tri = w ? IndexArgument(L, 2, w->mTris.GetSize()) : -1;
    const bool disable = lua_gettop(L) < 3 || lua_toboolean(L, 3);
    lua_settop(L, 0);
    if (tri >= 0) w->DisableTri(tri, disable);
    return 0;
}

static int luaWalkBoxesSetVertexPos(lua_State* L) {
    Handle<WalkBoxes> boxes = BoxesArgument(L, 1);
    WalkBoxes* w = boxes.GetObject();
    const int vert = w ? IndexArgument(L, 2, w->mVerts.GetSize()) : -1;
    const Vector3 pos = VectorArgument(L, 3);
    lua_settop(L, 0);
    if (vert >= 0) w->mVerts[vert].mPos = pos;
    return 0;
}

static int luaWalkBoxesValidatePosition(lua_State* L) {
    Handle<WalkBoxes> boxes = BoxesArgument(L, 1);
    const Vector3 pos = VectorArgument(L, 2);
    lua_settop(L, 0);
    bool valid = false;
    if (WalkBoxes* w = boxes.GetObject()) {
        const int tri = w->GetTriangleContainingPoint(pos);
        valid = tri >= 0 && !w->mTris[tri].mFlags.Test(WalkBoxes::eTriDisabled);
    }
    lua_pushboolean(L, valid);
    return 1;
}

static int luaWalkBoxesPosOnWalkBoxes(lua_State* L) {
    const int argc = lua_gettop(L);
    const Vector3 pos = VectorArgument(L, 1);
    const float radius = argc >= 2 ? float(lua_tonumber(L, 2)) : 0.0f;
    Handle<WalkBoxes> boxes;
    if (argc >= 3) boxes = BoxesArgument(L, 3);
    else if (argc == 2) boxes = SceneBoxes(Scene::GetBottomScene());
    const float height = argc >= 4 ? float(lua_tonumber(L, 4)) : -1.0f;
    Vector3 result(0.0f, 0.0f, 0.0f);
    if (WalkBoxes* w = boxes.GetObject()) w->GetPointOnWalkBoxes(pos, radius, &result, false, height);
    return ReturnVector(L, result);
}

static int luaWalkBoxesGetClickPos(lua_State* L) {
    const int argc = lua_gettop(L);
    Scene* scene = Scene::GetBottomScene();
    Handle<WalkBoxes> boxes;
    if (argc == 1) {
        boxes = BoxesArgument(L, 1);
    } else if (argc >= 2) {
        scene = ScriptManager::GetSceneObject(L, 2);
        boxes = SceneBoxes(scene);
    } else {
        boxes = SceneBoxes(scene);
    }
    WalkBoxes* w = boxes.GetObject();
    const Ptr<Camera> camera = scene ? scene->GetViewCamera() : Ptr<Camera>();
    if (!w || !camera || !camera->GetAgent()) {
        ConsoleMessage(0, "ScriptError") << ScriptManager::GetCurrentLine(L) << " failed execution.\n";
        lua_settop(L, 0);
        lua_pushnil(L);
        return 1;
    }
    const CPoint cursor = GameWindow::GetCursorPos();
    Vector3 hit(0.0f, 0.0f, 0.0f);
    w->IntersectsWalkBoxes(camera->GetAgent()->GetWorldPosition(), camera->DevicePosToDirVector(cursor.x, cursor.y),
                           0.0f, &hit, false, -1.0f);
    return ReturnVector(L, hit);
}

static int luaWalkBoxesDisableAreaAroundAgent(lua_State* L) {
    Handle<WalkBoxes> boxes = BoxesArgument(L, 1);
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 2);
    Vector3 margin(0.0f, 0.0f, 0.0f);
    if (lua_gettop(L) >= 3) {
        if (lua_isnumber(L, 3)) {
            const float m = float(lua_tonumber(L, 3));
            margin = Vector3(m, m, m);
        } else {
            margin = VectorArgument(L, 3);
        }
    }
    lua_settop(L, 0);
    const BoundingBox* box = SelectionBox(agent);
    WalkBoxes* w = box ? boxes.GetObject() : nullptr;
    if (w) w->SetTrisIntersectingEnabled(BoundingBox(box->mMin - margin, box->mMax + margin),
                                         agent->GetWorldTransform(), false);
    return 0;
}

static int luaWalkBoxesEnableAreaAroundAgent(lua_State* L) {
    Handle<WalkBoxes> boxes = BoxesArgument(L, 1);
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 2);
    lua_settop(L, 0);
    const BoundingBox* box = SelectionBox(agent);
    WalkBoxes* w = box ? boxes.GetObject() : nullptr;
    if (w) w->SetTrisIntersectingEnabled(*box, agent->GetWorldTransform(), true);
    return 0;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaWalkBoxes, lua##name, #name)
QV_REG(WalkBoxesEnableAll);
QV_REG(WalkBoxesDisableTri);
QV_REG(WalkBoxesSetVertexPos);
QV_REG(WalkBoxesValidatePosition);
QV_REG(WalkBoxesPosOnWalkBoxes);
QV_REG(WalkBoxesGetClickPos);
QV_REG(WalkBoxesDisableAreaAroundAgent);
QV_REG(WalkBoxesEnableAreaAroundAgent);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| WalkBoxesEnableAll | walk boxes | none | no | Enables every triangle of some walk boxes.
//| WalkBoxesDisableTri | walk boxes, triangle index, [disable (boolean, default true)] | none | no | Enables or disables one walk-box triangle.
//| WalkBoxesSetVertexPos | walk boxes, vertex index, position | none | no | Moves one walk-box vertex.
//| WalkBoxesValidatePosition | walk boxes, position | boolean | no | Tells whether a point lies on the walk boxes.
//| WalkBoxesPosOnWalkBoxes | position, [radius], [walk boxes], [height tolerance] | Vector3 | no | The nearest point on the walk boxes to a point.
//| WalkBoxesGetClickPos | [walk boxes] or [ignored, scene] | Vector3, or nil | no | The walk-box point under a screen position.
//| WalkBoxesDisableAreaAroundAgent | walk boxes, agent, [margin (number or Vector3)] | none | no | Disables the walk-box triangles under an agent.
//| WalkBoxesEnableAreaAroundAgent | walk boxes, agent | none | no | Enables the walk-box triangles under an agent.
