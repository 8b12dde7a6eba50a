// The camera functions of the script API (collection gLuaCollectionLuaCamera):
// switching and stacking the view cameras of scenes, fields of view, screen
// positions through a camera, and the navigation-camera keys of camera agents.
#include <algorithm>
#include <cstring>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Vector.h"
#include "Animation/AnimOrChore.h"
#include "Animation/Chore.h"
#include "Movement/NavCam.h"
#include "ObjectModel/PropertySet.h"
#include "Render/RenderDevice.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

// The camera of a camera agent; null, after the message, when the agent has none.
static Camera* CameraOf(const Ptr<Agent>& agent) {
    if (!agent) return nullptr;
    Camera* camera = agent->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false);
    if (!camera) ConsoleMessage(0, "ScriptError") << "Agent \"" << agent->GetName() << "\" is not a camera.\n";
    return camera;
}

static Vector3 Numbers(lua_State* L, int first) {
    return Vector3((float)lua_tonumber(L, first), (float)lua_tonumber(L, first + 1), (float)lua_tonumber(L, first + 2));
}

// Switches on the camera's scene's own layer.
template <class Act>
static int OnViewCamera(lua_State* L, Act act) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    Camera* camera = CameraOf(agent);
    if (camera && agent->GetScene()) act(agent->GetScene(), camera);
    return 0;
}

static int luaCameraActivate(lua_State* L) {
    return OnViewCamera(L, [](Scene* scene, Camera* camera) {
        scene->SetViewCamera(Ptr<Camera>(camera));
        RenderDevice::mRenderDelayFrames = std::max(RenderDevice::mRenderDelayFrames, 1);
    });
}

static int luaCameraPush(lua_State* L) {
    return OnViewCamera(L, [](Scene* scene, Camera* camera) { scene->PushViewCamera(Ptr<Camera>(camera)); });
}

static int luaCameraPop(lua_State* L) {
    return OnViewCamera(L, [](Scene* scene, Camera* camera) { scene->PopViewCamera(Ptr<Camera>(camera)); });
}

static int luaCameraSetFOV(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    const float degrees = (float)lua_tonumber(L, 2);
    lua_settop(L, 0);
    if (Camera* camera = CameraOf(agent)) camera->SetHFOV(degrees);
    return 0;
}

static int luaCameraGetFOV(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    const Camera* camera = CameraOf(agent);
    lua_pushnumber(L, camera ? camera->mHFOV : 0.0f);
    return 1;
}

static int luaCameraGetScreenPosFromWorldPos(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Vector3 pos(0.0f, 0.0f, 0.0f);
    ScriptManager::PopVector3(L, 2, pos);
    lua_settop(L, 0);
    if (!agent) return 0;
    Camera* camera = CameraOf(agent);
    if (camera) ScriptManager::PushVector3(L, camera->WorldPosToViewportPos(pos));
    else lua_pushnil(L);
    return 1;
}

// A navigation key of the camera agent's runtime set, as a local value.
template <class T>
static int SetNavKey(lua_State* L, const char* key, const T& value) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    PropertySet* props = CameraOf(agent) ? agent->GetPropertySet() : nullptr;
    if (props) props->SetKeyValue(Symbol(key), value);
    return 0;
}

static int luaCameraSetNavHome(lua_State* L) { return SetNavKey(L, "NavCam - Home Position", Numbers(L, 2)); }
static int luaCameraSetNavTargetOffset(lua_State* L) { return SetNavKey(L, "NavCam - Target Offset", Numbers(L, 2)); }
static int luaCameraSetNavResetOnActivate(lua_State* L) {
    return SetNavKey(L, "NavCam - Reset on Activate", lua_toboolean(L, 2) != 0);
}

static int luaCameraSetNavTarget(lua_State* L) {
    const Ptr<Agent> target = ScriptManager::GetAgentObject(L, 2);
    if (!target) return lua_settop(L, 0), 0;
    return SetNavKey(L, "NavCam - Target Agent", target->GetName());
}

