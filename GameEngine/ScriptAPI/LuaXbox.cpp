// The console-service functions of the script API (collection
// gLuaCollectionLuaXbox): profiles, achievements, storage, rich presence,
// the marketplace and the joystick. The calls this platform has an equivalent
// for go to the platform object; the rest answer as a console that is always
// signed in, online and connected, with no stats, friends or system messages.
// None of the "AndWait" functions here waits.
#include "Game/Platform.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaPlatformCalls.h"
#include "ScriptAPI/LuaFixedAnswers.h"
#include "ScriptAPI/LuaRegistration.h"

static constexpr lua_CFunction Nothing = LuaFixedAnswer::Nothing;

static constexpr lua_CFunction True = LuaFixedAnswer::True;

static constexpr lua_CFunction False = LuaFixedAnswer::False;

static constexpr lua_CFunction Nil = LuaFixedAnswer::Nil;

static int luaStartPlayingGame(lua_State* L) {
    lua_settop(L, 0);
    return LuaPlatformRequestSignIn(L, true);
}

static int luaStopPlayingGame(lua_State* L) {
    lua_settop(L, 0);
    return LuaPlatformRequestSignIn(L, false);
}

static int luaGetAchievements(lua_State* L) {
    lua_settop(L, 0);
    return LuaPlatformGetAchievements(L);
}

static int luaShowAchievementsUI(lua_State* L) {
    lua_settop(L, 0);
    return LuaPlatformOpenAchievementUI(L);
}

static int luaWriteAchievement(lua_State* L) {
    const String name = LuaPlatformText(L, 1);
    lua_settop(L, 0);
    if (Platform* platform = Platform::smInstance) platform->UnlockAchievement(name);
    return 0;
}

static int luaSetRichPresenceGameState(lua_State* L) {
    const String state = LuaPlatformText(L, 1);
    lua_settop(L, 0);
    if (Platform* platform = Platform::smInstance) platform->SetUserContext("GameState", state);
    return 0;
}

// The second argument (a number) is read and not used.
static int luaShowMarketplaceUI(lua_State* L) {
    const String offer = lua_gettop(L) >= 1 ? LuaPlatformText(L, 1) : String();
    (void)lua_tonumber(L, 2);
    lua_settop(L, 0);
    if (Platform* platform = Platform::smInstance) platform->OpenStore(offer);
    return 0;
}

static int UserSpaceAvailable(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, LuaPlatformIsUserSpaceAvailable());
    return 1;
}

static int luaGetConnectionStatus(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, "Connected");
    return 1;
}

static int luaGetCurrentUserXUID(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, "");
    return 1;
}

#define QV_LUA_COLLECTION gLuaCollectionLuaXbox
// A fixed answer under the function's own name.
QV_REG(StartPlayingGame);
QV_REG(StopPlayingGame);
QV_REG_AS(SetMessagesWhileLoading, Nothing);
QV_REG_AS(IsStorageSelected, UserSpaceAvailable);
QV_REG_AS(IsUserSignedIn, UserSpaceAvailable);
QV_REG_AS(IsUserOnline, True);
QV_REG(GetConnectionStatus);
QV_REG_AS(SetContentName, Nothing);
QV_REG_AS(SetContentSize, Nothing);
QV_REG(GetCurrentUserXUID);
QV_REG_AS(StorageDeviceErrorOnRemoval, Nothing);
QV_REG_AS(IsSaveGameCorrupt, False);
QV_REG_AS(IsSystemUIShowing, False);
QV_REG_AS(GetPrefsLoaded, UserSpaceAvailable);
QV_REG_AS(ShowStorageDeviceSelectionUI, Nothing);
QV_REG(ShowAchievementsUI);
QV_REG(ShowMarketplaceUI);
QV_REG_AS(ShowGamerCardUI, Nothing);
QV_REG_AS(ShowSignInUI, Nothing);
QV_REG_AS(GameRelaunched, False);
QV_REG(SetRichPresenceGameState);
QV_REG_AS(SetNotifyPositionUI, Nothing);
QV_REG(WriteAchievement);
QV_REG_AS(WriteGamerPicture, Nothing);
QV_REG_AS(InputEnableJoystick, Nothing);
QV_REG_AS(InputIsJoystickEnabled, True);
QV_REG_AS(InputSetJoystickDeadzone, Nothing);
QV_REG_AS(InputSetCursorLimits, Nothing);
QV_REG_AS(UpdateStatsAndWait, Nothing);
QV_REG_AS(GetStats, Nil);
QV_REG_AS(GetStatsMeta, Nil);
QV_REG_AS(UpdateStatInt64, Nothing);
QV_REG_AS(UpdateAchievementsAndWait, Nothing);
QV_REG(GetAchievements);
QV_REG_AS(UpdateProfileAndWait, Nothing);
QV_REG_AS(GetProfile, Nil);
QV_REG_AS(UpdateFriendsAndWait, Nothing);
QV_REG_AS(GetFriends, Nil);
QV_REG_AS(ShowSystemMessageUI, False);
#undef QV_LUA_COLLECTION
