// The phone's game window: the cursor is the shell's, the device rectangle is
// the back buffer, and window messages go to the current mode.
#pragma once

#include "Foundation/Service.h"
#include "Game/GameWindow.h"

class GameWindow_iPhone : public GameWindow {
public:
    void ConfineCursor(bool) override {}
    void ConfineCursor(CPoint, CPoint) override {}
    void OnEnableCursor(bool) override {}
    // Moves the shell's cursor, which queues the "Mouse Move" itself.
    void OnSetCursorPos(CPoint point) override;
    // The shell's cursor position, truncated to whole pixels.
    void GetCursorPos(CPoint& point) override;

    // The device rectangle takes the back buffer's size.
    void OnCreate();
    bool ProcessMessage(unsigned long message, long a, long b, long c);

    // The shell's cursor, filled in by ConnectServices.
    struct Services {
        Service<void(float* x, float* y)> mGetCursorPosition;   // GetIPhoneCursorPosition
        Service<void(float x, float y)>   mSetCursorPosition;   // SetIPhoneCursorPosition
    };
};
