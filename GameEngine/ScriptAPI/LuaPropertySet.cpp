// The property-set functions of the script API (collection
// gLuaCollectionLuaPropertySet): keys and values, typed keys, key lists,
// parents, copies between sets, save-game marks and Lua key callbacks.
#include <cstdint>
#include <cstring>
#include <set>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PropertySet.h"
#include "Script/LUAFunction.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaFixedAnswers.h"

// A property-set argument: a name ("prop" forced) or a set's table; empty
// (or without an object) when it yields no loaded set.
static Handle<PropertySet> SetArgument(lua_State* L, int index) {
    return ScriptManager::GetResourceHandle<PropertySet>(L, index, ScriptManager::kTypeExtension);
}

// A record can promise a set whose load then fails (its file gone since an
// unload): only a set that is there counts.
static bool Missing(const Handle<PropertySet>& set) { return !set || !set.GetObject(); }

static bool OptionalFlag(lua_State* L, int index, bool absent) {
    return lua_gettop(L) >= index ? lua_toboolean(L, index) != 0 : absent;
}

static constexpr lua_CFunction Nil = LuaFixedAnswer::Nil;

static int Boolean(lua_State* L, bool value) {
    lua_settop(L, 0);
    lua_pushboolean(L, value);
    return 1;
}

static constexpr lua_CFunction Nothing = LuaFixedAnswer::Nothing;

static void PushSetOrNil(lua_State* L, const Handle<PropertySet>& set) {
    if (!set.GetHandleObjectInfo() || !ScriptManager::PushHandle(L, set)) lua_pushnil(L);
}

static void PushKeyArray(lua_State* L, const std::set<Symbol>& keys) {
    lua_createtable(L, (int)keys.size(), 0);
    int i = 0;
    for (const Symbol& key : keys) {
        ScriptManager::PushSymbol(L, key);
        lua_rawseti(L, -2, ++i);
    }
}

static void MarkChangedByScript(PropertySet* set) {
    if (!(set->mPropertyFlags & PropertySet::eNeverSaved)) set->mPropertyFlags |= PropertySet::eChangedByScript;
}

// ---- Keys and values

// The loaded set of an argument, read without handle copies: PropertyGet is
// the scripts' most frequent call.
static PropertySet* SetObjectArgument(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE) return SetArgument(L, index).GetObject();
    // A type's description lives at one address for the program's run.
    static MetaClassDescription* const sRecordType = MetaClassDescription_Typed<HandleObjectInfo>::GetMetaClassDescription();
    static MetaClassDescription* const sSetType = MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription();
    ScriptObject* obj = ScriptManager::PeekArgumentScriptObject(L, index);
    // Without a wrapper the full lookup says why.
    if (!obj && !(obj = ScriptManager::GetScriptObject(L, index, false).get())) return nullptr;
    if (obj->GetObjectType() != sRecordType) return nullptr;
    auto* info = static_cast<HandleObjectInfo*>(obj->GetObject());
    if (info->mpObjectDescription != sSetType) return nullptr;
    return static_cast<PropertySet*>(info->GetHandleObjectPointer());
}

static int luaPropertyGet(lua_State* L) {
    PropertySet* set = SetObjectArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    lua_settop(L, 0);
    if (!set) lua_pushnil(L);
    else ScriptManager::PushPropertyValue(L, set, key);
    return 1;
}

static int luaPropertySet(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    if (!Missing(set)) ScriptManager::SetPropertyValue(L, set, key, 3);
    return Nothing(L);
}

static int luaPropertyCreate(lua_State* L) {
    const int n = lua_gettop(L);
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    const char* typeName = ScriptManager::LuaToString(L, 3);
    if (Missing(set)) return Nothing(L);
    const String name = typeName ? String(typeName) : String();
    MetaClassDescription* type = MetaClassDescription::FindMetaClassDescription(Symbol(name));
    if (!type) {
        ConsoleMessage(0, "ScriptError") << "Type name \"" << name << "\" is invalid.\n";
        return Nothing(L);
    }
    set->CreateKey(key, type);
    if (n >= 4) ScriptManager::SetPropertyValue(L, set, key, 4);
    return Nothing(L);
}

static int luaPropertyRemove(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    lua_settop(L, 0);
    if (Missing(set)) return 0;
    set->RemoveKey(key);
    set->ProcessModifications(false);
    return 0;
}

