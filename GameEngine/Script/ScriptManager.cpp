// The Lua state's life cycle: building it (libraries, loggers, collections,
// key references, prelude, metatables), running files and command texts,
// calls into Lua from engine code, the per-frame step and teardown.
#include "Script/ScriptManager.h"

#include <cstring>

#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PropertySet.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Script/LUAFunction.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/LuaHeap.h"
#include "Script/ScriptLoader.h"
#include "Script/LuaInterrupt.h"
#include "Script/ScriptServices.h"
#include "lauxlib.h"
#include "lualib.h"

// What this file needs of the layers above it.
static ScriptManager::Services& Above() { return GetScriptServices().mManager; }

lua_State*        ScriptManager::spGlobalState = nullptr;
lua_State*        ScriptManager::smpExecutingState = nullptr;
Ptr<ScriptObject> ScriptManager::smpExecutingThread;
bool              ScriptManager::sbAllowYield = true;
String            ScriptManager::smLoadFile;
bool              ScriptManager::smLoadFileFromLoadGame = false;
String            ScriptManager::sMostRecentFile;
std::vector<int>  ScriptManager::sOnAgentCreateFuncId;
int               ScriptManager::smKeyRefs[kNumKeyRefs];
int               ScriptManager::smCoroutineResumeRef = -1;
int               ScriptManager::smCreateCoroutineRef = -1;
int               ScriptManager::smResumeCoroutineRef = -1;
int               ScriptManager::qvPropertySetMetaTableId = -1;
int               ScriptManager::qvSymbolMetaTableId = -1;
int               ScriptManager::qvGarbageCollectedScriptObjectMetaTableId = -1;
int               ScriptManager::qvScriptObjectMetaTableId = -1;
const void*       ScriptManager::smpScriptObjectMetaTable = nullptr;
const void*       ScriptManager::smpGarbageCollectedScriptObjectMetaTable = nullptr;
bool              ScriptManager::sbShuttingDown = false;

static const char* const kKeyTexts[ScriptManager::kNumKeyRefs] = {
    "__ScriptObject", "x", "y", "z", "w", "r", "g", "b", "a", "code", "type",
    "controller", "agent", "agentName", "yaw", "pitch", "min", "max"};

// Compiled into every state. Its first line names qvCreateCoroutine, so the
// chunk's name marks prelude frames for GetCurrentLine.
static const char kPrelude[] =
    "function qvCreateCoroutine(func)\n"
    "  return coroutine.create(func)\n"
    "end\n"
    "function qvResumeCoroutine(func, ...)\n"
    "  return coroutine.resume(func, ...)\n"
    "end\n"
    "_qvbCollectGlobals = true\n"
    "function qvSetErrorOnGlobalCreation()\n"
    "  _qvbCollectGlobals = false\n"
    "end\n"
    "function qvDoSystemFile(file)\n"
    "  _qvbCollectGlobals = true\n"
    "  dofile(file)\n"
    "end\n"
    "function qvFixupLua50Script(t)\n"
    "  t = string.gsub(t, \"%f[%w]for ([ %w,_]+) in +([%w_.]+) +do%f[%W]\", \"for %1 in pairs( %2 ) do\")\n"
    "  return t\n"
    "end\n";

// ---- Loggers

static int AlertLogger(lua_State* L) {
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i)
        if (lua_type(L, i) == LUA_TSTRING) ConsoleMessage(0, "ScriptError") << lua_tostring(L, i) << "\n";
    return 0;
}

static void AppendScriptObjectText(String& line, lua_State* L, int index) {
    const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, index, true);
    if (obj && obj->GetType() == ScriptObject::kScriptObjectSymbol) {
        line += "symbol: \"" + obj->GetSymbol().GetToolString() + "\"";
        return;
    }
    String name;
    if (obj && obj->GetObject() && obj->GetObjectType())
        PerformMetaOperation(obj->GetObject(), obj->GetObjectType(), nullptr, eMetaOpGetObjectName, nullptr, &name);
    line += "\"" + name + "\"";
}

static int OutputLogger(lua_State* L) {
    const int n = lua_gettop(L);
    String line;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        if (ScriptManager::IsScriptObject(L, i)) {
            AppendScriptObjectText(line, L, i);
            continue;
        }
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (const char* s = lua_tostring(L, -1)) line += s;
        lua_pop(L, 1);
    }
    ConsoleMessage(0, "ScriptOutput") << line << "\n";
    return 0;
}

