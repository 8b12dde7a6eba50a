// The engine-facing miscellaneous functions of the script API (collection
// gLuaCollectionLuaMisc): frame counters and timers, random numbers, engine
// switches, the game's identity texts, console printing, running script
// text, script-defined enumerations, and the engine type behind a value.
#include <cstdlib>
#include <vector>

#include "FileSystem/FileInterface.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Foundation/Random.h"
#include "Foundation/TimeStamp.h"
#include "Foundation/iPhoneHeap.h"
#include "Foundation/Color.h"
#include "Game/GameEngine.h"
#include "Localization/NoteCategory.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptEnum.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaArguments.h"
#include "ScriptAPI/LuaResourceName.h"

static String Text(lua_State* L, int index) {
    size_t len = 0;
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &len) : nullptr;
    return text ? String(text, len) : String();
}

static int PushText(lua_State* L, const String& text) {
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}


// ---- Frames, timers and random numbers

static int luaGetFrameNumber(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, Metrics::mFrameNum);
    return 1;
}

static int PushNumber(lua_State* L, double value) {
    lua_settop(L, 0);
    lua_pushnumber(L, (lua_Number)value);
    return 1;
}

static int luaGetFrameTime(lua_State* L) { return PushNumber(L, Metrics::mFrameTime); }
static int luaGetAverageFrameTime(lua_State* L) { return PushNumber(L, Metrics::mAverageFrameTime); }
static int luaGetTotalTime(lua_State* L) { return PushNumber(L, Metrics::mTotalTime); }

// The performance timer starts with the program.
static unsigned long long sPerfStart = TimeStamp::GetCycles();

static double PerfSeconds() { return double(TimeStamp::GetCycles() - sPerfStart) * TimeStamp::SecondsPerCycle(); }

static int luaPerfReset(lua_State* L) {
    sPerfStart = TimeStamp::GetCycles();
    return lua_gettop(L);
}

static int luaPerfElapsed(lua_State* L) { return PushNumber(L, PerfSeconds()); }

static int luaPerfElapsedAndReset(lua_State* L) {
    const double elapsed = PerfSeconds();
    sPerfStart = TimeStamp::GetCycles();
    return PushNumber(L, elapsed);
}

static int luaRandomInt(lua_State* L) {
    const int low = ScriptManager::LuaToInt(L, 1), high = ScriptManager::LuaToInt(L, 2);
    lua_settop(L, 0);
    lua_pushinteger(L, Random::RandomInt(low, high));
    return 1;
}

// r in [0, 1), scaled by the C library's own range.
static int luaRandomFloat(lua_State* L) {
    const double low = lua_tonumber(L, 1), high = lua_tonumber(L, 2);
    const double r = std::rand() / ((double)RAND_MAX + 1.0);
    return PushNumber(L, low + (high - low) * r);
}

// A scale of 0 stops input and scripts for good, so only a number sets it:
// a missing value, text or NaN (each 0 as a number) changes nothing.
static int luaSetTimeScale(lua_State* L) {
    const lua_Number scale = lua_tonumber(L, 1);
    if (!lua_isnumber(L, 1) || scale != scale) {
        const char* what = lua_isnumber(L, 1) ? "nan" : lua_typename(L, lua_type(L, 1));
        ConsoleMessage(0, "ScriptError") << ScriptManager::GetCurrentLine(L) << ": SetTimeScale: the scale " << what
                                         << " is not a number; the time scale stays " << Metrics::mScale << "\n";
        return LuaReturnNothing(L);
    }
    Metrics::SetFrameScale((float)scale);
    return LuaReturnNothing(L);
}

static int luaGetHeapSizeMB(lua_State* L) {
    return PushNumber(L, iPhoneHeap::GetHeapSize(eHeapType_Default) / 1024.0 / 1024.0);
}

// ---- Engine switches

static int luaEngineQuit(lua_State* L) {
    GameEngine::mbRequestedQuit = true;
    return lua_gettop(L);
}

static int luaGarbageCollect(lua_State* L) {
    const int top = lua_gettop(L);
    ScriptManager::GarbageCollect(1);
    return top;
}

static int luaSetDoPostUpdateScriptCall(lua_State* L) {
    GameEngine::SetDoPostUpdateScriptCall(lua_toboolean(L, 1) != 0);
    return LuaReturnNothing(L);
}

static int luaRegisterShutdownCallback(lua_State* L) {
    GameEngine::SetShutdownLuaCallback(Text(L, 1));
    return LuaReturnNothing(L);
}

static int luaIsRunningFromCommandLine(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, GameEngine::GetRunningFromCommandLine());
    return 1;
}

// ---- Game identity and preferences

static int luaGameGetName(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, GameEngine::GetGameName());
    return 1;
}

