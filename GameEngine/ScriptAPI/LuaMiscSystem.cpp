// The device and system half of the miscellaneous script functions
// (collection gLuaCollectionLuaMisc): device and viewport coordinates, the
// reset word and the hardware exits, the platform's key-value store (the
// "registry" of scripts), the last network error, the system overlay, walk
// animators and look-at nodes, and the queries of other platforms and tools,
// which answer as this device does.
#include <cmath>
#include <cstdlib>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Vector.h"
#include "Game/GameEngine.h"
#include "Game/GameEngineSystem.h"
#include "Game/GameWindow.h"
#include "Game/Platform.h"
#include "Game/SystemHUD.h"
#include "Animation/PlaybackController.h"
#include "Localization/LanguageDB.h"
#include "Movement/WalkAnimator.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"
#include "Scene/SkeletonInstance.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaPlatformCalls.h"
#include "ScriptAPI/LuaFixedAnswers.h"

static constexpr lua_CFunction Nothing = LuaFixedAnswer::Nothing;

static int Arguments(lua_State* L) { return lua_gettop(L); }

static constexpr lua_CFunction True = LuaFixedAnswer::True;

static constexpr lua_CFunction False = LuaFixedAnswer::False;

static constexpr lua_CFunction Nil = LuaFixedAnswer::Nil;

static constexpr lua_CFunction Zero = LuaFixedAnswer::Zero;

static constexpr lua_CFunction EmptyText = LuaFixedAnswer::EmptyText;

// ---- Device and viewport coordinates

// Script numbers far outside any screen (or not numbers) would overflow the
// conversion to pixels: they are held to a range no display reaches.
static float Bounded(float f) { return std::isfinite(f) ? std::fmax(-1.0e6f, std::fmin(f, 1.0e6f)) : 0.0f; }

static Vector2 PointArg(lua_State* L, int index) {
    Vector3 v;
    ScriptManager::PopVector3(L, index, v);
    return Vector2(Bounded(v.x), Bounded(v.y));
}

static int luaDeviceToViewport(lua_State* L) {
    const Vector2 rel = PointArg(L, 1);
    lua_settop(L, 0);
    if (!GameWindow::smpGameWin) {
        lua_pushnil(L);
        return 1;
    }
    const CPoint p = GameWindow::DeviceRelativeToAbsolute(rel);
    const CRect vp = RenderDevice::GetCurrentLogicalViewport();
    return ScriptManager::PushVector3(L, Vector3(float(p.x - vp.left) / float(vp.right - vp.left),
                                                 float(p.y - vp.top) / float(vp.bottom - vp.top), 0.0f));
}

static int luaViewportToDevice(lua_State* L) {
    const Vector2 rel = PointArg(L, 1);
    lua_settop(L, 0);
    if (!GameWindow::smpGameWin) {
        lua_pushnil(L);
        return 1;
    }
    const CRect vp = RenderDevice::GetCurrentLogicalViewport();
    const CRect screen = RenderDevice::GetCurrentLogicalScreen();
    const int x = ScriptManager::NumberToInt(vp.left + double(float(vp.Width()) * rel.x));
    const int y = ScriptManager::NumberToInt(vp.top + double(float(vp.Height()) * rel.y));
    return ScriptManager::PushVector3(L, Vector3(float(x) / float(screen.Width()), float(y) / float(screen.Height()), 0.0f));
}

static int luaGetViewportDimensions(lua_State* L) {
    lua_settop(L, 0);
    const CRect vp = RenderDevice::GetCurrentLogicalViewport();
    return ScriptManager::PushVector3(L, Vector3(float(vp.Width()), float(vp.Height()), 0.0f));
}

static int luaGetDeviceDimensions(lua_State* L) {
    lua_settop(L, 0);
    const int orientation = RenderDevice::mCurrentDeviceOrientation;
    if (!GameWindow::smpGameWin || orientation < 0 || orientation > 3) return 0;
    CRect device;
    GameWindow::smpGameWin->GetDeviceRect(&device);
    const bool turned = orientation == 2 || orientation == 3;
    const float w = float(device.Width()), h = float(device.Height());
    return ScriptManager::PushVector3(L, turned ? Vector3(h, w, 0.0f) : Vector3(w, h, 0.0f));
}

