// The viewport module: an agent's rectangle of the screen in which its scene
// is drawn a second time through the camera of another agent of that scene
// (picture in picture). The scene asks each viewport to collect its draw
// records after its own; the frame renderer draws them into the rectangle.
#pragma once

#include <memory>

#include "Containers/Ptr.h"
#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "Foundation/Vector.h"
#include "Game/GameWindowRect.h"
#include "ObjectModel/Handle.h"

class Agent;
class PropertySet;
class Q5CullingModeInterface;
class Q5RenderInstManager;
class Q5RenderPasses;
class Q5RenderViewport;
class Scene;

class Viewport {
public:
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);

    static const Symbol& kPropKeyViewportOrigin;     // "Viewport Origin", Vector2
    static const Symbol& kPropKeyViewportSize;       // "Viewport Size", Vector2
    static const Symbol& kPropKeyViewportCamera;     // "Viewport Camera", String
    static const Symbol& kPropKeyViewportRelative;   // "Viewport Relative", bool
};

class RenderObject_Viewport {
public:
    // What viewports read of the render device, filled in by ConnectServices.
    struct Services {
        // The device's base viewport for the back buffer (letter-boxed when
        // aspect forcing and 16:9 rendering are both on) as left, top, right, bottom.
        Service<CRect()> mGetBaseViewport;
        Service<Q5CullingModeInterface*()> mGetDefaultCullingMode;
    };

    // With a scene, joins the scene's viewports. The render-instance manager
    // is made by rendering (Scene::Services::mCreateRenderInstManager).
    explicit RenderObject_Viewport(Ptr<Scene> scene);
    RenderObject_Viewport(const RenderObject_Viewport&) = delete;
    RenderObject_Viewport& operator=(const RenderObject_Viewport&) = delete;
    ~RenderObject_Viewport();

    // Follows the four keys of the agent's property set.
    void SetAgent(Ptr<Agent> agent);
    Agent* GetAgent() const { return mpAgent; }
    Scene* GetScene() const { return mpScene; }
    void SetViewportOrigin(const Vector2& origin) { mViewportOrigin = origin; }
    void SetViewportSize(const Vector2& size) { mViewportSize = size; }
    void SetViewportRelative(bool relative) { mbViewportRelative = relative; }
    void SetCamera(String& camera) { mCamera = camera; }

    // The rectangle in pixels: fractions of the device's base viewport when
    // relative, else pixels as given; depth 0 to 1. False when it has no area
    // (nothing to draw).
    bool GetViewport(Q5RenderViewport& out) const;
    // Collects the records of the scene's shown objects as the named camera sees them.
    void Render(const Q5RenderPasses& passes);
    void RenderEnd();
    Q5RenderInstManager* GetRenderInstManager() { return mpRenderInstManager.get(); }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    std::shared_ptr<Q5RenderInstManager> mpRenderInstManager;
    Ptr<Scene>          mpScene;
    Ptr<Agent>          mpAgent;
    Vector2             mViewportOrigin{0.0f, 0.0f};
    Vector2             mViewportSize{0.0f, 0.0f};
    bool                mbViewportRelative = true;
    String              mCamera;
};

inline void PtrModifyRefCount(RenderObject_Viewport*, int) {}