static int luaPropertyExists(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    const bool parents = OptionalFlag(L, 3, true);
    return Boolean(L, !Missing(set) && set->ExistKey(key, parents));
}

static int luaPropertyGetKeyType(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    MetaClassDescription* type = Missing(set) ? nullptr : set->GetKeyMetaClassDescription(key);
    if (!type) return Nil(L);
    lua_settop(L, 0);
    ScriptManager::PushSymbol(L, Symbol(type->GetToolDescriptionName()));
    return 1;
}

static int luaPropertyClearKeys(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    if (!Missing(set)) set->ClearKeys(true);
    return Nothing(L);
}

static int luaPropertyNumKeys(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const bool ancestors = OptionalFlag(L, 2, false);
    if (Missing(set)) return Nil(L);
    int count = set->GetNumKeys();
    if (ancestors) {
        std::set<Handle<PropertySet>> all;
        set->GetParents(all, true);
        for (const Handle<PropertySet>& parent : all)
            if (parent.GetObject() && parent.GetObject() != set.GetObject()) count += parent->GetNumKeys();
    }
    lua_settop(L, 0);
    lua_pushnumber(L, (lua_Number)count);
    return 1;
}

static int luaPropertyGetKeys(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    if (Missing(set)) return Nil(L);
    std::set<Symbol> keys;
    set->GetKeys(keys, true);
    lua_settop(L, 0);
    PushKeyArray(L, keys);
    return 1;
}

static int luaPropertyKeys(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    if (Missing(set)) {
        ConsoleMessage(0, "ScriptError") << "Property object is nil.\n";
        return Nil(L);
    }
    return luaPropertyGetKeys(L);
}

// ---- Parents and where a key lives

static int luaPropertyAddGlobal(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Handle<PropertySet> parent = SetArgument(L, 2);
    if (!Missing(set) && !Missing(parent)) set->AddParent(parent, true);
    return Nothing(L);
}

static int luaPropertyHasGlobal(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Handle<PropertySet> parent = SetArgument(L, 2);
    const bool recursive = OptionalFlag(L, 3, true);
    return Boolean(L, !Missing(set) && !Missing(parent) && set->IsMyParent(parent, recursive));
}

static int luaPropertyGetGlobals(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    lua_settop(L, 0);
    if (Missing(set)) {
        ConsoleMessage(0, "ScriptError") << "Property object is nil.\n";
        return 0;
    }
    std::set<Handle<PropertySet>> parents;
    set->GetParents(parents, false);
    lua_createtable(L, (int)parents.size(), 0);
    int i = 0;
    for (const Handle<PropertySet>& parent : parents)
        if (ScriptManager::PushHandle(L, parent)) lua_rawseti(L, -2, ++i);
    return 1;
}

static int luaPropertyRemoveGlobal(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Handle<PropertySet> parent = SetArgument(L, 2);
    PropertySet::PropertyLocalKeyOptions option = PropertySet::eRemoveIntroducedKeysDefault;
    if (lua_gettop(L) >= 3 && lua_isnumber(L, 3)) {
        const int mode = ScriptManager::LuaToInt(L, 3);
        if (mode == 1) option = PropertySet::eKeepLocalKeys;
        else if (mode == 2) option = PropertySet::eRemoveIntroducedKeys;
    }
    if (!Missing(set) && !Missing(parent)) set->RemoveParent(parent, option);
    return Nothing(L);
}

static int luaPropertyClearGlobals(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    if (!Missing(set)) set->ClearParents();
    return Nothing(L);
}

static bool ReadsFrom(const Handle<PropertySet>& from, const PropertySet* set) {
    return from.GetHandleObjectInfo() && from.GetObject() == set;
}

static int luaPropertyIsLocal(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    return Boolean(L, !Missing(set) && ReadsFrom(set->GetPropertySetKeyIsRetrievedFrom(key), set.GetObject()));
}

// A key that no set of the chain has is not made local, and says so: there
// was nothing to copy.
static int luaPropertyMakeLocal(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    if (Missing(set)) return Boolean(L, false);
    // A key no set of the chain has is not local either: nothing to copy, but
    // the set is marked as changed by the script all the same.
    if (ReadsFrom(set->GetPropertySetKeyIsRetrievedFrom(key), set.GetObject())) return Boolean(L, false);
    set->PromoteKeyToLocal(key);
    MarkChangedByScript(set.GetObject());
    return Boolean(L, true);
}

