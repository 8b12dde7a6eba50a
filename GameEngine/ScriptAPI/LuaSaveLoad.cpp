// The save-load functions of the script API (collection gLuaCollectionLuaSaveLoad):
// saving and loading games, incremental save names, runtime property sets and
// save-game pictures.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "FileSystem/FileSysBase.h"
#include "Foundation/StringMask.h"
#include "Game/GameEngine.h"
#include "Game/UserSpaceScope.h"
#include "GameRules/SaveLoadManager.h"
#include "ObjectModel/PropertySet.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaArguments.h"
#include "ScriptAPI/SaveGameNames.h"

namespace {

int ReturnNil(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

template <class T>
int ReturnHandle(lua_State* L, const Handle<T>& handle) {
    lua_settop(L, 0);
    if (handle.IsEmpty() || ScriptManager::PushHandle(L, handle) == 0) lua_pushnil(L);
    return 1;
}

FileSysBase* FileSys() { return FileSysBase::pgFileSys; }

// The user folder becomes the working folder (the file system's, not the process's).
void WorkInUserFolder() {
    if (FileSys()) FileSys()->SetWorkingDirectory(FileSys()->GetHomeDir(FileSysBase::eHome_User));
}

int luaSaveGame(lua_State* L) {
    String name = LuaTextArgument(L, 1).FileName();
    if (name.empty()) return ReturnNil(L);
    WorkInUserFolder();
    name.SetExtention("save");
    if (!SaveLoadManager::Save(name)) return ReturnNil(L);
    return LuaReturnText(L, name);
}

// The new name when the save was written, nil when it failed.
int luaSaveGameIncremental(lua_State* L) {
    const String given = LuaTextArgument(L, 1);
    if (given.empty()) return LuaReturnText(L, String());
    const String base = IncrementalSaveBase(given);
    std::vector<String> existing;
    {
        UserSpaceScope space;
        WorkInUserFolder();
        const StringMask mask("*" + base + "*.save");
        if (FileSys())
            for (String f = FileSys()->FindFirst(mask); !f.empty(); f = FileSys()->FindNext(mask)) existing.push_back(f);
    }
    const String name = NextIncrementalSaveName(base, existing);
    if (!SaveLoadManager::Save(name)) return ReturnNil(L);
    return LuaReturnText(L, name);
}

int luaLoadGame(lua_State* L) {
    const String name = LuaTextArgument(L, 1);
    if (!name.empty()) {
        RenderDevice::mRenderDelayFrames = std::max(RenderDevice::mRenderDelayFrames, 3);
        SaveLoadManager::Load(name);
    }
    return LuaReturnNothing(L);
}

int luaNewGame(lua_State* L) {
    SaveLoadManager::NewGame(LuaTextArgument(L, 1));
    return LuaReturnNothing(L);
}

int luaSaveLoadGetRuntimeProperties(lua_State* L) {
    return ReturnHandle(L, SaveLoadManager::GetRuntimeProperties(LuaTextArgument(L, 1)));
}

int luaSaveLoadClearRuntimeProperties(lua_State* L) {
    SaveLoadManager::ClearRuntimeProperties(false);
    return LuaReturnNothing(L);
}

int luaCacheSaveGameImage(lua_State* L) {
    SaveLoadManager::CaptureSaveGameImage();
    return LuaReturnNothing(L);
}

int luaGetSaveGameImage(lua_State* L) { return ReturnHandle(L, SaveLoadManager::GetSaveGameImage(LuaTextArgument(L, 1))); }

// Numbers below zero, not numbers or too large count as 0 or the largest amount.
unsigned long Amount(lua_State* L, int index) {
    const double v = lua_tonumber(L, index);
    if (!(v > 0.0)) return 0;
    return v >= 4294967295.0 ? 4294967295ul : (unsigned long)v;
}

int luaSaveLoadHasAvailableSpace(lua_State* L) {
    Ptr<FileSys_Directory> home = FileSys() ? FileSys()->GetHomeDir(FileSysBase::eHome_User) : nullptr;
    const bool room = home && home->HasAvailableSpace(Amount(L, 1), Amount(L, 2), true);
    lua_settop(L, 0);
    lua_pushboolean(L, room);
    return 1;
}

int luaSaveLoadRemoveUserFiles(lua_State* L) {
    UserSpaceScope space;
    if (Ptr<FileSys_Directory> home = FileSys() ? FileSys()->GetHomeDir(FileSysBase::eHome_User) : nullptr) {
        std::set<String> names;
        home->GetResourceNames(names, StringMask("*.*"));
        for (const String& name : names) home->DeleteFile(name);
    }
    return LuaReturnNothing(L);
}

int luaSaveLoadCreateBanner(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, false);
    return 1;
}

int luaSaveLoadGetSystemWriteOpUnderwayMessage(lua_State* L) { return LuaReturnText(L, String()); }
int luaSaveLoadPreSave(lua_State* L) { return LuaReturnNothing(L); }
int luaSaveLoadPostSave(lua_State* L) { return LuaReturnNothing(L); }
int luaSaveLoadSetSaveDisplayName(lua_State* L) { return lua_gettop(L); }

}  // namespace

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaSaveLoad, lua##name, #name)
QV_REG(SaveLoadPreSave);
QV_REG(SaveLoadPostSave);
QV_REG(SaveLoadRemoveUserFiles);
QV_REG(SaveLoadHasAvailableSpace);
QV_REG(SaveLoadCreateBanner);
QV_REG(SaveGame);
QV_REG(SaveGameIncremental);
QV_REG(LoadGame);
QV_REG(NewGame);
QV_REG(CacheSaveGameImage);
QV_REG(GetSaveGameImage);
QV_REG(SaveLoadClearRuntimeProperties);
QV_REG(SaveLoadGetRuntimeProperties);
QV_REG(SaveLoadSetSaveDisplayName);
QV_REG(SaveLoadGetSystemWriteOpUnderwayMessage);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| SaveLoadPreSave | none | nothing | no | Before-save hook (does nothing).
//| SaveLoadPostSave | none | nothing | no | After-save hook (does nothing).
//| SaveLoadRemoveUserFiles | none | nothing | no | Deletes the user's files that match a mask.
//| SaveLoadHasAvailableSpace | two numbers | boolean | no | Tells whether the user's space has room.
//| SaveLoadCreateBanner | none | false | no | Save banner (never made here).
//| SaveGame | save name, optional flag (read; it has no effect) | the file name written, or nil | no | Saves the game.
//| SaveGameIncremental | base name, optional flag (as for SaveGame) | the new save file name; an empty string when the base name is empty | no | Saves the game under the next free numbered name.
//| LoadGame | save name | nothing | no | Loads a saved game.
//| NewGame | script or save name | nothing | no | Starts a new game from a script or save.
//| CacheSaveGameImage | none | nothing | no | Keeps the current picture as the next save's thumbnail.
//| GetSaveGameImage | save file name | the thumbnail texture's table, or nil | no | The thumbnail of a saved game.
//| SaveLoadClearRuntimeProperties | none | nothing | no | Forgets the runtime properties kept for saves.
//| SaveLoadGetRuntimeProperties | name | the runtime property set as a handle value, or nil | no | The runtime properties kept for a save.
//| SaveLoadSetSaveDisplayName | any | its arguments, unchanged | no | Save display name (does nothing).
//| SaveLoadGetSystemWriteOpUnderwayMessage | none | string | no | The system's saving message (empty here).
