// The installation functions of the script API (collection
// gLuaCollectionLuaInstall): the installation record holds no path, language,
// manual, readme or uninstaller on this platform, so each answers nil.
#include "Script/LuaFunctionCollection.h"
#include "ScriptAPI/LuaRegistration.h"

static int NoRecord(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

#define QV_LUA_COLLECTION gLuaCollectionLuaInstall
QV_REG_AS(InstallGetPath, NoRecord);
QV_REG_AS(InstallGetLanguage, NoRecord);
QV_REG_AS(InstallGetManual, NoRecord);
QV_REG_AS(InstallGetReadme, NoRecord);
QV_REG_AS(InstallGetUninstaller, NoRecord);
