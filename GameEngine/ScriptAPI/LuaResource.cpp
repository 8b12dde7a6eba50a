// The resource functions of the script API (collection gLuaCollectionLuaResource):
// new resource files of any registered type, loading and preloading into the
// object cache, saving, reverting, unloading and deleting, and manifests of
// the cached names. Names that scripts give stay inside the game's folders,
// and the file system's working folder is given back as it was.
#include <set>

#include "Containers/Set.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/FileSys_Directory.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/StringMask.h"
#include "Game/GameEngine.h"
#include "Game/UserSpaceScope.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaArguments.h"
#include "ScriptAPI/LuaResourceName.h"

namespace {

// User space is on for the scope's life.

// The file system's working folder comes back as it was when the scope ends.
struct KeepWorkingFolder {
    FileSysBase*           mpFs = FileSysBase::pgFileSys;
    Ptr<FileSys_Directory> mpDir = mpFs ? mpFs->GetWorkingDirectoryPtr() : Ptr<FileSys_Directory>();
    KeepWorkingFolder() = default;
    ~KeepWorkingFolder() {
        if (mpFs) mpFs->SetWorkingDirectory(mpDir);
    }
    KeepWorkingFolder(const KeepWorkingFolder&) = delete;
    KeepWorkingFolder& operator=(const KeepWorkingFolder&) = delete;
};

}  // namespace

static String Text(lua_State* L, int index) {
    size_t len = 0;
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &len) : nullptr;
    return text ? String(text, len) : String();
}

static int Boolean(lua_State* L, bool value) {
    lua_settop(L, 0);
    lua_pushboolean(L, value);
    return 1;
}

// The record behind a resource argument (a name typed by its extension, or a
// record's table), or null.
static HandleObjectInfo* RecordArgument(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING && !LuaResourceNameIsConfined("Resource", Text(L, index))) return nullptr;
    HandleObjectInfo* info = ScriptManager::GetResourceHandle(L, index).GetHandleObjectInfo();
    return info == HandleBase::kNotFound ? nullptr : info;
}

static void PushRecord(lua_State* L, HandleObjectInfo* info) {
    if (!ScriptManager::PushHandleRecord(L, info)) lua_pushnil(L);
}

static void LoadDependentResources(HandleObjectInfo* info) {
    void* obj = info->GetHandleObjectPointer();
    if (!obj || PerformMeta_LoadDependantResources(obj, info->mpObjectDescription)) return;
    if (!info->GetObjectName().empty())
        ConsoleMessage(0) << "\"" << info->GetObjectName() << "\": Failed to load all dependant resources.\n";
}

// ---- Create

// The part of the name up to and with its last separator, and the rest.
static void SplitName(const String& name, String& path, String& file) {
    const size_t slash = name.find_last_of("/\\");
    path = slash == String::npos ? String() : String(name.substr(0, slash + 1));
    file = slash == String::npos ? name : String(name.substr(slash + 1));
}

