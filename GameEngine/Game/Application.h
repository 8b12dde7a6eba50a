// The engine's own application loop, for runs started by an engine command:
// frames, platform updates and exit requests until something asks it to quit.
#pragma once


class Application {
public:
    // Repeats InternalLoop until the quit flag is set.
    static void Run();
    // The host's tick around one frame (iPhone_HostTickBegin and
    // iPhone_HostTickEnd; the frame unless suspended), the platform's update
    // and the exit requests; a quit request of the engine (a reset on this
    // platform) or of the host sets the quit flag.
    static void InternalLoop();
    // Ends the loop after the current pass.
    static void Quit() { mbQuit = true; }
    // The first call marks the application shut down; later calls do nothing.
    static void Shutdown();

    static bool mbQuit;
    static bool mbInitialized;
    static bool mbShutdown;
};
