// The short road of the frame's scene drawing (see the header).
#include "Render/GameRender.h"

#include "Render/Q5RenderPasses.h"
#include "Render/RenderDevice.h"
#include "Render/RenderUtility.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"

void GameRender::RenderFX_NoAfterEffects(bool) {
    if (!RenderDevice::BeginScene()) return;
    for (Scene* scene : Scene::msActiveSceneList) {
        if (scene->IsHidden()) continue;
        Ptr<Camera> camera = scene->GetViewCamera();
        if (camera) scene->Render(camera.get(), nullptr, Q5RenderPasses::smColorPasses);
    }
    RenderUtility::DrawQueuedOverlays();
    RenderDevice::EndScene();
}
