// The game window: cursor, coordinate conversions, agent picking and the
// forwarding of render hooks to the current window mode.
#include "Game/GameWindow.h"

#include "Game/GameServices.h"
#include "Game/GameWindowModes.h"
#include "Game/InputAgentServices.h"
#include "Game/InputCodes.h"
#include "Game/InputMapper.h"
#include "Script/ScriptManager.h"

static GameServices& Above = GetGameServices();

GameWindow* GameWindow::smpGameWin = nullptr;
bool        GameWindow::msbCursorEnabled = true;
CPoint      GameWindow::msLastCursorPos(-1, -1);

GameWindow::GameWindow() {
    smpGameWin = this;
    mpGameMode = new GameWindow_GameMode();
    mpCurrentMode = mpGameMode;
    mpCurrentMode->ActivateMode();
}

GameWindow::~GameWindow() { Destroy(); }

void GameWindow::Destroy() {
    mpCurrentMode = nullptr;
    delete mpGameMode;
    mpGameMode = nullptr;
    if (smpGameWin == this) smpGameWin = nullptr;
}

void GameWindow::OnSetCursorPos(CPoint point) {
    const Vector2 rel = ScreenAbsoluteToRelative(point);
    InputMapper::QueueEvent(eInputCode_MouseMove, InputMapper::eEventType_Begin, rel.x, rel.y, nullptr, -1, nullptr);
}

// ---- Cursor

void GameWindow::EnableCursor(bool enable) {
    msbCursorEnabled = enable;
    if (smpGameWin) smpGameWin->OnEnableCursor(enable);
}

void GameWindow::SetCursorPos(const CPoint& point) {
    msLastCursorPos = point;
    if (smpGameWin) smpGameWin->OnSetCursorPos(point);
}

CPoint GameWindow::GetCursorPos() {
    if (msbCursorEnabled && smpGameWin) smpGameWin->GetCursorPos(msLastCursorPos);
    return msLastCursorPos;
}

Vector2 GameWindow::GetCursorPosRelative() {
    return smpGameWin ? ScreenAbsoluteToRelative(GetCursorPos()) : Vector2(0.0f, 0.0f);
}

// ---- Conversions

// Scripts hand in the relative positions: any float must give a pixel.
static CPoint Scale(const CRect& r, const Vector2& rel) {
    return CPoint(ScriptManager::NumberToInt(float(r.Width()) * rel.x),
                  ScriptManager::NumberToInt(float(r.Height()) * rel.y));
}

CPoint GameWindow::ScreenRelativeToAbsolute(const Vector2& rel) {
    return smpGameWin ? Scale(Above.mGetCurrentLogicalScreen(), rel) : CPoint();
}

// A zero-sized screen gives 0 on that axis: the window is sized before input arrives.
Vector2 GameWindow::ScreenAbsoluteToRelative(const CPoint& point) {
    if (!smpGameWin) return Vector2(0.0f, 0.0f);
    const CRect r = Above.mGetCurrentLogicalScreen();
    return Vector2(r.Width() != 0 ? float(point.x) / float(r.Width()) : 0.0f,
                   r.Height() != 0 ? float(point.y) / float(r.Height()) : 0.0f);
}

CPoint GameWindow::DeviceRelativeToAbsolute(const Vector2& rel) {
    if (!smpGameWin) return CPoint();
    CRect device;
    smpGameWin->GetDeviceRect(&device);
    return Scale(device, rel);
}

// ---- Agents

Agent* GameWindow::GetAgentAtScreenPos(CPoint point, bool flag) {
    const GameServices& s = GetGameServices();
    if (!smpGameWin || !smpGameWin->IsActive() || !s.mFindAgentAtScreenPos) return nullptr;
    return s.mFindAgentAtScreenPos(point, flag);
}

Agent* GameWindow::GetAgentAtCursorPos(bool flag) { return GetAgentAtScreenPos(GetCursorPos(), flag); }

bool GameWindow::IsAgentUnderDevicePos(Agent* agent, const CPoint& point) {
    const GameServices& s = GetGameServices();
    return agent && s.mIsAgentUnderDevicePos && s.mIsAgentUnderDevicePos(agent, point);
}

bool GameWindow::IsAgentUnderCursor(Agent* agent) { return IsAgentUnderDevicePos(agent, GetCursorPos()); }

// ---- Render hooks

void GameWindow::RenderPreScene() {
    if (mpCurrentMode) mpCurrentMode->RenderPreScene();
}

void GameWindow::RenderOverlay() {
    if (mpCurrentMode) mpCurrentMode->RenderOverlay();
}

void GameWindow::RenderOverlayPostEndScene() {
    if (mpCurrentMode) mpCurrentMode->RenderOverlayPostEndScene();
}
