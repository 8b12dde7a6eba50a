// Script loading: finds the plain or enciphered file, reads it into the
// scratch buffer (or a heap block) and hands it to the Lua compiler in one piece.
#include "Script/ScriptLoader.h"

#include <cerrno>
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
    const int size = file->FileSize();
    const bool scratch = Thread::GetTempBufferSize() >= size + 1 && !Thread::IsTempBufferLocked();
    char* buffer = static_cast<char*>(scratch ? Thread::LockTempBuffer() : iPhoneHeap::Alloc(size + 1));
    int status = LUA_ERRMEM;
    if (buffer) {
        const int got = file->Read(buffer, size);
        FileSysBase::pgFileSys->CloseFile(file);
        file = nullptr;
        const int length = got > 0 ? got : 0;
        // A script that does not read whole is not run in part (or as nothing).
        if (got != size) {
            if (scratch) Thread::ReleaseTempBuffer();
            else iPhoneHeap::Free(buffer);
            lua_pushfstring(L, "cannot read %s: %d of %d bytes read", lua_tostring(L, nameIndex) + 1, length, size);
            lua_remove(L, nameIndex);
            return LUA_ERRFILE;
        }
        if (enciphered) {
            Blowfish cipher;
            cipher.Reset();
            cipher.Decrypt(buffer, (unsigned)(length - length % 8));
        }
        buffer[length] = 0;
        ReaderState reader{buffer, (size_t)length, 0};
        status = lua_load(L, qvnGetF, &reader, filename);
        if (scratch) Thread::ReleaseTempBuffer();
        else iPhoneHeap::Free(buffer);
    } else {
        lua_pushfstring(L, "cannot read %s: out of memory", filename);
    }
    if (file) FileSysBase::pgFileSys->CloseFile(file);
    lua_remove(L, nameIndex);
    return status;
}
