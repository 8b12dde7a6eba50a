// One event of the host for the shell: a finger group pressed, moved or lifted,
// a key pressed or released, or a system notification (memory warning, alert
// shown or dismissed, quit).
#pragma once

struct HostEvent {
    enum Kind {
        kFingerDown,      // mFingers fingers land together at (mX, mY)
        kFingerMove,      // the single finger moves to (mX, mY)
        kFingerUp,        // the mFingers fingers of one press lift
        kMemoryWarning,
        kSuspend,         // a system alert is about to show
        kResume,          // the alert was dismissed
        kQuit,            // window closed, SIGINT/SIGTERM or a scripted quit
        kKeyDown,         // the key mKey goes down
        kKeyUp,
        kPointerMove,     // the pointer moves to (mX, mY) with nothing pressed (a mouse: a touch screen has none)
    };
    Kind  mKind = kQuit;
    int   mFingers = 1;   // 1 (left button), 2 or 3
    float mX = 0.0f;      // window pixels
    float mY = 0.0f;
    int   mKey = 0;       // a desktop character code (HostKeyCodes.h)
};
