// The GL view and the shell's helper functions: module state read by the engine
// and the render device, touch handling, the cursor and the device orientation.
#include "Shell/EAGLView.h"

#include <cstdio>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Vector.h"
#include "Foundation/iPhoneHeap.h"
#include "Game/GameEngine.h"
#include "Game/GameWindow.h"
#include "Game/GameWindowMessages.h"
#include "Game/InputCodes.h"
#include "Game/InputMapper.h"
#include "Game/Platform.h"
#include "Render/RenderDevice.h"
#include "Shell/iPhone_Shell.h"

// ---- module state of the shell
static bool         sgbOpenGL2 = false;
static HostDisplay* gContext = nullptr;
// Headless runs keep time in presented frames, one display refresh each.
static bool sgbHeadless = false;
static unsigned     viewFramebuffer = 0;
static int          backingWidth = 0;
static int          backingHeight = 0;
static bool         trackingTouch = false;
static bool         tracking2Down = false;
static bool         tracking3Down = false;
static int          currentDeviceOrientation = 0;
static float        sCursorPosX = 0.0f;
static float        sCursorPosY = 0.0f;

// The host has no orientation sensor: it reads what it is told, by default its
// natural orientation (1), which the render device does not turn. Its window is
// the view: in the landscape orientations (3, 4) the render device turns the
// drawing a quarter into it, as into a device's portrait view.
static int sHostDeviceOrientation = 1;

// Touches become window messages (Game/GameWindowMessages.h).
static void SendMessage(unsigned long message) { GameEngine_Event(message, 0, 0, 0); }

// ---- the view

EAGLView* EAGLView::initWithConfig(const HostDisplayConfig& config) {
    HostDisplay* display = HostDisplay::Create(config);
    if (!display) return nullptr;
    auto* view = new EAGLView(display);
    gContext = display;
    sgbHeadless = config.mbHeadless;
    sgbOpenGL2 = display->IsOpenGL2();
    IPhone_RecordDeviceOrientation();
    view->layoutSubviews();
    return view;
}

EAGLView::~EAGLView() {
    stopAnimation();
    if (gContext == mpDisplay) {
        gContext = nullptr;
        viewFramebuffer = 0;
        backingWidth = backingHeight = 0;
    }
    delete mpDisplay;
}

void EAGLView::layoutSubviews() {
    mpDisplay->MakeCurrent();
    viewFramebuffer = mpDisplay->GetFramebuffer();
    backingWidth = mpDisplay->GetWidth();
    backingHeight = mpDisplay->GetHeight();
}

void EAGLView::drawView() {
    IPhone_RecordDeviceOrientation();
    mpDisplay->MakeCurrent();
    GameEngine_Loop();
}

int EAGLView::TouchCount() const {
    int n = 0;
    for (int g = 1; g <= 3; ++g)
        if (mbFingerGroup[g]) n += g;
    return n;
}

// Window pixels to view points: the window is the view, scaled to the game
// window's device rectangle when it differs from the back buffer. The cursor
// conversion turns view points as the render device turns the drawing.
static void ViewPointOfWindowPixel(float px, float py, float& x, float& y) {
    const float W = float(backingWidth > 0 ? backingWidth : 1);
    const float H = float(backingHeight > 0 ? backingHeight : 1);
    float w = W, h = H;
    CRect device;
    if (GameWindow* win = GameWindow::smpGameWin) win->GetDeviceRect(&device);
    if (device.Width() > 0) {
        w = float(device.Width());
        h = float(device.Height());
    }
    x = px * w / W;
    y = py * h / H;
}

void EAGLView::HandleTouchEvent(const HostEvent& event) {
    // A mouse in a window moves the cursor without a press, so rollovers show
    // as the pointer passes; while a finger is down, the finger leads.
    if (event.mKind == HostEvent::kPointerMove) {
        if (TouchCount() > 0) return;
        float x = 0.0f, y = 0.0f;
        ViewPointOfWindowPixel(event.mX, event.mY, x, y);
        SetIPhoneCursorPosition(x, y);
        return;
    }
    const int g = event.mFingers;
    if (g < 1 || g > 3) return;
    float x = 0.0f, y = 0.0f;
    ViewPointOfWindowPixel(event.mX, event.mY, x, y);
    switch (event.mKind) {
    case HostEvent::kFingerDown:
        if (mbFingerGroup[g]) return;
        mbFingerGroup[g] = true;
        IPhone_TouchesBegan(TouchCount(), x, y);
        break;
    case HostEvent::kFingerMove:
        if (mbFingerGroup[1]) IPhone_TouchesMoved(TouchCount(), x, y);
        break;
    case HostEvent::kFingerUp: {
        if (!mbFingerGroup[g]) return;
        const int n = TouchCount();
        mbFingerGroup[g] = false;
        IPhone_TouchesEnded(n, g);
        break;
    }
    default:
        break;
    }
}

// ---- helper functions

extern "C" unsigned iPhone_GetDefaultRenderTarget() { return viewFramebuffer; }

