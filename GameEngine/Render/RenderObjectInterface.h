// Base of the render objects a scene draws (meshes, text, viewports): the
// scene's sorted render-object list holds them. The drawing itself belongs to
// the render pipeline; the defaults here collect nothing.
#pragma once

#include "Containers/Ptr.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/Q5RenderPasses.h"

class Agent;
class Camera;
class Scene;

// How a culling mode decides visibility; none exist until the pipeline is built.
class Q5CullingModeInterface {
public:
    virtual ~Q5CullingModeInterface() = default;
};

// The arguments every render object's Render receives from its scene.
struct RenderParameters {
    Q5RenderInstManager*    mpRenderInstManager = nullptr;
    Q5RenderPasses          mPasses;
    Camera*                 mpCamera = nullptr;
    Q5CullingModeInterface* mpCullingMode = nullptr;
    int                     mFlags = 0;
};

class RenderObjectInterface {
public:
    // With a scene, the object joins the scene's render-object list.
    explicit RenderObjectInterface(Scene* scene);
    virtual ~RenderObjectInterface();
    RenderObjectInterface(const RenderObjectInterface&) = delete;
    RenderObjectInterface& operator=(const RenderObjectInterface&) = delete;

    virtual void SetAgent(Ptr<Agent> agent);
    virtual void PrepareToRender() {}
    virtual void Render(const RenderParameters&) {}

    // A different layer re-inserts the object into its scene's list.
    void SetRenderLayer(int layer);
    int GetRenderLayer() const { return mRenderLayer; }
    Agent* GetAgent() const { return mpAgent; }
    Scene* GetScene() const { return mpScene; }

protected:
    Ptr<Scene> mpScene;
    Ptr<Agent> mpAgent;
    int        mRenderLayer = 0;
};
