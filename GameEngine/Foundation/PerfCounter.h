// Performance counters: named timing marks collected per frame.
#pragma once

#include <vector>

class PerfCounter {
public:
    struct Mark {
        const char* name;       // the caller's constant text
        double      seconds;    // since the program started
    };

    // Closes the counters' frame: this frame's marks are dropped.
    static void NewFrame();
    static const std::vector<Mark>& GetMarks();
};

// Posts a named timing mark into the current frame.
void PostTimer(const char* name);