// ---- Reset word, hardware exits, sub-projects

static int luaGetResetCode(lua_State* L) {
    lua_settop(L, 0);
    const unsigned code = GameEngine::GetResetCode();
    lua_pushinteger(L, (code & 0x20) ? 2 : (code & 0x40) ? 3 : 1);
    return 1;
}

static int luaGetResetUserBit(lua_State* L) {
    const int bit = LuaPlatformInt(L, 1);
    lua_settop(L, 0);
    lua_pushboolean(L, GameEngine::GetResetUserBit(bit));
    return 1;
}

static int luaSetResetUserBit(lua_State* L) {
    const int bit = LuaPlatformInt(L, 1);
    const bool on = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    GameEngine::SetResetUserBit(bit, on);
    return 0;
}

static int luaResetSystemHardware(lua_State* L) {
    lua_settop(L, 0);
    GameEngine::SetScriptRequestingReset(true);
    GameEngine::SetResetCode(GameEngine::eResetCode_HardwareReset, true);
    GameEngine::msExitReset.Exit();
    GameEngine::SetScriptRequestingReset(false);
    return 0;
}

static int luaSuspendSystemExits(lua_State* L) {
    const bool suspend = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    GameEngine::HardwareExit* exits[] = {&GameEngine::msExitReset, &GameEngine::msExitPower, &GameEngine::msExitChannel,
                                         &GameEngine::msExitDataScreen, &GameEngine::msExitManual};
    for (GameEngine::HardwareExit* e : exits) e->SetAllowExit(!suspend);
    return 0;
}

static int luaSetSubProject(lua_State* L) {
    const String name = LuaPlatformText(L, 1);
    lua_settop(L, 0);
    ConsoleMessage(0) << "SubProject is " << name << "\n";
    GameEngine::SetSubProject(name);
    return 0;
}

// New language databases take the number too.
static int luaProjectSetID(lua_State* L) {
    const unsigned long id = (unsigned long)(long)LuaPlatformInt(L, 1);
    lua_settop(L, 0);
    GameEngine::mProjectID = id;
    LanguageDB::smCurrentProjectID = id;
    return 0;
}

// ---- The platform's key-value store

static bool IsNumberText(const String& text) {
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
    return true;
}

static int luaRegistryGetValue(lua_State* L) {
    const String key = LuaPlatformText(L, 1), name = LuaPlatformText(L, 2);
    lua_settop(L, 0);
    String text;
    if (!Platform::smInstance || !Platform::smInstance->GlobalData_Get(key, name, text)) text.clear();
    if (text == "true" || text == "false") {
        lua_pushboolean(L, text == "true");
    } else if (!IsNumberText(text)) {
        lua_pushlstring(L, text.data(), text.size());
    } else if (text.find('.') != String::npos) {
        lua_pushnumber(L, (lua_Number)(float)std::atof(text.c_str()));
    } else {
        lua_pushinteger(L, std::atoi(text.c_str()));
    }
    return 1;
}

static int luaRegistrySetValue(lua_State* L) {
    const String key = LuaPlatformText(L, 1), name = LuaPlatformText(L, 2);
    String text;
    switch (lua_type(L, 3)) {
    case LUA_TBOOLEAN: text = lua_toboolean(L, 3) ? "true" : "false"; break;
    case LUA_TNUMBER:
    case LUA_TSTRING: text = LuaPlatformText(L, 3); break;
    default: break;
    }
    lua_settop(L, 0);
    if (Platform::smInstance) Platform::smInstance->GlobalData_Set(key, name, text);
    return 0;
}

// ---- Network error, system overlay, interruptions

static int luaNetworkErrorOccurred(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, GameEngine::msLastNetworkErrorCode != 0);
    return 1;
}

static int luaNetworkGetLastErrorText(lua_State* L) {
    lua_settop(L, 0);
    const String& text = GameEngine::msLastNetworkErrorText;
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

static int luaNetworkResetErrorStatus(lua_State* L) {
    lua_settop(L, 0);
    GameEngine::ClearLastNetworkError();
    return 0;
}

static int luaActivateSystemHUD(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, SystemHUD::msHUD.Activate());
    return 1;
}