static bool CreateResource(const String& name, bool inUser, bool cacheOnly) {
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!fs || name.empty() || !LuaResourceNameIsConfined("Create", name)) return false;
    String path, file;
    SplitName(name, path, file);
    const KeepWorkingFolder keep;
    const UserSpaceScope userSpace;
    // A folder part is a folder of the chosen home, made level by level.
    const int home = inUser ? FileSysBase::eHome_User : FileSysBase::eHome_GameData;
    if (inUser || path.empty()) fs->GoHome(home);
    const String homeName = fs->GetHomeDirName(home);
    if (homeName.empty()) return false;
    Ptr<FileSys_Directory> dir = path.empty() ? fs->GetHomeDir(home) : fs->CreateDir(homeName + path);
    if (!dir) return false;
    const String full = homeName + path + file;
    if (!dir->FindFirst(StringMask(file)).empty()) {
        ConsoleMessage(0, "ScriptError") << "File \"" << full << "\" already exists!\n";
        return false;
    }
    MetaClassDescription* type = MetaClassDescription::FindMetaClassDescriptionByExtention(file.Extention().c_str());
    if (!type || !type->mGlue.New) return false;
    void* obj = type->New();
    if (!obj) return false;
    String objectName = file;
    PerformMetaOperation(obj, type, nullptr, eMetaOpSetObjectName, nullptr, &objectName);
    if (cacheOnly) {
        if (ObjCacheMgr::spGlobalObjCache && ObjCacheMgr::spGlobalObjCache->AddCachedObject(file, obj, type))
            return true;
        type->Delete(obj);
        return false;
    }
    bool ok = false;
    MetaStream stream;
    if (stream.Open(full, MetaStream::eMetaStream_Write)) {
        ok = PerformMetaSerialize(&stream, obj, type);
        // The file is written at the close: a close that fails is a failure.
        const String written = stream.GetName();
        ok = stream.Close() && ok;
        if (ok) ConsoleMessage(0, "FileSystem") << "Created: \"" << written << "\"\n";
        else ConsoleMessage(0, "ScriptError") << "Create: failed to write \"" << full << "\"\n";
    }
    type->Delete(obj);
    return ok;
}

static int luaCreate(lua_State* L) {
    const int n = lua_gettop(L);
    const String name = Text(L, 1);
    const bool inUser = (n == 2 || n == 3) && lua_toboolean(L, 2);
    const bool cacheOnly = n == 3 && lua_toboolean(L, 3);
    lua_settop(L, 0);
    return Boolean(L, CreateResource(name, inUser, cacheOnly));
}

// ---- Existence, loading and unloading

static int luaResourceExists(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) return Boolean(L, ScriptManager::GetScriptObject(L, 1, false) != nullptr);
    if (lua_type(L, 1) != LUA_TSTRING) return Boolean(L, false);
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    return Boolean(L, cache && cache->FindCachedObject(Text(L, 1)) != nullptr);
}

static int LoadResource(lua_State* L, bool preload) {
    if (lua_type(L, 1) == LUA_TTABLE) {
        if (!ScriptManager::GetScriptObject(L, 1, false)) return lua_gettop(L);
        lua_settop(L, 1);
        return 1;
    }
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_settop(L, 0);
        lua_pushnil(L);
        return 1;
    }
    const String name = Text(L, 1);
    const UserSpaceScope userSpace;
    HandleObjectInfo* info = RecordArgument(L, 1);
    if (info && info->HasObject()) {
        if (preload) LoadDependentResources(info);
        lua_settop(L, 0);
        PushRecord(L, info);
        return 1;
    }
    ConsoleMessage(0) << ScriptManager::GetCurrentLine(L) << (preload ? ": Failed to preload \"" : ": Failed to load \"")
                      << name << "\"\n";
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

static int luaLoad(lua_State* L) { return LoadResource(L, false); }
static int luaPreLoad(lua_State* L) { return LoadResource(L, true); }

static int luaUnloadAll(lua_State* L) {
    if (ObjCacheMgr::spGlobalObjCache) ObjCacheMgr::spGlobalObjCache->FlushAll();
    return LuaReturnNothing(L);
}

static int luaUnload(lua_State* L) {
    if (HandleObjectInfo* info = RecordArgument(L, 1)) info->Unload();
    return LuaReturnNothing(L);
}

static int luaResourceSetNonPurgable(lua_State* L) {
    if (HandleObjectInfo* info = RecordArgument(L, 1)) info->LockAsNotUnloadable(lua_toboolean(L, 2) != 0);
    return LuaReturnNothing(L);
}

// The reload's own result: a revert that did not load is no success.
static int luaRevert(lua_State* L) {
    const UserSpaceScope userSpace;
    HandleObjectInfo* info = RecordArgument(L, 1);
    const String file = lua_gettop(L) >= 2 ? Text(L, 2) : String();
    if (!info || !LuaResourceNameIsConfined("Revert", file)) return Boolean(L, false);
    // Its users (a playing chore, a drawn mesh) hold a locked object directly:
    // reloading would free it under them.
    if (info->mLockCount > 0) {
        ConsoleMessage(0) << "Revert: \"" << info->GetObjectName() << "\" is in use; it is not reloaded\n";
        return Boolean(L, false);
    }
    return Boolean(L, info->Revert(file));
}

