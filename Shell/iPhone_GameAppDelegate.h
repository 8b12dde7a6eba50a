// The application: launches the engine on the GL view, runs the display link
// (one tick per 1/60 s, a vsync'd present in a window) and forwards the host's
// events (touches, memory warnings, alerts, termination) to the engine.
#pragma once

#include "Foundation/String.h"
#include "Platforms/Host/HostDisplay.h"

class EAGLView;

struct HostOptions {
    HostDisplayConfig mDisplay;
    int    mFrames = 0;      // stop after this many ticks; 0: run until told to quit
    String mInputFile;       // scripted input; empty: none
    String mCommandLine;     // the engine's command line (an engine command and its arguments)
    String mAudioOut;        // headless runs: the WAV file the mix goes to; empty: none
};

class iPhone_GameAppDelegate {
public:
    // Runs the application to its end: 0 after a normal run, 1 when no view could
    // be made or the engine did not start, 2 when the input file cannot be read.
    static int UIApplicationMain(const HostOptions& options);

    // Returns GameEngine_Start's result; the display link starts either way.
    bool applicationDidFinishLaunching();
    void applicationDidReceiveMemoryWarning();
    void applicationWillTerminate();

    EAGLView* glView = nullptr;
    String    commandLine;   // handed to the start entry
};
