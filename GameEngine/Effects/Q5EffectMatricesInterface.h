// The matrices of a draw: world, camera (view and projection), the device
// orientation turn of the clip-space matrix, environment-map axes, depth of
// field and the 2D-shadow range.
#pragma once

#include "Effects/Q5EffectParameterInterface.h"
#include "Foundation/Matrix.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Vector.h"

class Agent;
class Camera;

class Q5EffectMatricesInterface : public Q5EffectParameterInterface {
public:
    Q5EffectMatricesInterface() { mWorld.Identity(); }

    void SetWorldTransform(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    // facingType: 0 faces the camera fully, 1 turns about the world up axis only.
    void SetMatricesForAgent(Agent* agent, Camera* camera, const Vector3& scale, bool cameraFacing, int facingType);
    void GetPositionMatrix(Matrix4& out) const;
    void SetCamera(Camera* camera) { mpCamera = camera; }

    void Commit() override;
    void Apply(Q5Effect* effect, const Q5EffectParameters& needed, const Q5EffectParameterInterface* previous) override;
    void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) override;

    // The identity turned for a device orientation (0 to 3).
    static Matrix4 OrientationMatrix(int orientation);

    Matrix4 mWorld;
    float   mPositionScale = 1.0f;
    float   mPositionOffset = 0.0f;
    Camera* mpCamera = nullptr;
    Vector3 mEnvMapX;
    Vector3 mEnvMapY;
    float   m2DShadowNear = 0.0f;
    float   m2DShadowFar = 0.0f;

private:
    // The world-view and world-view-projection products of the last Apply and
    // the number of the camera matrices they were made with (0: none): a
    // record applied again under the same camera (an object's sets draw in
    // one effect run each) takes them instead of multiplying again. Writing
    // mWorld means committing before the next Apply, which forgets them.
    uint64_t mProductsOf = 0;
    Matrix4  mWorldView;
    Matrix4  mWorldViewProjection;
};
