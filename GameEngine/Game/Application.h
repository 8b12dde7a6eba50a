// The engine's own application loop, for runs started by an engine command:
// frames, platform updates and exit requests until something asks it to quit.
#pragma once

#include "Foundation/Service.h"

class Application {
public:
    // Repeats InternalLoop until the quit flag is set.
    static void Run();
    // One frame unless suspended, the platform's update, the exit requests and
    // the host's events; a quit request of the engine (a reset on this
    // platform) or of the host sets the quit flag.
    static void InternalLoop();
    // Ends the loop after the current pass.
    static void Quit() { mbQuit = true; }
    // The first call marks the application shut down; later calls do nothing.
    static void Shutdown();

    // What the application loop needs of the shell above it.
    struct Services {
        // Set by the running shell: hands on its events between passes and keeps
        // the pace; false when the host asks to quit (a closed window, a signal).
        Service<bool()> mHostPump;
    };
    static Services sServices;

    static bool mbQuit;
    static bool mbInitialized;
    static bool mbShutdown;
};
