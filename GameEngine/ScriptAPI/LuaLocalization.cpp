// The localization functions of the script API (collection
// gLuaCollectionLuaLocalization): which folders of "Localized/" are enabled.
#include "FileSystem/FileSysBase.h"
#include "FileSystem/FileSys_Directory.h"
#include "Game/GameEngine.h"
#include "ObjectModel/PropertySet.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

namespace {

PropertySet* Prefs() {
    Handle<PropertySet>& prefs = GameEngine::GetPreferences();
    return prefs.IsEmpty() ? nullptr : prefs.GetObject();
}

Set<String> OpenLocalizations() {
    Set<String> names;
    if (PropertySet* prefs = Prefs())
        prefs->GetKeyValue(Symbol("Open Localizations"), names, PropertySet::eSearchParents);
    return names;
}

}  // namespace

static int luaLocalizationGetAll(lua_State* L) {
    lua_newtable(L);
    int i = 1;
    for (const String& name : OpenLocalizations()) {
        lua_pushstring(L, name.c_str());
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

static int luaLocalizationSetEnabled(lua_State* L) {
    const char* name = ScriptManager::LuaToString(L, 1);
    if (!name) return 0;
    GameEngine::EnabledLocalizedData(name, lua_toboolean(L, 2) != 0);
    GameEngine::SetEnabledLocalizations(OpenLocalizations());
    return 0;
}

static int luaLocalizationClearAll(lua_State*) {
    const Set<String> none;
    if (PropertySet* prefs = Prefs()) prefs->SetKeyValue(Symbol("Open Localizations"), none);
    GameEngine::SetEnabledLocalizations(none);
    return 0;
}

static int luaLocalizationGetEnabled(lua_State* L) {
    const char* name = ScriptManager::LuaToString(L, 1);
    FileSysBase* fs = FileSysBase::pgFileSys;
    bool enabled = false;
    if (name && fs) {
        Ptr<FileSys_Directory> dir = fs->FindDirectory(fs->GetHomeDirName(2) + "Localized/" + name + "/");
        enabled = dir && !dir->IsDisabled();
    }
    lua_pushboolean(L, enabled);
    return 1;
}

static LuaFunctionRegObject sLocalization[] = {
    {gLuaCollectionLuaLocalization, luaLocalizationGetAll, "LocalizationGetAll"},
    {gLuaCollectionLuaLocalization, luaLocalizationSetEnabled, "LocalizationSetEnabled"},
    {gLuaCollectionLuaLocalization, luaLocalizationClearAll, "LocalizationClearAll"},
    {gLuaCollectionLuaLocalization, luaLocalizationGetEnabled, "LocalizationGetEnabled"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| LocalizationGetAll | none | table | no | The localizations that are open.
//| LocalizationSetEnabled | name, bool | none | no | Enables or disables a localization.
//| LocalizationClearAll | none | none | no | Closes every localization.
//| LocalizationGetEnabled | name | boolean | no | Tells whether a localization is enabled.
