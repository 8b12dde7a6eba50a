// The dialog debugging preference ("Dialog Debugging Mode"); nothing in the
// dialog system depends on it.
#pragma once

class DlgPrefs {
public:
    static void SetDebuggingMode(const bool& on) { msDebuggingMode = on; }
    static bool msDebuggingMode;
};
