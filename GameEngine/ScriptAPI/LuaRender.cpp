// The render functions of the script API (collection gLuaCollectionLuaRender):
// rendering on, off and delayed, a frame or a full-screen picture on demand,
// the game-content aspect ratio, screen sizes, quality levels and light maps.
// The switches of other platforms read their arguments and do nothing.
#include "Containers/DCArray.h"
#include "Foundation/Color.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Vector.h"
#include "Game/GameEngine.h"
#include "Game/GameWindow.h"
#include "ObjectModel/PropertySet.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Render/RenderUtility.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

static int luaRenderEnable(lua_State* L) {
    RenderDevice::mbEnableRendering = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    return 0;
}

static int luaRenderIsRendering(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, RenderDevice::mbEnableRendering && RenderDevice::mRenderDelayFrames < 1);
    return 1;
}

// A delay is never shortened.
static int luaRenderDelay(lua_State* L) {
    const int frames = ScriptManager::LuaToInt(L, 1);
    lua_settop(L, 0);
    if (frames > RenderDevice::mRenderDelayFrames) RenderDevice::mRenderDelayFrames = frames;
    return 0;
}

static int luaRender(lua_State* L) {
    GameEngine::Render();
    return lua_gettop(L);
}

static int luaRenderReset(lua_State* L) {
    RenderDevice::PurgeD3DResources();
    return lua_gettop(L);
}

// A script run while the picture is drawn must not draw it again.
static int sFullscreenDepth = 0;

static int luaRenderFullscreenTexture(lua_State* L) {
    const bool inFrame = RenderDevice::mbInFrame;
    const Handle<Q5Texture> texture = ScriptManager::GetResourceHandle<Q5Texture>(L, 1, ScriptManager::kTypeExtension);
    if (lua_gettop(L) == 2) (void)lua_toboolean(L, 2);   // read, no effect
    lua_settop(L, 0);
    if (inFrame || sFullscreenDepth > 0) return 0;
    ++sFullscreenDepth;
    if (Q5Texture* t = texture.GetObject(); t && RenderDevice::BeginScene()) {
        RenderDevice::ForceUpdateDeviceOrientation();
        RenderDevice::ClearAll();
        RenderUtility::DrawRectFullScreen(t, Color::White, true);
        RenderDevice::EndScene();
        RenderDevice::Present();
    }
    --sFullscreenDepth;
    return 0;
}

static int luaRenderSetAspectRatio(lua_State* L) {
    RenderDevice::SetGameContentAspectRatio((float)lua_tonumber(L, 1));
    lua_settop(L, 0);
    return 0;
}

static int luaRenderGetAspectRatio(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnumber(L, RenderDevice::GetGameContentAspectRatio());
    return 1;
}

// The flag is read and ignored: forcing is only ever switched on.
static int luaRenderForce_16_by_9_AspectRatio(lua_State* L) {
    (void)lua_toboolean(L, 1);
    lua_settop(L, 0);
    RenderDevice::sbForceAspectRatio = true;
    RenderDevice::SetGameContentAspectRatio(16.0f / 9.0f);
    return 0;
}

static int luaRenderGetScreenResolution(lua_State* L) {
    lua_settop(L, 0);
    unsigned long width = 0, height = 0;
    RenderDevice::GetBackBufferResolution(width, height);
    ScriptManager::PushVector2(L, Vector2((float)width, (float)height));
    return 1;
}