// The script names of the navigation modes; the last two modes have none.
static int luaCameraSetNavMode(lua_State* L) {
    static const struct {
        const char* name;
        int         mode;
    } kModes[] = {{"eNone", NavCam::EnumMode::eNone},
                  {"eLookAt", NavCam::EnumMode::eLookAt},
                  {"eOrbit", NavCam::EnumMode::eOrbit},
                  {"eAnimation_Track", NavCam::EnumMode::eAnimation_Track},
                  {"eAnimation_Time", NavCam::EnumMode::eAnimation_Time},
                  {"eAnimation_Pos_ProceduralLookAt", NavCam::EnumMode::eAnimation_Pos_ProceduralLookAt}};
    const char* name = lua_tostring(L, 2);
    for (const auto& m : kModes)
        if (name && std::strcmp(name, m.name) == 0) {
            NavCam::EnumMode mode;
            mode.mVal = m.mode;
            return SetNavKey(L, "NavCam - Mode", mode);
        }
    lua_settop(L, 0);
    return 0;
}

static int luaCameraSetNavChore(lua_State* L) {
    Handle<Chore> chore = ScriptManager::GetResourceHandle<Chore>(L, 2, ScriptManager::kTypeExtension);
    AnimOrChore value;
    value.SetChore(chore);
    return SetNavKey(L, "NavCam - Animation", value);
}

static NavCam* NavCamOf(const Ptr<Agent>& agent) { return agent ? NavCam::Get(agent.get()) : nullptr; }

static int luaCameraSettle(lua_State* L) {
    const bool settle = lua_gettop(L) == 2 ? lua_toboolean(L, 2) != 0 : true;
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    if (NavCam* cam = NavCamOf(agent)) cam->Settle(settle);
    return 0;
}

static int luaCameraGetSettled(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    const NavCam* cam = NavCamOf(agent);
    lua_pushboolean(L, !cam || !cam->mbMoving);
    return 1;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaCamera, lua##name, #name)
QV_REG(CameraActivate);
QV_REG(CameraPush);
QV_REG(CameraPop);
QV_REG(CameraSetFOV);
QV_REG(CameraGetFOV);
QV_REG(CameraGetScreenPosFromWorldPos);
QV_REG(CameraSetNavHome);
QV_REG(CameraSetNavTarget);
QV_REG(CameraSetNavTargetOffset);
QV_REG(CameraSetNavResetOnActivate);
QV_REG(CameraSetNavMode);
QV_REG(CameraSetNavChore);
QV_REG(CameraSettle);
QV_REG(CameraGetSettled);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| CameraActivate | camera agent | none | no | Makes the agent's camera the view camera of its scene.
//| CameraPush | camera agent | none | no | Puts a camera on top of the scene's view cameras.
//| CameraPop | camera agent | none | no | Takes a camera off the scene's view cameras.
//| CameraSetFOV | camera agent, degrees (number) | none | no | Sets a camera's horizontal field of view.
//| CameraGetFOV | camera agent | number | no | A camera's horizontal field of view in degrees.
//| CameraGetScreenPosFromWorldPos | camera agent, position (Vector3) | Vector3, or nil | no | Where a world point shows through a camera.
//| CameraSetNavHome | camera agent, x, y, z | none | no | Sets the home position of a navigating camera.
//| CameraSetNavTarget | camera agent, target agent | none | no | Sets the agent a navigating camera follows.
//| CameraSetNavTargetOffset | camera agent, x, y, z | none | no | Sets the offset from the followed agent.
//| CameraSetNavResetOnActivate | camera agent, reset (boolean) | none | no | Sets whether a navigating camera resets when activated.
//| CameraSetNavMode | camera agent, mode name (text) | none | no | Sets the navigation mode of a camera.
//| CameraSetNavChore | camera agent, chore (resource, extension "chore") | none | no | Sets the chore that drives a navigating camera.
//| CameraSettle | camera agent, [settle (boolean)] | none | no | Lets a navigating camera settle, or stops it settling.
//| CameraGetSettled | camera agent | boolean | no | Tells whether a navigating camera has reached its goal.
