// The default queuing of a render object, and a scene's collection of its objects' instances.
#include "Render/RenderObjectInterface.h"

#include <initializer_list>

#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Scene/Agent.h"
#include "Scene/Scene.h"

RenderObjectInterface::~RenderObjectInterface() = default;

void RenderObjectInterface::Render(const RenderParameters& params) {
    if (!params.mpRenderInstManager) return;
    for (RenderPass pass : {eRenderPassOpaque, eRenderPassAlpha}) {
        Q5RenderInst* inst = Q5RenderInstManager::smRenderHeap.New<Q5RenderInst>();
        if (!inst) return;
        inst->mpRenderObject = this;
        params.mpRenderInstManager->AddRenderInst(pass, inst);
    }
}

void RenderObjectInterface::CollectRenderInstances(Scene* scene, Q5RenderInstManager* manager, Camera* camera,
                                                   Q5CullingModeInterface* culling, const Q5RenderPasses& passes,
                                                   int flags) {
    if (!scene || !manager) return;
    RenderParameters params;
    params.mpRenderInstManager = manager;
    params.mPasses = passes;
    params.mpCamera = camera;
    params.mpCullingMode = culling;
    params.mFlags = flags;
    const bool agentsOnly = flags & 1;
    for (SceneRenderObject* entry : scene->GetRenderObjects()) {
        // Every entry of the list is a render object (SceneRenderObject's only subclass).
        RenderObjectInterface* obj = static_cast<RenderObjectInterface*>(entry);
        Agent* a = obj->GetAgent();
        if (a ? !a->IsHidden() : !agentsOnly) obj->Render(params);
    }
    manager->SortPasses(passes);
}

void RenderObjectInterface::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, RenderObjectInterface, mpScene);
    META_MEMBER(pDesc, RenderObjectInterface, mpAgent);
    META_MEMBER(pDesc, RenderObjectInterface, mRenderLayer);
}