static int luaGameGetFriendlyName(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, GameEngine::GetFriendlyGameName());
    return 1;
}

// The engine's setters keep what fits their buffers.
static int luaGameSetName(lua_State* L) {
    GameEngine::SetGameName(Text(L, 1).c_str());
    return LuaReturnNothing(L);
}

static int luaGameSetFriendlyName(lua_State* L) {
    GameEngine::SetFriendlyGameName(Text(L, 1).c_str());
    return LuaReturnNothing(L);
}

static int luaGameSetSaveDataGameName(lua_State* L) {
    GameEngine::SetSaveDataGameName(Text(L, 1).c_str());
    return LuaReturnNothing(L);
}

static int luaGameSetSaveDataComment(lua_State* L) {
    GameEngine::SetSaveDataComment(Text(L, 1).c_str());
    return LuaReturnNothing(L);
}

static int luaGameSetPermitsManualSaves(lua_State* L) {
    GameEngine::mbGamePermitsManualSaves = lua_toboolean(L, 1) != 0;
    return LuaReturnNothing(L);
}

static int luaGetProjectName(lua_State* L) {
    lua_settop(L, 0);
    return PushText(L, GameEngine::GetProjectName());
}

static int luaGetPreferences(lua_State* L) {
    lua_settop(L, 0);
    if (!ScriptManager::PushHandle(L, GameEngine::GetPreferences())) lua_pushnil(L);
    return 1;
}

// A colour table without "a" is opaque.
static int luaNoteAddCategory(lua_State* L) {
    const String name = Text(L, 1);
    Color color = Color::White;
    if (lua_istable(L, 2)) {
        ScriptManager::PopColor(L, 2, color);
        lua_getfield(L, 2, "a");
        if (lua_isnil(L, -1)) color.a = 1.0f;
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    NoteCategory::AddCategory(name, color);
    return 0;
}

static int luaUpdateUsagePrefs(lua_State* L) {
    if (PropertySet* prefs = GameEngine::GetPreferences().GetObject())
        prefs->SetKeyValue(Symbol("Usage Session Execution Time"), Metrics::mTotalTime);
    return lua_gettop(L);
}

// ---- Scripts and console

static int luaPrint(lua_State* L) {
    const int n = lua_gettop(L);
    const int level = n >= 2 ? ScriptManager::LuaToInt(L, 2) : 0;
    const bool toError = n >= 3 && lua_toboolean(L, 3);
    const bool printable = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER;
    const String text = printable ? Text(L, 1) : String();
    lua_settop(L, 0);
    if (!printable) return 0;
    if (text == "BREAK") ConsoleMessage(0, "ScriptError") << "USER BREAK\n";
    ConsoleMessage(level, toError ? "ScriptError" : "ScriptOutput") << text << "\n";
    return 0;
}

// Runs text that the game's own scripts hand over, as those scripts could.
static int luaDoString(lua_State* L) {
    const String command = Text(L, 1);
    lua_settop(L, 0);
    const std::vector<String> results = ScriptManager::Execute(command);
    for (const String& r : results) PushText(L, r);
    return (int)results.size();
}

static int luaLoadScript(lua_State* L) {
    const String name = Text(L, 1);
    lua_settop(L, 0);
    if (LuaResourceNameIsConfined("LoadScript", name)) ScriptManager::Load(name, false);
    return 0;
}

static int luaScriptManagerGetCurrentScriptName(lua_State* L) {
    PushText(L, ScriptManager::sMostRecentFile);
    return lua_gettop(L);
}

static int luaScriptManagerSetCurrentScriptName(lua_State* L) {
    ScriptManager::sMostRecentFile = Text(L, 1);
    return LuaReturnNothing(L);
}

// The whole file, up to its first zero byte, without trailing line ends.
static String ReadTextFile(const String& name) {
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!fs || name.empty() || !fs->ExistResource(name)) return String();
    FileInterface* file = fs->OpenFile(name, eFileMode_Read, eFileType_Ordinary);
    if (!file) return String();
    String text;
    const int64_t size = file->FileSize();
    if (size > 0 && size < (int64_t)1 << 30) {
        std::vector<char> buffer((size_t)size + 1, '\0');
        const int got = file->Read(buffer.data(), (int)size);
        if (got > 0) text = String(buffer.data());
    }
    fs->CloseFile(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

static int luaGetTextFileContents(lua_State* L) {
    const String name = Text(L, 1);
    lua_settop(L, 0);
    return PushText(L, LuaResourceNameIsConfined("GetTextFileContents", name) ? ReadTextFile(name) : String());
}

static int luaScriptEnumSetValues(lua_State* L) {
    const String name = Text(L, 1);
    std::vector<String> values;
    for (int i = 2; i <= lua_gettop(L); ++i) values.push_back(Text(L, i));
    lua_settop(L, 0);
    ScriptEnum::CreateScriptEnumType(name, values);
    return 0;
}

static int luaIsScriptObject(lua_State* L) {
    const bool object = ScriptManager::IsScriptObject(L, 1);
    lua_settop(L, 0);
    lua_pushboolean(L, object);
    return 1;
}

static int luaValidateQ5Object(lua_State* L) {
    const bool object = ScriptManager::GetScriptObject(L, 1, false) != nullptr;
    lua_settop(L, 0);
    lua_pushboolean(L, object);
    return 1;
}

// Symbols keep no text.
static int luaSymbolToString(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, "");
    return 1;
}

static int luaExecute(lua_State* L) { return PushNumber(L, -1); }

// ---- Type names

static const char* ObjectKindName(const ScriptObject& obj) {
    switch (obj.GetType()) {
    case ScriptObject::kScriptObjectSleeping: return "SleepingThread";
    case ScriptObject::kScriptObjectExecuting: return "ExecutingThread";
    case ScriptObject::kScriptObjectDead: return "DeadThread";
    case ScriptObject::kScriptObjectSymbol: return "Symbol";
    default: return nullptr;
    }
}

static String TypeNameOf(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TTABLE || !ScriptManager::IsScriptObject(L, index)) return String(lua_typename(L, type));
    const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, index, true);
    if (!obj) return String("table");
    if (const char* kind = ObjectKindName(*obj)) return String(kind);
    const MetaClassDescription* desc = obj->GetObjectType();
    if (!desc) return String();
    const String name = desc->GetToolDescriptionName();
    if (name != "HandleObjectInfo") return name;
    const auto* info = static_cast<const HandleObjectInfo*>(obj->GetObject());
    const MetaClassDescription* resource = info ? info->mpObjectDescription : nullptr;
    return "Handle<" + (resource ? resource->GetToolDescriptionName() : String()) + ">";
}

