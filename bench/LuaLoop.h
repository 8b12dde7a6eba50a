// A loop of script calls compiled once: a function that runs a statement a
// number of times, kept in the registry while the loop is in scope. Each run
// is one call from the engine into Lua, as the engine makes them, so the
// instruction guard counts one run at a time.
#pragma once

#include <string>

#include "Script/LuaInterrupt.h"
#include "lauxlib.h"

class LuaLoop {
public:
    // A compile error leaves Ready() false, with the error in Error().
    LuaLoop(lua_State* L, int times, const std::string& statement) : mL(L) {
        const std::string code =
            "return function() for i = 1, " + std::to_string(times) + " do " + statement + " end end";
        if (luaL_loadstring(mL, code.c_str()) || !CallIntoLua(1)) {
            if (mError.empty()) TakeError();
            return;
        }
        mRef = luaL_ref(mL, LUA_REGISTRYINDEX);
    }
    ~LuaLoop() {
        if (mRef != LUA_NOREF) luaL_unref(mL, LUA_REGISTRYINDEX, mRef);
    }
    LuaLoop(const LuaLoop&) = delete;
    LuaLoop& operator=(const LuaLoop&) = delete;

    bool Ready() const { return mRef != LUA_NOREF; }
    const std::string& Error() const { return mError; }
    // One run of the loop; false on a script error, with the error in Error().
    bool RunOnce() {
        lua_rawgeti(mL, LUA_REGISTRYINDEX, mRef);
        return CallIntoLua(0);
    }

private:
    bool CallIntoLua(int results) {
        LuaInterrupt::Call call;
        if (!lua_pcall(mL, 0, results, 0)) return true;
        TakeError();
        return false;
    }
    void TakeError() {
        const char* text = lua_tostring(mL, -1);
        mError = text ? text : "error without a message";
        lua_pop(mL, 1);
    }

    lua_State* mL;
    int mRef = LUA_NOREF;
    std::string mError;
};
