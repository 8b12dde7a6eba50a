// The platform functions of the script API (collection gLuaCollectionLuaPlatform):
// sign-in, achievements, the store, the user context and the global data
// store, forwarded to the platform object. A platform that must wait for its
// service puts the calling thread to sleep, and the call then yields it.
#include "Game/Platform.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaPlatformCalls.h"

static int luaPlatformGlobalData_Set(lua_State* L) {
    const String key = LuaPlatformText(L, 1), name = LuaPlatformText(L, 2);
    const int type = lua_type(L, 3);
    const bool storable = type == LUA_TSTRING || type == LUA_TNUMBER;
    const String value = storable ? LuaPlatformText(L, 3) : String();
    lua_settop(L, 0);
    Platform* platform = Platform::smInstance;
    lua_pushboolean(L, storable && platform && platform->GlobalData_Set(key, name, value));
    return 1;
}

static int luaPlatformGlobalData_Get(lua_State* L) {
    const String key = LuaPlatformText(L, 1), name = LuaPlatformText(L, 2);
    lua_settop(L, 0);
    String value;
    if (Platform* platform = Platform::smInstance)
        if (!platform->GlobalData_Get(key, name, value)) value.clear();
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

static int luaPlatformSetUserContext(lua_State* L) {
    const String name = LuaPlatformText(L, 1), value = LuaPlatformText(L, 2);
    lua_settop(L, 0);
    if (Platform* platform = Platform::smInstance) platform->SetUserContext(name, value);
    return 0;
}

static int luaPlatformUnlockAchievement(lua_State* L) {
    const String name = LuaPlatformText(L, 1);
    lua_settop(L, 0);
    if (Platform* platform = Platform::smInstance) platform->UnlockAchievement(name);
    return 0;
}

static int luaPlatformGetAchievements(lua_State* L) {
    lua_settop(L, 0);
    return LuaPlatformGetAchievements(L);
}

static int luaPlatformOpenAchivementUI(lua_State* L) {
    lua_settop(L, 0);
    return LuaPlatformOpenAchievementUI(L);
}

static int luaPlatformOpenStore(lua_State* L) {
    const String name = LuaPlatformText(L, 1);
    lua_settop(L, 0);
    if (Platform* platform = Platform::smInstance) platform->OpenStore(name);
    return 0;
}

static int luaIsRunningFromPack(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, Platform::smInstance && Platform::smInstance->IsRunningFromPack());
    return 1;
}

static int luaPlatformRequestSignIn(lua_State* L) {
    const bool flag = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    return LuaPlatformRequestSignIn(L, flag);
}

static int luaPlatformIsUserSpaceAvailable(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, LuaPlatformIsUserSpaceAvailable());
    return 1;
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaPlatform, lua##name, #name)
QV_REG(PlatformGlobalData_Set);
QV_REG(PlatformGlobalData_Get);
QV_REG(PlatformSetUserContext);
QV_REG(PlatformUnlockAchievement);
QV_REG(PlatformGetAchievements);
QV_REG(PlatformOpenAchivementUI);
QV_REG(PlatformOpenStore);
QV_REG(IsRunningFromPack);
QV_REG(PlatformRequestSignIn);
QV_REG(PlatformIsUserSpaceAvailable);
#undef QV_REG

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| PlatformGlobalData_Set | key, value name, value | boolean | no | Stores a value in the platform's data store.
//| PlatformGlobalData_Get | key, value name | string | no | Reads a value from the platform's data store.
//| PlatformSetUserContext | context name, value | nothing | no | Sets a user context value of the platform.
//| PlatformUnlockAchievement | achievement name | nothing | no | Unlocks an achievement.
//| PlatformGetAchievements | none | what the platform pushes (nil on this platform) | when the platform asks | The achievements, waiting for the platform if it asks.
//| PlatformOpenAchivementUI | none | nothing | when the platform asks | Shows the achievements, waiting for the platform if it asks.
//| PlatformOpenStore | store item name | nothing | no | Opens the platform's store.
//| IsRunningFromPack | none | boolean | no | Tells whether the game runs from a pack.
//| PlatformRequestSignIn | flag | see Data model | when the platform asks | Asks the player to sign in, waiting for the platform if it asks.
//| PlatformIsUserSpaceAvailable | none | boolean | no | Tells whether the user's space is there (always here).
