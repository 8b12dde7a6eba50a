// The installation functions of the script API (collection
// gLuaCollectionLuaInstall): the installation record holds no path, language,
// manual, readme or uninstaller on this platform, so each answers nil.
#include "Script/LuaFunctionCollection.h"

static int NoRecord(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

#define QV_REG_AS(name, answer)                              \
    static int lua##name(lua_State* L) { return answer(L); } \
    static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaInstall, lua##name, #name)
QV_REG_AS(InstallGetPath, NoRecord);
QV_REG_AS(InstallGetLanguage, NoRecord);
QV_REG_AS(InstallGetManual, NoRecord);
QV_REG_AS(InstallGetReadme, NoRecord);
QV_REG_AS(InstallGetUninstaller, NoRecord);
#undef QV_REG_AS

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| InstallGetPath | text | nil | no | The installation path (none here).
//| InstallGetLanguage | text | nil | no | The installation language (none here).
//| InstallGetManual | text | nil | no | The installed manual (none here).
//| InstallGetReadme | text | nil | no | The installed readme (none here).
//| InstallGetUninstaller | text | nil | no | The installed uninstaller (none here).
