// Binding the target, executing the manager passes, restoring the viewport.
#include "Render/Q5RenderBucket.h"

#include "Render/Q5RenderInstManager.h"
#include "Render/Q5RenderTarget.h"
#include "Render/RenderDevice.h"

// The back buffer's size for the default target, else the target texture's.
static void TargetSize(const Q5RenderTarget* target, int& width, int& height) {
    if (target->mbDefault) {
        width = RenderDevice::sBackbufferWidth;
        height = RenderDevice::sBackbufferHeight;
    } else {
        width = int(target->mTexture.mWidth);
        height = int(target->mTexture.mHeight);
    }
}

Q5RenderBucket::Q5RenderBucket(Q5RenderTarget* target, bool resetZBuffer, Q5RenderViewport* viewport)
    : mpRenderTarget(target), mbResetZBuffer(resetZBuffer), mpViewport(viewport) {
    if (!mpRenderTarget) PrepareDefaultRenderTarget();
}

Q5RenderBucket::~Q5RenderBucket() { EmptyLists(); }

void Q5RenderBucket::EmptyLists() {
    mpManagerPasses = nullptr;
    mpLastManagerPass = nullptr;
}

Q5RenderBucket& Q5RenderBucket::operator<<(Q5RenderInstManager& manager) {
    ManagerPass* entry = Q5RenderInstManager::smRenderHeap.New<ManagerPass>();
    if (!entry) return *this;
    entry->mpManager = &manager;
    if (mpLastManagerPass) mpLastManagerPass->mpNext = entry;
    else mpManagerPasses = entry;
    mpLastManagerPass = entry;
    return *this;
}

Q5RenderBucket& Q5RenderBucket::operator<<(RenderPass pass) {
    if (mpLastManagerPass) mpLastManagerPass->mPasses.SetPass(pass);
    return *this;
}

bool Q5RenderBucket::Execute(bool finalize) {
    if (!mpManagerPasses) {
        EmptyLists();
        return false;
    }
    if (mpRenderTarget && !SetupRenderTarget()) {
        EmptyLists();
        return false;
    }
    if (!Render()) {
        EmptyLists();
        return false;
    }
    EmptyLists();
    if (mpRenderTarget && finalize && !FinalizeRenderTarget()) return false;
    return true;
}

bool Q5RenderBucket::SetupRenderTarget() {
    if (!mpRenderTarget) return false;
    Q5RenderViewport saved;
    RenderDevice::GetCurrentViewport(saved);
    int width = 0, height = 0;
    TargetSize(mpRenderTarget, width, height);
    RenderDevice::SetCurrentViewport(0, 0, width, height, 0.0f, 1.0f);
    const Color color = mbUseDeviceClearColor ? RenderDevice::mClearColor : mClearColor;
    RenderDevice::SetCurrentRenderTarget(mpRenderTarget, mbResetZBuffer, mbClearColor, color, 0);
    if (mpZBuffer && !mbUsesDefaultTarget) RenderDevice::SetCurrentZBuffer(mpZBuffer, true);
    else if (!mbResetZBuffer && mbClearDepth) RenderDevice::ClearZBuffer();
    mbCopyBack = false;
    RenderDevice::SetCurrentViewport(saved);
    return true;
}

bool Q5RenderBucket::FinalizeRenderTarget() {
    if (mbCopyBack && !mbUsesDefaultTarget) RenderDevice::CopyBackBufferToRenderTarget(mpRenderTarget);
    return true;
}

bool Q5RenderBucket::Render() {
    for (ManagerPass* entry = mpManagerPasses; entry; entry = entry->mpNext) {
        Q5RenderViewport computed;
        Q5RenderViewport* viewport = entry->mpViewport ? entry->mpViewport : mpViewport;
        if (!viewport && mpRenderTarget) {
            int width = 0, height = 0;
            TargetSize(mpRenderTarget, width, height);
            RenderDevice::ComputeAdjustedViewport(unsigned(width), unsigned(height), computed);
            viewport = &computed;
        }
        PrepareViewport(viewport);
        if (entry->mpManager) entry->mpManager->ExecutePasses(entry->mPasses);
        RestoreViewport();
    }
    return true;
}

void Q5RenderBucket::PrepareDefaultRenderTarget() {
    mpRenderTarget = Q5RenderTargetManager::GetDefaultRenderTarget();
    mbUsesDefaultTarget = true;
}

void Q5RenderBucket::PrepareViewport(Q5RenderViewport* viewport) {
    if (!viewport) {
        mbViewportChanged = false;
        return;
    }
    RenderDevice::GetCurrentViewport(mSavedViewport);
    RenderDevice::SetCurrentViewport(*viewport);
    mbViewportChanged = true;
}

void Q5RenderBucket::RestoreViewport() {
    if (!mbViewportChanged) return;
    mbViewportChanged = false;
    RenderDevice::SetCurrentViewport(mSavedViewport);
}
