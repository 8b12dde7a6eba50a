// Confinement of script-given resource names to the game's folders.
#include "ScriptAPI/LuaResourceName.h"

#include <cctype>

#include "Foundation/ConsoleBase.h"

static bool IsSeparator(char c) { return c == '/' || c == '\\'; }

static bool StaysInside(const String& name) {
    if (name.empty()) return true;
    if (IsSeparator(name[0])) return false;
    // A drive letter ("C:") is absolute on the platforms that have them.
    if (name.size() >= 2 && std::isalpha((unsigned char)name[0]) && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (end - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
        start = end + 1;
    }
    return true;
}

bool LuaResourceNameIsConfined(const char* caller, const String& name) {
    if (StaysInside(name)) return true;
    ConsoleMessage(0, "ScriptError") << caller << ": resource name \"" << name
                                     << "\" is outside the game's folders\n";
    return false;
}
