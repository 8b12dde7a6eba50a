// The surface's shared half: framebuffer objects, presenting and frame capture.
#include "Platforms/Host/HostDisplay.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "Foundation/ConsoleBase.h"
#include "Platforms/Host/HostPNG.h"
#include "Platforms/Host/HostServices.h"

// The framebuffer-object entry points have the same enums on ES 2.0 and on
// ES 1.1's OES extension; only their names differ.
using GenFn = void (*)(int, unsigned*);
using BindFn = void (*)(unsigned, unsigned);
using StorageFn = void (*)(unsigned, unsigned, int, int);
using AttachFn = void (*)(unsigned, unsigned, unsigned, unsigned);
using StatusFn = unsigned (*)(unsigned);
using DeleteFn = void (*)(int, const unsigned*);

static void* Resolve(void* (*procAddress)(const char*), const char* name, bool oes) {
    String full(name);
    if (oes) full += "OES";
    return procAddress(full.c_str());
}

HostDisplay* HostDisplay::Create(const HostDisplayConfig& config) {
    return config.mbHeadless ? HostDisplay_CreateHeadless(config) : HostDisplay_CreateWindow(config);
}

HostDisplay::HostDisplay(const HostDisplayConfig& config)
    : mbRefuseOpenGL2(config.mbRefuseOpenGL2), mWidth(config.mWidth), mHeight(config.mHeight),
      mCaptureDir(config.mCaptureDir) {}

HostDisplay::~HostDisplay() = default;

bool HostDisplay::ResolveFramebufferCalls(void* (*procAddress)(const char*)) {
    const bool oes = !mbOpenGL2;
    mpBindFramebuffer = (BindFn)Resolve(procAddress, "glBindFramebuffer", oes);
    mpDeleteFramebuffers = (DeleteFn)Resolve(procAddress, "glDeleteFramebuffers", oes);
    mpDeleteRenderbuffers = (DeleteFn)Resolve(procAddress, "glDeleteRenderbuffers", oes);
    if (mpBindFramebuffer && mpDeleteFramebuffers && mpDeleteRenderbuffers) return true;
    ConsoleMessage(0, "Host") << "HostDisplay::ResolveFramebufferCalls: no framebuffer objects in this context\n";
    return false;
}

bool HostDisplay::CreateFramebuffer(void* (*procAddress)(const char*)) {
    const bool oes = !mbOpenGL2;
    auto gen = (GenFn)Resolve(procAddress, "glGenFramebuffers", oes);
    auto genRb = (GenFn)Resolve(procAddress, "glGenRenderbuffers", oes);
    auto bindRb = (BindFn)Resolve(procAddress, "glBindRenderbuffer", oes);
    auto storage = (StorageFn)Resolve(procAddress, "glRenderbufferStorage", oes);
    auto attach = (AttachFn)Resolve(procAddress, "glFramebufferRenderbuffer", oes);
    auto status = (StatusFn)Resolve(procAddress, "glCheckFramebufferStatus", oes);
    if (!ResolveFramebufferCalls(procAddress)) return false;
    if (!gen || !genRb || !bindRb || !storage || !attach || !status) {
        ConsoleMessage(0, "Host") << "HostDisplay::CreateFramebuffer: no framebuffer objects in this context\n";
        return false;
    }
    gen(1, &mFramebuffer);
    mpBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    genRb(1, &mColorRenderbuffer);
    bindRb(GL_RENDERBUFFER, mColorRenderbuffer);
    storage(GL_RENDERBUFFER, GL_RGBA8_OES, mWidth, mHeight);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColorRenderbuffer);
    genRb(1, &mDepthRenderbuffer);
    bindRb(GL_RENDERBUFFER, mDepthRenderbuffer);
    storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, mWidth, mHeight);
    attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthRenderbuffer);
    const unsigned s = status(GL_FRAMEBUFFER);
    if (s != GL_FRAMEBUFFER_COMPLETE) {
        ConsoleMessage(0, "Host") << String::Format("failed to make complete framebuffer object %x", s) << "\n";
        return false;
    }
    glViewport(0, 0, mWidth, mHeight);
    return true;
}

void HostDisplay::DestroyFramebuffer() {
    if (mFramebuffer) mpDeleteFramebuffers(1, &mFramebuffer);
    if (mColorRenderbuffer) mpDeleteRenderbuffers(1, &mColorRenderbuffer);
    if (mDepthRenderbuffer) mpDeleteRenderbuffers(1, &mDepthRenderbuffer);
    mFramebuffer = mColorRenderbuffer = mDepthRenderbuffer = 0;
}

void HostDisplay::Present() {
    // One cursor on screen: the system's pointer stands aside for the game's.
    const bool pointer = !GetHostServices().mDisplay.mIsGameCursorDrawn();
    if (pointer != mbSystemPointerShown) {
        mbSystemPointerShown = pointer;
        ShowSystemPointer(pointer);
    }
    ++mPresentCount;
    const int number = mpFrameNumber ? mpFrameNumber() : mPresentCount;
    if (!mCaptureDir.empty()) Capture(number);
    SwapBuffers();
}

std::vector<unsigned char> HostDisplay::ReadPixels() const {
    const size_t row = size_t(mWidth) * 4;
    std::vector<unsigned char> bottomUp(row * size_t(mHeight));
    if (mpBindFramebuffer) mpBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<unsigned char> topDown(bottomUp.size());
    for (int y = 0; y < mHeight; ++y)
        std::copy_n(&bottomUp[row * size_t(mHeight - 1 - y)], row, &topDown[row * size_t(y)]);
    return topDown;
}

void HostDisplay::Capture(int number) const {
    const String path = mCaptureDir + String::Format("/frame%06d.png", number);
    // The screen shows no alpha: the capture is opaque whatever the clears left there.
    std::vector<unsigned char> pixels = ReadPixels();
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    if (!HostPNG_Write(path, mWidth, mHeight, pixels.data()))
        ConsoleMessage(0, "Host") << "HostDisplay::Capture: cannot write \"" << path << "\"\n";
}
