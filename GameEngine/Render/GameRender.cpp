// Collecting, then drawing, the active scenes of one frame.
#include "Render/GameRender.h"

#include <cstring>

#include "Game/GameWindow.h"
#include "Render/Q5RenderBucket.h"
#include "Render/Q5RenderCullingManager.h"
#include "Render/Q5RenderTarget.h"
#include "Render/RenderDevice.h"
#include "Render/RenderUtility.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/RenderObject_Viewport.h"
#include "Scene/Scene.h"

// Such scenes collect their instances but are drawn by the after-effect chain only.
static bool IsOverlayTintScene(const Scene* scene) {
    static const char kPrefix[] = "fx_overlayColorTint";
    return std::strncmp(scene->GetName().c_str(), kPrefix, sizeof(kPrefix) - 1) == 0;
}

template <class RenderObject>
static bool AgentHidden(const RenderObject* obj) { return obj->GetAgent() && obj->GetAgent()->IsHidden(); }

static Q5RenderPasses FramePasses() {
    Q5RenderPasses passes;
    for (RenderPass p : {eRenderPassPreZ, eRenderPassOpaque, eRenderPassAlpha}) passes.SetPass(p);
    return passes;
}

bool GameRender::RenderFX_NoAfterEffects(bool) {
    Q5RenderTargetManager::BeginFrame();
    if (GameWindow::smpGameWin) GameWindow::smpGameWin->RenderPreScene();
    const Q5RenderPasses passes = FramePasses();
    Q5CullingModeInterface* culling = Q5RenderCullingManager::GetCullingMode(eCullingMode_Default);
    for (Scene* scene : Scene::msActiveSceneList) {
        if (scene->IsHidden()) continue;
        Ptr<Camera> camera = scene->GetViewCamera();
        scene->Render(camera, culling, passes);
    }
    bool first = true;
    for (Scene* scene : Scene::msActiveSceneList) {
        if (scene->IsHidden() || IsOverlayTintScene(scene)) continue;
        if (!RenderDevice::BeginScene()) continue;
        RenderSceneFX_NoAfterEffects(scene, nullptr, first, false);
        first = false;
        for (RenderObject_Viewport* viewport : scene->GetViewports())
            if (!AgentHidden(viewport)) RenderSceneFX_NoAfterEffects(scene, viewport, true, false);
        RenderDevice::EndScene();
        RenderDevice::ClearZ();
    }
    return true;
}

bool GameRender::RenderSceneFX_NoAfterEffects(Scene* scene, RenderObject_Viewport* viewport, bool clearColor,
                                              bool clearDepth) {
    if (!scene) return true;
    Q5RenderViewport rect;
    Q5RenderInstManager* manager = &scene->GetRenderInstManager();
    if (viewport) {
        manager = viewport->GetRenderInstManager();
        if (!manager || !viewport->GetViewport(rect)) return true;
    }
    Q5RenderBucket bucket(nullptr, false, viewport ? &rect : nullptr);
    bucket.mbClearColor = clearColor;
    bucket.mbClearDepth = clearDepth;
    bucket << *manager << eRenderPassPreZ << eRenderPassOpaque << eRenderPassAlpha;
    bucket.Execute(true);
    return true;
}