static int luaCanActivateSystemHUD(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, SystemHUD::msHUD.CanActivate());
    return 1;
}

static int luaSystemHUDSetBGTexture(lua_State* L) {
    const Handle<Q5Texture> texture = ScriptManager::GetResourceHandle<Q5Texture>(L, 1, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    if (texture.GetObject()) SystemHUD::msHUD.SetBGTexture(texture.GetObjectName());
    return 0;
}

static int luaSystemInterruptionEnable(lua_State* L) {
    GameEngine::mbSystemInterruptionsEnabled = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    return 0;
}

// ---- Walk animators and look-at nodes

static WalkAnimator* WalkAnimatorArg(lua_State* L, Ptr<Agent>& agent) {
    agent = ScriptManager::GetAgentObject(L, 1);
    return agent ? WalkAnimator::Get(agent.get()) : nullptr;
}

static int luaWalkAnimatorUseCurrentPriorities(lua_State* L) {
    WalkAnimator::UseCurrentPriorities();
    return lua_gettop(L);
}

static int luaWalkAnimatorUsePrioritiesVer2(lua_State* L) {
    WalkAnimator::UsePrioritiesVer2();
    return lua_gettop(L);
}

static int luaAgentGetForwardAnimVelocity(lua_State* L) {
    Ptr<Agent> agent;
    WalkAnimator* walker = WalkAnimatorArg(L, agent);
    lua_settop(L, 0);
    lua_pushnumber(L, walker ? walker->GetCurrentWalkVelocity().Length() : 0.0f);
    return 1;
}

static int luaAgentGetWalkAnimatorIdleController(lua_State* L) {
    Ptr<Agent> agent;
    WalkAnimator* walker = WalkAnimatorArg(L, agent);
    lua_settop(L, 0);
    if (!agent) return 0;
    if (walker && walker->mpIdleController)
        ScriptManager::PushObject(L, walker->mpIdleController.get(),
                                  MetaClassDescription_Typed<PlaybackController>::GetMetaClassDescription());
    else
        lua_pushnil(L);
    return 1;
}

static int luaAgentSetWalkAnimatorPrevPos(lua_State* L) {
    Ptr<Agent> agent;
    WalkAnimator* walker = WalkAnimatorArg(L, agent);
    Vector3 pos;
    ScriptManager::PopVector3(L, 2, pos);
    lua_settop(L, 0);
    if (walker) walker->mPrevPos = pos;
    return 0;
}

static int luaAgentGetLookAtPosition(lua_State* L) {
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    lua_settop(L, 0);
    SkeletonInstance* skeleton = agent ? SkeletonInstance::Get(agent.get()) : nullptr;
    PropertySet* props = agent ? agent->GetProps().GetObject() : nullptr;
    if (!skeleton || !props || !props->ExistKey(WalkAnimator::kLookAtNodeKeyName, true)) {
        lua_pushnil(L);
        return 1;
    }
    String name = "LookHere";
    props->GetKeyValue<String>(WalkAnimator::kLookAtNodeKeyName, name, PropertySet::eSearchParents);
    SkeletonInstance::SklNodeData* node = skeleton->GetAddAdditionalNode(Symbol(name), true);
    if (!node || !node->mNode) {
        lua_pushnil(L);
        return 1;
    }
    if (!node->mNode->IsGlobalValid()) node->mNode->CalcGlobalPosAndQuat();
    return ScriptManager::PushVector3(L, node->mNode->GetWorldPosition());
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaMisc, lua##name, #name)
// A fixed answer under the function's own name.
#define QV_REG_AS(name, answer)                              \
    static int lua##name(lua_State* L) { return answer(L); } \
    QV_REG(name)
QV_REG_AS(VRMSendTracking, Nothing);
QV_REG_AS(ToolModeSet, Arguments);
QV_REG_AS(ToolModeGet, Zero);
QV_REG_AS(IsToolBuild, False);
QV_REG_AS(IsEnginePC, False);
QV_REG_AS(IsEngineWii, False);
QV_REG_AS(IsEngineXbox360, False);
QV_REG_AS(IsEnginePS3, False);
QV_REG_AS(IsEngineMac, False);
QV_REG_AS(IsEngineIPhone, True);
QV_REG_AS(IsRunningFromMaya, False);
QV_REG_AS(ResetSourceSafe, Arguments);
QV_REG_AS(SetSourceSafeNoToAll, Arguments);
QV_REG_AS(DeveloperKeyPressed, False);
QV_REG(WalkAnimatorUseCurrentPriorities);
QV_REG(WalkAnimatorUsePrioritiesVer2);
QV_REG_AS(GetInstallPath, Nil);
QV_REG_AS(RegistryKeyExists, False);
QV_REG(RegistryGetValue);
QV_REG(RegistrySetValue);
QV_REG_AS(GameMode, Arguments);
QV_REG_AS(EditorMode, Arguments);
QV_REG_AS(FullScreen, Nothing);
QV_REG_AS(IsFullScreen, True);
QV_REG_AS(GetUserSystemLanguage, Nil);
QV_REG(ActivateSystemHUD);
QV_REG(CanActivateSystemHUD);
QV_REG(SystemHUDSetBGTexture);
QV_REG(SuspendSystemExits);
QV_REG(ResetSystemHardware);
QV_REG(GetResetCode);
QV_REG(SetResetUserBit);
QV_REG(GetResetUserBit);
QV_REG(SetSubProject);
QV_REG(NetworkErrorOccurred);
QV_REG(NetworkGetLastErrorText);
QV_REG(NetworkResetErrorStatus);
QV_REG_AS(ScreenBurnInProtectionEnable, Nothing);
QV_REG(SystemInterruptionEnable);
QV_REG_AS(SetSystemInterruptionDelayTime, Nothing);
QV_REG_AS(SetSystemInterruptionDelayTimeToDefault, Arguments);
QV_REG_AS(PointerEnable, Nothing);
QV_REG_AS(GetDateTimeWii, EmptyText);
QV_REG_AS(OutlinerAddAgentScriptCommand, Arguments);
QV_REG_AS(OutlinerAddSceneScriptCommand, Arguments);
QV_REG(ProjectSetID);
QV_REG(AgentSetWalkAnimatorPrevPos);
QV_REG(AgentGetWalkAnimatorIdleController);
QV_REG_AS(IsEditorMode, False);
QV_REG_AS(RegionGetGeo, Nil);
QV_REG_AS(RegionGetLocale, Nil);
QV_REG(AgentGetForwardAnimVelocity);
QV_REG_AS(SendQueuedTaskNotifications, Nothing);
QV_REG(AgentGetLookAtPosition);
QV_REG(DeviceToViewport);
QV_REG(ViewportToDevice);
QV_REG(GetViewportDimensions);
QV_REG(GetDeviceDimensions);
#undef QV_REG_AS
#undef QV_REG

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| VRMSendTracking | any | nothing | no | Tracking report (does nothing).
//| ToolModeSet | any | its arguments | no | Tool mode (does nothing here).
//| ToolModeGet | any | 0 | no | The tool mode (always 0 here).
//| IsToolBuild | any | false | no | Tells whether this is a tool build (never).
//| IsEnginePC | any | false | no | Tells whether the engine runs on a PC (no).
//| IsEngineWii | any | false | no | Tells whether the engine runs on that console (no).
//| IsEngineXbox360 | any | false | no | Tells whether the engine runs on that console (no).
//| IsEnginePS3 | any | false | no | Tells whether the engine runs on that console (no).
//| IsEngineMac | any | false | no | Tells whether the engine runs on a Mac (no).
//| IsEngineIPhone | any | true | no | Tells whether the engine runs on a phone (yes).
//| IsRunningFromMaya | any | false | no | Tells whether the engine runs inside a modelling tool (no).
//| ResetSourceSafe | any | its arguments | no | Source control reset (does nothing).
//| SetSourceSafeNoToAll | any | its arguments | no | Source control answer (does nothing).
//| DeveloperKeyPressed | any | false | no | Tells whether the developer key is held (never).
//| WalkAnimatorUseCurrentPriorities | any | its arguments | no | Makes walking use the current priority scheme.
//| WalkAnimatorUsePrioritiesVer2 | any | its arguments | no | Makes walking use the second priority scheme.
//| GetInstallPath | any | nil | no | The installation path (none here).
//| RegistryKeyExists | any | false | no | Tells whether a stored setting key exists (never here).
//| RegistryGetValue | key, value name | boolean, number or string | no | Reads a stored setting, as a boolean, number or text.
//| RegistrySetValue | key, value name, value | nothing | no | Stores a setting as text.
//| GameMode | any | its arguments | no | Game mode switch (does nothing).
//| EditorMode | any | its arguments | no | Editor mode switch (does nothing).
//| FullScreen | optional flag | nothing | no | Full-screen switch (does nothing).
//| IsFullScreen | any | true | no | Tells whether the game is full screen (always).
//| GetUserSystemLanguage | any | nil | no | The system's language (none here).
//| ActivateSystemHUD | none | boolean | no | Shows the system's overlay (none here).
//| CanActivateSystemHUD | none | boolean | no | Tells whether the system overlay can show (never here).
//| SystemHUDSetBGTexture | texture resource | nothing | no | Sets the system overlay's background (no effect here).
//| SuspendSystemExits | flag | nothing | no | Stops or allows the hardware exits.
//| ResetSystemHardware | none | nothing | no | Asks for a reset of the game.
//| GetResetCode | none | number | no | Why the game was last reset.
//| SetResetUserBit | index, flag | nothing | no | Sets or clears a user bit of the reset code.
//| GetResetUserBit | index | boolean | no | One user bit of the reset code.
//| SetSubProject | sub-project name | nothing | no | Selects a sub-project.
//| NetworkErrorOccurred | none | boolean | no | Tells whether a network error happened.
//| NetworkGetLastErrorText | none | string | no | The text of the last network error.
//| NetworkResetErrorStatus | none | nothing | no | Forgets the last network error.
//| ScreenBurnInProtectionEnable | flag | nothing | no | Screen burn-in protection (does nothing).
//| SystemInterruptionEnable | flag | nothing | no | Allows or stops system interruptions.
//| SetSystemInterruptionDelayTime | seconds | nothing | no | Interruption delay (does nothing).
//| SetSystemInterruptionDelayTimeToDefault | any | its arguments | no | Interruption delay reset (does nothing).
//| PointerEnable | flag, optional number | nothing | no | Pointer switch (does nothing).
//| GetDateTimeWii | any | the empty string | no | A console's date and time (empty here).
//| OutlinerAddAgentScriptCommand | any | its arguments | no | Outliner command for agents (does nothing).
//| OutlinerAddSceneScriptCommand | any | its arguments | no | Outliner command for scenes (does nothing).
//| ProjectSetID | number | nothing | no | Sets the project's id.
//| AgentSetWalkAnimatorPrevPos | agent, vector {x,y,z} | nothing | no | Sets the position the walk animator last saw.
//| AgentGetWalkAnimatorIdleController | agent | the idle controller's table, or nil | no | The controller of the walk animator's idle.
//| IsEditorMode | any | false | no | Tells whether the editor runs (never).
//| RegionGetGeo | any | nil | no | The system's region (none here).
//| RegionGetLocale | any | nil | no | The system's locale (none here).
//| AgentGetForwardAnimVelocity | agent | number | no | The speed the agent is walking at.
//| SendQueuedTaskNotifications | any | nothing | no | Task notifications (does nothing).
//| AgentGetLookAtPosition | agent | vector, or nil | no | Where the agent is looking, in the world.
//| DeviceToViewport | vector {x,y} of device-relative coordinates | vector {x, y, 0}, or nil | no | Turns a device position into a viewport position.
//| ViewportToDevice | vector {x,y} of viewport-relative coordinates | vector {x, y, 0}, or nil | no | Turns a viewport position into a device position.
//| GetViewportDimensions | none | vector {width, height, 0} | no | The size of the logical viewport.
//| GetDeviceDimensions | none | vector {width, height, 0}, or nothing | no | The size of the game window.
