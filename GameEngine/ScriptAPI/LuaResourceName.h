// Resource names given by scripts: they name files inside the game's folders
// only, so a name that is absolute or climbs out with ".." is refused.
#pragma once

#include "Foundation/String.h"

// Whether the name stays inside the game's folders; when not, logs
// "<caller>: resource name \"<name>\" is outside the game's folders\n".
bool LuaResourceNameIsConfined(const char* caller, const String& name);
