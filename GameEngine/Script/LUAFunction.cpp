// Lua callback records: references on the globals table, calls through
// ScriptManager::Execute, and the clearing of all of them at shutdown.
#include "Script/LUAFunction.h"

#include <cstdint>

#include "Containers/Callbacks.h"
#include "Foundation/CRC.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PropertySet.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"

GPool& LUAFunction::smMyGPool = *new GPool(false, "LUAFunction", sizeof(LUAFunction), 1024, 1024);
GPool& LUAPropertyKeyCallback::smMyGPool = *new GPool(false, "LUAPropertyKeyCallback", sizeof(LUAPropertyKeyCallback), 1024, 1024);
LinkedListBase<LUAFunction, 0> LUAFunction::sLuaFunctionList;
unsigned LUAFunction::sDestroyed = 0;


void* LUAFunction::operator new(size_t size) { return smMyGPool.Alloc((int)size, "LUAFunction"); }

void LUAFunction::operator delete(void* block) { smMyGPool.Free(block); }

LUAFunction::LUAFunction() { sLuaFunctionList.push_back(this); }

LUAFunction::LUAFunction(int index) : LUAFunction() {
    lua_State* L = ScriptManager::GetState();
    if (!L) return;
    lua_pushvalue(L, index);
    mLuaFunctionRef = luaL_ref(L, LUA_GLOBALSINDEX);
    lua_pop(L, 1);
}

LUAFunction::LUAFunction(const String& name) : LUAFunction() { SetLuaFunction(name); }

LUAFunction::~LUAFunction() {
    sLuaFunctionList.remove(this);
    ++sDestroyed;
}

MetaClassDescription* LUAFunction::GetArg1MetaClassDescription() const {
    return MetaClassDescription_Typed<LUAFunction>::GetMetaClassDescription();
}

void LUAFunction::Call(void* obj, MetaClassDescription* type) {
    lua_State* L = ScriptManager::GetState();
    if (mLuaFunctionRef == -1 || !L) return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, mLuaFunctionRef);
    ScriptManager::PushObject(L, obj, type);
    ScriptManager::Execute(L, top + 1);
    lua_settop(L, top);
}

void LUAFunction::SetLuaFunction(const String& name) {
    // Not the virtual Clear: a key callback's Clear uninstalls (deletes) it.
    LUAFunction::Clear();
    lua_State* L = ScriptManager::GetState();
    if (name.empty() || !L) return;
    ScriptManager::PushGlobal(L, name.c_str(), "LUAFunction::SetLuaFunction");
    mLuaFunctionRef = luaL_ref(L, LUA_GLOBALSINDEX);   // nil gives -1
}

void LUAFunction::Clear() {
    ScriptManager::UnReferenceFunction(mLuaFunctionRef);
    mLuaFunctionRef = -1;
}

// A key callback's Clear deletes it (and its set may delete others), so the
// walk starts again whenever records died; clearing a cleared record does nothing.
void LUAFunction::ClearLuaFunctions() {
    LUAFunction* f = sLuaFunctionList.head();
    while (f) {
        LUAFunction* next = sLuaFunctionList.next(f);
        const unsigned destroyed = sDestroyed;
        f->Clear();
        f = sDestroyed == destroyed ? next : sLuaFunctionList.head();
    }
}

// ---- LUAPropertyKeyCallback

void* LUAPropertyKeyCallback::operator new(size_t size) {
    return smMyGPool.Alloc((int)size, "LUAPropertyKeyCallback");
}

void LUAPropertyKeyCallback::operator delete(void* block) { smMyGPool.Free(block); }

LUAPropertyKeyCallback::~LUAPropertyKeyCallback() { mpPropertySet = nullptr; }

unsigned long LUAPropertyKeyCallback::GetID() const {
    const uint64_t key = mKey.GetCRC();
    return CRC32((unsigned long)(unsigned)mLuaFunctionRef, reinterpret_cast<const char*>(&key), sizeof key);
}

void LUAPropertyKeyCallback::Call(void*, MetaClassDescription*) {
    lua_State* L = ScriptManager::GetState();
    if (mLuaFunctionRef == -1 || !L) return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, mLuaFunctionRef);
    ScriptManager::PushSymbol(L, mKey);
    ScriptManager::PushPropertyValue(L, mpPropertySet, mKey);
    ScriptManager::Execute(L, top + 1);
    lua_settop(L, top);
}

void LUAPropertyKeyCallback::SetLuaFunction(lua_State* L, int count) {
    lua_State* main = ScriptManager::GetState();
    if (!main) return;
    LUAFunction::Clear();
    const int top = lua_gettop(main);
    if (L != main) lua_xmove(L, main, count);
    mLuaFunctionRef = luaL_ref(main, LUA_GLOBALSINDEX);
    // The other values moved over are not wanted on the main state.
    if (L != main) lua_settop(main, top);
}

void LUAPropertyKeyCallback::Clear() {
    PropertySet* set = mpPropertySet;
    LUAFunction::Clear();
    if (set) set->RemoveCallback(mKey, this);   // deletes this record
}
