// Render targets, depth buffers and the default-target manager.
#include "Render/Q5RenderTarget.h"

#include "Platforms/GL/GLApi.h"

Q5RenderTarget::List Q5RenderTarget::smRenderTargetList;
Q5RenderTarget* Q5RenderTargetManager::mpDefaultRenderTarget = nullptr;

Q5RenderTarget::Q5RenderTarget() {
    List& list = smRenderTargetList;
    mpPrev = list.mpTail;
    if (list.mpTail) list.mpTail->mpNext = this;
    else list.mpHead = this;
    list.mpTail = this;
    ++list.mCount;
}

Q5RenderTarget::~Q5RenderTarget() {
    List& list = smRenderTargetList;
    if (mpPrev) mpPrev->mpNext = mpNext;
    else list.mpHead = mpNext;
    if (mpNext) mpNext->mpPrev = mpPrev;
    else list.mpTail = mpPrev;
    --list.mCount;
    if (Q5RenderTargetManager::mpDefaultRenderTarget == this) Q5RenderTargetManager::mpDefaultRenderTarget = nullptr;
}

void Q5RenderTarget::CreateDefaultRenderTarget() {
    mTexture.CreateFromDeviceDefaultRenderTarget();
    mbDefault = true;
}

bool Q5RenderTarget::Unlock() {
    if (!mbLocked) return false;
    mbLocked = false;
    return true;
}

void Q5RenderTarget::ReleaseAllRenderTarget() {
    while (smRenderTargetList.mpHead) delete smRenderTargetList.mpHead;
}

Q5ZBuffer::~Q5ZBuffer() {
    if (mGLRenderbuffer) gGL.DeleteRenderbuffers(1, &mGLRenderbuffer);
}

bool Q5ZBuffer::CreateZBuffer(unsigned long width, unsigned long height, bool) {
    mWidth = unsigned(width);
    mHeight = unsigned(height);
    if (mGLRenderbuffer) gGL.DeleteRenderbuffers(1, &mGLRenderbuffer);
    mGLRenderbuffer = 0;
    gGL.GenRenderbuffers(1, &mGLRenderbuffer);
    if (!mGLRenderbuffer) return false;
    Q5Texture::GLStorageScope scope;
    gGL.BindRenderbuffer(GL_RENDERBUFFER, mGLRenderbuffer);
    gGL.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, int(width), int(height));
    SetEstimatedVramUsage(uint32_t(width * height * 4));
    return true;
}

Q5RenderTarget* Q5RenderTargetManager::GetDefaultRenderTarget() {
    if (!mpDefaultRenderTarget) {
        mpDefaultRenderTarget = new Q5RenderTarget();
        mpDefaultRenderTarget->CreateDefaultRenderTarget();
    }
    return mpDefaultRenderTarget;
}

void Q5RenderTargetManager::FreeAllRenderTargets() {
    Q5RenderTarget::ReleaseAllRenderTarget();
    mpDefaultRenderTarget = nullptr;
}

bool Q5RenderTargetManager::ReleaseRenderTarget(Q5RenderTarget* target) { return target && target->Unlock(); }

bool Q5RenderTargetManager::IsAllRenderTargetsUlocked() {
    for (Q5RenderTarget* t = Q5RenderTarget::smRenderTargetList.mpHead; t; t = t->mpNext)
        if (t->mbLocked) return false;
    return true;
}

void Q5RenderTargetManager::BeginFrame() { (void)IsAllRenderTargetsUlocked(); }