static int luaSave(lua_State* L) {
    const UserSpaceScope userSpace;
    HandleObjectInfo* info = RecordArgument(L, 1);
    if (!info) {
        ConsoleMessage(0) << "Save - can't find \n";
        return Boolean(L, false);
    }
    return Boolean(L, info->QuickSave());
}

static int luaSavePrefs(lua_State* L) {
    const UserSpaceScope userSpace;
    return Boolean(L, GameEngine::SavePrefs(true));
}

static int luaResourceSetLoadingCall(lua_State* L) {
    if (ObjCacheMgr::spGlobalObjCache) ObjCacheMgr::spGlobalObjCache->SetLoadingCallback(Text(L, 1));
    return LuaReturnNothing(L);
}

static int luaResourceDelete(lua_State* L) {
    HandleObjectInfo* info = RecordArgument(L, 1);
    if (!info) return Boolean(L, false);
    const String name = info->GetObjectName();
    info->Unload();
    if (const Ptr<ScriptObject> wrapper = ScriptManager::FindScriptObject(info)) wrapper->SetObjectPtr(nullptr, nullptr);
    info->LockAsNotUnloadable(false);
    if (ObjCacheMgr::spGlobalObjCache) ObjCacheMgr::spGlobalObjCache->FlushCachedObject(info);
    const UserSpaceScope userSpace;
    if (FileSysBase::pgFileSys && LuaResourceNameIsConfined("ResourceDelete", name))
        FileSysBase::pgFileSys->DeleteFile(name);
    return Boolean(L, true);
}

static int luaResourceGetName(lua_State* L) {
    const Ptr<ScriptObject> obj = lua_type(L, 1) == LUA_TTABLE ? ScriptManager::GetScriptObject(L, 1, true) : nullptr;
    String name;
    if (obj && obj->GetObjectType() == MetaClassDescription_Typed<HandleObjectInfo>::GetMetaClassDescription())
        name = static_cast<HandleObjectInfo*>(obj->GetObject())->GetObjectName();
    lua_settop(L, 0);
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// ---- Manifests

static int luaResourceSaveManifest(lua_State* L) {
    const String file = Text(L, 1);
    lua_settop(L, 0);
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!cache || !fs || file.empty() || !LuaResourceNameIsConfined("ResourceSaveManifest", file)) return 0;
    std::set<String> names;
    cache->GetCachedObjects(names, String());
    Set<String> manifest;
    for (const String& n : names) manifest.insert(n);
    const KeepWorkingFolder keep;
    const UserSpaceScope userSpace;
    fs->GoHome(FileSysBase::eHome_GameData);
    MetaStream stream;
    if (!stream.Open(file, MetaStream::eMetaStream_Write)) return 0;
    const bool ok = PerformMetaSerialize(&stream, &manifest);
    if (!(stream.Close() && ok))
        ConsoleMessage(0, "ScriptError") << "ResourceSaveManifest: failed to write \"" << file << "\"\n";
    return 0;
}

static int luaResourceLoadManifest(lua_State* L) {
    const String file = Text(L, 1);
    lua_settop(L, 0);
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!fs || file.empty() || !LuaResourceNameIsConfined("ResourceLoadManifest", file)) return 0;
    Set<String> manifest;
    {
        const KeepWorkingFolder keep;
        fs->GoHome(FileSysBase::eHome_GameData);
        MetaStream stream;
        if (!stream.Open(file, MetaStream::eMetaStream_Read)) return 0;
        const bool ok = PerformMetaSerialize(&stream, &manifest);
        if (!(stream.Close() && ok)) return 0;
    }
    for (const String& name : manifest) {
        MetaClassDescription* type = MetaClassDescription::FindMetaClassDescriptionByExtention(name.Extention().c_str());
        if (!type || !LuaResourceNameIsConfined("ResourceLoadManifest", name)) continue;
        HandleBase handle(name, type);
        HandleObjectInfo* info = handle.GetHandleObjectInfo();
        if (info && info != HandleBase::kNotFound && info->HasObject()) LoadDependentResources(info);
    }
    return 0;
}

