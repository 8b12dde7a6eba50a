// Render objects join and leave their scene's sorted list.
#include "Render/RenderObjectInterface.h"

#include <initializer_list>

#include "Scene/Agent.h"
#include "Scene/Scene.h"

RenderObjectInterface::RenderObjectInterface(Scene* scene) : mpScene(scene) {
    if (mpScene) mpScene->AddRenderObject(this);
}

RenderObjectInterface::~RenderObjectInterface() {
    if (mpScene) mpScene->RemoveRenderObject(this);
}

void RenderObjectInterface::Render(const RenderParameters& params) {
    if (!params.mpRenderInstManager) return;
    for (int pass : {1, 5}) {
        Q5RenderInst* inst = Q5RenderInstManager::smRenderHeap.New<Q5RenderInst>();
        if (!inst) return;
        inst->mpRenderObject = this;
        params.mpRenderInstManager->AddRenderInst(RenderPass(pass), inst);
    }
}

void RenderObjectInterface::SetAgent(Ptr<Agent> agent) { mpAgent = agent; }

void RenderObjectInterface::SetRenderLayer(int layer) {
    if (layer == mRenderLayer) return;
    mRenderLayer = layer;
    if (!mpScene) return;
    mpScene->RemoveRenderObject(this);
    mpScene->AddRenderObject(this);
}
