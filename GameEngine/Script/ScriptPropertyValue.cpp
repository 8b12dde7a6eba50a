// Engine values by their type descriptions: PushObject's rules, property
// values read and written by the type of their key, and the "__index" and
// "__newindex" entries that make property-set tables read like Lua tables.
#include <cmath>

#include "Containers/ContainerInterface.h"
#include "Foundation/Color.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Polar.h"
#include "Foundation/TRect.h"
#include "Foundation/Vector.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptServices.h"

template <class T>
static const MetaClassDescription* Desc() {
    return MetaClassDescription_Typed<T>::GetMetaClassDescription();
}

// For comparisons only: a type's description keeps its address for the
// program's run (a new registry generation rebuilds it in place).
template <class T>
static const MetaClassDescription* DescAt() {
    static const MetaClassDescription* const sDesc = Desc<T>();
    return sDesc;
}

// Types of other subsystems that the rules name, recognised by their
// registered names so that they apply once those types exist.
static bool IsNamedType(const MetaClassDescription* type, const char* name) {
    static_assert(sizeof(unsigned long long) == sizeof(uint64_t));
    return type->mHash == Symbol(name).GetCRC();
}

static void PushText(lua_State* L, const String& text) { lua_pushlstring(L, text.data(), text.size()); }

// The table of the object's wrapper (made on first need), not kept.
static void PushWrapperTable(lua_State* L, void* obj, const MetaClassDescription* type) {
    ScriptManager::RetrieveScriptObject(obj, const_cast<MetaClassDescription*>(type))->PushTable(L, false);
}

static bool PushMathValue(lua_State* L, const void* obj, const MetaClassDescription* type) {
    if (type == DescAt<Vector3>()) ScriptManager::PushVector3(L, *static_cast<const Vector3*>(obj));
    else if (type == DescAt<Vector2>()) ScriptManager::PushVector2(L, *static_cast<const Vector2*>(obj));
    else if (type == DescAt<Color>()) ScriptManager::PushColor(L, *static_cast<const Color*>(obj));
    else if (type == DescAt<Polar>()) ScriptManager::PushPolar(L, *static_cast<const Polar*>(obj));
    else if (type == DescAt<TRange<float>>()) ScriptManager::PushRangeFloat(L, *static_cast<const TRange<float>*>(obj));
    else return false;
    return true;
}

static bool PushPlainValue(lua_State* L, const void* obj, const MetaClassDescription* type) {
    if (type == DescAt<int>()) lua_pushnumber(L, (lua_Number) * static_cast<const int*>(obj));
    else if (type == DescAt<float>()) lua_pushnumber(L, *static_cast<const float*>(obj));
    else if (type == DescAt<bool>()) lua_pushboolean(L, *static_cast<const bool*>(obj));
    else if (type == DescAt<String>()) PushText(L, *static_cast<const String*>(obj));
    else return false;
    return true;
}

static void PushContainer(lua_State* L, void* obj, const MetaClassDescription* type) {
    const MetaClassDescription* base = Desc<ContainerInterface>();
    void* container = type->CastToBase(obj, base);
    if (!container) return lua_pushnil(L);
    const Ptr<ScriptObject> wrapper =
        ScriptManager::RetrieveScriptObject(container, const_cast<MetaClassDescription*>(base));
    wrapper->PushTable(L, false);
    ScriptManager::ReleaseScriptObject(wrapper, L, -1);
}

static void PushHandleValue(lua_State* L, const void* obj) {
    HandleObjectInfo* info = static_cast<const HandleBase*>(obj)->GetHandleObjectInfo();
    if (info && info->HasObject()) ScriptManager::PushHandleRecord(L, info);
    else lua_pushnil(L);
}

void ScriptManager::PushObject(lua_State* L, void* obj, const MetaClassDescription* type) {
    if (!obj || !type) return lua_pushnil(L);
    if (PushPlainValue(L, obj, type)) return;
    if (IsNamedType(type, "LanguageResProxy")) {
        String text;
        PerformMeta_ToString(obj, type, text);
        return PushText(L, text);
    }
    if (PushMathValue(L, obj, type)) return;
    if (type == DescAt<Symbol>()) return PushSymbol(L, *static_cast<const Symbol*>(obj));
    if (type->mFlags & MetaFlag_ContainerType) return PushContainer(L, obj, type);
    if (type->mFlags & MetaFlag_ScriptEnum) {
        String text;
        PerformMeta_ToString(obj, type, text);
        return PushText(L, text);
    }
    if (type->mFlags & MetaFlag_HandleType) return PushHandleValue(L, obj);
    PushWrapperTable(L, obj, type);
}

