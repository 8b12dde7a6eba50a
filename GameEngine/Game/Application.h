// The engine's own application loop, for runs started by an engine command:
// frames, platform updates and exit requests until something asks it to quit.
#pragma once

#include "Foundation/Service.h"

class Application {
public:
    // Repeats InternalLoop until the quit flag is set.
    static void Run();
    // The host's tick around one frame (unless suspended), the platform's update
    // and the exit requests; a quit request of the engine (a reset on this
    // platform) or of the host sets the quit flag.
    static void InternalLoop();
    // Ends the loop after the current pass.
    static void Quit() { mbQuit = true; }
    // The first call marks the application shut down; later calls do nothing.
    static void Shutdown();

    // What the application loop needs of the shell above it, set by the running
    // shell so that a pass is one display tick as in its own loop: the begin
    // hands on the tick's events before the frame, the end keeps the pace after
    // it; either is false once the run is over (a closed window, a signal, the
    // frame limit).
    struct Services {
        Service<bool()> mHostTickBegin;
        Service<bool()> mHostTickEnd;
    };
    static Services sServices;

    static bool mbQuit;
    static bool mbInitialized;
    static bool mbShutdown;
};
