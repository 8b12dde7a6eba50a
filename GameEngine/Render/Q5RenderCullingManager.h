// The three culling modes the scenes render with, reached by number: the
// camera's view, none, and the cameras of the scene's shadow-casting light.
// They are stateless.
#pragma once

#include "Foundation/Service.h"
#include "Foundation/Transform.h"
#include "Render/D3DMesh.h"

class Camera;
class RenderObjectInterface;

// A fixed base type: a mode number from outside is a valid value, answered with no mode.
enum eCullingMode : int { eCullingMode_Default = 0, eCullingMode_None = 1, eCullingMode_Shadows = 2 };

// Visibility for one camera: of a whole render object, and of one triangle set of a mesh object.
class Q5CullingModeInterface {
public:
    virtual bool IsVisible(RenderObjectInterface* object, Camera* camera) = 0;
    virtual bool IsVisible(RenderObjectInterface* object, D3DMesh::TriangleSet* set, Camera* camera) = 0;

protected:
    ~Q5CullingModeInterface() = default;
};

// Culling by the camera's view.
class Q5CullingModeDefault : public Q5CullingModeInterface {
public:
    bool IsVisible(RenderObjectInterface* object, Camera* camera) override;
    bool IsVisible(RenderObjectInterface* object, D3DMesh::TriangleSet* set, Camera* camera) override;

    // A deformable mesh's box is placed where its skeleton's root joint has
    // taken it (MeshSkeletonPose::DeformedRootTransform); without a "root"
    // joint, at the agent node's transform.
};
// No culling.
class Q5CullingModeNone : public Q5CullingModeInterface {
public:
    bool IsVisible(RenderObjectInterface*, Camera*) override { return true; }
    bool IsVisible(RenderObjectInterface*, D3DMesh::TriangleSet*, Camera*) override { return true; }
};
// The culling of shadow rendering: seen by any camera of the shadow-casting light.
class Q5CullingModeShadows : public Q5CullingModeInterface {
public:
    bool IsVisible(RenderObjectInterface* object, Camera* camera) override;
    bool IsVisible(RenderObjectInterface* object, D3DMesh::TriangleSet* set, Camera* camera) override;
};

class Q5RenderCullingManager {
public:
    static Q5CullingModeDefault mDefaultCulling;
    static Q5CullingModeShadows mShadowCulling;
    static Q5CullingModeNone    mCullingNone;

    // 0 default, 1 none, 2 shadows; null for any other value.
    static Q5CullingModeInterface* GetCullingMode(eCullingMode mode);
};