// ---- Reading a property value

void ScriptManager::PushPropertyValue(lua_State* L, PropertySet* set, const Symbol& key) {
    PropertySet::KeyInfo* info = set ? set->GetKeyInfo(key, false, true) : nullptr;
    if (!info) return lua_pushnil(L);
    if (!info->HasValue()) {
        ConsoleMessage(0, "ScriptOutput") << GetCurrentLine(L) << ":" << "Property Value Key \"" << key.GetToolString()
                                          << "\" was not found.\n";
        return lua_pushnil(L);
    }
    // The script may change a container in place.
    if (info->mValue.GetDescription()->mFlags & MetaFlag_ContainerType)
        info->mFlags |= PropertySet::KeyInfo::eContainerHandedToScript;
    PushObject(L, info->mValue.GetValue(), info->mValue.GetDescription());
}

void ScriptManager::PushPropertyValue(lua_State* L, const Ptr<PropertySet>& set, const Symbol& key) {
    PushPropertyValue(L, set.get(), key);
}

void ScriptManager::PushPropertyValue(lua_State* L, const Handle<PropertySet>& set, const Symbol& key) {
    PushPropertyValue(L, set.GetObject(), key);
}

// ---- Writing a property value

static void StoreNumber(lua_State* L, PropertySet* set, const Symbol& key, int index, const MetaClassDescription* type) {
    const float number = (float)lua_tonumber(L, index);
    if (type == DescAt<float>()) set->SetKeyValue<float>(key, number);
    else if (type == DescAt<int>()) set->SetKeyValue<int>(key, ScriptManager::NumberToInt(number));
    else if (type == DescAt<String>()) set->SetKeyValue<String>(key, String(lua_tostring(L, index)));
}

static void StoreParsedText(lua_State* L, PropertySet* set, const Symbol& key, int index,
                            const MetaClassDescription* type) {
    if (!set->ExistKey(key, false)) set->PromoteKeyToLocal(key);
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    if (void* value = set->GetBlindKeyValue(key, false)) PerformMeta_FromString(value, type, String(text, len));
    PropertySet::MarkKeyModified(set, key);
}

// Handle key types a table (a resource's record) can be stored into.
static const char* const kTableHandleTypes[] = {
    "Handle<PropertySet>", "Handle<D3DMesh>", "Handle<Q5Texture>", "Handle<Skeleton>", "Handle<DialogResource>",
    "Handle<Font>", "Handle<Animation>", "Handle<Chore>", "Handle<WalkBoxes>"};

// The resource type of one of those handle types, else null.
static MetaClassDescription* TableHandleResourceType(const MetaClassDescription* type) {
    if (!(type->mFlags & MetaFlag_HandleType)) return nullptr;
    for (const char* name : kTableHandleTypes) {
        if (!IsNamedType(type, name)) continue;
        const String text(name);
        return MetaClassDescription::FindMetaClassDescription(Symbol(text.substr(7, text.size() - 8)));
    }
    return nullptr;
}

// Stores a value of the key's type made from a default one by fill.
template <class Fill>
static void StoreMade(PropertySet* set, const Symbol& key, MetaClassDescription* type, Fill fill) {
    void* value = type->New();
    if (!value) return;
    fill(value);
    set->SetKeyValue(key, value, type);
    type->Delete(value);
}

template <class T>
static bool StoreTable(lua_State* L, PropertySet* set, const Symbol& key, int index, const MetaClassDescription* type,
                       T start, void (*pop)(lua_State*, int, T&)) {
    if (type != DescAt<T>()) return false;
    pop(L, index, start);
    set->SetKeyValue<T>(key, start);
    return true;
}

// The text of the object behind a table argument, by its ToString.
static String WrappedObjectText(lua_State* L, int index) {
    const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, index, true);
    String text;
    if (obj && obj->GetObject()) PerformMeta_ToString(obj->GetObject(), obj->GetObjectType(), text);
    return text;
}

