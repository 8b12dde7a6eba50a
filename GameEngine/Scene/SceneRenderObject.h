// What a scene needs of the objects it draws: their layer, their agent and the
// preparation before a frame. The scene's render-object list holds these, in
// layer order; drawing them (RenderObjectInterface, in rendering) is the layer
// above's business. Only RenderObjectInterface derives from this class, so
// rendering may take every entry of the list as one of its render objects.
#pragma once

#include "Containers/Ptr.h"

class Agent;
class RenderObjectInterface;
class Scene;

class SceneRenderObject {
public:
    virtual ~SceneRenderObject();
    SceneRenderObject(const SceneRenderObject&) = delete;
    SceneRenderObject& operator=(const SceneRenderObject&) = delete;

    virtual void PrepareToRender() {}
    virtual void SetAgent(Ptr<Agent> agent);
    // A different layer re-inserts the object into its scene's list.
    virtual void SetRenderLayer(int layer);

    int GetRenderLayer() const { return mRenderLayer; }
    Agent* GetAgent() const { return mpAgent; }
    Scene* GetScene() const { return mpScene; }

protected:
    Ptr<Scene> mpScene;
    Ptr<Agent> mpAgent;
    int        mRenderLayer = 0;

private:
    friend class RenderObjectInterface;
    // With a scene, the object joins the scene's render-object list.
    explicit SceneRenderObject(Scene* scene);
};