static int luaPropertyGetValuePropertySet(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    if (Missing(set)) return Nil(L);
    const Handle<PropertySet> from = set->GetPropertySetKeyIsRetrievedFrom(key);
    lua_settop(L, 0);
    PushSetOrNil(L, from);
    return 1;
}

static int luaPropertyGetKeyPropertySet(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    if (Missing(set)) return Nil(L);
    const Handle<PropertySet> from = set->GetPropertySetKeyIsIntroducedFrom(key);
    lua_settop(L, 0);
    PushSetOrNil(L, from);
    return 1;
}

static int ImportKeyValues(lua_State* L, bool all) {
    const Handle<PropertySet> dest = SetArgument(L, 1);
    const Handle<PropertySet> source = SetArgument(L, 2);
    const Handle<PropertySet> filter = lua_gettop(L) >= 3 ? SetArgument(L, 3) : Handle<PropertySet>();
    if (!Missing(dest) && !Missing(source)) dest->ImportKeysValuesAndParents(*source.GetObject(), all, all, filter);
    return Nothing(L);
}

static int luaPropertyImportKeyValues(lua_State* L) { return ImportKeyValues(L, true); }
static int luaPropertyImportLocalKeyValues(lua_State* L) { return ImportKeyValues(L, false); }

// ---- Save games and change notification

static int luaPropertyDontSaveInSaveGames(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    if (!Missing(set)) {
        set->mPropertyFlags &= ~PropertySet::eChangedByScript;
        set->mPropertyFlags |= PropertySet::eNeverSaved;
    }
    return Nothing(L);
}

static int luaPropertySetModified(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    if (!Missing(set)) set->SetModified(PropertySet::eModCallbacksPending);
    return Nothing(L);
}

// ---- Key callbacks

// A new callback on the key of the set, calling the function argument (a
// global's name, or the value itself).
static LUAPropertyKeyCallback* MakeCallback(lua_State* L, int funcIndex, const Symbol& key, PropertySet* set) {
    auto* cb = new LUAPropertyKeyCallback();
    if (const char* name = lua_type(L, funcIndex) == LUA_TSTRING ? lua_tostring(L, funcIndex) : nullptr) {
        cb->SetLuaFunction(String(name));
    } else {
        lua_pushvalue(L, funcIndex);
        cb->SetLuaFunction(L, 1);
    }
    cb->SetKey(key, set, set->GetKeyMetaClassDescription(key));
    return cb;
}

// A callback no set took: its reference goes with it.
static void Destroy(LUAPropertyKeyCallback* cb) {
    ScriptManager::UnReferenceFunction(cb->GetLuaFunctionRef());
    delete cb;
}

// The function argument as a value on top of the stack (a name reads its global).
static void PushFunctionArgument(lua_State* L, int funcIndex) {
    if (lua_type(L, funcIndex) == LUA_TSTRING)
        ScriptManager::PushGlobal(L, lua_tostring(L, funcIndex), "PropertyKeyCallback");
    else lua_pushvalue(L, funcIndex);
}

// The first Lua callback of the set's key that calls the function argument.
// Each callback holds a reference of its own, so they are matched by the
// function they refer to, not by identity.
static LUAPropertyKeyCallback* FindCallback(lua_State* L, PropertySet* set, const Symbol& key, int funcIndex) {
    PropertySet::KeyInfo* info = set->GetKeyInfo(key, false, false);
    if (!info) return nullptr;
    PushFunctionArgument(L, funcIndex);
    LUAPropertyKeyCallback* found = nullptr;
    for (FunctionBase* base : info->mCallbacks) {
        auto* cb = dynamic_cast<LUAPropertyKeyCallback*>(base);
        if (!cb || cb->GetLuaFunctionRef() == -1) continue;
        lua_rawgeti(L, LUA_GLOBALSINDEX, cb->GetLuaFunctionRef());
        const bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 1);
        if (same) {
            found = cb;
            break;
        }
    }
    lua_pop(L, 1);
    return found;
}

