// Stopping scripts that do not yield. An interrupt request (a signal, a closed
// window) makes the count hook raise a Lua error in the running script, and
// again at every instruction, so that pcall cannot swallow it, until the engine
// takes the request and clears it. An endless-loop guard stops one call from
// the engine into Lua once it has run more Lua instructions than its limit.
#pragma once

#include "Foundation/Service.h"
#include "lua.h"

class LuaInterrupt {
public:
    // Only stores a flag: safe in a signal handler and on any thread.
    static void Request();
    static bool IsRequested();
    // The engine has taken the request (it is stopping): scripts run normally again.
    static void Clear();

    // What the interrupt needs of the host, filled in by the shell for its run.
    struct Services {
        // Asked on the main thread every kPollInstructions Lua instructions, so
        // that a host event the frame loop cannot see during a long script (a
        // closed window) still interrupts it: true requests an interrupt. Unset: none.
        Service<bool()> mHostPoll;
    };

    // Lua instructions one call into Lua may run before the guard stops it; 0 for no limit.
    static constexpr long long kDefaultInstructionLimit = 1000000000;
    static void SetInstructionLimit(long long instructions);
    static long long GetInstructionLimit();

    // Installs the count hook; coroutines made afterwards inherit it.
    static void Install(lua_State* L);

    // Once the engine has begun to stop, a script thread it resumes (a wait the
    // shutdown ends) must not run game logic on: from its next call of a C
    // function (an engine function or one of Lua's own) on, each such call
    // raises kStopError. Coroutines the thread makes afterwards inherit it.
    static void StopAtNextCall(lua_State* co);
    static constexpr const char* kStopError = "the engine is stopping";

    // One call from the engine into Lua: the outermost one counts its
    // instructions from zero.
    class Call {
    public:
        Call();
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
    };

    // Instructions between two runs of the hook, and between two host polls.
    static constexpr int kHookInstructions = 1000;
    static constexpr long long kPollInstructions = 1000000;
};
