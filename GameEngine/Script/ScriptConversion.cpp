// One script form for every engine value: math values as small tables with
// named number fields, symbols as symbol objects, dialog ids as prefixed text,
// and the event tables of input events.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Foundation/Color.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Polar.h"
#include "Foundation/Quaternion.h"
#include "Foundation/TRect.h"
#include "Foundation/Vector.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Script/ScriptManager.h"

const String ScriptManager::msDlgObjIDPrefix("dlg_id: ");

// ---- Math values

using Key = ScriptManager::KeyRef;

static int PushFields(lua_State* L, std::initializer_list<std::pair<Key, float>> fields) {
    lua_createtable(L, 0, (int)fields.size());
    for (const auto& [key, value] : fields) {
        ScriptManager::PushKey(L, key);
        lua_pushnumber(L, value);
        lua_rawset(L, -3);
    }
    return lua_gettop(L);
}

static float ReadField(lua_State* L, int table, Key key) {
    ScriptManager::PushKey(L, key);
    lua_rawget(L, table);
    const float value = (float)lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

static int AbsIndex(lua_State* L, int index) {
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

static void ReportWrongKind(lua_State* L, const char* message) {
    ConsoleMessage(0, "ScriptError") << ScriptManager::GetCurrentLine(L) << message;
}

// The text form through the type's FromString (untouched when it does not parse).
template <class T>
static bool PopText(lua_State* L, int index, T& value) {
    if (lua_type(L, index) != LUA_TSTRING) return false;
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    PerformMeta_FromString(value, String(text, len));
    return true;
}

int ScriptManager::PushVector3(lua_State* L, const Vector3& v) {
    return PushFields(L, {{kKeyX, v.x}, {kKeyY, v.y}, {kKeyZ, v.z}});
}

int ScriptManager::PushVector2(lua_State* L, const Vector2& v) { return PushFields(L, {{kKeyX, v.x}, {kKeyY, v.y}}); }

int ScriptManager::PushQuaternion(lua_State* L, const Quaternion& q) {
    return PushFields(L, {{kKeyX, q.x}, {kKeyY, q.y}, {kKeyZ, q.z}, {kKeyW, q.w}});
}

int ScriptManager::PushColor(lua_State* L, const Color& c) {
    return PushFields(L, {{kKeyR, c.r}, {kKeyG, c.g}, {kKeyB, c.b}, {kKeyA, c.a}});
}

int ScriptManager::PushPolar(lua_State* L, const Polar& p) {
    return PushFields(L, {{kKeyR, p.r}, {kKeyYaw, p.yaw}, {kKeyPitch, p.pitch}});
}

int ScriptManager::PushRangeFloat(lua_State* L, const TRange<float>& r) {
    return PushFields(L, {{kKeyMin, r.min}, {kKeyMax, r.max}});
}

void ScriptManager::PopVector3(lua_State* L, int index, Vector3& v) {
    index = AbsIndex(L, index);
    if (PopText(L, index, v)) return;
    if (!lua_istable(L, index)) return ReportWrongKind(L, " Vector3 parameter is not a string or lua table!\n");
    v = Vector3(ReadField(L, index, kKeyX), ReadField(L, index, kKeyY), ReadField(L, index, kKeyZ));
}

void ScriptManager::PopVector2(lua_State* L, int index, Vector2& v) {
    index = AbsIndex(L, index);
    if (!lua_istable(L, index)) return ReportWrongKind(L, " Vector2 parameter is not a lua table!\n");
    v = Vector2(ReadField(L, index, kKeyX), ReadField(L, index, kKeyY));
}

void ScriptManager::PopQuaternion(lua_State* L, int index, Quaternion& q) {
    index = AbsIndex(L, index);
    if (PopText(L, index, q)) return;
    if (!lua_istable(L, index)) return ReportWrongKind(L, " Quaternion parameter is not a string or lua table!\n");
    q.x = ReadField(L, index, kKeyX);
    q.y = ReadField(L, index, kKeyY);
    q.z = ReadField(L, index, kKeyZ);
    q.w = ReadField(L, index, kKeyW);
}

void ScriptManager::PopColor(lua_State* L, int index, Color& c) {
    index = AbsIndex(L, index);
    if (!lua_istable(L, index)) return ReportWrongKind(L, " Color parameter is not a lua table!\n");
    c = Color(ReadField(L, index, kKeyR), ReadField(L, index, kKeyG), ReadField(L, index, kKeyB),
              ReadField(L, index, kKeyA));
}

void ScriptManager::PopPolar(lua_State* L, int index, Polar& p) {
    index = AbsIndex(L, index);
    if (!lua_istable(L, index)) return ReportWrongKind(L, " Polar parameter is not a lua table!\n");
    p = Polar(ReadField(L, index, kKeyR), ReadField(L, index, kKeyYaw), ReadField(L, index, kKeyPitch));
}

void ScriptManager::PopRangeFloat(lua_State* L, int index, TRange<float>& r) {
    index = AbsIndex(L, index);
    if (!lua_istable(L, index)) return ReportWrongKind(L, " Range parameter is not a lua table!\n");
    r = TRange<float>(ReadField(L, index, kKeyMin), ReadField(L, index, kKeyMax));
}

// ---- Symbols

// Scripts name the same few keys over and over, as the same interned Lua
// strings: a small table from a string's address to its symbol spares the
// hashing. An entry counts only when its text is the same, so a string freed
// and another made at its address can never give the wrong symbol. Long
// names are hashed each time.
static Symbol CachedSymbol(const char* text, size_t len) {
    struct Entry {
        const char* mpText = nullptr;
        size_t      mLen = 0;
        char        mText[48] = {};
        Symbol      mSymbol;
    };
    static thread_local Entry tEntries[64];
    if (len > sizeof(Entry::mText)) return Symbol(String(text, len));
    Entry& e = tEntries[(reinterpret_cast<uintptr_t>(text) >> 4) & 63];
    if (e.mpText != text || e.mLen != len || std::memcmp(e.mText, text, len) != 0) {
        e.mpText = text;
        e.mLen = len;
        std::memcpy(e.mText, text, len);
        e.mSymbol = Symbol(String(text, len));
    }
    return e.mSymbol;
}

Symbol ScriptManager::PopSymbol(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t len = 0;
        const char* text = lua_tolstring(L, index, &len);
        // With the debug dictionary on, every symbol registers its text.
        if (type == LUA_TSTRING && !Symbol::KeepsDebugStrings()) return CachedSymbol(text, len);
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
    obj->SetSymbol(L, sym);
    obj->PushTable(L, true);
    ReleaseScriptObject(obj, L, -1);
}

// ---- Dialog ids

void ScriptManager::PushDlgObjID(lua_State* L, uint64_t id) {
    const String text = msDlgObjIDPrefix + String::Format("%" PRIu64, id);
    lua_pushlstring(L, text.data(), text.size());
}

void ScriptManager::PopDlgObjIdentifier(lua_State* L, int index, uint64_t& id, Symbol& sym) {
    size_t len = 0;
    const char* s = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &len) : nullptr;
    String text(s ? s : "", s ? len : 0);
    if (!text.StartsWith(msDlgObjIDPrefix)) {
        sym = Symbol(text);
        return;
    }
    for (size_t at; (at = text.find(msDlgObjIDPrefix)) != String::npos;) text.erase(at, msDlgObjIDPrefix.size());
    id = std::strtoull(text.c_str(), nullptr, 10);
}

// ---- Small readers

const char* ScriptManager::LuaToString(lua_State* L, int index) {
    return lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
}

bool ScriptManager::LuaIsNil(lua_State* L, int index) { return lua_isnoneornil(L, index); }

bool ScriptManager::LuaIsString(lua_State* L, int index) { return lua_isstring(L, index) != 0; }

int ScriptManager::NumberToInt(double number) {
    if (!(number == number)) return 0;
    if (number >= 2147483647.0) return 2147483647;
    if (number <= -2147483648.0) return -2147483647 - 1;
    return (int)number;
}

// ---- Input events

// t[k] with metamethods, protected: a failing "__index" or a handler that is
// not a table must not reach the panic handler.
static int GetHandlerField(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// A method that cannot be read is pushed as nil: running it reports the error.
void ScriptManager::PushHandlerMethod(lua_State* L, int handlerRef, const String& method) {
    lua_rawgeti(L, LUA_GLOBALSINDEX, handlerRef);
    lua_pushcfunction(L, GetHandlerField);
    lua_pushvalue(L, -2);
    lua_pushlstring(L, method.data(), method.size());
    if (lua_pcall(L, 2, 1, 0) != 0) {
        const char* error = LuaToString(L, -1);
        ConsoleMessage(0, "ScriptError") << "PushInputEventToHandler: " << (error ? error : "?") << "\n";
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    lua_pushvalue(L, -2);
}

static void SetNumberField(lua_State* L, Key key, lua_Number value) {
    ScriptManager::PushKey(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void ScriptManager::PushEventTable(lua_State* L, int code, int type, float x, float y, const EventAgent& agent,
                                   int controller) {
    lua_createtable(L, 0, 7);
    SetNumberField(L, kKeyCode, code);
    SetNumberField(L, kKeyType, type);
    SetNumberField(L, kKeyController, controller);
    SetNumberField(L, kKeyX, x);
    SetNumberField(L, kKeyY, y);
    PushKey(L, kKeyAgent);
    if (agent.mpObject) RetrieveScriptObject(agent.mpObject, agent.mpType)->PushTable(L, false);
    else lua_pushnil(L);
    lua_rawset(L, -3);
    PushKey(L, kKeyAgentName);
    lua_pushlstring(L, agent.mName.data(), agent.mName.size());
    lua_rawset(L, -3);
}

void ScriptManager::PushInputEvent(lua_State* L, int funcRef, int code, int type, float x, float y,
                                   const EventAgent& agent, int controller) {
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, funcRef);
    PushEventTable(L, code, type, x, y, agent, controller);
    Execute(L, top + 1);
    lua_settop(L, top);
}

void ScriptManager::PushInputEventToHandler(lua_State* L, int code, int type, float x, float y,
                                            const EventAgent& agent, int controller, int handlerRef,
                                            String& method) {
    const int top = lua_gettop(L);
    PushHandlerMethod(L, handlerRef, method);
    PushEventTable(L, code, type, x, y, agent, controller);
    Execute(L, top + 2);
    lua_settop(L, top);
}
