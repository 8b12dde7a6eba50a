// The cursor functions of the script API (collection gLuaCollectionLuaCursor):
// the cursor's place, switch and looks, the agent under it, confining it, and
// the rays through the cursor or a screen position into the world.
#include <algorithm>

#include "Foundation/BoundingBox.h"
#include "Foundation/Color.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Transform.h"
#include "Foundation/Vector.h"
#include "Game/GameWindow.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PropertySet.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/Selectable.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaArguments.h"
#include "ScriptAPI/LuaRegistration.h"
#include "ScriptAPI/LuaResourceName.h"

static int luaCursorEnable(lua_State* L) {
    const bool enable = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    GameWindow::EnableCursor(enable);
    return 0;
}

static int luaCursorIsEnabled(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, GameWindow::msbCursorEnabled);
    return 1;
}

static int luaCursorHide(lua_State* L) {
    const bool hide = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    RenderDevice::mbDrawCursor = !hide;
    return 0;
}

static int luaCursorHidden(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, !RenderDevice::mbDrawCursor);
    return 1;
}

// A resource named by text must stay inside the game's folders.
static bool ResourceArgumentConfined(lua_State* L, const char* caller) {
    if (lua_type(L, 1) != LUA_TSTRING) return true;
    size_t len = 0;
    const char* text = lua_tolstring(L, 1, &len);
    return LuaResourceNameIsConfined(caller, String(text, len));
}

