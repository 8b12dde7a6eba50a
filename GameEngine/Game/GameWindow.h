// The game window: the engine's view of the screen and the pointer. It owns the
// device rectangle, converts between pixels and window-relative coordinates,
// finds the agent under a point, keeps the cursor position and hands window
// messages and render hooks to the current window mode. There is one window.
#pragma once

#include "Foundation/Vector.h"
#include "Game/GameWindowRect.h"

class Agent;
class CGameWinMessageMap;
class GameWindow_GameMode;

class GameWindow {
public:
    // Becomes the window, with the game mode (play mode in force) activated.
    GameWindow();
    virtual ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // ---- What a platform's window answers
    virtual void ConfineCursor(bool) {}
    virtual void ConfineCursor(CPoint, CPoint) {}
    virtual unsigned long GetHandle() const { return 0; }
    virtual bool IsActive() { return true; }
    virtual void GetDeviceRect(CRect* rect) { *rect = mDeviceRect; }
    virtual void OnEnableCursor(bool) {}
    // Queues a "Mouse Move" at the point's window-relative position.
    virtual void OnSetCursorPos(CPoint point);
    // The platform's cursor position; the base window does not know it.
    virtual void GetCursorPos(CPoint&) {}

    // ---- Cursor
    static void EnableCursor(bool enable);
    static void SetCursorPos(const CPoint& point);
    // The window's cursor while the cursor is enabled, else the last one stored.
    static CPoint GetCursorPos();
    static Vector2 GetCursorPosRelative();

    // ---- Conversions against the render device's logical screen; (0, 0) without a window
    static CPoint ScreenRelativeToAbsolute(const Vector2& rel);
    static Vector2 ScreenAbsoluteToRelative(const CPoint& point);
    // As ScreenRelativeToAbsolute, over the window's device rectangle.
    static CPoint DeviceRelativeToAbsolute(const Vector2& rel);

    // ---- Agents under a point (through the selectable module)
    static Agent* GetAgentAtScreenPos(CPoint point, bool flag);
    static Agent* GetAgentAtCursorPos(bool flag);
    static bool IsAgentUnderDevicePos(Agent* agent, const CPoint& point);
    static bool IsAgentUnderCursor(Agent* agent);

    // ---- Render hooks, forwarded to the current mode
    void RenderPreScene();
    void RenderOverlay();
    void RenderOverlayPostEndScene();

    // While the system cursor shows, the render device does not draw the game's.
    void ShowCursor(bool show) { mbSystemCursorShown = show; }
    bool IsSystemCursorShown() const { return mbSystemCursorShown; }
    // Drops the modes and stops being the window.
    void Destroy();

    CGameWinMessageMap* GetCurrentMode() const { return mpCurrentMode; }

    static GameWindow* smpGameWin;
    static bool        msbCursorEnabled;
    static CPoint      msLastCursorPos;

protected:
    CGameWinMessageMap*  mpCurrentMode = nullptr;
    GameWindow_GameMode* mpGameMode = nullptr;
    CRect                mDeviceRect;
    bool                 mbSystemCursorShown = true;
};
