// The surface the shell's GL view draws on: a window (SDL2) or, headless, an
// off-screen framebuffer on a surfaceless EGL context. Either way the context is
// OpenGL ES 2.0, or 1.1 when 2.0 is refused; presented frames can be captured as PNGs.
#pragma once

#include <vector>

#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Platforms/Host/HostEvent.h"

struct HostDisplayConfig {
    int    mWidth = 1024;       // back-buffer size in pixels
    int    mHeight = 768;
    bool   mbHeadless = false;
    String mCaptureDir;         // each presented frame goes there as frameNNNNNN.png; empty: none
    bool   mbRefuseOpenGL2 = false;   // behave as a device without ES 2.0 (tests of the 1.1 path)
};

class HostDisplay {
public:
    // What the display needs of the layers above, filled in by ConnectServices.
    struct Services {
        Service<bool()> mIsGameCursorDrawn;   // RenderDevice::IsCursorDrawn
    };

    // Null when no context can be created or made current (the reason is logged).
    static HostDisplay* Create(const HostDisplayConfig& config);
    virtual ~HostDisplay();

    virtual bool MakeCurrent() = 0;
    // Shows the finished frame (a vsync swap in a window) and captures it; the
    // system pointer is hidden while the frame holds the game's own cursor.
    void Present();
    // Appends the pointer and window events since the last call, in order.
    virtual void PollEvents(std::vector<HostEvent>& out) = 0;
    // Whether a quit (the window closed) waits among the events, which stay for PollEvents.
    virtual bool QuitPending() { return false; }

    bool     IsOpenGL2() const { return mbOpenGL2; }
    unsigned GetFramebuffer() const { return mFramebuffer; }
    int      GetWidth() const { return mWidth; }
    int      GetHeight() const { return mHeight; }
    int      GetPresentCount() const { return mPresentCount; }
    // Whether the system's pointer shows over the surface (from the last present).
    bool     IsSystemPointerShown() const { return mbSystemPointerShown; }
    // Called at each present; its answer numbers the capture of that frame
    // (without one, the present count does).
    void     SetFrameNumbering(int (*number)()) { mpFrameNumber = number; }

    // Reads the back buffer as RGBA rows, top row first.
    std::vector<unsigned char> ReadPixels() const;

protected:
    explicit HostDisplay(const HostDisplayConfig& config);
    virtual void SwapBuffers() = 0;
    // Shows or hides the system's pointer; a headless surface has none.
    virtual void ShowSystemPointer(bool) {}
    // Looks up the framebuffer-object calls (the OES names on ES 1.1); false when absent.
    bool ResolveFramebufferCalls(void* (*procAddress)(const char*));
    // Framebuffer object with an RGBA8 colour and a 16-bit depth renderbuffer.
    bool CreateFramebuffer(void* (*procAddress)(const char*));
    void DestroyFramebuffer();

    bool     mbOpenGL2 = false;
    bool     mbRefuseOpenGL2;
    int      mWidth;
    int      mHeight;

private:
    void Capture(int number) const;

    String   mCaptureDir;
    unsigned mFramebuffer = 0;
    unsigned mColorRenderbuffer = 0;
    unsigned mDepthRenderbuffer = 0;
    int      mPresentCount = 0;
    bool     mbSystemPointerShown = true;
    int    (*mpFrameNumber)() = nullptr;
    void   (*mpBindFramebuffer)(unsigned, unsigned) = nullptr;
    void   (*mpDeleteFramebuffers)(int, const unsigned*) = nullptr;
    void   (*mpDeleteRenderbuffers)(int, const unsigned*) = nullptr;
};

// The two surfaces; Create picks one by the config.
HostDisplay* HostDisplay_CreateWindow(const HostDisplayConfig& config);
HostDisplay* HostDisplay_CreateHeadless(const HostDisplayConfig& config);
