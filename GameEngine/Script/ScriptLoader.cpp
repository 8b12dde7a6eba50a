// Script loading: finds the plain or enciphered file, reads it into the
// scratch buffer (or a heap block) and hands it to the Lua compiler in one piece.
#include "Script/ScriptLoader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "FileSystem/Blowfish.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/String.h"
#include "Foundation/Thread.h"
#include "Foundation/iPhoneHeap.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "lauxlib.h"

namespace {
struct ReaderState {
    const char* mpData;
    size_t      mSize;
    size_t      mPos;
};
}  // namespace

// Gives the whole buffer on the first call, nothing afterwards.
static const char* qvnGetF(lua_State*, void* ud, size_t* size) {
    ReaderState* r = static_cast<ReaderState*>(ud);
    *size = r->mSize - r->mPos;
    r->mPos = r->mSize;
    return *size ? r->mpData : nullptr;
}

// Pushes "cannot read NAME: why" in place of the chunk name at nameIndex.
static int FileError(lua_State* L, int nameIndex, const String& why) {
    const String text = "cannot read " + String(lua_tostring(L, nameIndex) + 1) + ": " + why;
    lua_pushstring(L, text.c_str());
    lua_remove(L, nameIndex);
    return LUA_ERRFILE;
}

static FileInterface* OpenScript(const String& name) {
    FileSysBase* fs = FileSysBase::pgFileSys;
    return fs ? fs->OpenFile(name, eFileMode_Read, eFileType_Ordinary) : nullptr;
}

int qvn_luaL_loadfile(lua_State* L, const char* filename) {
    if (!filename) {
        lua_pushliteral(L, "cannot read stdin: scripts are loaded by name");
        return LUA_ERRFILE;
    }
    const int nameIndex = lua_gettop(L) + 1;
    lua_pushfstring(L, "@%s", filename);
    const String name(filename);
    String lencName(name);
    lencName.SetExtention("lenc");
    errno = 0;
    FileInterface* file = OpenScript(name);
    bool enciphered = file && name == lencName;
    if (!file) {
        file = OpenScript(lencName);
        enciphered = file != nullptr;
    }
    if (!file) {
        lua_pushfstring(L, "cannot read %s: %s", lua_tostring(L, nameIndex) + 1, std::strerror(errno ? errno : ENOENT));
        lua_remove(L, nameIndex);
        return LUA_ERRFILE;
    }
    ObjCacheMgr::ShowProgress();
    const int64_t fileSize = file->FileSize();
    // The text and its terminating zero share one int-sized block: size + 1 must fit an int.
    if (fileSize < 0 || fileSize > INT_MAX - 1) {
        FileSysBase::pgFileSys->CloseFile(file);
        return FileError(L, nameIndex, String((unsigned long long)std::max<int64_t>(fileSize, 0)) +
                                           " bytes is more than a script may hold");
    }
    const int size = (int)fileSize;
    const bool scratch = Thread::GetTempBufferSize() >= size + 1 && !Thread::IsTempBufferLocked();
    char* buffer = static_cast<char*>(scratch ? Thread::LockTempBuffer() : iPhoneHeap::Alloc(size + 1));
    if (!buffer) {
        FileSysBase::pgFileSys->CloseFile(file);
        lua_pushfstring(L, "cannot read %s: out of memory", filename);
        lua_remove(L, nameIndex);
        return LUA_ERRMEM;
    }
    const int got = size > 0 ? file->Read(buffer, size) : 0;
    FileSysBase::pgFileSys->CloseFile(file);
    int status = LUA_ERRFILE;
    if (got == size) {
        if (enciphered) {
            Blowfish cipher;
            cipher.Reset();
            cipher.Decrypt(buffer, (unsigned)(size - size % 8));
        }
        buffer[size] = 0;
        ReaderState reader{buffer, (size_t)size, 0};
        status = lua_load(L, qvnGetF, &reader, filename);
    }
    if (scratch) Thread::ReleaseTempBuffer();
    else iPhoneHeap::Free(buffer);
    // A script that does not read whole is not run in part (or as nothing).
    if (got != size)
        return FileError(L, nameIndex, String(std::max(got, 0)) + " of " + String(size) + " bytes read");
    lua_remove(L, nameIndex);
    return status;
}