static int luaPropertyAddKeyCallback(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    if (Missing(set)) return Nothing(L);
    LUAPropertyKeyCallback* cb = MakeCallback(L, 3, key, set.GetObject());
    if (!set->AddCallback(key, cb)) {
        ConsoleMessage(0, "ScriptError") << "Callback for key \"" << key.GetToolString() << "\" could not be added.\n";
        Destroy(cb);
    }
    return Nothing(L);
}

// The keys a multi-key call watches: those of the key-source set (the set
// itself when nil or missing), with its ancestors' when asked.
static std::set<Symbol> WatchedKeys(lua_State* L, const Handle<PropertySet>& set) {
    const Handle<PropertySet> source = lua_isnil(L, 2) ? Handle<PropertySet>() : SetArgument(L, 2);
    const bool parents = OptionalFlag(L, 4, true);
    std::set<Symbol> keys;
    (Missing(source) ? set : source)->GetKeys(keys, parents);
    return keys;
}

static int luaPropertyAddMultiKeyCallback(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    if (Missing(set)) return Nothing(L);
    for (const Symbol& key : WatchedKeys(L, set)) {
        LUAPropertyKeyCallback* cb = MakeCallback(L, 3, key, set.GetObject());
        if (!set->AddCallback(key, cb)) {
            ConsoleMessage(0, "ScriptError") << "Callback for property set \"" << set.GetObjectName()
                                             << "\" is invalid.\n";
            Destroy(cb);
        }
    }
    return Nothing(L);
}

static int luaPropertyHasKeyCallback(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    if (Missing(set)) return Boolean(L, false);
    if (lua_gettop(L) < 3) return Boolean(L, set->HasCallback(key));
    return Boolean(L, FindCallback(L, set.GetObject(), key, 3) != nullptr);
}

static void RemoveCallback(lua_State* L, PropertySet* set, const Symbol& key) {
    if (LUAPropertyKeyCallback* cb = FindCallback(L, set, key, 3)) {
        // The set deletes the record, which leaves its reference to us.
        const int ref = cb->GetLuaFunctionRef();
        set->RemoveCallback(key, cb);
        ScriptManager::UnReferenceFunction(ref);
    }
}

static int luaPropertyRemoveKeyCallback(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 2);
    if (!Missing(set)) RemoveCallback(L, set.GetObject(), key);
    return Nothing(L);
}

static int luaPropertyRemoveMultiKeyCallback(lua_State* L) {
    const Handle<PropertySet> set = SetArgument(L, 1);
    if (!Missing(set))
        for (const Symbol& key : WatchedKeys(L, set)) RemoveCallback(L, set.GetObject(), key);
    return Nothing(L);
}

static int luaPropertyClearKeyCallbacks(lua_State* L) { return Nothing(L); }

#define QV_PROPERTY_FUNCTION(name) \
    static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaPropertySet, lua##name, #name)
// PropertyGet reads its set argument through the key upvalue.
#define QV_PROPERTY_FUNCTION_WITH_OBJECT_KEY(name)                                                 \
    static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaPropertySet, lua##name, #name, \
                                                     LuaFunctionRegObject::kScriptObjectKeyUpvalue)
