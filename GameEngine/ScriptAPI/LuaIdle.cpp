// The idle functions of the script API (collection gLuaCollectionLuaIdle): the
// idle slot defaults kept in the preferences, read and changed in place.
#include "Acting/Acting.h"
#include "Acting/IdleManager.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PropertySet.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptObject.h"

namespace {

IdleSlotDefaults* DefaultsArg(lua_State* L) { return ScriptManager::GetScriptObject<IdleSlotDefaults>(L, 1, false); }

// "in", "transition" or "out", ignoring case; null for anything else.
IdleTransitionSettings* WhichArg(lua_State* L, IdleSlotDefaults* d) {
    const char* which = ScriptManager::LuaToString(L, 2);
    const String w = which ? which : "";
    if (w.IsEquivalentTo("in")) return &d->mTransitionInDefault;
    if (w.IsEquivalentTo("transition")) return &d->mTransitionDefault;
    if (w.IsEquivalentTo("out")) return &d->mTransitionOutDefault;
    return nullptr;
}

}  // namespace

static int luaIdleGetSlotDefaults(lua_State* L) {
    const char* name = ScriptManager::LuaToString(L, 1);
    const String key = name ? name : "";
    lua_settop(L, 0);
    PropertySet* prefs = Acting::LoadedPreferences();
    IdleSlotDefaults* d =
        prefs ? prefs->GetKeyValuePtr<IdleSlotDefaults>(Symbol(key.c_str()), PropertySet::eSearchParents) : nullptr;
    if (!d) {
        ConsoleMessage(0) << "Unable to find idle slot defaults with name \"" << key << "\"\n";
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::RetrieveScriptObject(d, MetaClassDescription_Typed<IdleSlotDefaults>::GetMetaClassDescription())
        ->PushTable(L, false);
    return 1;
}

static int luaIdleSetSlotDefaultsBasePriority(lua_State* L) {
    if (IdleSlotDefaults* d = DefaultsArg(L)) d->mBasePriority = ScriptManager::LuaToInt(L, 2);
    lua_settop(L, 0);
    return 0;
}

static int luaIdleSetSlotDefaultsFriendlyName(lua_State* L) {
    if (IdleSlotDefaults* d = DefaultsArg(L)) {
        const char* name = ScriptManager::LuaToString(L, 2);
        d->mSlotFriendlyName = Symbol(name ? name : "");
    }
    lua_settop(L, 0);
    return 0;
}

static int luaIdleSetSlotDefaultsTransitionTime(lua_State* L) {
    if (IdleSlotDefaults* d = DefaultsArg(L))
        if (IdleTransitionSettings* s = WhichArg(L, d)) s->mTransitionTime = (float)lua_tonumber(L, 3);
    lua_settop(L, 0);
    return 0;
}

static int luaIdleSetSlotDefaultsTransitionStyle(lua_State* L) {
    if (IdleSlotDefaults* d = DefaultsArg(L))
        if (IdleTransitionSettings* s = WhichArg(L, d)) {
            const char* text = ScriptManager::LuaToString(L, 3);
            const String style = text ? text : "";
            if (style.IsEquivalentTo("ease")) s->mTransitionStyle = IdleConstants::eStyleEase;
            else if (style.IsEquivalentTo("immediate")) s->mTransitionStyle = IdleConstants::eStyleImmediate;
            else if (style.IsEquivalentTo("linear")) s->mTransitionStyle = IdleConstants::eStyleLinear;
        }
    lua_settop(L, 0);
    return 0;
}

static LuaFunctionRegObject sIdleFunctions[] = {
    {gLuaCollectionLuaIdle, luaIdleGetSlotDefaults, "IdleGetSlotDefaults"},
    {gLuaCollectionLuaIdle, luaIdleSetSlotDefaultsBasePriority, "IdleSetSlotDefaultsBasePriority"},
    {gLuaCollectionLuaIdle, luaIdleSetSlotDefaultsFriendlyName, "IdleSetSlotDefaultsFriendlyName"},
    {gLuaCollectionLuaIdle, luaIdleSetSlotDefaultsTransitionTime, "IdleSetSlotDefaultsTransitionTime"},
    {gLuaCollectionLuaIdle, luaIdleSetSlotDefaultsTransitionStyle, "IdleSetSlotDefaultsTransitionStyle"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| IdleGetSlotDefaults | key name | the defaults as a script object, or nil | no | The default settings of an idle slot.
//| IdleSetSlotDefaultsBasePriority | defaults, priority | none | no | Sets an idle slot's base priority.
//| IdleSetSlotDefaultsFriendlyName | defaults, name | none | no | Sets an idle slot's display name.
//| IdleSetSlotDefaultsTransitionTime | defaults, which, seconds | none | no | Sets an idle slot's transition time.
//| IdleSetSlotDefaultsTransitionStyle | defaults, which, style name | none | no | Sets an idle slot's transition style.
