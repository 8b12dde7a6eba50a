// What the Script layer needs of the layers above it, one group per class that
// needs it. Filled in by the engine's ConnectServices() (and by tests); an
// operation not filled in does nothing and answers false, 0 or null.
#pragma once

#include "Script/LuaInterrupt.h"
#include "Script/ScriptEnum.h"
#include "Script/ScriptManager.h"

struct ScriptServices {
    ScriptManager::Services mManager;
    LuaInterrupt::Services mInterrupt;
    ScriptEnum::Services mEnum;
};

inline ScriptServices& GetScriptServices() {
    static ScriptServices sServices;
    return sServices;
}
