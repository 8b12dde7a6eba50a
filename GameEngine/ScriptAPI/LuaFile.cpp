// The file functions of the script API (collection gLuaCollectionLuaFile): file
// names, lookups and simple operations through the engine's file system. Names
// from scripts stay inside the game's and the user's folders, and the working
// folder is the file system's own, never the process's.
#include <cctype>

#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/StringMask.h"
#include "Game/GameEngine.h"
#include "Game/UserSpaceScope.h"
#include "Script/LuaFunctionCollection.h"
#include "ScriptAPI/LuaArguments.h"
#include "ScriptAPI/LuaResourceName.h"

namespace {

int ReturnNameOrNil(lua_State* L, const String& text) {
    if (text.empty()) {
        lua_settop(L, 0);
        lua_pushnil(L);
        return 1;
    }
    return LuaReturnText(L, text);
}

FileSysBase* FileSys() { return FileSysBase::pgFileSys; }

// A mask names files of the working folder only: a path part would list any folder.
bool IsBareMask(const char* caller, const String& mask) {
    if (!mask.HasFilePath() && mask.find('\0') == String::npos) return true;
    ConsoleMessage(0, "ScriptError") << caller << ": mask \"" << mask << "\" names a folder\n";
    return false;
}

int luaFileCompleteName(lua_State* L) {
    String name = LuaTextArgument(L, 1);
    String completed = name;
    if (FileSys() && FileSys()->CompleteFileName(completed)) name = completed;
    return LuaReturnText(L, name);
}

int luaFileFindFirst(lua_State* L) {
    const String mask = LuaTextArgument(L, 1);
    const String dirName = LuaTextArgument(L, 2);
    if (!FileSys() || !IsBareMask("FileFindFirst", mask)) return ReturnNameOrNil(L, String());
    UserSpaceScope space;
    FileSys()->SetWorkingDirectory(FileSys()->GetHomeDir(FileSysBase::eHome_GameData));
    if (Ptr<FileSys_Directory> dir = dirName.empty() ? nullptr : FileSys()->FindDirectory(dirName))
        FileSys()->SetWorkingDirectory(dir);
    return ReturnNameOrNil(L, FileSys()->FindFirst(StringMask(mask)));
}

int luaFileFindNext(lua_State* L) {
    const String mask = LuaTextArgument(L, 1);
    if (!FileSys() || !IsBareMask("FileFindNext", mask)) return ReturnNameOrNil(L, String());
    UserSpaceScope space;
    return ReturnNameOrNil(L, FileSys()->FindNext(StringMask(mask)));
}

int luaFileExists(lua_State* L) {
    String name = LuaTextArgument(L, 1).FileName();
    if (!FileSys() || name.empty()) return LuaReturnBoolean(L, false);
    UserSpaceScope space;
    bool exists = FileSys()->ExistResource(name);
    if (!exists && name.Extention().Lowered() == "lua") {
        name.SetExtention("lenc");
        exists = FileSys()->ExistResource(name);
    }
    return LuaReturnBoolean(L, exists);
}

// The operations that change files: the names must stay inside the game's folders.
int luaFileDelete(lua_State* L) {
    const String name = LuaTextArgument(L, 1);
    if (FileSys() && !name.empty() && LuaResourceNameIsConfined("FileDelete", name)) {
        UserSpaceScope space;
        FileSys()->DeleteFile(name);
    }
    return LuaReturnNothing(L);
}

int luaFileCopy(lua_State* L) {
    const String source = LuaTextArgument(L, 1), target = LuaTextArgument(L, 2);
    if (FileSys() && !source.empty() && !target.empty() && LuaResourceNameIsConfined("FileCopy", source) &&
        LuaResourceNameIsConfined("FileCopy", target)) {
        UserSpaceScope space;
        FileSys()->FileCopy(source, target);
    }
    return LuaReturnNothing(L);
}

int Chmod(lua_State* L, const char* caller, int mode) {
    const String name = LuaTextArgument(L, 1);
    if (FileSys() && !name.empty() && LuaResourceNameIsConfined(caller, name)) {
        UserSpaceScope space;
        FileSys()->Chmod(name, mode);
    }
    return LuaReturnNothing(L);
}

int luaFileMakeWriteable(lua_State* L) { return Chmod(L, "FileMakeWriteable", 1); }
int luaFileMakeReadOnly(lua_State* L) { return Chmod(L, "FileMakeReadOnly", 2); }

int HomeName(lua_State* L, int home) { return LuaReturnText(L, FileSys() ? FileSys()->GetHomeDirName(home) : String()); }

int luaFileGetHomeDirectory(lua_State* L) { return HomeName(L, FileSysBase::eHome_GameData); }
int luaFileGetProjectDirectory(lua_State* L) { return HomeName(L, FileSysBase::eHome_Project); }

int luaFileGetUserDirectory(lua_State* L) {
    UserSpaceScope space;
    return HomeName(L, FileSysBase::eHome_User);
}

int luaFileGetWorkingDirectory(lua_State* L) {
    return LuaReturnText(L, FileSys() ? FileSys()->GetWorkingDirectory() : String());
}

int luaFileGetFileName(lua_State* L) { return LuaReturnText(L, LuaTextArgument(L, 1).FileName()); }

int luaFileSetExtention(lua_State* L) {
    String name = LuaTextArgument(L, 1);
    const String ext = LuaTextArgument(L, 2);
    name.SetExtention(ext.c_str());
    return LuaReturnText(L, name);
}

int luaFileStripExtention(lua_State* L) {
    String name = LuaTextArgument(L, 1);
    name.RemoveExtention();
    return LuaReturnText(L, name);
}

// The working folder that relative names use: one the file system knows.
int luaFileSetCWD(lua_State* L) {
    const String path = LuaTextArgument(L, 1);
    Ptr<FileSys_Directory> dir = FileSys() && !path.empty() ? FileSys()->FindDirectory(path) : nullptr;
    if (!dir && FileSys() && !path.empty() && path.back() != '/' && path.back() != '\\')
        dir = FileSys()->FindDirectory(path + "/");
    if (dir) FileSys()->SetWorkingDirectory(dir);
    else ConsoleMessage(0) << "Unable to set current working directory to " << path << "\n";
    return LuaReturnNothing(L);
}

int luaFileIsLastErrorCorruptSaveFile(lua_State* L) { return LuaReturnBoolean(L, false); }
int luaFileClearLastErrorCorruptSaveFile(lua_State* L) { return LuaReturnNothing(L); }

}  // namespace

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaFile, lua##name, #name)
QV_REG(FileCompleteName);
QV_REG(FileFindFirst);
QV_REG(FileFindNext);
QV_REG(FileExists);
QV_REG(FileDelete);
QV_REG(FileIsLastErrorCorruptSaveFile);
QV_REG(FileClearLastErrorCorruptSaveFile);
QV_REG(FileGetHomeDirectory);
QV_REG(FileGetProjectDirectory);
QV_REG(FileGetUserDirectory);
QV_REG(FileGetWorkingDirectory);
QV_REG(FileGetFileName);
QV_REG(FileSetExtention);
QV_REG(FileStripExtention);
QV_REG(FileCopy);
QV_REG(FileMakeWriteable);
QV_REG(FileMakeReadOnly);
QV_REG(FileSetCWD);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| FileFindFirst | mask, directory name | first matching file name, or nil | no | Starts a search of a folder for files matching a mask; the first match.
//| FileFindNext | mask | next matching file name, or nil | no | The next file of the search FileFindFirst began.
//| FileDelete | name | nothing | no | Deletes a file from the user's space.
//| FileCopy | source name, destination name | nothing | no | Copies a file in the user's space.
//| FileMakeWriteable | name | nothing | no | Makes a file in the user's space writeable.
//| FileMakeReadOnly | name | nothing | no | Makes a file in the user's space read-only.
//| FileCompleteName | name | string | no | Completes a file name from the game's folders.
//| FileExists | name | boolean | no | Tells whether a file exists in the game's folders.
//| FileIsLastErrorCorruptSaveFile | none | false | no | Tells whether the last file error was a corrupt save (never here).
//| FileClearLastErrorCorruptSaveFile | none | nothing | no | Forgets a corrupt-save error (nothing to forget here).
//| FileGetHomeDirectory | none | string | no | The name of the game-data home folder.
//| FileGetProjectDirectory | none | string | no | The name of the project home folder.
//| FileGetUserDirectory | none | string | no | The name of the user's folder.
//| FileGetWorkingDirectory | none | string | no | The name of the calling thread's working folder.
//| FileGetFileName | name | string | no | A name with its path removed.
//| FileSetExtention | name, extension | string | no | A name with its extension replaced or added.
//| FileStripExtention | name | string | no | A name with its extension removed.
//| FileSetCWD | path | nothing | no | Refused: the process's working folder is never changed by scripts.
