// A loop of script calls compiled once, for the script benches: a function
// that runs a statement a number of times, kept in the registry while the
// loop is in scope.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "Script/ScriptManager.h"
#include "lauxlib.h"

class BenchLuaLoop {
public:
    // A compile error skips the bench; Ready() is false then.
    BenchLuaLoop(benchmark::State& state, int times, const std::string& statement) : mL(ScriptManager::GetState()) {
        const std::string code =
            "return function() for i = 1, " + std::to_string(times) + " do " + statement + " end end";
        if (luaL_loadstring(mL, code.c_str()) || lua_pcall(mL, 0, 1, 0)) {
            state.SkipWithError(lua_tostring(mL, -1));
            return;
        }
        mRef = luaL_ref(mL, LUA_REGISTRYINDEX);
    }
    ~BenchLuaLoop() {
        if (mRef != LUA_NOREF) luaL_unref(mL, LUA_REGISTRYINDEX, mRef);
    }
    BenchLuaLoop(const BenchLuaLoop&) = delete;
    BenchLuaLoop& operator=(const BenchLuaLoop&) = delete;

    bool Ready() const { return mRef != LUA_NOREF; }
    // One run of the loop; false, with the bench skipped, on a script error.
    bool Run(benchmark::State& state) {
        lua_rawgeti(mL, LUA_REGISTRYINDEX, mRef);
        if (!lua_pcall(mL, 0, 0, 0)) return true;
        state.SkipWithError(lua_tostring(mL, -1));
        return false;
    }

private:
    lua_State* mL;
    int mRef = LUA_NOREF;
};
