// Placeholder bodies of the render device until it is built: the frame is
// cleared to black and presented through the shell; everything else is neutral.
#include "Render/RenderDevice.h"

#include <GLES2/gl2.h>

#include <utility>

#include "Shell/iPhone_Shell.h"

bool RenderDevice::mbReInitializeDevice = false;
bool RenderDevice::mbEnableRendering = true;
int  RenderDevice::mRenderDelayFrames = 0;
int  RenderDevice::mCurrentDeviceOrientation = 0;

bool RenderDevice::Initialize(unsigned long) {
    UpdateDeviceOrientation();
    return true;
}
void RenderDevice::Shutdown() {}
void RenderDevice::ReleaseCursorObjects() {}
void RenderDevice::ResetStats() {}
void RenderDevice::ClearAll() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
void RenderDevice::BeginFrame() {}
bool RenderDevice::BeginScene() { return true; }
void RenderDevice::EndScene() {}
void RenderDevice::Present() { iPhone_Present(); }
void RenderDevice::EndFrame() {}
void RenderDevice::GetBackBufferResolution(unsigned long& width, unsigned long& height) {
    int w = 0, h = 0;
    iPhone_GetBackBufferSize(w, h);
    width = (unsigned long)w;
    height = (unsigned long)h;
}
CRect RenderDevice::GetCurrentLogicalScreen() {
    unsigned long w = 0, h = 0;
    GetBackBufferResolution(w, h);
    if (mCurrentDeviceOrientation == 2 || mCurrentDeviceOrientation == 3) std::swap(w, h);
    return CRect{0, 0, int(w), int(h)};
}
void RenderDevice::DrawCursor() {}
void RenderDevice::UpdateDeviceOrientation() {
    const int device = IPhone_GetDeviceOrientation();
    if (device >= 1 && device <= 4) mCurrentDeviceOrientation = device - 1;
}