static int luaCursorSet(lua_State* L) {
    Handle<PropertySet> props;
    if (ResourceArgumentConfined(L, "CursorSet"))
        props = ScriptManager::GetResourceHandle<PropertySet>(L, 1, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    if (props.GetObject()) RenderDevice::SetCursorProps(props);
    return 0;
}

static int luaCursorReset(lua_State* L) {
    RenderDevice::ResetCursor();
    return lua_gettop(L);
}

static int luaCursorSetTexture(lua_State* L) {
    Handle<Q5Texture> texture;
    if (ResourceArgumentConfined(L, "CursorSetTexture"))
        texture = ScriptManager::GetResourceHandle<Q5Texture>(L, 1, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    if (texture.GetObject()) RenderDevice::SetCursorTexture(texture);
    return 0;
}

static int luaCursorGetTexture(lua_State* L) {
    Handle<Q5Texture> texture = RenderDevice::GetCursorTexture();
    ScriptManager::PushObject(L, &texture, MetaClassDescription_Typed<Handle<Q5Texture>>::GetMetaClassDescription());
    return lua_gettop(L);
}

static int luaCursorSetColor(lua_State* L) {
    const Color color((float)lua_tonumber(L, 1), (float)lua_tonumber(L, 2), (float)lua_tonumber(L, 3),
                      (float)lua_tonumber(L, 4));
    lua_settop(L, 0);
    RenderDevice::SetCursorColor(color);
    return 0;
}

static int luaCursorSetSize(lua_State* L) {
    const float size = (float)lua_tonumber(L, 1);
    lua_settop(L, 0);
    RenderDevice::SetCursorSize(size);
    return 0;
}

static int luaCursorSetOffset(lua_State* L) {
    const float x = (float)lua_tonumber(L, 1), y = (float)lua_tonumber(L, 2);
    lua_settop(L, 0);
    RenderDevice::SetCursorOffset(x, y);
    return 0;
}

static int luaCursorSetPos(lua_State* L) {
    Vector2 rel(0.0f, 0.0f);
    ScriptManager::PopVector2(L, 1, rel);
    lua_settop(L, 0);
    rel = Vector2(std::clamp(rel.x, 0.0f, 1.0f), std::clamp(rel.y, 0.0f, 1.0f));
    GameWindow::SetCursorPos(GameWindow::ScreenRelativeToAbsolute(rel));
    return 0;
}

static int luaCursorSetAtScreenCenter(lua_State* L) {
    lua_settop(L, 0);
    if (!GameWindow::smpGameWin) return 0;
    CRect rect;
    GameWindow::smpGameWin->GetDeviceRect(&rect);
    GameWindow::SetCursorPos(CPoint((int)(0.5f * (rect.right - rect.left)), (int)(0.5f * (rect.bottom - rect.top))));
    return 0;
}

static int luaCursorGetPos(lua_State* L) {
    const Vector2 rel = GameWindow::GetCursorPosRelative();
    return LuaReturnVector(L, Vector3(rel.x, rel.y, 0.0f));
}

static int luaCursorGetDevicePos(lua_State* L) {
    const CPoint p = GameWindow::GetCursorPos();
    return LuaReturnVector(L, Vector3((float)p.x, (float)p.y, 0.0f));
}

static int luaCursorGetAgent(lua_State* L) {
    Agent* agent = GameWindow::GetAgentAtCursorPos(true);
    if (agent)
        ScriptManager::RetrieveScriptObject(agent, MetaClassDescription_Typed<Agent>::GetMetaClassDescription())
            ->PushTable(L, false);
    else lua_pushnil(L);
    return lua_gettop(L);
}

static int luaCursorConfine(lua_State* L) {
    const int n = lua_gettop(L);
    GameWindow* window = GameWindow::smpGameWin;
    if (!window) {
        // Without a window there is nothing to confine to.
    } else if (n > 2) {
        ConsoleMessage(0) << "Too many arguments:  " << n << "\n";
    } else if (n == 0) {
        window->ConfineCursor(true);
    } else if (n == 1 && lua_isboolean(L, 1)) {
        window->ConfineCursor(lua_toboolean(L, 1) != 0);
    } else if (n == 2 && lua_istable(L, 1) && lua_istable(L, 2)) {
        Vector2 a(0.0f, 0.0f), b(0.0f, 0.0f);
        ScriptManager::PopVector2(L, 1, a);
        ScriptManager::PopVector2(L, 2, b);
        window->ConfineCursor(GameWindow::ScreenRelativeToAbsolute(a), GameWindow::ScreenRelativeToAbsolute(b));
    }
    lua_settop(L, 0);
    return 0;
}

// The scene of the ray functions: the one argument when there is exactly one, else the bottom scene.
static Scene* RayScene(lua_State* L, int count) {
    return lua_gettop(L) == count ? ScriptManager::GetSceneObject(L, count).get() : Scene::GetBottomScene();
}

static int luaCursorGet3DDirection(lua_State* L) {
    Scene* scene = RayScene(L, 1);
    lua_settop(L, 0);
    const Ptr<Camera> camera = scene ? scene->GetViewCamera() : Ptr<Camera>();
    if (!camera) {
        lua_pushnil(L);
        return 1;
    }
    // The cursor is a device pixel: taken into the letter-boxed viewport first, as
    // the walk boxes' pick does, or the ray misses the picture by the bars' width.
    const CPoint cursor = GameWindow::GetCursorPos();
    return LuaReturnVector(L, camera->DevicePosToDirVector(cursor.x, cursor.y));
}

static int luaCursorGet3DOrigin(lua_State* L) {
    Scene* scene = RayScene(L, 1);
    lua_settop(L, 0);
    const Ptr<Camera> camera = scene ? scene->GetViewCamera() : Ptr<Camera>();
    if (!camera || !camera->GetAgent()) {
        lua_pushnil(L);
        return 1;
    }
    return LuaReturnVector(L, camera->GetAgent()->GetWorldPosition());
}

static int luaScreenPosToWorldDir(lua_State* L) {
    Vector2 rel(0.0f, 0.0f);
    ScriptManager::PopVector2(L, 1, rel);
    Scene* scene = RayScene(L, 2);
    lua_settop(L, 0);
    if (!scene) {
        ConsoleMessage(0, "ScriptError") << "Invalid Scene\n";
        return LuaReturnVector(L, Vector3(0.0f, 0.0f, 0.0f));
    }
    const Ptr<Camera> camera = scene->GetViewCamera();
    if (!camera) {
        ConsoleMessage(0, "ScriptError") << "Scene '" << scene->GetName() << "' has no view Camera\n";
        return LuaReturnVector(L, Vector3(0.0f, 0.0f, 0.0f));
    }
    const Vector2 pixel = camera->ViewportRelativeToAbsolute(rel);
    return LuaReturnVector(L, camera->ViewportPosToDirVector(ScriptManager::NumberToInt(pixel.x),
                                                          ScriptManager::NumberToInt(pixel.y)));
}

static int luaCursorGetPointOnAgent(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    Vector3 result(0.0f, 0.0f, 0.0f);
    const Selectable* sel = agent ? Selectable::GetSelectable(agent) : nullptr;
    const Ptr<Camera> camera = sel && sel->mbGameSelectable ? agent->GetViewCamera() : Ptr<Camera>();
    if (camera && camera->GetAgent()) {
        const CPoint cursor = GameWindow::GetCursorPos();
        const Vector3 origin = camera->GetAgent()->GetWorldPosition();
        const Vector3 end = origin + camera->DevicePosToDirVector(cursor.x, cursor.y) * 10000.0f;
        const Transform world = agent->GetWorldTransform();
        float t = 0.0f;
        Vector3 hit;
        if (sel->mBoundingBox.CollideWithLine(origin / world, end / world, &t, &hit)) result = hit * world;
    }
    return LuaReturnVector(L, result);
}

#define QV_LUA_COLLECTION gLuaCollectionLuaCursor
QV_REG(CursorEnable);
QV_REG(CursorIsEnabled);
QV_REG(CursorHide);
QV_REG(CursorHidden);
QV_REG(CursorSet);
QV_REG(CursorReset);
QV_REG(CursorSetTexture);
QV_REG(CursorGetTexture);
QV_REG(CursorSetColor);
QV_REG(CursorSetSize);
QV_REG(CursorSetOffset);
QV_REG(CursorSetPos);
QV_REG(CursorSetAtScreenCenter);
QV_REG(CursorGetPos);
QV_REG(CursorGetDevicePos);
QV_REG(CursorGetAgent);
QV_REG(CursorConfine);
QV_REG(CursorGet3DDirection);
QV_REG(CursorGet3DOrigin);
QV_REG(ScreenPosToWorldDir);
QV_REG(CursorGetPointOnAgent);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| CursorSet | property set (resource, extension "prop") | none | no | Makes a property set the cursor's look.
//| CursorSetTexture | texture (resource, extension "d3dtx") | none | no | Sets the cursor's texture.
//| CursorEnable | enable (boolean) | none | no | Turns the cursor on or off.
//| CursorIsEnabled | none | boolean | no | Tells whether the cursor is on.
//| CursorHide | hide (boolean) | none | no | Hides or shows the cursor.
//| CursorHidden | none | boolean | no | Tells whether the cursor is hidden.
//| CursorReset | none (passes through) | none | no | Reloads the cursor's look from its property set.
//| CursorGetTexture | none (passes through) | texture handle table, or nil | no | The cursor's texture.
//| CursorSetColor | r, g, b, a (numbers) | none | no | Sets the cursor's colour.
//| CursorSetSize | size | none | no | Sets the cursor's size.
//| CursorSetOffset | x, y | none | no | Sets the cursor's hot-spot offset.
//| CursorSetPos | position (Vector2, window-relative) | none | no | Moves the cursor to a position relative to the screen.
//| CursorSetAtScreenCenter | none | none | no | Moves the cursor to the middle of the screen.
//| CursorGetPos | none | Vector3 | no | The cursor's position relative to the screen.
//| CursorGetDevicePos | none | Vector3 | no | The cursor's position in pixels.
//| CursorGetAgent | none (passes through) | agent table, or nil | no | The selectable agent under the cursor.
//| CursorConfine | none; or confine (boolean); or top-left and bottom-right (two Vector2, window-relative) | none | no | Keeps the cursor inside a rectangle, or frees it.
//| CursorGet3DDirection | [scene] | Vector3, or nil | no | The world direction of the camera ray through the cursor.
//| CursorGet3DOrigin | [scene] | Vector3, or nil | no | The world origin of the camera ray through the cursor.
//| ScreenPosToWorldDir | position (Vector2, viewport-relative), [scene] | Vector3 | no | The world direction of the camera ray through a screen position.
//| CursorGetPointOnAgent | agent | Vector3 | no | The point of an agent's mesh under the cursor.