static int PanicHandler(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    ConsoleMessage(0) << "PANIC: unprotected error in call to Lua API" << (text ? text : "") << "\n";
    return 0;
}

// A finalizer runs inside whatever allocation steps the collector: its error
// is the script's, reported, and the collection and the caller go on.
static void ReportFinalizerError(lua_State* L, int) {
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    ConsoleMessage(0, "ScriptError") << "ScriptManager::GarbageCollect: " << (text ? text : "(error without text)")
                                     << "\n";
}

// _G[name] with the globals table's metamethods, called protected by PushGlobal.
static int GetGlobalField(lua_State* L) {
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

void ScriptManager::PushGlobal(lua_State* L, const char* name, const char* caller) {
    lua_pushcfunction(L, GetGlobalField);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 1, 0) == 0) return;
    const char* error = lua_tostring(L, -1);
    ConsoleMessage(0, "ScriptError") << caller << ": " << (error ? error : "?") << "\n";
    lua_pop(L, 1);
    lua_pushnil(L);
}

// The position of the nearest script frame, put in front of an error text
// that lacks it (errors raised by engine functions, such as require's).
static int AddErrorPosition(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    if (!text) return 1;
    const String where = ScriptManager::GetErrorPosition(L, 1);
    if (!where.empty() && !String(text).StartsWith(where)) {
        lua_pushfstring(L, "%s %s", where.c_str(), text);
    }
    return 1;
}

// ---- Building the state

static int TakeGlobalRef(lua_State* L, const char* name, const char* caller) {
    ScriptManager::PushGlobal(L, name, caller);
    return luaL_ref(L, LUA_GLOBALSINDEX);
}

static void TakeKeyRefs(lua_State* L) {
    for (int i = 0; i < ScriptManager::kNumKeyRefs; ++i) {
        lua_pushstring(L, kKeyTexts[i]);
        ScriptManager::smKeyRefs[i] = luaL_ref(L, LUA_GLOBALSINDEX);
    }
    lua_pushliteral(L, "coroutine");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "resume");
    lua_rawget(L, -2);
    ScriptManager::smCoroutineResumeRef = luaL_ref(L, LUA_GLOBALSINDEX);
    lua_pop(L, 1);
}

static void RunPrelude(lua_State* L) {
    if (luaL_loadstring(L, kPrelude) == 0 && lua_pcall(L, 0, 0, 0) == 0) return;
    ConsoleMessage(0, "ScriptError") << "ScriptManager::Initialize: " << lua_tostring(L, -1) << "\n";
    lua_pop(L, 1);
}

// Makes a named metatable with its entries; the global reference of it.
static int MakeMetaTable(lua_State* L, const char* name, std::initializer_list<luaL_Reg> entries) {
    luaL_newmetatable(L, name);
    for (const luaL_Reg& e : entries) {
        lua_pushcfunction(L, e.func);
        lua_setfield(L, -2, e.name);
    }
    return luaL_ref(L, LUA_GLOBALSINDEX);
}

static void MakeMetaTables(lua_State* L) {
    ScriptManager::qvPropertySetMetaTableId = MakeMetaTable(
        L, "PropertySetMetaTable",
        {{"__index", ScriptManager::PropertySetIndex}, {"__newindex", ScriptManager::PropertySetNewIndex}});
    ScriptManager::qvSymbolMetaTableId = MakeMetaTable(L, "SymbolMetaTable", {{"__eq", ScriptManager::SymbolEqual}});
    ScriptManager::qvGarbageCollectedScriptObjectMetaTableId = MakeMetaTable(
        L, "GarbageCollectedScriptObjectMetaTable", {{"__gc", ScriptManager::ScriptObjectHasBeenGarbageCollected}});
    // Every "__ScriptObject" userdata carries one of these two, which scripts
    // cannot get or give, so a userdata of their own is never taken for a wrapper.
    ScriptManager::qvScriptObjectMetaTableId =
        MakeMetaTable(L, "ScriptObjectMetaTable", {{"__gc", ScriptManager::ScriptObjectHasBeenGarbageCollected}});
    for (int ref : {ScriptManager::qvScriptObjectMetaTableId, ScriptManager::qvGarbageCollectedScriptObjectMetaTableId}) {
        lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
        lua_pushboolean(L, false);
        lua_setfield(L, -2, "__metatable");
        lua_pop(L, 1);
    }
    lua_rawgeti(L, LUA_GLOBALSINDEX, ScriptManager::qvScriptObjectMetaTableId);
    ScriptManager::smpScriptObjectMetaTable = lua_topointer(L, -1);
    lua_rawgeti(L, LUA_GLOBALSINDEX, ScriptManager::qvGarbageCollectedScriptObjectMetaTableId);
    ScriptManager::smpGarbageCollectedScriptObjectMetaTable = lua_topointer(L, -1);
    lua_pop(L, 2);
}

