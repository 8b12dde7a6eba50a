// The plain functions the application shell offers the engine and the render
// device (unmangled names): the view's framebuffer and presenting, the touch
// handlers, the cursor, the device orientation and the system notifications.
#pragma once

extern "C" {

unsigned iPhone_GetDefaultRenderTarget();
void     iPhone_GetBackBufferSize(int& width, int& height);
bool     iPhone_IsOpenGL2();
void     iPhone_Present();
// Headless runs: the presented frames as seconds at 60 per second; false in a window.
bool     iPhone_GetPresentedTime(double& seconds);

bool IPhone_IsTrackingTouch();
int  IPhone_GetDeviceOrientation();
void IPhone_RecordDeviceOrientation();
// What the host's missing orientation sensor reads (1 to 4; others are ignored),
// sampled afresh at the next record.
void IPhone_SetHostDeviceOrientation(int orientation);
bool IPhone_GetKeyWindowSize(float& width, float& height);

void GetIPhoneCursorPosition(float* x, float* y);
void SetIPhoneCursorPosition(float x, float y);

// touchCount: the touches the event holds for the view; ended: those lifting.
void IPhone_TouchesBegan(int touchCount, float x, float y);
void IPhone_TouchesMoved(int touchCount, float x, float y);
void IPhone_TouchesEnded(int touchCount, int ended);
void IPhone_TouchesCancelled(int touchCount, int ended);

bool IPhone_OnLowMemWarning();
void IPhone_OnAppWillTerminate();
void Apple_SetSuspendGameLoop(bool suspend);

// The running host's display tick around one engine pass: the begin hands on
// the tick's events, the end keeps the pace; false once the run is over.
// Outside a host run both are true and nothing happens.
bool iPhone_HostTickBegin();
bool iPhone_HostTickEnd();
// Whether the running host's window is closing (false outside a run).
bool iPhone_HostWindowClosing();

}  // extern "C"
