// The window modes and play mode's table of window messages.
#include "Game/GameWindowModes.h"

#include "Game/GameServices.h"
#include "Game/GameWindow.h"
#include "Game/GameWindowMessages.h"
#include "Game/InputCodes.h"
#include "Game/InputMapper.h"

static GameServices& Above = GetGameServices();

// ---- Game mode

GameWindow_GameMode::GameWindow_GameMode() {
    mpModes[kPlayMode] = new GameWindow_PlayMode();
    mpModes[kSystemMessageMode] = new GameWindow_SystemMessageMode();
}

GameWindow_GameMode::~GameWindow_GameMode() {
    for (CGameWinMessageMap*& mode : mpModes) {
        delete mode;
        mode = nullptr;
    }
}

void GameWindow_GameMode::ActivateMode() {
    if (CGameWinMessageMap* m = Current()) m->ActivateMode();
}
void GameWindow_GameMode::DeactivateMode() {
    if (CGameWinMessageMap* m = Current()) m->DeactivateMode();
}
void GameWindow_GameMode::RenderOverlay() {
    if (CGameWinMessageMap* m = Current()) m->RenderOverlay();
}
void GameWindow_GameMode::RenderOverlayPostEndScene() {
    if (CGameWinMessageMap* m = Current()) m->RenderOverlayPostEndScene();
}
void GameWindow_GameMode::PreRecoverableError() {
    if (CGameWinMessageMap* m = Current()) m->PreRecoverableError();
}
void GameWindow_GameMode::PostRecoverableError() {
    if (CGameWinMessageMap* m = Current()) m->PostRecoverableError();
}
bool GameWindow_GameMode::ProcessMessage(unsigned long message, long a, long b, long c) {
    CGameWinMessageMap* m = Current();
    return m && m->ProcessMessage(message, a, b, c);
}

// ---- Play mode

void GameWindow_PlayMode::ActivateMode() {
    InputMapper::EnableInputMapping(true);
    if (GameWindow::smpGameWin) GameWindow::smpGameWin->ShowCursor(false);
}

void GameWindow_PlayMode::DeactivateMode() {
    InputMapper::EnableInputMapping(false);
    if (GameWindow::smpGameWin) GameWindow::smpGameWin->ShowCursor(true);
}

void GameWindow_PlayMode::RenderOverlay() { Above.mDrawCursor(); }

// Other button numbers do not occur on this platform; they queue nothing.
static int MouseButtonCode(long button) {
    static const int kCodes[] = {eInputCode_MouseLeftButton, eInputCode_MouseRightButton, eInputCode_MouseMiddleButton};
    return button >= 0 && button < 3 ? kCodes[button] : 0;
}

static int DoubleTapCode(long button) {
    return button == 0 ? int(eInputCode_MouseDoubleLeftButton) : MouseButtonCode(button);
}

// At the cursor, with the agent under it when asked.
static void QueueAtCursor(int code, InputMapper::EventType type, bool withAgent) {
    if (code == 0) return;
    const Vector2 cursor = GameWindow::GetCursorPosRelative();
    Agent* agent = withAgent ? GameWindow::GetAgentAtCursorPos(true) : nullptr;
    InputMapper::QueueEvent(code, type, cursor.x, cursor.y, agent, -1, nullptr);
}

static void QueueTouches(int code, InputMapper::EventType type) {
    InputMapper::QueueEvent(code, type, 0.0f, 0.0f, nullptr, -1, nullptr);
}

bool GameWindow_PlayMode::ProcessMessage(unsigned long message, long a, long, long) {
    using E = InputMapper;
    switch (message) {
    case kMsgKeyDown: QueueAtCursor(MacKeyCodeToInputCode(int(a)), E::eEventType_Begin, true); return true;
    case kMsgKeyUp: QueueAtCursor(MacKeyCodeToInputCode(int(a)), E::eEventType_End, true); return true;
    case kMsgMouseDown: QueueAtCursor(MouseButtonCode(a), E::eEventType_Begin, true); return true;
    case kMsgMouseUp: QueueAtCursor(MouseButtonCode(a), E::eEventType_End, true); return true;
    case kMsgMouseMove: QueueAtCursor(eInputCode_MouseMove, E::eEventType_Begin, false); return true;
    case kMsgMouseWheel:
        QueueAtCursor(a > 0 ? eInputCode_MouseWheelUp : eInputCode_MouseWheelDown, E::eEventType_End, true);
        return true;
    case kMsgDoubleTap: QueueAtCursor(DoubleTapCode(a), E::eEventType_End, true); return true;
    case 8:
    case 9:
    case 10: return true;
    case kMsgTwoTouchesDown: QueueTouches(eInputCode_TwoTouches, E::eEventType_Begin); return true;
    case kMsgTwoTouchesUp: QueueTouches(eInputCode_TwoTouches, E::eEventType_End); return true;
    case kMsgThreeTouchesDown: QueueTouches(eInputCode_ThreeTouches, E::eEventType_Begin); return true;
    case kMsgThreeTouchesUp: QueueTouches(eInputCode_ThreeTouches, E::eEventType_End); return true;
    default: return false;
    }
}

// ---- System-message mode

void GameWindow_SystemMessageMode::ActivateMode() { InputMapper::EnableInputMapping(false); }
void GameWindow_SystemMessageMode::DeactivateMode() { InputMapper::EnableInputMapping(true); }