// The object cache asks for full collections, and runs its loading-screen
// command as a plain call so that the command cannot leave a live thread.
static void ConnectObjectCache() {
    ObjCacheMgr::Services& services = GetObjectModelServices().mCache;
    if (!services.mGarbageCollect) services.mGarbageCollect = ScriptManager::GarbageCollect;
    if (!services.mExecute)
        services.mExecute = [](const String& command) {
            const bool allow = ScriptManager::sbAllowYield;
            ScriptManager::sbAllowYield = false;
            ScriptManager::Execute(command);
            ScriptManager::sbAllowYield = allow;
        };
}

void ScriptManager::Initialize() {
    Shutdown();
    ConnectObjectCache();
    sLuaHeap.Initialize();
    lua_State* L = lua_newstate(LuaReallocFunc, nullptr);
    spGlobalState = L;
    lua_atpanic(L, PanicHandler);
    luaqv_setgcerrorhook(ReportFinalizerError);
    luaL_setloadfilehook(qvn_luaL_loadfile);
    LuaInterrupt::Install(L);
    luaL_openlibs(L);
    lua_register(L, "_ALERT", AlertLogger);
    lua_register(L, "print", OutputLogger);
    lua_register(L, "error", AlertLogger);
    // Some functions carry a key as an upvalue.
    TakeKeyRefs(L);
    for (const LuaFunctionCollection* c : gLuaCollectionRegisterOrder) c->Register();
    RunPrelude(L);
    MakeMetaTables(L);
    lua_settop(L, 0);
    smCreateCoroutineRef = TakeGlobalRef(L, "qvCreateCoroutine", "ScriptManager::Initialize");
    smResumeCoroutineRef = TakeGlobalRef(L, "qvResumeCoroutine", "ScriptManager::Initialize");
    smpExecutingState = nullptr;
    smpExecutingThread = nullptr;
    lua_pushboolean(L, smLoadFileFromLoadGame);
    lua_setglobal(L, "loaded");
    smLoadFileFromLoadGame = false;
    lua_pushboolean(L, false);
    lua_setglobal(L, "sceneOpenedFromTool");
    ScriptObject::Init();
    SetSystemScript();
}

// A text preference of the engine (parents searched); false when there is none.
static bool GetPreferenceText(const char* key, String& text) {
    PropertySet* prefs = Above().mPreferences ? Above().mPreferences() : nullptr;
    return prefs && prefs->GetKeyValue<String>(Symbol(key), text, PropertySet::eSearchParents);
}

void ScriptManager::SetSystemScript() {
    String file;
    lua_State* L = spGlobalState;
    if (!L || !GetPreferenceText("LUA System File", file) || file.empty() || !ExistsLuaFile(file)) return;
    LuaInterrupt::Call call;
    PushGlobal(L, "qvDoSystemFile", "ScriptManager::SetSystemScript");
    lua_pushlstring(L, file.data(), file.size());
    if (lua_pcall(L, 1, 0, 0) == 0) return;
    ConsoleMessage(0, "ScriptError") << "ScriptManager::SetSystemScript: " << lua_tostring(L, -1) << "\n";
    lua_pop(L, 1);
}

void ScriptManager::SetProjectScript() {
    String file;
    if (!GetPreferenceText("Project Script", file)) return;
    Initialize();
    if (!file.empty()) DoLoad(file);
}

bool ScriptManager::ExistsLuaFile(const String& file) {
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!fs) return false;
    String enciphered = file;
    enciphered.SetExtention("lenc");
    return fs->ExistResource(file) || fs->ExistResource(enciphered);
}

void ScriptManager::Load(const String& file, bool fromLoadGame) {
    smLoadFile = file;
    smLoadFileFromLoadGame = fromLoadGame;
}

