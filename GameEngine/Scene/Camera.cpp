// Cameras: keys, projection and view, frustum planes and culling, screen and
// world conversions, and the shared orthographic cameras.
#include "Scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Containers/Method1.h"
#include "Foundation/Metrics.h"
#include "Game/GameWindow.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Scene.h"
#include "Scene/SceneServices.h"

// What this file needs of the layers above it.
static Camera::Services& Above() { return GetSceneServices().mCamera; }

LinkedListBase<Camera, 0> Camera::smCameraList;
LinkedListBase<Camera, 1> Camera::smOrthoCameraList;

// The nominal field of view is horizontal for a 4:3 screen.
static constexpr float kFOVAspect = 1.3333334f;
static constexpr float kDegToRad = 0.017453292f;

Camera::Camera() {
    mViewMatrix.Identity();
    mProjectionMatrix.Identity();
    smCameraList.push_back(this);
}

Camera::~Camera() {
    if (mbPushed && mpAgent && mpAgent->GetScene()) mpAgent->GetScene()->PopViewCamera(this);
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    smCameraList.remove(this);
    if (mbOrthographic) smOrthoCameraList.remove(this);
    mpAgent = nullptr;
    RemoveFromNode();
}

// ---- Module set-up and keys

void Camera::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    Camera* camera = new Camera();
    camera->SetAgent(agent);
    agent->GetNode()->AddObjData(camera, Symbol::EmptySymbol);
}

template <class T, class M>
static void AddKey(PropertySet* props, const char* key, Camera* camera, M method) {
    props->AddCallback(Symbol(key), new Method1<Camera, T>(camera, method));
}

void Camera::SetAgent(Ptr<Agent> agent) {
    RemoveFromNode();
    mpAgent = agent;
    mbTransformDirty = true;
    if (!agent) return;
    agent->GetNode()->AddListener(this);
    PropertySet* props = agent->GetPropertySet();
    if (!props) return;
    AddKey<float>(props, "Field of View", this, &Camera::SetHFOV);
    AddKey<float>(props, "Clip Plane - Near", this, &Camera::SetNearClip);
    AddKey<float>(props, "Clip Plane - Far", this, &Camera::SetFarClip);
    AddKey<bool>(props, "Camera Push", this, &Camera::PushCamera);
    AddKey<bool>(props, "Cull Objects", this, &Camera::SetCullObjects);
    AddKey<bool>(props, "Depth Of Field Enabled", this, &Camera::SetDOFEnabled);
    AddKey<float>(props, "Depth Of Field - Near", this, &Camera::SetDOFNear);
    AddKey<float>(props, "Depth Of Field - Far", this, &Camera::SetDOFFar);
    AddKey<float>(props, "Depth Of Field Fall Off - Near", this, &Camera::SetDOFNearFallOff);
    AddKey<float>(props, "Depth Of Field Fall Off - Far", this, &Camera::SetDOFFarFallOff);
    AddKey<bool>(props, "FX Color Enabled", this, &Camera::SetFXColorActive);
    AddKey<Color>(props, "FX Color Tint", this, &Camera::SetFXColor);
    AddKey<float>(props, "FX Color Opacity", this, &Camera::SetFXColorOpacity);
    AddKey<bool>(props, "FX Levels Enabled", this, &Camera::SetFXLevelsActive);
    AddKey<float>(props, "FX Levels Black Point", this, &Camera::SetFXLevelsBlack);
    AddKey<float>(props, "FX Levels White Point", this, &Camera::SetFXLevelsWhite);
    AddKey<float>(props, "FX Levels Intensity", this, &Camera::SetFXLevelsIntensity);
    props->CallAllCallbacks(this);
}

void Camera::SetHFOV(float degrees) {
    if (degrees == mHFOV) return;
    mHFOV = degrees;
    BuildSidePlanes();
}

void Camera::SetNearClip(float n) {
    if (n == mNearClip) return;
    mNearClip = n;
    mNearPlane = Plane(Vector3::Forward, -n);
    mbTransformDirty = true;
}

void Camera::SetFarClip(float f) {
    if (f == mFarClip) return;
    mFarClip = f;
    mbTransformDirty = true;
}