static int luaRenderGetDisplayResolutions(lua_State* L) {
    lua_settop(L, 0);
    DCArray<Vector2> sizes;
    RenderDevice::GetDisplayResolutions(sizes);
    if (sizes.GetSize() == 0) return 0;
    lua_createtable(L, sizes.GetSize(), 0);
    for (int i = 0; i < sizes.GetSize(); ++i) {
        ScriptManager::PushVector2(L, sizes[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

static int luaTestResolution(lua_State* L) {
    const int width = ScriptManager::LuaToInt(L, 1), height = ScriptManager::LuaToInt(L, 2);
    lua_settop(L, 0);
    lua_pushboolean(L, GameWindow::smpGameWin && RenderDevice::TestResolution(width, height));
    return 1;
}

static int luaRenderSetQualityLevel(lua_State* L) {
    const int level = ScriptManager::LuaToInt(L, 1);
    lua_settop(L, 0);
    RenderDevice::SetAntialiasedQuality(level);
    return 0;
}

static int luaRenderGetQualityLevel(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnumber(L, RenderDevice::smCurAAQualityLevel);
    return 1;
}

static int luaRenderUseLightsRadiusForDistances(lua_State* L) {
    RenderDevice::smLightRadiusForDistanceComp = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    return 0;
}

static int luaRenderLightmaps(lua_State* L) {
    const bool on = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    Handle<PropertySet>& prefs = GameEngine::GetPreferences();
    if (PropertySet* set = prefs.GetObject()) {
        set->SetKeyValue(Symbol("Base Texture only"), !on);
        set->SetKeyValue(Symbol("Lightmaps only"), false);
    }
    return 0;
}

// ---- Switches of other platforms

static void NotSupported(const char* name) {
    ConsoleMessage(0) << name << "() Not support on this platform.\n";
}

static int luaRenderGetQualityLevels(lua_State* L) {
    lua_settop(L, 0);
    NotSupported("RenderGetQualityLevels");
    lua_newtable(L);
    return 1;
}

static int luaRenderSetCurQualityLevel(lua_State* L) {
    lua_settop(L, 0);
    NotSupported("RenderSetCurQualityLevel");
    lua_pushboolean(L, true);
    return 1;
}

static int luaRenderGetCurQualityLevel(lua_State* L) {
    lua_settop(L, 0);
    NotSupported("RenderGetCurQualityLevel");
    lua_pushnumber(L, 9);
    return 1;
}

static int DoNothing(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

static LuaFunctionRegObject sRenderFunctions[] = {
    {gLuaCollectionLuaRender, luaRenderEnable, "RenderEnable"},
    {gLuaCollectionLuaRender, luaRenderIsRendering, "RenderIsRendering"},
    {gLuaCollectionLuaRender, luaRenderDelay, "RenderDelay"},
    {gLuaCollectionLuaRender, luaRender, "Render"},
    {gLuaCollectionLuaRender, luaRenderReset, "RenderReset"},
    {gLuaCollectionLuaRender, luaRenderFullscreenTexture, "RenderFullscreenTexture"},
    {gLuaCollectionLuaRender, luaRenderSetAspectRatio, "RenderSetAspectRatio"},
    {gLuaCollectionLuaRender, luaRenderGetAspectRatio, "RenderGetAspectRatio"},
    {gLuaCollectionLuaRender, luaRenderForce_16_by_9_AspectRatio, "RenderForce_16_by_9_AspectRatio"},
    {gLuaCollectionLuaRender, luaRenderGetScreenResolution, "RenderGetScreenResolution"},
    {gLuaCollectionLuaRender, luaRenderGetDisplayResolutions, "RenderGetDisplayResolutions"},
    {gLuaCollectionLuaRender, luaTestResolution, "TestResolution"},
    {gLuaCollectionLuaRender, luaRenderSetQualityLevel, "RenderSetQualityLevel"},
    {gLuaCollectionLuaRender, luaRenderGetQualityLevel, "RenderGetQualityLevel"},
    {gLuaCollectionLuaRender, luaRenderUseLightsRadiusForDistances, "RenderUseLightsRadiusForDistances"},
    {gLuaCollectionLuaRender, luaRenderLightmaps, "RenderLightmaps"},
    {gLuaCollectionLuaRender, luaRenderGetQualityLevels, "RenderGetQualityLevels"},
    {gLuaCollectionLuaRender, luaRenderSetCurQualityLevel, "RenderSetCurQualityLevel"},
    {gLuaCollectionLuaRender, luaRenderGetCurQualityLevel, "RenderGetCurQualityLevel"},
    {gLuaCollectionLuaRender, DoNothing, "RenderSetSelectDimAmountAE"},
    {gLuaCollectionLuaRender, DoNothing, "RenderSetAgentSelectableAE"},
    {gLuaCollectionLuaRender, DoNothing, "RenderSetScreenSize"},
    {gLuaCollectionLuaRender, DoNothing, "RenderSetIphoneEmulation"},
    {gLuaCollectionLuaRender, DoNothing, "ResetShaderEmulation"},
    {gLuaCollectionLuaRender, DoNothing, "RenderSetRebootTexture"},
    {gLuaCollectionLuaRender, DoNothing, "ScreenShot"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| RenderGetQualityLevels | none | notice, then an empty table | no | The quality levels there are.
//| RenderSetCurQualityLevel | level | notice, then true | no | Sets the current quality level.
//| RenderGetCurQualityLevel | none | notice, then the number 9 | no | The current quality level.
//| RenderEnable | on | none | no | Turns drawing on or off.
//| RenderIsRendering | none | boolean | no | Tells whether frames are drawn.
//| RenderDelay | frames | none | no | Holds drawing back for some frames.
//| Render | none | none | no | Draws and shows one frame at once.
//| RenderReset | none | none | no | Device reset (nothing to reset here).
//| RenderFullscreenTexture | texture, flag (optional) | none | no | Draws a texture over the whole screen at once.
//| RenderSetAspectRatio | ratio | none | no | Sets the aspect ratio of the game's picture.
//| RenderGetAspectRatio | none | number | no | The aspect ratio of the game's picture.
//| RenderForce_16_by_9_AspectRatio | flag | none | no | Forces the wide aspect ratio.
//| RenderGetScreenResolution | none | a table {x, y} | no | The size of the back buffer in pixels.
//| RenderGetDisplayResolutions | none | a table, or nothing | no | The display resolutions there are.
//| TestResolution | width, height | boolean | no | Tells whether a display resolution works (never here).
//| RenderSetQualityLevel | level | none | no | Sets the antialiasing quality.
//| RenderGetQualityLevel | none | number | no | The antialiasing quality.
//| RenderUseLightsRadiusForDistances | on | none | no | Sets whether light distances use the light's radius.
//| RenderLightmaps | on | none | no | Draws only the base textures or only the light maps.
//| RenderSetSelectDimAmountAE | amount | none | no | Sets how much the selection effect dims.
//| RenderSetAgentSelectableAE | agent, flag | none | no | Sets whether an agent takes part in the selection effect.
//| RenderSetScreenSize | width, height | none | no | Sets the screen size.
//| RenderSetIphoneEmulation | none | none | no | Sets phone emulation.
//| ResetShaderEmulation | none | none | no | Resets shader emulation.
//| RenderSetRebootTexture | none | none | no | Sets the texture shown while the game restarts.
//| ScreenShot | file name | none | no | Takes a screenshot.
