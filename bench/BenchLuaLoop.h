// A script loop for the script benches, on the engine's state: an error skips the bench.
#pragma once

#include <benchmark/benchmark.h>

#include "LuaLoop.h"
#include "Script/ScriptManager.h"

class BenchLuaLoop : public LuaLoop {
public:
    BenchLuaLoop(benchmark::State& state, int times, const std::string& statement)
        : LuaLoop(ScriptManager::GetState(), times, statement) {
        if (!Ready()) state.SkipWithError(Error().c_str());
    }
    // One run of the loop; false, with the bench skipped, on a script error.
    bool Run(benchmark::State& state) {
        if (RunOnce()) return true;
        state.SkipWithError(Error().c_str());
        return false;
    }
};