static int luaResourcePurgeUnreferencedObjects(lua_State* L) { return lua_gettop(L); }

static LuaFunctionRegObject sResourceFunctions[] = {
    {gLuaCollectionLuaResource, luaCreate, "Create"},
    {gLuaCollectionLuaResource, luaResourceExists, "ResourceExists"},
    {gLuaCollectionLuaResource, luaLoad, "Load"},
    {gLuaCollectionLuaResource, luaPreLoad, "PreLoad"},
    {gLuaCollectionLuaResource, luaUnloadAll, "UnloadAll"},
    {gLuaCollectionLuaResource, luaUnload, "Unload"},
    {gLuaCollectionLuaResource, luaResourceSetNonPurgable, "ResourceSetNonPurgable"},
    {gLuaCollectionLuaResource, luaRevert, "Revert"},
    {gLuaCollectionLuaResource, luaSave, "Save"},
    {gLuaCollectionLuaResource, luaSavePrefs, "SavePrefs"},
    {gLuaCollectionLuaResource, luaResourceSetLoadingCall, "ResourceSetLoadingCall"},
    {gLuaCollectionLuaResource, luaResourceDelete, "ResourceDelete"},
    {gLuaCollectionLuaResource, luaResourceGetName, "ResourceGetName"},
    {gLuaCollectionLuaResource, luaResourceSaveManifest, "ResourceSaveManifest"},
    {gLuaCollectionLuaResource, luaResourceLoadManifest, "ResourceLoadManifest"},
    {gLuaCollectionLuaResource, LuaReturnNothing, "ResourcePurge"},
    {gLuaCollectionLuaResource, luaResourcePurgeUnreferencedObjects, "ResourcePurgeUnreferencedObjects"},
    {gLuaCollectionLuaResource, LuaReturnNothing, "ResourcePurgeToCeiling"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| Create | file name, optional in-user-folder flag, optional cache-only flag | boolean | no | Creates a new resource of the type its name's extension names.
//| Revert | resource, optional file name | boolean | no | Loads a resource again from its file.
//| ResourceDelete | resource, optional second argument (read, not used) | boolean | no | Deletes a resource's file.
//| ResourceSaveManifest | file name | nothing | no | Writes the names of every loaded resource to a file.
//| ResourceLoadManifest | file name | nothing | no | Loads every resource a manifest file names.
//| ResourceExists | resource name or table | boolean | no | Tells whether a resource exists.
//| Load | resource name or table | the resource's table, or nil | no | Loads a resource and gives it.
//| PreLoad | resource name or table | the resource's table, or nil | no | Loads a resource ahead of its use.
//| UnloadAll | none | nothing | no | Unloads every resource that can be unloaded.
//| Unload | resource | nothing | no | Unloads a resource.
//| ResourceSetNonPurgable | resource, flag | nothing | no | Keeps a resource from being unloaded, or lets it go.
//| Save | resource | boolean | no | Writes a resource back to its file.
//| SavePrefs | none | boolean | no | Writes the engine's preferences.
//| ResourceSetLoadingCall | script function name (string) | nothing | no | Names a script function called while resources load.
//| ResourceGetName | resource table | string | no | The name of a resource.
//| ResourcePurge | name, optional flag | nothing | no | Resource purge (does nothing).
//| ResourcePurgeUnreferencedObjects | any | its arguments, unchanged | no | Resource purge (does nothing).
//| ResourcePurgeToCeiling | number | nothing | no | Resource purge (does nothing).