static int luaTypeName(lua_State* L) {
    if (lua_gettop(L) == 0) lua_pushnil(L);
    const String name = TypeNameOf(L, 1);
    lua_settop(L, 0);
    return PushText(L, name);
}

static LuaFunctionRegObject sMiscFunctions[] = {
    {gLuaCollectionLuaMisc, luaGetFrameNumber, "GetFrameNumber"},
    {gLuaCollectionLuaMisc, luaGetFrameTime, "GetFrameTime"},
    {gLuaCollectionLuaMisc, luaGetAverageFrameTime, "GetAverageFrameTime"},
    {gLuaCollectionLuaMisc, luaGetTotalTime, "GetTotalTime"},
    {gLuaCollectionLuaMisc, luaPerfReset, "PerfReset"},
    {gLuaCollectionLuaMisc, luaPerfElapsed, "PerfElapsed"},
    {gLuaCollectionLuaMisc, luaPerfElapsedAndReset, "PerfElapsedAndReset"},
    {gLuaCollectionLuaMisc, luaRandomInt, "RandomInt"},
    {gLuaCollectionLuaMisc, luaRandomFloat, "RandomFloat"},
    {gLuaCollectionLuaMisc, luaSetTimeScale, "SetTimeScale"},
    {gLuaCollectionLuaMisc, luaGetHeapSizeMB, "GetHeapSizeMB"},
    {gLuaCollectionLuaMisc, luaEngineQuit, "EngineQuit"},
    {gLuaCollectionLuaMisc, luaGarbageCollect, "GarbageCollect"},
    {gLuaCollectionLuaMisc, luaSetDoPostUpdateScriptCall, "SetDoPostUpdateScriptCall"},
    {gLuaCollectionLuaMisc, luaRegisterShutdownCallback, "RegisterShutdownCallback"},
    {gLuaCollectionLuaMisc, luaIsRunningFromCommandLine, "IsRunningFromCommandLine"},
    {gLuaCollectionLuaMisc, luaGameGetName, "GameGetName"},
    {gLuaCollectionLuaMisc, luaGameSetName, "GameSetName"},
    {gLuaCollectionLuaMisc, luaGameGetFriendlyName, "GameGetFriendlyName"},
    {gLuaCollectionLuaMisc, luaGameSetFriendlyName, "GameSetFriendlyName"},
    {gLuaCollectionLuaMisc, luaGameSetSaveDataGameName, "GameSetSaveDataGameName"},
    {gLuaCollectionLuaMisc, luaGameSetSaveDataComment, "GameSetSaveDataComment"},
    {gLuaCollectionLuaMisc, luaGameSetPermitsManualSaves, "GameSetPermitsManualSaves"},
    {gLuaCollectionLuaMisc, luaGetProjectName, "GetProjectName"},
    {gLuaCollectionLuaMisc, luaGetPreferences, "GetPreferences"},
    {gLuaCollectionLuaMisc, luaUpdateUsagePrefs, "UpdateUsagePrefs"},
    {gLuaCollectionLuaMisc, luaNoteAddCategory, "NoteAddCategory"},
    {gLuaCollectionLuaMisc, luaPrint, "Print"},
    {gLuaCollectionLuaMisc, luaDoString, "DoString"},
    {gLuaCollectionLuaMisc, luaLoadScript, "LoadScript"},
    {gLuaCollectionLuaMisc, luaScriptManagerGetCurrentScriptName, "ScriptManagerGetCurrentScriptName"},
    {gLuaCollectionLuaMisc, luaScriptManagerSetCurrentScriptName, "ScriptManagerSetCurrentScriptName"},
    {gLuaCollectionLuaMisc, luaGetTextFileContents, "GetTextFileContents"},
    {gLuaCollectionLuaMisc, luaScriptEnumSetValues, "ScriptEnumSetValues"},
    {gLuaCollectionLuaMisc, luaIsScriptObject, "IsScriptObject"},
    {gLuaCollectionLuaMisc, luaValidateQ5Object, "ValidateQ5Object"},
    {gLuaCollectionLuaMisc, luaSymbolToString, "SymbolToString"},
    {gLuaCollectionLuaMisc, luaExecute, "Execute"},
    {gLuaCollectionLuaMisc, LuaReturnNothing, "ConsoleSetVerbosity"},
    {gLuaCollectionLuaMisc, luaTypeName, "TypeName"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| LoadScript | script name | nothing | no | Loads and runs a script file.
//| GetTextFileContents | file name | string | no | The text of a file in the game's folders.
//| GetFrameNumber | none | integer | no | The engine's frame counter.
//| GetFrameTime | none | number | no | The last frame's time in seconds.
//| GetAverageFrameTime | none | number | no | The average frame time in seconds.
//| GetTotalTime | none | number | no | The engine's running time in seconds.
//| PerfReset | any | its arguments | no | Starts the performance timer.
//| PerfElapsed | none | number | no | Seconds since the performance timer started.
//| PerfElapsedAndReset | none | number | no | Seconds since the performance timer started, then restarts it.
//| RandomInt | low, high | integer | no | A random whole number in a range.
//| RandomFloat | low, high | number | no | A random number in a range.
//| SetTimeScale | number | nothing | no | Sets the game's time scale.
//| GetHeapSizeMB | none | number | no | The size of the main heap in megabytes.
//| EngineQuit | any | its arguments | no | Asks the engine to quit.
//| GarbageCollect | any | its arguments | no | Runs a full script garbage collection.
//| SetDoPostUpdateScriptCall | flag | nothing | no | Turns the per-frame post-update script call on or off.
//| RegisterShutdownCallback | function name | nothing | no | Names the script function called at shutdown.
//| IsRunningFromCommandLine | none | boolean | no | Tells whether the engine was started with a command line.
//| GameGetName | none | string | no | The game's name.
//| GameSetName | string | nothing | no | Sets the game's name.
//| GameGetFriendlyName | none | string | no | The game's display name.
//| GameSetFriendlyName | string | nothing | no | Sets the game's display name.
//| GameSetSaveDataGameName | string | nothing | no | Sets the game name stored with saves.
//| GameSetSaveDataComment | string | nothing | no | Sets the comment stored with saves.
//| GameSetPermitsManualSaves | flag | nothing | no | Sets whether the player may save by hand.
//| GetProjectName | none | string | no | The project's name.
//| GetPreferences | none | the preference set's table | no | The engine's preference set.
//| UpdateUsagePrefs | any | its arguments | no | Stores the running time into the preferences.
//| NoteAddCategory | name, colour table | nothing | no | Adds a note category with its colour.
//| Print | text, optional level, optional to-error flag | nothing | no | Writes text to the console.
//| DoString | Lua command text | one string per result of the command | no | Runs a line of script and gives its results as text.
//| ScriptManagerGetCurrentScriptName | any | the arguments, then a string | no | The name of the script file loaded last.
//| ScriptManagerSetCurrentScriptName | string | nothing | no | Sets the script name a save remembers.
//| ScriptEnumSetValues | enumeration name, value strings... | nothing | no | Sets the names of an enumeration's values.
//| IsScriptObject | any | boolean | no | Tells whether the argument is an engine object.
//| ValidateQ5Object | any | boolean | no | Tells whether the argument is an engine object.
//| SymbolToString | symbol | string | no | The text of a symbol (symbols keep none).
//| Execute | up to four strings | the number -1 | no | Runs an outside command (refused: runs nothing).
//| ConsoleSetVerbosity | number | nothing | no | Console verbosity (does nothing).
//| TypeName | any value | the value's type name as text | no | The engine type name of a value.
