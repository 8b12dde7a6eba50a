// Base of the render objects a scene draws (meshes, text, viewports): the
// scene's render-object list holds them by layer, and once per frame and
// camera each visible one puts render instances into the scene's manager.
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/Vector.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/Q5RenderPasses.h"

class Agent;
class BoundingBox;
class Camera;
class Q5CullingModeInterface;
class RenderObject_Mesh;
class RenderObjectInterface;
class Scene;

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

    virtual RenderObject_Mesh* CastToMesh() { return nullptr; }
    virtual void PrepareToRender() {}
    // Queues the object itself (no effect) in passes 1 and 5.
    virtual void Render(const RenderParameters& params);
    virtual bool RenderSelectionBox() { return false; }
    // Draws the object for one pass: what instances without an effect lead to.
    virtual void DoRender(RenderPass pass) = 0;
    virtual void SetAgent(Ptr<Agent> agent);
    virtual bool DoVisibilityTest() { return false; }
    virtual BoundingBox* GetBoundingBox() { return nullptr; }
    virtual float GetObjectScale() { return 1.0f; }
    virtual Vector3 GetObjectAxisScale() { return Vector3(1.0f, 1.0f, 1.0f); }
    // A different layer re-inserts the object into its scene's list.
    virtual void SetRenderLayer(int layer);

    int GetRenderLayer() const { return mRenderLayer; }
    Agent* GetAgent() const { return mpAgent; }
    Scene* GetScene() const { return mpScene; }

protected:
    Ptr<Scene> mpScene;
    Ptr<Agent> mpAgent;
    int        mRenderLayer = 0;
};