bool ScriptManager::DoLoad(const String& file) {
    lua_State* L = spGlobalState;
    if (!L) return false;
    const int top = lua_gettop(L);
    bool ran = false;
    {
        LuaInterrupt::Call call;
        lua_pushcfunction(L, AddErrorPosition);
        ran = luaL_loadfile(L, file.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, top + 1) == 0;
    }
    const char* text = ran ? nullptr : lua_tostring(L, -1);
    const String error = text ? text : "";
    lua_settop(L, top);
    // Read protected: a script may make reading its globals raise.
    sOnAgentCreateFuncId.push_back(TakeGlobalRef(L, "OnSetupAgent", "ScriptManager::DoLoad"));
    PushGlobal(L, "qvSetErrorOnGlobalCreation", "ScriptManager::DoLoad");
    if (lua_pcall(L, 0, 0, 0) != 0) lua_pop(L, 1);
    if (ran) {
        sMostRecentFile = file;
        return true;
    }
    ConsoleMessage(0, "ScriptError") << "ScriptManager::DoLoad( " << file << " ) Error: " << error << "\n";
    ConsoleMessage(0, "ScriptOutput") << "DoLoad" << ":\"" << file << "\" failed to load.\n";
    return false;
}

void ScriptManager::Update(float) {
    GarbageCollect(0);
    if (!smLoadFile.empty()) {
        const String file = smLoadFile;
        smLoadFile.clear();
        Initialize();
        DoLoad(file);
    } else if (!spGlobalState) {
        Initialize();
    }
    SchedulerPass();
    CleanUpThreads();
}

// ---- Calls into Lua

std::vector<String> ScriptManager::Execute(const String& command) {
    std::vector<String> results;
    lua_State* L = smpExecutingState ? smpExecutingState : spGlobalState;
    if (!L) return results;
    const int top = lua_gettop(L);
    PushGlobal(L, "loadstring", "ScriptManager::Execute");
    lua_pushlstring(L, command.data(), command.size());
    if (lua_pcall(L, 1, 1, 0) != 0 || !lua_isfunction(L, -1)) {
        ConsoleMessage(0, "ScriptOutput") << "Command \"" << command << "\" failed to compile.\n";
        lua_settop(L, top);
        results.push_back("FAILED");
        return results;
    }
    const Ptr<ScriptObject> thread = CreateThread(L, top + 1, false);
    PushGlobal(L, "tostring", "ScriptManager::Execute");
    const int tostring = lua_gettop(L);
    for (int i = top + 1; i < tostring; ++i) {
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        const char* s = lua_pcall(L, 1, 1, 0) == 0 ? lua_tostring(L, -1) : nullptr;
        results.push_back(s ? s : "");
        lua_pop(L, 1);
    }
    if (thread && (tostring > top + 1 || !sbAllowYield)) thread->SetType(ScriptObject::kScriptObjectDead);
    lua_settop(L, top);
    return results;
}

void ScriptManager::Execute(lua_State* L, int index) {
    if (sbAllowYield) CreateThread(L, index, false);
    else ExecuteNoThread(L, index);
}

const char* ScriptManager::ExecuteNoThread(lua_State* L, int index) {
    LuaInterrupt::Call call;
    if (lua_pcall(L, lua_gettop(L) - index, LUA_MULTRET, 0) == 0) return nullptr;
    const char* text = lua_tostring(L, -1);
    return text ? text : "";
}

bool ScriptManager::PushFunction(lua_State* L, const String& name, int& index) {
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    index = lua_gettop(L);
    if (lua_isfunction(L, -1)) return true;
    lua_pop(L, 1);
    ConsoleMessage(0, "ScriptError") << "Function \"" << name << "\" does not exist.\n";
    return false;
}

void ScriptManager::CallFunction(const String& name) {
    CallFunction(name, nullptr, nullptr);
}

void ScriptManager::CallFunction(const String& name, Ptr<ScriptObject> a, Ptr<ScriptObject> b) {
    lua_State* L = spGlobalState;
    int index = 0;
    if (!L || !PushFunction(L, name, index)) return;
    if (a) a->PushTable(L, false);
    if (b) b->PushTable(L, false);
    Execute(L, index);
    lua_settop(L, index - 1);
}

// The text of the last failed no-thread call, kept after its stack is restored.
static String sLastCallError;

static const char* FinishNoThreadCall(lua_State* L, int top, const char* error) {
    if (error) sLastCallError = error;
    lua_settop(L, top);
    return error ? sLastCallError.c_str() : nullptr;
}

const char* ScriptManager::CallFunctionNoThread(const String& name) {
    lua_State* L = spGlobalState;
    int index = 0;
    if (!L || !PushFunction(L, name, index)) return nullptr;
    return FinishNoThreadCall(L, index - 1, ExecuteNoThread(L, index));
}

