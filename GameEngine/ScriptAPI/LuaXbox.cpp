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

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaXbox, lua##name, #name)
// A fixed answer under the function's own name.
#define QV_REG_AS(name, answer)                              \
    static int lua##name(lua_State* L) { return answer(L); } \
    QV_REG(name)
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
#undef QV_REG_AS
#undef QV_REG

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| StartPlayingGame | none | see Data model | when the platform asks | Asks the player to sign in, waiting for the platform if it asks.
//| StopPlayingGame | none | see Data model | when the platform asks | Signs the player out, waiting for the platform if it asks.
//| SetMessagesWhileLoading | any | nothing | no | Loading messages (does nothing).
//| IsStorageSelected | none | boolean | no | Tells whether storage is chosen (always here).
//| IsUserSignedIn | none | boolean | no | Tells whether the player is signed in (always here).
//| IsUserOnline | any | true | no | Tells whether the player is online (always here).
//| GetConnectionStatus | any | "Connected" | no | The network connection's status.
//| SetContentName | any | nothing | no | Content name (does nothing).
//| SetContentSize | any | nothing | no | Content size (does nothing).
//| GetCurrentUserXUID | any | the empty string | no | The player's online id (empty here).
//| StorageDeviceErrorOnRemoval | any | nothing | no | Storage removal handling (does nothing).
//| IsSaveGameCorrupt | any | false | no | Tells whether a save is corrupt (never here).
//| IsSystemUIShowing | any | false | no | Tells whether system screens show (never here).
//| GetPrefsLoaded | none | boolean | no | Tells whether the preferences are loaded (always here).
//| ShowStorageDeviceSelectionUI | any | nothing | no | Storage selection screen (does nothing).
//| ShowAchievementsUI | none | nothing | when the platform asks | Shows the achievements, waiting for the platform if it asks.
//| ShowMarketplaceUI | optional offer name, optional number (read, not used) | nothing | no | Opens the platform's store at an offer.
//| ShowGamerCardUI | any | nothing | no | Player card screen (does nothing).
//| ShowSignInUI | any | nothing | no | Sign-in screen (does nothing).
//| GameRelaunched | any | false | no | Tells whether the game was relaunched (never here).
//| SetRichPresenceGameState | state text | nothing | no | Sets the game state the platform shows.
//| SetNotifyPositionUI | any | nothing | no | Notification position (does nothing).
//| WriteAchievement | achievement name | nothing | no | Unlocks an achievement.
//| WriteGamerPicture | any | nothing | no | Player picture (does nothing).
//| InputEnableJoystick | flag | nothing | no | Joystick switch (does nothing).
//| InputIsJoystickEnabled | any | true | no | Tells whether the joystick is on (always here).
//| InputSetJoystickDeadzone | number | nothing | no | Joystick dead zone (does nothing).
//| InputSetCursorLimits | four numbers | nothing | no | Cursor limits (does nothing).
//| UpdateStatsAndWait | one or two numbers | nothing | no | Statistics update (does nothing; does not wait).
//| GetStats | any | nil | no | The player's statistics (none here).
//| GetStatsMeta | any | nil | no | The statistics' descriptions (none here).
//| UpdateStatInt64 | two ids, stat name, number | nothing | no | Statistic update (does nothing).
//| UpdateAchievementsAndWait | one or two numbers | nothing | no | Achievements update (does nothing; does not wait).
//| GetAchievements | none | what the platform pushes (nil here) | when the platform asks | The achievements, waiting for the platform if it asks.
//| UpdateProfileAndWait | one or two numbers | nothing | no | Profile update (does nothing; does not wait).
//| GetProfile | any | nil | no | The player's profile (none here).
//| UpdateFriendsAndWait | one or two numbers | nothing | no | Friends update (does nothing; does not wait).
//| GetFriends | any | nil | no | The player's friends (none here).
//| ShowSystemMessageUI | any | false | no | System message screen (never shows here).
