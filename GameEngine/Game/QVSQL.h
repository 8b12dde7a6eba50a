// The SQL service: this platform runs no queries and always works locally.
#pragma once

class QVSQL {
public:
    static bool WorkingLocally() { return true; }
};