static void StoreTableValue(lua_State* L, PropertySet* set, const Symbol& key, int index, MetaClassDescription* type) {
    using SM = ScriptManager;
    if (StoreTable<Vector3>(L, set, key, index, type, Vector3(0, 0, 0), SM::PopVector3) ||
        StoreTable<Vector2>(L, set, key, index, type, Vector2(0, 0), SM::PopVector2) ||
        StoreTable<Color>(L, set, key, index, type, Color(0, 0, 0, 1), SM::PopColor) ||
        StoreTable<Polar>(L, set, key, index, type, Polar(1, 0, 0), SM::PopPolar) ||
        StoreTable<TRange<float>>(L, set, key, index, type, TRange<float>(0, 0), SM::PopRangeFloat))
        return;
    if (MetaClassDescription* resource = TableHandleResourceType(type)) {
        const HandleBase handle = SM::GetResourceHandle(L, index, SM::kTypeExtension, resource);
        return StoreMade(set, key, type, [&](void* value) { *static_cast<HandleBase*>(value) = handle; });
    }
    if (type == DescAt<String>()) {
        const String text = WrappedObjectText(L, index);
        if (!text.empty()) return set->SetKeyValue<String>(key, text);
    }
    ConsoleMessage(0, "ScriptError") << SM::GetCurrentLine(L) << " Property value not a supported type!\n";
}

// Symbols keep no text: a missing key is named by the text it was made from,
// which every caller passes just before the value.
static String KeyName(lua_State* L, const Symbol& key, int valueIndex) {
    size_t len = 0;
    const char* text = valueIndex > 1 && lua_type(L, valueIndex - 1) == LUA_TSTRING
                           ? lua_tolstring(L, valueIndex - 1, &len) : nullptr;
    if (text && Symbol(String(text, len)) == key) return String(text, len);
    return key.GetToolString();
}

void ScriptManager::SetPropertyValue(lua_State* L, PropertySet* set, const Symbol& key, int index) {
    if (!set) return;
    if (!set->ExistKey(key, true)) {
        const auto& fromCommandLine = GetScriptServices().mManager.mRunningFromCommandLine;
        if (!(fromCommandLine && fromCommandLine()))
            ConsoleMessage(0) << "Key \"" << KeyName(L, key, index) << "\" not found in property set\n";
        return;
    }
    if (!(set->mPropertyFlags & (PropertySet::eNeverSaved | PropertySet::eRuntimeProperties)))
        set->mPropertyFlags |= PropertySet::eChangedByScript;
    MetaClassDescription* type = set->GetKeyMetaClassDescription(key);
    switch (lua_type(L, index)) {
    case LUA_TNUMBER: return StoreNumber(L, set, key, index, type);
    case LUA_TBOOLEAN: return set->SetKeyValue<bool>(key, lua_toboolean(L, index) != 0);
    case LUA_TSTRING:
        if (lua_isnumber(L, index)) return StoreNumber(L, set, key, index, type);
        if (type) StoreParsedText(L, set, key, index, type);
        return;
    case LUA_TTABLE:
        if (type) StoreTableValue(L, set, key, index, type);
        return;
    default: return;   // nil and every other kind store nothing
    }
}

void ScriptManager::SetPropertyValue(lua_State* L, const Ptr<PropertySet>& set, const Symbol& key, int index) {
    SetPropertyValue(L, set.get(), key, index);
}

void ScriptManager::SetPropertyValue(lua_State* L, const Handle<PropertySet>& set, const Symbol& key, int index) {
    SetPropertyValue(L, set.GetObject(), key, index);
}

// ---- The metatable entries

// The set behind a property-set table (argument 1).
static PropertySet* TableSet(lua_State* L) {
    const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, 1, false);
    return obj ? obj->GetObjectPtr<PropertySet>() : nullptr;
}

static Symbol KeyArgument(lua_State* L, bool& empty) {
    size_t len = 0;
    const char* text = lua_tolstring(L, 2, &len);
    empty = !text || len == 0;
    return empty ? Symbol::EmptySymbol : Symbol(String(text, len));
}

int ScriptManager::PropertySetIndex(lua_State* L) {
    bool empty = false;
    const Symbol key = KeyArgument(L, empty);
    if (empty) return 0;
    PushPropertyValue(L, TableSet(L), key);
    return 1;
}

int ScriptManager::PropertySetNewIndex(lua_State* L) {
    bool empty = false;
    const Symbol key = KeyArgument(L, empty);
    if (!empty) SetPropertyValue(L, TableSet(L), key, 3);
    return 0;
}