void Camera::PushCamera(bool push) {
    if (push == mbPushed) return;
    mbPushed = push;
    Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
    if (!scene) return;
    if (push) scene->PushViewCamera(this);
    else scene->PopViewCamera(this);
}

// ---- Reference rectangle and field of view

// The game window's device rectangle; false without a game window.
static bool GetDeviceRect(CRect& rect) {
    if (!GameWindow::smpGameWin) return false;
    GameWindow::smpGameWin->GetDeviceRect(&rect);
    return true;
}

bool Camera::GetReferenceRect(CRect& rect, float& aspect) {
    CRect device;
    if (!GetDeviceRect(device)) return false;
    if (Above().mForceAspectRatio()) {
        rect = Above().mGetCurrentLogicalViewport();
        aspect = Above().mGetGameContentAspectRatio();
    } else {
        rect = device;
        aspect = device.Height() ? (float)device.Width() / (float)device.Height() : 1.0f;
    }
    return true;
}

void Camera::GetAdjustedFOV(float& h, float& v) const {
    CRect rect;
    float aspect = 1.0f;
    if (!GetReferenceRect(rect, aspect)) return;
    v = mHFOV / kFOVAspect * kDegToRad;
    h = v * aspect;
}

void Camera::BuildSidePlanes() {
    float h = 0.0f, v = 0.0f;
    if (!mbOrthographic) GetAdjustedFOV(h, v);
    // The side planes open by the linear half-angle, but never narrower than the
    // projection's own: on a portrait window the linear one would cut off what is seen.
    float theta = h * 0.5f;
    const float phi = v * 0.5f;
    if (v > 0.0f) theta = std::max(theta, std::atan((h / v) * std::tan(phi)));
    mSidePlanes[0] = Plane(Vector3::Right * Quaternion(Vector3::Up, theta), 0.0f);
    mSidePlanes[1] = Plane(Vector3::Left * Quaternion(Vector3::Up, -theta), 0.0f);
    mSidePlanes[2] = Plane(Vector3::Down * Quaternion(Vector3::Right, phi), 0.0f);
    mSidePlanes[3] = Plane(Vector3::Up * Quaternion(Vector3::Right, -phi), 0.0f);
    mbTransformDirty = true;
}

void Camera::ResetAllCamerasFOV() {
    for (Camera* c : smCameraList) c->BuildSidePlanes();
}

// ---- Matrices and planes

Transform Camera::NodeTransform() const {
    return mpAgent && mpAgent->GetNode() ? mpAgent->GetNode()->GetGlobalTransform() : Transform::kIdentity;
}

Matrix4& Camera::GetProjectionMatrix() {
    if (mbOrthographic || mProjectionFrame == Metrics::mFrameNum) return mProjectionMatrix;
    CRect rect;
    float aspect = 1.0f;
    if (!GetReferenceRect(rect, aspect)) return mProjectionMatrix;
    float h = 0.0f, v = 0.0f;
    GetAdjustedFOV(h, v);
    if (Above().mForceAspectRatio()) {
        MatrixPerspectiveFovRH(&mProjectionMatrix, v, aspect, mNearClip, mFarClip);
    } else {
        const double height = 2.0 * mNearClip * std::tan(v * 0.5);
        const double width = rect.Height() ? height * rect.Width() / rect.Height() : height;
        MatrixPerspectiveRH(&mProjectionMatrix, (float)width, (float)height, mNearClip, mFarClip);
    }
    mProjectionFrame = Metrics::mFrameNum;
    return mProjectionMatrix;
}

void Camera::UpdateTransform() {
    const Transform t = NodeTransform();
    mWorldPlanes[0] = mNearPlane;
    for (int i = 0; i < 4; ++i) mWorldPlanes[i + 1] = mSidePlanes[i];
    for (Plane& p : mWorldPlanes) p.TransformBy(t);
    const Vector3 forward = Vector3::Forward * t.mRot, up = Vector3::Up * t.mRot;
    MatrixLookAtRH(&mViewMatrix, t.mTrans, t.mTrans + forward, up);
    mbTransformDirty = false;
}

