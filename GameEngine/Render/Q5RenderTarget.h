// What the device draws into: render targets (a texture, or the back buffer
// itself), depth buffers (GL renderbuffers), and the manager of the default target.
#pragma once

#include "Containers/Ptr.h"
#include "Render/Q5RenderResource.h"
#include "Render/Q5Texture.h"

class Q5RenderTarget : public WeakPointerID {
public:
    // Every live target, in creation order.
    struct List {
        Q5RenderTarget* mpHead = nullptr;
        Q5RenderTarget* mpTail = nullptr;
        int             mCount = 0;
    };
    static List smRenderTargetList;

    Q5RenderTarget();
    ~Q5RenderTarget() override;
    Q5RenderTarget(const Q5RenderTarget&) = delete;
    Q5RenderTarget& operator=(const Q5RenderTarget&) = delete;

    // The texture describes the back buffer (no GL texture); the target draws into the view.
    void CreateDefaultRenderTarget();
    bool Unlock();
    static void ReleaseAllRenderTarget();

    Q5Texture       mTexture;
    bool            mbUnknown = false;
    bool            mbLocked = false;
    bool            mbDefault = false;
    Q5RenderTarget* mpPrev = nullptr;
    Q5RenderTarget* mpNext = nullptr;
};

class Q5ZBuffer : public WeakPointerID, public Q5RenderResource {
public:
    Q5ZBuffer() = default;
    ~Q5ZBuffer() override;

    // A 24-bit depth renderbuffer of that size; false when GL hands out no name.
    bool CreateZBuffer(unsigned long width, unsigned long height, bool unused = false);

    unsigned int mGLRenderbuffer = 0;
    unsigned int mWidth = 0;
    unsigned int mHeight = 0;
};

class Q5RenderTargetManager {
public:
    static Q5RenderTarget* mpDefaultRenderTarget;

    static Q5RenderTarget* GetDefaultRenderTarget();
    static void FreeAllRenderTargets();
    static bool ReleaseRenderTarget(Q5RenderTarget* target);
    static bool IsAllRenderTargetsUlocked();
    static void BeginFrame();
};