QV_PROPERTY_FUNCTION(PropertyGetKeys);
QV_PROPERTY_FUNCTION(PropertyDontSaveInSaveGames);
QV_PROPERTY_FUNCTION(PropertyCreate);
QV_PROPERTY_FUNCTION(PropertyClearKeys);
QV_PROPERTY_FUNCTION(PropertyClearGlobals);
QV_PROPERTY_FUNCTION(PropertyRemove);
QV_PROPERTY_FUNCTION(PropertyExists);
QV_PROPERTY_FUNCTION_WITH_OBJECT_KEY(PropertyGet);
QV_PROPERTY_FUNCTION(PropertyGetKeyType);
QV_PROPERTY_FUNCTION(PropertyGetKeyPropertySet);
QV_PROPERTY_FUNCTION(PropertyGetValuePropertySet);
QV_PROPERTY_FUNCTION(PropertySet);
QV_PROPERTY_FUNCTION(PropertyNumKeys);
QV_PROPERTY_FUNCTION(PropertyKeys);
QV_PROPERTY_FUNCTION(PropertyAddGlobal);
QV_PROPERTY_FUNCTION(PropertyHasGlobal);
QV_PROPERTY_FUNCTION(PropertyGetGlobals);
QV_PROPERTY_FUNCTION(PropertyRemoveGlobal);
QV_PROPERTY_FUNCTION(PropertyIsLocal);
QV_PROPERTY_FUNCTION(PropertyMakeLocal);
QV_PROPERTY_FUNCTION(PropertyImportKeyValues);
QV_PROPERTY_FUNCTION(PropertyImportLocalKeyValues);
QV_PROPERTY_FUNCTION(PropertyAddKeyCallback);
QV_PROPERTY_FUNCTION(PropertyHasKeyCallback);
QV_PROPERTY_FUNCTION(PropertyRemoveKeyCallback);
QV_PROPERTY_FUNCTION(PropertyClearKeyCallbacks);
QV_PROPERTY_FUNCTION(PropertyAddMultiKeyCallback);
QV_PROPERTY_FUNCTION(PropertyRemoveMultiKeyCallback);
QV_PROPERTY_FUNCTION(PropertySetModified);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| PropertyGetKeys | set | array of key symbols: the set's keys and those of all its ancestors, each key once | no | The keys of a property set.
//| PropertyDontSaveInSaveGames | set | nothing | no | Keeps a property set out of saved games.
//| PropertyCreate | set, key, type name (string), optional value | nothing | no | Adds a key of a type to a property set.
//| PropertyClearKeys | set | nothing | no | Removes every key of a property set.
//| PropertyClearGlobals | set | nothing | no | Removes every parent of a property set.
//| PropertyRemove | set, key | nothing | no | Removes a key from a property set.
//| PropertyExists | set, key, optional search-parents flag (default true) | boolean | no | Tells whether a property set has a key.
//| PropertyGet | set, key | the key's value, searched through the parents; nil when missing | no | The value of a key of a property set.
//| PropertyGetKeyType | set, key | the symbol of the registered name of the key's value type (the type's tool name), as a symbol value | no | The type name of a key.
//| PropertyGetKeyPropertySet | set, key | the property set that brings the key in | no | The property set that holds a key.
//| PropertyGetValuePropertySet | set, key | the property set the value is read from | no | The property set a key's value is read from.
//| PropertySet | set, key, value | nothing | no | Sets a key of a property set.
//| PropertyNumKeys | set, optional flag (default false) | number | no | The number of keys of a property set.
//| PropertyKeys | set | the same array as PropertyGetKeys | no | The keys of a property set.
//| PropertyAddGlobal | set, parent set | nothing | no | Adds a parent to a property set.
//| PropertyHasGlobal | set, parent set, optional recursive flag (default true) | boolean: true when the parent is the set itself, a direct parent, or (recursive) any ancestor | no | Tells whether a property set has a parent.
//| PropertyGetGlobals | set | array of the set's direct parents, each pushed as the script table of its property set, in no guaranteed order | no | The parents of a property set.
//| PropertyRemoveGlobal | set, parent set, optional mode number | nothing | no | Removes a parent from a property set.
//| PropertyIsLocal | set, key | boolean | no | Tells whether a key's value is the set's own.
//| PropertyMakeLocal | set, key | boolean | no | Copies an inherited value into the set itself.
//| PropertyImportKeyValues | destination set, source set, optional filter set | nothing | no | Copies every key and parent of one property set into another.
//| PropertyImportLocalKeyValues | destination set, source set, optional filter set | nothing | no | Copies the own keys of one property set into another.
//| PropertyAddKeyCallback | set, key, function or function name | nothing | no | Calls a script function when a key of a property set changes.
//| PropertyHasKeyCallback | set, key, optional function or function name | boolean | no | Tells whether a key (or a function on it) has callbacks.
//| PropertyRemoveKeyCallback | set, key, function or function name | nothing | no | Removes a script function from a key's callbacks.
//| PropertyClearKeyCallbacks | any | nothing | no | Key callback reset (does nothing).
//| PropertyAddMultiKeyCallback | set, key-source set or nil, function or function name, optional include-parents flag (default true) | nothing | no | Calls a script function when any of several keys changes.
//| PropertyRemoveMultiKeyCallback | set, key-source set or nil, function or function name, optional include-parents flag (default true) | nothing | no | Removes a script function from several keys' callbacks.
//| PropertySetModified | set, second argument (read, not used) | nothing | no | Marks a property set modified so its key callbacks run.