Matrix4& Camera::GetViewMatrix() {
    if (mbOrthographic && !mpAgent) mViewMatrix.Identity();
    else if (mbTransformDirty) UpdateTransform();
    return mViewMatrix;
}

const Plane* Camera::GetTransformedPlanes() {
    if (mbOrthographic && !mpAgent) return nullptr;
    if (mbTransformDirty) UpdateTransform();
    return mWorldPlanes;
}

void Camera::GetDOFParameters(float& far, float& near, float& farRamp, float& nearRamp) const {
    far = mDOFFar;
    near = mDOFNear;
    farRamp = mDOFFarRamp;
    nearRamp = mDOFNearRamp;
}

// ---- Culling

bool Camera::Visible(const BoundingBox& box, const Transform& xform, const Vector3& scale) {
    if (!mbCullObjects) return true;
    const Plane* planes = GetTransformedPlanes();
    if (!planes) return true;
    Matrix4 m;
    MatrixTransformation(&m, scale, xform.mRot, xform.mTrans);
    Vector3 corners[8];
    box.GetCorners(corners);
    for (Vector3& c : corners) {
        const Vector4 w = Vector4(c, 1.0f) * m;
        c = Vector3(w.x, w.y, w.z);
    }
    for (int p = 0; p < 5; ++p) {
        const bool allOutside = std::all_of(std::begin(corners), std::end(corners),
                                            [&](const Vector3& c) { return planes[p].Distance(c) <= 0.0f; });
        if (allOutside) return false;
    }
    return true;
}

bool Camera::Visible(const Sphere& sphere, const Transform& xform, const Vector3& scale) {
    const Plane* planes = GetTransformedPlanes();
    if (!planes) return true;
    const Vector3 centre = sphere.mCenter * xform;
    const float r = sphere.mRadius * std::max({scale.x, scale.y, scale.z});
    for (int p = 0; p < 5; ++p) {
        const float s = planes[p].Distance(centre);
        if (s < 0.0f && r < -s) return false;
    }
    return true;
}

bool Camera::PointInFrustrum(const Vector3& p) const {
    if (p.z < mNearClip || p.z > mFarClip) return false;
    for (const Plane& plane : mSidePlanes)
        if (plane.Distance(p) < 0.0f) return false;
    return true;
}

// ---- Screen and world

float Camera::GetPixelScale(const Vector3& worldPos) {
    float h = 0.0f, v = 0.0f;
    GetAdjustedFOV(h, v);
    const float z = (worldPos / NodeTransform()).z;
    return std::tan(h * 0.5f) * z * 0.2f;
}

float Camera::GetPixelScale(const Vector3& worldPos, float maxDepth, float minDepth) {
    float h = 0.0f, v = 0.0f;
    GetAdjustedFOV(h, v);
    float z = (worldPos / NodeTransform()).z;
    const float s = z >= 0.0f ? 1.0f : -1.0f;
    const float m = std::trunc(std::fabs(z));
    if (maxDepth != 0.0f && m > maxDepth) z = s * maxDepth;
    if (minDepth != 0.0f && m < minDepth) z = s * minDepth;
    return std::tan(h * 0.5f) * z * 0.2f;
}

Vector2 Camera::DeviceToViewport(const Vector2& p) const {
    if (!GameWindow::smpGameWin) return Vector2(0.0f, 0.0f);
    const CRect vp = Above().mGetCurrentLogicalViewport();
    return Vector2(p.x - (float)vp.left, p.y - (float)vp.top);
}

Vector2 Camera::ViewportRelativeToAbsolute(const Vector2& v) const {
    const CRect vp = Above().mGetCurrentLogicalViewport();
    return Vector2((float)vp.Width() * std::clamp(v.x, 0.0f, 1.0f), (float)vp.Height() * std::clamp(v.y, 0.0f, 1.0f));
}

