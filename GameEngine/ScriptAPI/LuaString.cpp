// The string functions of the script API (collection gLuaCollectionLuaString):
// path parts and symbol comparison.
#include "Foundation/Symbol.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

static int luaStringPath(lua_State* L) {
    const char* path = ScriptManager::LuaToString(L, 1);
    lua_pushstring(L, path ? String(path).PathName().c_str() : "");
    return 1;
}

static int luaStringFilename(lua_State* L) {
    const char* path = ScriptManager::LuaToString(L, 1);
    lua_pushstring(L, path ? String(path).FileName().c_str() : "");
    return 1;
}

static int luaSymbolCompare(lua_State* L) {
    lua_pushboolean(L, ScriptManager::PopSymbol(L, 1) == ScriptManager::PopSymbol(L, 2));
    return 1;
}

static int luaSymbolStringCompare(lua_State* L) {
    const char* text = ScriptManager::LuaToString(L, 2);
    lua_pushboolean(L, ScriptManager::PopSymbol(L, 1) == Symbol(text ? text : ""));
    return 1;
}

static LuaFunctionRegObject sStringFunctions[] = {
    {gLuaCollectionLuaString, luaStringPath, "StringPath"},
    {gLuaCollectionLuaString, luaStringFilename, "StringFilename"},
    {gLuaCollectionLuaString, luaSymbolCompare, "SymbolCompare"},
    {gLuaCollectionLuaString, luaSymbolStringCompare, "SymbolStringCompare"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| StringPath | path | string | no | The folder part of a path.
//| StringFilename | path | string | no | The file-name part of a path.
//| SymbolCompare | symbol, symbol | boolean | no | Tells whether two symbols are the same.
//| SymbolStringCompare | symbol, string | boolean | no | Tells whether a symbol is the symbol of a text.
