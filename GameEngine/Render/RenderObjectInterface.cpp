// Render objects join and leave their scene's sorted list.
#include "Render/RenderObjectInterface.h"

#include "Scene/Agent.h"
#include "Scene/Scene.h"

RenderObjectInterface::RenderObjectInterface(Scene* scene) : mpScene(scene) {
    if (mpScene) mpScene->AddRenderObject(this);
}

RenderObjectInterface::~RenderObjectInterface() {
    if (mpScene) mpScene->RemoveRenderObject(this);
}

void RenderObjectInterface::SetAgent(Ptr<Agent> agent) { mpAgent = agent; }

void RenderObjectInterface::SetRenderLayer(int layer) {
    if (layer == mRenderLayer) return;
    mRenderLayer = layer;
    if (!mpScene) return;
    mpScene->RemoveRenderObject(this);
    mpScene->AddRenderObject(this);
}