Vector3 Camera::ViewportPosToDirVector(int x, int y) {
    CRect rect;
    float aspect = 1.0f;
    if (!GetReferenceRect(rect, aspect)) return Vector3::Forward;
    const int w = rect.Width(), hgt = rect.Height();
    if (Above().mForceAspectRatio()) {
        x = std::clamp(x, 0, std::max(w, 0));
        y = std::clamp(y, 0, std::max(hgt, 0));
    }
    if (w == 0 || hgt == 0) return Vector3::Forward;
    float h = 0.0f, v = 0.0f;
    GetAdjustedFOV(h, v);
    Vector3 ray(w * 0.5f - (float)x, hgt * 0.5f - (float)y, (hgt * 0.5f) / std::tan(v * 0.5f));
    ray = ray * NodeTransform().mRot;
    ray.Normalize();
    return ray;
}

Vector3 Camera::DevicePosToDirVector(int x, int y) {
    const Vector2 vp = DeviceToViewport(Vector2((float)x, (float)y));
    return ViewportPosToDirVector((int)vp.x, (int)vp.y);
}

Vector3 Camera::WorldPosToViewportPos(const Vector3& p) {
    CRect rect;
    float aspect = 1.0f;
    if (!GetReferenceRect(rect, aspect)) return Vector3::Zero;
    const float w = (float)rect.Width(), hgt = (float)rect.Height();
    if (w == 0.0f || hgt == 0.0f) return Vector3::Zero;
    float h = 0.0f, v = 0.0f;
    GetAdjustedFOV(h, v);
    const Vector3 q = p / NodeTransform();
    const float z = q.z == 0.0f ? -0.000001f : q.z;
    const float f = (hgt * 0.5f) / std::tan(v * 0.5f);
    return Vector3((w * 0.5f - f * q.x / z) / w, (hgt * 0.5f - f * q.y / z) / hgt, z);
}

Vector3 Camera::ScreenPosToViewportPos(int x, int y, float depth, bool clamp) {
    CRect rect;
    float aspect = 1.0f;
    if (!GetReferenceRect(rect, aspect)) return Vector3::Zero;
    const int w = rect.Width(), hgt = rect.Height();
    if (clamp) {
        x = std::min(std::max(x - rect.left, 0), w);
        y = std::min(std::max(y - rect.top, 0), hgt);
    }
    if (w == 0 || hgt == 0) return Vector3::Forward;
    float h = 0.0f, v = 0.0f;
    GetAdjustedFOV(h, v);
    const Transform t = NodeTransform();
    const float d = (Vector3(0.0f, 0.0f, depth) / t).z;
    const float f = (hgt * 0.5f) / std::tan(v * 0.5f);
    const float k = d / f;
    const Vector3 cam((w * 0.5f - (float)x) * k, (hgt * 0.5f - (float)y) * k, d);
    return cam * t;
}

// ---- Shared orthographic cameras

Camera* Camera::GetOrthoCamera(const Matrix4& projection) {
    for (Camera* c : smOrthoCameraList)
        if (std::memcmp(&c->mProjectionMatrix, &projection, sizeof(Matrix4)) == 0) return c;
    Camera* c = new Camera();
    c->mbOrthographic = true;
    c->mProjectionMatrix = projection;
    c->mViewMatrix.Identity();
    smOrthoCameraList.push_back(c);
    return c;
}

void Camera::Shutdown() {
    while (!smOrthoCameraList.empty()) delete smOrthoCameraList.head();
}

void Camera::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Camera, mpAgent);
    META_MEMBER(pDesc, Camera, mHFOV);
    META_MEMBER(pDesc, Camera, mNearClip);
    META_MEMBER(pDesc, Camera, mFarClip);
    META_MEMBER(pDesc, Camera, mDOFNear);
    META_MEMBER(pDesc, Camera, mDOFFar);
    META_MEMBER(pDesc, Camera, mDOFNearRamp);
    META_MEMBER(pDesc, Camera, mDOFFarRamp);
    META_MEMBER(pDesc, Camera, mbDOFEnabled);
    META_MEMBER(pDesc, Camera, mFXColorActive);
    META_MEMBER(pDesc, Camera, mFXColor);
    META_MEMBER(pDesc, Camera, mFXColorOpacity);
    META_MEMBER(pDesc, Camera, mFXLevelsActive);
    META_MEMBER(pDesc, Camera, mFXLevelsBlack);
    META_MEMBER(pDesc, Camera, mFXLevelsWhite);
    META_MEMBER(pDesc, Camera, mFXLevelsIntensity);
}
