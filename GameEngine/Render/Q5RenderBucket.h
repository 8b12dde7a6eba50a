// A short-lived drawing job: binds a render target (the back buffer by
// default), sets a viewport, executes a list of (render-instance manager,
// pass set) entries and restores the viewport. Its records live in the
// render arena until the end of the frame. (Nothing here draws full-screen
// quad passes, so the bucket keeps no list of them.)
#pragma once

#include "Foundation/Color.h"
#include "Render/Q5RenderPasses.h"
#include "Scene/Q5RenderViewport.h"

class Q5RenderInstManager;
class Q5RenderTarget;
class Q5ZBuffer;

class Q5RenderBucket {
public:
    struct ManagerPass {
        ManagerPass*         mpNext = nullptr;
        Q5RenderInstManager* mpManager = nullptr;
        Q5RenderViewport*    mpViewport = nullptr;
        Q5RenderPasses       mPasses;
    };

    // A null target takes the default render target.
    Q5RenderBucket(Q5RenderTarget* target, bool resetZBuffer, Q5RenderViewport* viewport);
    virtual ~Q5RenderBucket();
    Q5RenderBucket(const Q5RenderBucket&) = delete;
    Q5RenderBucket& operator=(const Q5RenderBucket&) = delete;

    // Appends the manager with no passes; passes go to the last manager appended.
    Q5RenderBucket& operator<<(Q5RenderInstManager& manager);
    Q5RenderBucket& operator<<(RenderPass pass);

    // False for an empty bucket or a failed step.
    virtual bool Execute(bool finalize);
    virtual bool SetupRenderTarget();
    virtual bool FinalizeRenderTarget();
    virtual bool Render();
    virtual void PrepareDefaultRenderTarget();
    virtual void PrepareViewport(Q5RenderViewport* viewport);
    virtual void RestoreViewport();

    Q5RenderTarget*   mpRenderTarget;
    Q5ZBuffer*        mpZBuffer = nullptr;
    ManagerPass*      mpManagerPasses = nullptr;
    ManagerPass*      mpLastManagerPass = nullptr;
    bool              mbResetZBuffer;
    bool              mbClearColor = true;
    bool              mbClearDepth = false;
    bool              mbUseDeviceClearColor = true;
    Color             mClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool              mbCopyBack = false;
    bool              mbUsesDefaultTarget = false;
    Q5RenderViewport* mpViewport;
    bool              mbViewportChanged = false;
    Q5RenderViewport  mSavedViewport;

private:
    void EmptyLists();
};
