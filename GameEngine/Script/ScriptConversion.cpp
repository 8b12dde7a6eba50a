// One script form for every engine value: symbols as symbol objects.
#include "Foundation/ConsoleBase.h"
#include "Script/ScriptManager.h"

Symbol ScriptManager::PopSymbol(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        size_t len = 0;
        const char* text = lua_tolstring(L, index, &len);
        return Symbol(String(text, len));
    }
    if (IsScriptObject(L, index)) {
        const Ptr<ScriptObject> obj = GetScriptObject(L, index, true);
        if (obj && obj->GetType() == ScriptObject::kScriptObjectSymbol) return obj->GetSymbol();
    }
    ConsoleMessage(0, "ScriptError") << GetCurrentLine(L) << ":Invalid Symbol\n";
    return Symbol::EmptySymbol;
}

int ScriptManager::SymbolEqual(lua_State* L) {
    const Symbol left = PopSymbol(L, -2);
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    lua_pushboolean(L, left == Symbol(String(text, text ? len : 0)));
    return 1;
}

void ScriptManager::PushSymbol(lua_State* L, const Symbol& sym) {
    const Ptr<ScriptObject> obj = CreateScriptObject(nullptr, nullptr);
    obj->SetSymbol(sym);
    obj->PushTable(L, true);
    ReleaseScriptObject(obj, L, -1);
}
