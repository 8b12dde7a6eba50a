// The tool and user space switched on for as long as the scope lasts, so
// that every enable is matched on every path.
#pragma once

#include "Game/GameEngine.h"

class UserSpaceScope {
public:
    UserSpaceScope() { GameEngine::EnableToolAndUserSpace(true); }
    ~UserSpaceScope() { GameEngine::EnableToolAndUserSpace(false); }
    UserSpaceScope(const UserSpaceScope&) = delete;
    UserSpaceScope& operator=(const UserSpaceScope&) = delete;
};
