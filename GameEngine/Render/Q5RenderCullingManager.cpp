// The culling modes' tests.
#include "Render/Q5RenderCullingManager.h"

#include "Render/MeshSkeletonPose.h"
#include "Render/Q5RenderShadowLightManager.h"
#include "Render/RenderObjectInterface.h"
#include "Render/RenderObject_Mesh.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/LightInstance.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

Q5CullingModeDefault Q5RenderCullingManager::mDefaultCulling;
Q5CullingModeShadows Q5RenderCullingManager::mShadowCulling;
Q5CullingModeNone    Q5RenderCullingManager::mCullingNone;

Q5CullingModeInterface* Q5RenderCullingManager::GetCullingMode(eCullingMode mode) {
    switch (mode) {
    case eCullingMode_Default: return &mDefaultCulling;
    case eCullingMode_None: return &mCullingNone;
    case eCullingMode_Shadows: return &mShadowCulling;
    default: return nullptr;
    }
}

static Vector3 ScaleOf(RenderObjectInterface* object) {
    return object->GetObjectAxisScale() * object->GetObjectScale();
}

static Node* NodeOf(RenderObjectInterface* object) {
    Agent* agent = object->GetAgent();
    return agent ? agent->GetNode() : nullptr;
}

// The set's sphere for a scale s: centred on the scaled box centre unless s is (1, 1, 1).
static Sphere SetSphere(const D3DMesh::TriangleSet& set, const Vector3& s) {
    Sphere sphere = set.mBoundingSphere;
    const Vector3 d = s - Vector3(1.0f, 1.0f, 1.0f);
    if (d.x * d.x + d.y * d.y + d.z * d.z >= 1e-8f) {
        const BoundingBox& b = set.mBoundingBox;
        const Vector3 lo(b.mMin.x * s.x, b.mMin.y * s.y, b.mMin.z * s.z);
        const Vector3 hi(b.mMax.x * s.x, b.mMax.y * s.y, b.mMax.z * s.z);
        sphere.mCenter = (lo + hi) * 0.5f;
    }
    return sphere;
}

static bool IsIdentityScale(const Vector3& s) {
    const Vector3 d = s - Vector3(1.0f, 1.0f, 1.0f);
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f;
}

bool Q5CullingModeDefault::IsVisible(RenderObjectInterface* object, Camera* camera) {
    if (!camera || !object) return true;
    const BoundingBox* box = object->GetBoundingBox();
    Node* node = NodeOf(object);
    if (!box || !node) return true;
    const Vector3 scale = ScaleOf(object);
    RenderObject_Mesh* mesh = object->CastToMesh();
    Transform root;
    if (mesh && mesh->mpMesh && mesh->mpMesh->mbDeformable && MeshSkeletonPose::DeformedRootTransform(object, root))
        return camera->Visible(*box, root, scale);
    return camera->Visible(*box, node->GetGlobalTransform(), scale);
}

bool Q5CullingModeDefault::IsVisible(RenderObjectInterface* object, D3DMesh::TriangleSet* set, Camera* camera) {
    if (!camera || !object || !set) return true;
    Node* node = NodeOf(object);
    if (!node) return true;
    const Vector3 scale = ScaleOf(object);
    return camera->Visible(SetSphere(*set, scale), node->GetGlobalTransform(), scale);
}

static LightInstance* ShadowLightOf(RenderObjectInterface* object) {
    Scene* scene = object ? object->GetScene() : nullptr;
    Q5RenderShadowLightManager* lights = scene ? scene->GetShadowLightManager() : nullptr;
    return lights ? lights->GetLightCastingShadows() : nullptr;
}

bool Q5CullingModeShadows::IsVisible(RenderObjectInterface* object, Camera*) {
    LightInstance* light = ShadowLightOf(object);
    if (!light) return false;
    const BoundingBox* box = object->GetBoundingBox();
    Node* node = NodeOf(object);
    if (!box || !node) return true;
    const Vector3 scale = ScaleOf(object);
    for (int i = 0; i < light->GetNumLightCameras(); ++i) {
        Camera* c = light->GetLightCameraNum((unsigned long)i);
        if (c && c->Visible(*box, node->GetGlobalTransform(), scale)) return true;
    }
    return false;
}

bool Q5CullingModeShadows::IsVisible(RenderObjectInterface* object, D3DMesh::TriangleSet* set, Camera*) {
    LightInstance* light = ShadowLightOf(object);
    if (!light || !set) return false;
    Node* node = NodeOf(object);
    if (!node) return true;
    const Vector3 scale = ScaleOf(object);
    Sphere sphere = SetSphere(*set, scale);
    const float largest = IsIdentityScale(scale) ? 1.0f : std::max(scale.x, std::max(scale.y, scale.z));
    sphere.mRadius *= 2.0f * largest;
    bool visible = false;
    for (int i = 0; i < light->GetNumLightCameras(); ++i) {
        Camera* c = light->GetLightCameraNum((unsigned long)i);
        if (!c) continue;
        const bool seen = c->Visible(sphere, node->GetGlobalTransform(), scale);
        light->SetLightCameraVisible((unsigned long)i, seen);
        visible = visible || seen;
    }
    return visible;
}
