// Cameras: the camera module's object (an agent's node as an eye) and the
// shared orthographic cameras of 2D drawing. A camera gives the view and
// projection matrices, the world frustum planes for culling, screen/world
// conversions, depth of field and the colour settings that override its scene's.
#pragma once

#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Foundation/BoundingBox.h"
#include "Foundation/Color.h"
#include "Foundation/Matrix.h"
#include "Foundation/Plane.h"
#include "Foundation/Sphere.h"
#include "Foundation/Vector.h"
#include "Foundation/Service.h"
#include "Game/GameWindowRect.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"

class PropertySet;

class Camera : public WeakPointerID, public NodeListener, public ListNode<Camera, 0>, public ListNode<Camera, 1> {
public:
    // What cameras read of the render device, filled in by ConnectServices.
    struct Services {
        Service<bool()>  mForceAspectRatio;            // RenderDevice::sbForceAspectRatio
        Service<CRect()> mGetCurrentLogicalViewport;   // RenderDevice::GetCurrentLogicalViewport
        Service<float()> mGetGameContentAspectRatio;   // RenderDevice::GetGameContentAspectRatio
    };

    Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    ~Camera() override;

    // ---- Module set-up and keys
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    void SetAgent(Ptr<Agent> agent);
    Agent* GetAgent() const { return mpAgent; }
    void OnTransformChanged() override { mbTransformDirty = true; }

    void SetHFOV(float degrees);
    void SetNearClip(float n);
    void SetFarClip(float f);
    void PushCamera(bool push);
    void SetCullObjects(bool on) { mbCullObjects = on; }
    void SetDOFEnabled(bool on) { mbDOFEnabled = on; }
    void SetDOFNear(float v) { mDOFNear = v; }
    void SetDOFFar(float v) { mDOFFar = v; }
    void SetDOFNearFallOff(float v) { mDOFNearRamp = v; }
    void SetDOFFarFallOff(float v) { mDOFFarRamp = v; }
    void SetFXColorActive(bool on) { mFXColorActive = on; }
    void SetFXColor(const Color& c) { mFXColor = c; }
    void SetFXColorOpacity(float v) { mFXColorOpacity = v; }
    void SetFXLevelsActive(bool on) { mFXLevelsActive = on; }
    void SetFXLevelsBlack(float v) { mFXLevelsBlack = v; }
    void SetFXLevelsWhite(float v) { mFXLevelsWhite = v; }
    void SetFXLevelsIntensity(float v) { mFXLevelsIntensity = v; }

    // ---- Matrices and planes
    // Perspective: rebuilt at most once per frame. Orthographic: as made.
    Matrix4& GetProjectionMatrix();
    Matrix4& GetViewMatrix();
    // Near plane, then the four side planes, in world space; null for an
    // orthographic camera without an agent.
    const Plane* GetTransformedPlanes();
    void GetDOFParameters(float& far, float& near, float& farRamp, float& nearRamp) const;

    // ---- Culling
    bool Visible(const BoundingBox& box, const Transform& xform, const Vector3& scale);
    bool Visible(const Sphere& sphere, const Transform& xform, const Vector3& scale);
    // p in camera space.
    bool PointInFrustrum(const Vector3& p) const;

    // ---- Screen and world
    // (h, v) in radians; untouched without a game window.
    void GetAdjustedFOV(float& h, float& v) const;
    float GetPixelScale(const Vector3& worldPos);
    float GetPixelScale(const Vector3& worldPos, float maxDepth, float minDepth);
    Vector3 WorldPosToViewportPos(const Vector3& p);
    Vector3 ViewportPosToDirVector(int x, int y);
    Vector3 DevicePosToDirVector(int x, int y);
    Vector2 DeviceToViewport(const Vector2& p) const;
    Vector2 ViewportRelativeToAbsolute(const Vector2& v) const;
    Vector3 ScreenPosToViewportPos(int x, int y, float depth, bool clamp);

    // ---- Shared orthographic cameras
    static Camera* GetOrthoCamera(const Matrix4& projection);
    static void ResetAllCamerasFOV();
    static void Shutdown();

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static LinkedListBase<Camera, 0> smCameraList;
    static LinkedListBase<Camera, 1> smOrthoCameraList;

    Matrix4    mViewMatrix;
    Matrix4    mProjectionMatrix;
    int        mProjectionFrame = -1;
    Ptr<Agent> mpAgent;
    float      mHFOV = -1.0f;
    float      mNearClip = -1.0f;
    float      mFarClip = -1.0f;
    bool       mbCullObjects = false;
    bool       mbOrthographic = false;
    bool       mFXColorActive = false;
    Color      mFXColor{0.0f, 0.0f, 0.0f, 1.0f};
    float      mFXColorOpacity = 0.0f;
    bool       mFXLevelsActive = false;
    float      mFXLevelsBlack = 0.0f;
    float      mFXLevelsWhite = 0.0f;
    float      mFXLevelsIntensity = 0.0f;
    Plane      mNearPlane;
    Plane      mSidePlanes[4];
    bool       mbPushed = false;
    bool       mbTransformDirty = true;
    Plane      mWorldPlanes[5];
    float      mDOFNear = 2.0f;
    float      mDOFFar = 4.0f;
    float      mDOFNearRamp = 1.0f;
    float      mDOFFarRamp = 4.0f;
    bool       mbDOFEnabled = false;

private:
    // The reference rectangle and aspect ratio; false without a game window.
    static bool GetReferenceRect(CRect& rect, float& aspect);
    void BuildSidePlanes();
    void UpdateTransform();
    Transform NodeTransform() const;
};
