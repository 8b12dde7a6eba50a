// The phone's game window.
#include "Platforms/iPhone/GameWindow_iPhone.h"

#include "Game/GameWindowModes.h"
#include "Platforms/iPhone/iPhoneServices.h"
#include "Render/RenderDevice.h"

// What this file needs of the layers above it.
static GameWindow_iPhone::Services& Above() { return GetiPhoneServices().mGameWindow; }

void GameWindow_iPhone::OnSetCursorPos(CPoint point) { Above().mSetCursorPosition(float(point.x), float(point.y)); }

void GameWindow_iPhone::GetCursorPos(CPoint& point) {
    float x = 0.0f, y = 0.0f;
    Above().mGetCursorPosition(&x, &y);
    point = CPoint(int(x), int(y));
}

void GameWindow_iPhone::OnCreate() {
    unsigned long width = 0, height = 0;
    RenderDevice::GetBackBufferResolution(width, height);
    mDeviceRect.right = mDeviceRect.left + int(width);
    mDeviceRect.bottom = mDeviceRect.top + int(height);
}

bool GameWindow_iPhone::ProcessMessage(unsigned long message, long a, long b, long c) {
    return mpCurrentMode && mpCurrentMode->ProcessMessage(message, a, b, c);
}
