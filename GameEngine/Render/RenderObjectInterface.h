// Base of the render objects a scene draws (meshes, text): the scene's
// render-object list holds them by layer (SceneRenderObject, what the scene
// needs of them), and once per frame and camera each visible one puts render
// instances into the scene's manager.
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/Vector.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/Q5RenderPasses.h"
#include "Scene/SceneRenderObject.h"

class Agent;
class BoundingBox;
class Camera;
class MetaClassDescription;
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

class RenderObjectInterface : public SceneRenderObject {
public:
    // With a scene, the object joins the scene's render-object list.
    explicit RenderObjectInterface(Scene* scene) : SceneRenderObject(scene) {}
    ~RenderObjectInterface() override;

    virtual RenderObject_Mesh* CastToMesh() { return nullptr; }
    // Queues the object itself (no effect) in passes 1 and 5.
    virtual void Render(const RenderParameters& params);
    virtual bool RenderSelectionBox() { return false; }
    // Draws the object for one pass: what instances without an effect lead to.
    virtual void DoRender(RenderPass pass) = 0;
    virtual bool DoVisibilityTest() { return false; }
    virtual BoundingBox* GetBoundingBox() { return nullptr; }
    virtual float GetObjectScale() { return 1.0f; }
    virtual Vector3 GetObjectAxisScale() { return Vector3(1.0f, 1.0f, 1.0f); }

    // The scene's part of a frame: every object of the scene's list (in a
    // viewport, flags bit 0, only those of an agent, and of shown agents only)
    // puts its instances into the manager as the camera sees them; then the
    // manager sorts the passes.
    static void CollectRenderInstances(Scene* scene, Q5RenderInstManager* manager, Camera* camera,
                                       Q5CullingModeInterface* culling, const Q5RenderPasses& passes, int flags);

    // An abstract type (nothing made or copied through it; deleting deletes the
    // whole object): the scene, the agent and the layer.
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
