// Headless surface: a surfaceless EGL context on Mesa drawing into a framebuffer
// object of the back-buffer size. Presenting counts and captures the frame, and
// waits for the frame before it to be drawn, as a swap of two buffers would.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#include "Foundation/ConsoleBase.h"
#include "Platforms/Host/HostDisplay.h"

namespace {

class HostDisplayEGL : public HostDisplay {
public:
    explicit HostDisplayEGL(const HostDisplayConfig& config) : HostDisplay(config) {}
    ~HostDisplayEGL() override;

    bool Open();
    bool MakeCurrent() override;
    void PollEvents(std::vector<HostEvent>&) override {}

protected:
    void SwapBuffers() override;

private:
    bool CreateContext(int version);
    void FindFences();

    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLContext mContext = EGL_NO_CONTEXT;
    // The previous frame's fence; without fences a present finishes its own frame.
    PFNEGLCREATESYNCKHRPROC     mpCreateSync = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC mpClientWaitSync = nullptr;
    PFNEGLDESTROYSYNCKHRPROC    mpDestroySync = nullptr;
    EGLSyncKHR                  mPreviousFrame = EGL_NO_SYNC_KHR;
};

void* EGLProcAddress(const char* name) { return (void*)eglGetProcAddress(name); }

EGLDisplay OpenSurfacelessDisplay() {
    auto getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

}  // namespace

HostDisplayEGL::~HostDisplayEGL() {
    if (mPreviousFrame != EGL_NO_SYNC_KHR) mpDestroySync(mDisplay, mPreviousFrame);
    if (mContext != EGL_NO_CONTEXT) {
        MakeCurrent();
        DestroyFramebuffer();
        eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(mDisplay, mContext);
    }
    if (mDisplay != EGL_NO_DISPLAY) eglTerminate(mDisplay);
}

bool HostDisplayEGL::CreateContext(int version) {
    const EGLint bit = version == 2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, bit, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(mDisplay, configAttribs, &config, 1, &count) || count == 0)
        config = EGL_NO_CONFIG_KHR;
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
    mContext = eglCreateContext(mDisplay, config, EGL_NO_CONTEXT, contextAttribs);
    return mContext != EGL_NO_CONTEXT;
}

bool HostDisplayEGL::Open() {
    mDisplay = OpenSurfacelessDisplay();
    EGLint major = 0, minor = 0;
    if (mDisplay == EGL_NO_DISPLAY || !eglInitialize(mDisplay, &major, &minor)) {
        ConsoleMessage(0, "Host") << String::Format("HostDisplayEGL::Open: no EGL display (0x%x)", eglGetError()) << "\n";
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    mbOpenGL2 = !mbRefuseOpenGL2 && CreateContext(2);
    if (!mbOpenGL2 && !CreateContext(1)) {
        ConsoleMessage(0, "Host") << String::Format("HostDisplayEGL::Open: no OpenGL ES context (0x%x)", eglGetError()) << "\n";
        return false;
    }
    if (!MakeCurrent()) {
        ConsoleMessage(0, "Host") << "HostDisplayEGL::Open: cannot make the context current\n";
        return false;
    }
    FindFences();
    return CreateFramebuffer(EGLProcAddress);
}

void HostDisplayEGL::FindFences() {
    const char* extensions = eglQueryString(mDisplay, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_KHR_fence_sync")) return;
    mpCreateSync = (PFNEGLCREATESYNCKHRPROC)eglGetProcAddress("eglCreateSyncKHR");
    mpClientWaitSync = (PFNEGLCLIENTWAITSYNCKHRPROC)eglGetProcAddress("eglClientWaitSyncKHR");
    mpDestroySync = (PFNEGLDESTROYSYNCKHRPROC)eglGetProcAddress("eglDestroySyncKHR");
    if (!mpCreateSync || !mpClientWaitSync || !mpDestroySync) mpCreateSync = nullptr;
}

// With nothing to block on, drawing slower than the ticks would queue frame
// after frame: one frame may be drawn while the next is recorded, no more.
void HostDisplayEGL::SwapBuffers() {
    EGLSyncKHR frame = mpCreateSync ? mpCreateSync(mDisplay, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
    if (frame == EGL_NO_SYNC_KHR) {
        glFinish();
        return;
    }
    glFlush();
    if (mPreviousFrame != EGL_NO_SYNC_KHR) {
        mpClientWaitSync(mDisplay, mPreviousFrame, 0, EGL_FOREVER_KHR);
        mpDestroySync(mDisplay, mPreviousFrame);
    }
    mPreviousFrame = frame;
}

bool HostDisplayEGL::MakeCurrent() {
    return eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext) == EGL_TRUE;
}

HostDisplay* HostDisplay_CreateHeadless(const HostDisplayConfig& config) {
    auto* display = new HostDisplayEGL(config);
    if (display->Open()) return display;
    delete display;
    return nullptr;
}