extern "C" void iPhone_GetBackBufferSize(int& width, int& height) {
    width = backingWidth;
    height = backingHeight;
}

extern "C" bool iPhone_IsOpenGL2() { return sgbOpenGL2; }

extern "C" void iPhone_Present() {
    if (gContext) gContext->Present();
}

extern "C" bool iPhone_GetPresentedTime(double& seconds) {
    if (!gContext || !sgbHeadless) return false;
    seconds = gContext->GetPresentCount() / 60.0;
    return true;
}

extern "C" bool IPhone_IsTrackingTouch() { return trackingTouch; }

extern "C" int IPhone_GetDeviceOrientation() { return currentDeviceOrientation; }

// The first sample takes whatever the host reads; later ones follow only the
// landscape orientations.
extern "C" void IPhone_RecordDeviceOrientation() {
    if (currentDeviceOrientation == 0) currentDeviceOrientation = sHostDeviceOrientation;
    const int device = sHostDeviceOrientation;
    if ((device == 3 || device == 4) && device != currentDeviceOrientation) currentDeviceOrientation = device;
}

extern "C" void IPhone_SetHostDeviceOrientation(int orientation) {
    if (orientation < 1 || orientation > 4) return;
    sHostDeviceOrientation = orientation;
    currentDeviceOrientation = 0;   // sampled afresh, as at start-up
}

extern "C" bool IPhone_GetKeyWindowSize(float& width, float& height) {
    if (!gContext) return false;
    width = float(gContext->GetWidth());
    height = float(gContext->GetHeight());
    return true;
}

extern "C" void GetIPhoneCursorPosition(float* x, float* y) {
    if (!x || !y) return;
    *x = sCursorPosX;
    *y = sCursorPosY;
}

extern "C" void SetIPhoneCursorPosition(float x, float y) {
    float w = 0.0f, h = 0.0f;
    if (GameWindow* win = GameWindow::smpGameWin) {
        CRect device;
        win->GetDeviceRect(&device);
        w = float(device.Width());
        h = float(device.Height());
        x = x < 0.0f ? 0.0f : x > w ? w : x;
        y = y < 0.0f ? 0.0f : y > h ? h : y;
    }
    const int orientation = RenderDevice::mCurrentDeviceOrientation;
    // Unturned (the host's own orientation), the screen point is the view point;
    // its moves are queued too, or the pointer's moves would never reach the game.
    float sx = x, sy = y;
    switch (orientation) {
    case 2:  sx = y;     sy = w - x; break;
    case 3:  sx = h - y; sy = x;     break;
    case 1:  sx = w - x; sy = h - y; break;
    default: break;
    }
    const Vector2 rel = GameWindow::ScreenAbsoluteToRelative(CPoint(int(sx), int(sy)));
    const float rx = rel.x, ry = rel.y;
    InputMapper::QueueEvent(eInputCode_MouseMove, InputMapper::eEventType_Begin, rx, ry, nullptr, -1, nullptr);
    if (orientation == 0) {
        sCursorPosX = x;
        sCursorPosY = y;
    } else if (orientation == 1) {
        sCursorPosX = w - x;
        sCursorPosY = h - y;
    } else {
        sCursorPosX = rx * h;
        sCursorPosY = ry * w;
    }
}

extern "C" void IPhone_TouchesBegan(int n, float x, float y) {
    if (!trackingTouch && n == 1) {
        trackingTouch = true;
        SetIPhoneCursorPosition(x, y);
        SendMessage(kMsgMouseDown);
    }
    if (!tracking2Down && n > 1) {
        SendMessage(kMsgTwoTouchesDown);
        tracking2Down = true;
    }
    if (!tracking3Down && n > 2) {
        SendMessage(kMsgThreeTouchesDown);
        tracking3Down = true;
    }
}

extern "C" void IPhone_TouchesMoved(int n, float x, float y) {
    if (trackingTouch && n == 1) SetIPhoneCursorPosition(x, y);
}

extern "C" void IPhone_TouchesEnded(int n, int ended) {
    const int r = n - ended;
    if (trackingTouch && r == 0) {
        SendMessage(kMsgMouseUp);
        trackingTouch = false;
    }
    if (tracking3Down && r <= 2) {
        tracking3Down = false;
        SendMessage(kMsgThreeTouchesUp);
    }
    if (tracking2Down && r <= 1) {
        tracking2Down = false;
        SendMessage(kMsgTwoTouchesUp);
    }
}

extern "C" void IPhone_TouchesCancelled(int n, int ended) { IPhone_TouchesEnded(n, ended); }

extern "C" bool IPhone_OnLowMemWarning() {
    std::fputs(" *** iPhone low mem warning *** Flushing resource cache!\n", stderr);
    iPhoneHeap::Flush();
    return true;
}

extern "C" void IPhone_OnAppWillTerminate() {
    if (Platform::smInstance) Platform::smInstance->OnApplicationWillTerminate();
}

extern "C" void Apple_SetSuspendGameLoop(bool suspend) { GameEngine::SetSuspendGameLoop(suspend); }
