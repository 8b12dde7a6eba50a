// Render objects join and leave their scene's sorted list.
#include "Scene/SceneRenderObject.h"

#include "Scene/Agent.h"
#include "Scene/Scene.h"

SceneRenderObject::SceneRenderObject(Scene* scene) : mpScene(scene) {
    if (mpScene) mpScene->AddRenderObject(this);
}

SceneRenderObject::~SceneRenderObject() {
    if (mpScene) mpScene->RemoveRenderObject(this);
}

void SceneRenderObject::SetAgent(Ptr<Agent> agent) { mpAgent = agent; }

void SceneRenderObject::SetRenderLayer(int layer) {
    if (layer == mRenderLayer) return;
    mRenderLayer = layer;
    if (!mpScene) return;
    mpScene->RemoveRenderObject(this);
    mpScene->AddRenderObject(this);
}