const char* ScriptManager::CallFunctionNoThread(int ref, const String& text) {
    lua_State* L = spGlobalState;
    if (!L) return nullptr;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
    lua_pushlstring(L, text.data(), text.size());
    return FinishNoThreadCall(L, top, ExecuteNoThread(L, top + 1));
}

bool ScriptManager::ExistFunction(const String& name) {
    lua_State* L = spGlobalState;
    if (!L || name.empty()) return false;
    PushGlobal(L, name.c_str(), "ScriptManager::ExistFunction");
    const bool exists = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return exists;
}

int ScriptManager::ReferenceFunction(const String& name) {
    lua_State* L = spGlobalState;
    if (!L || name.empty()) return 0;
    PushGlobal(L, name.c_str(), "ScriptManager::ReferenceFunction");
    if (!lua_isfunction(L, -1)) ConsoleMessage(0, "ScriptOutput") << "Lua Function " << name << " can not be found!\n";
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    return luaL_ref(L, LUA_GLOBALSINDEX);
}

void ScriptManager::UnReferenceFunction(int ref) {
    // luaL_unref of 0 would reset the globals' free list of references.
    if (spGlobalState && ref > 0) luaL_unref(spGlobalState, LUA_GLOBALSINDEX, ref);
}

String ScriptManager::GetCurrentLine(lua_State* L) {
    lua_Debug ar;
    for (int level = 1; L && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.what && !std::strcmp(ar.what, "C")) continue;   // only script frames have a line
        const String where = String::Format("%s:%d", ar.short_src, ar.currentline);
        if (where.find("qvCreateCoroutine") == String::npos) return where;
    }
    return "Q5 Call Thread\n";
}

String ScriptManager::GetErrorPosition(lua_State* L, int level) {
    lua_Debug ar;
    for (; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) return String::Format("%s:%d:", ar.short_src, ar.currentline);
    }
    return String();
}

void ScriptManager::PushKey(lua_State* L, KeyRef key) { lua_rawgeti(L, LUA_GLOBALSINDEX, smKeyRefs[key]); }

// ---- Teardown

static void ReleaseStateRefs(lua_State* L) {
    for (int& ref : ScriptManager::smKeyRefs) luaL_unref(L, LUA_GLOBALSINDEX, ref);
    for (int* ref : {&ScriptManager::smCoroutineResumeRef, &ScriptManager::smCreateCoroutineRef,
                     &ScriptManager::smResumeCoroutineRef, &ScriptManager::qvPropertySetMetaTableId,
                     &ScriptManager::qvSymbolMetaTableId, &ScriptManager::qvGarbageCollectedScriptObjectMetaTableId,
                     &ScriptManager::qvScriptObjectMetaTableId}) {
        luaL_unref(L, LUA_GLOBALSINDEX, *ref);
        *ref = -1;
    }
    for (int ref : ScriptManager::sOnAgentCreateFuncId) luaL_unref(L, LUA_GLOBALSINDEX, ref);
    ScriptManager::sOnAgentCreateFuncId.clear();
    ScriptManager::smpScriptObjectMetaTable = ScriptManager::smpGarbageCollectedScriptObjectMetaTable = nullptr;
}

void ScriptManager::Shutdown() {
    sbShuttingDown = true;
    if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) cache->ClearLoadingCallback();
    if (ExistFunction("InputMapperDeactivateAll")) Execute(String("InputMapperDeactivateAll()"));
    if (Above().mClearInputReferences) Above().mClearInputReferences();
    Above().mShutdownSubtitles();
    Above().mClearDialogScriptCallbacks();
    Above().mClearCallbackLists();
    LUAFunction::ClearLuaFunctions();
    DeleteAllScriptObjectsAndThreads();
    if (lua_State* L = spGlobalState) {
        ReleaseStateRefs(L);
        lua_close(L);
        // Files reach Lua only while the engine's state exists.
        luaL_setloadfilehook(nullptr);
    }
    spGlobalState = nullptr;
    smpExecutingState = nullptr;
    while (ScriptObject* o = ScriptObject::msGarbageCollectedObjectList.mpHead) DestroyScriptObject(o);
    if (Above().mCollectControllers) Above().mCollectControllers();
    ScriptObject::Shutdown();
    sbShuttingDown = false;
    sbStopping = false;
}
