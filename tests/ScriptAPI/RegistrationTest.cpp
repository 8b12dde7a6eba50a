// The registration records: every name once across all collections, none
// shadowing a standard-library or host global, and each name a global of a
// new state holding the record's own function.
#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Foundation/Thread.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"
#include "lualib.h"

namespace {

std::map<std::string, lua_CFunction> RegisteredNames(int& duplicates) {
    std::map<std::string, lua_CFunction> names;
    duplicates = 0;
    for (const LuaFunctionCollection* c : gLuaCollectionRegisterOrder)
        for (const LuaFunctionRegObject* r = c->mpFirst; r; r = r->mpNext)
            if (!names.emplace(r->mpName, r->mpFunc).second) ++duplicates;
    return names;
}

TEST(Registration, NamesAreUniqueAndShadowNoStandardGlobal) {
    int duplicates = 0;
    const std::map<std::string, lua_CFunction> names = RegisteredNames(duplicates);
    EXPECT_EQ(duplicates, 0);
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    lua_pushnil(bare);
    while (lua_next(bare, LUA_GLOBALSINDEX)) {
        lua_pop(bare, 1);
        if (lua_type(bare, -1) == LUA_TSTRING) {
            EXPECT_EQ(names.count(lua_tostring(bare, -1)), 0u) << lua_tostring(bare, -1);
        }
    }
    lua_close(bare);
    for (const char* host : {"_ALERT", "print", "error"}) EXPECT_EQ(names.count(host), 0u) << host;
    // The skeleton's collection is registered and holds nothing; the wizard's is not registered.
    EXPECT_EQ(gLuaCollectionLuaSkeleton.mpFirst, nullptr);
    for (const LuaFunctionCollection* c : gLuaCollectionRegisterOrder) EXPECT_NE(c, &gLuaCollectionLuaWizard);
    EXPECT_EQ(gLuaCollectionRegisterOrder[1], &gLuaCollectionLuaAgent);
    EXPECT_EQ(gLuaCollectionRegisterOrder[35], &gLuaCollectionLuaMath);
}

TEST(Registration, EveryNameIsAGlobalHoldingItsRecordsFunction) {
    ConsoleCapture console;
    Thread::InitMainThread();
    ScriptManager::Initialize();
    lua_State* L = ScriptManager::GetState();
    ASSERT_NE(L, nullptr);
    int duplicates = 0;
    for (const auto& [name, func] : RegisteredNames(duplicates)) {
        lua_getglobal(L, name.c_str());
        EXPECT_EQ(lua_tocfunction(L, -1), func) << name;
        lua_pop(L, 1);
    }
    ScriptManager::Shutdown();
}

}  // namespace
