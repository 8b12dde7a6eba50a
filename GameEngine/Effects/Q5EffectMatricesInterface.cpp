// World, view and projection uploads, with the orientation turn applied to
// the world-view-projection matrix only.

#include "Effects/Q5EffectMatricesInterface.h"

#include "Effects/Q5Effect.h"
#include "Render/RenderDevice.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

void Q5EffectMatricesInterface::SetWorldTransform(const Vector3& position, const Quaternion& rotation,
                                                  const Vector3& scale) {
    MatrixTransformation(&mWorld, scale, rotation, position);
    mProductsOf = 0;
}

void Q5EffectMatricesInterface::SetMatricesForAgent(Agent* agent, Camera* camera, const Vector3& scale,
                                                    bool cameraFacing, int facingType) {
    mpCamera = camera;
    mProductsOf = 0;
    if (!agent || !agent->GetNode()) {
        mWorld.Identity();
        mEnvMapX = mEnvMapY = Vector3(0.0f, 0.0f, 0.0f);
        m2DShadowNear = m2DShadowFar = 0.0f;
        return;
    }
    Node* node = agent->GetNode();
    node->CalcGlobalPosAndQuat();
    const Transform& global = node->GetGlobalTransform();
    Node* cameraNode = camera && camera->GetAgent() ? camera->GetAgent()->GetNode() : nullptr;
    if (!cameraFacing || !cameraNode) {
        MatrixTransformation(&mWorld, scale, global.mRot, global.mTrans);
    } else if (facingType == 0) {
        MatrixTransformation(&mWorld, scale, cameraNode->GetGlobalTransform().mRot * Quaternion::kBackward,
                             global.mTrans);
    } else if (facingType == 1) {
        const Quaternion q = cameraNode->GetGlobalTransform().mRot;
        const Vector3 forward = Vector3::Forward * q, up = Vector3::Up * q;
        Vector3 r = forward ^ up;
        r.Normalize();
        const Vector3 y(0.0f, 1.0f, 0.0f);
        Vector3 z = -(y ^ r);
        z.Normalize();
        Matrix4 m;
        const Vector3 rows[4] = {r, y, z, global.mTrans};
        for (int i = 0; i < 4; ++i) {
            m.m[i][0] = rows[i].x;
            m.m[i][1] = rows[i].y;
            m.m[i][2] = rows[i].z;
            m.m[i][3] = i == 3 ? 1.0f : 0.0f;
        }
        Matrix4 s;
        MatrixScaling(&s, scale.x, scale.y, scale.z);
        mWorld = s * m;
    }
    const Quaternion inverse = agent->GetWorldTransform().mRot.Conjugate();
    mEnvMapX = Vector3(1.0f, 0.0f, 0.0f) * inverse;
    mEnvMapY = Vector3(0.0f, 1.0f, 0.0f) * inverse;
    Scene* scene = agent->GetScene();
    m2DShadowNear = scene ? scene->m2DShadowZMin : 0.0f;
    m2DShadowFar = scene ? scene->m2DShadowZMax : 0.0f;
}

void Q5EffectMatricesInterface::GetPositionMatrix(Matrix4& out) const {
    out = Matrix4();
    out.m[0][0] = out.m[1][1] = out.m[2][2] = mPositionScale;
    out.m[3][3] = 1.0f;
    out.m[3][0] = out.m[3][1] = out.m[3][2] = mPositionOffset;
}

void Q5EffectMatricesInterface::Commit() {
    Q5Hash32 h;
    for (int i = 0; i < 16; ++i) h.Float(mWorld.m[i / 4][i % 4]);
    h.Float(mPositionScale);
    h.Float(mPositionOffset);
    h.Pointer(mpCamera);
    for (const Vector3& v : {mEnvMapX, mEnvMapY}) {
        h.Float(v.x);
        h.Float(v.y);
        h.Float(v.z);
    }
    h.Float(m2DShadowNear);
    h.Float(m2DShadowFar);
    mHash = h.mValue;
    mVariance = 0;
    mProductsOf = 0;
}

Matrix4 Q5EffectMatricesInterface::OrientationMatrix(int orientation) {
    Matrix4 o;
    o.Identity();
    switch (orientation) {
    case 1: o.m[0][0] = o.m[1][1] = -1.0f; break;
    case 2: o.m[0][0] = 0.0f; o.m[0][1] = -1.0f; o.m[1][0] = 1.0f; o.m[1][1] = 0.0f; break;
    case 3: o.m[0][0] = 0.0f; o.m[0][1] = 1.0f; o.m[1][0] = -1.0f; o.m[1][1] = 0.0f; break;
    default: break;
    }
    return o;
}

// The camera matrices of the last Apply, the projection turned for the
// device and their number: every draw of a pass asks for the same ones, and
// the products cost more than the compare. The number changes with any of
// them, so a product made under a number holds while the number does.
namespace {
struct CameraMatrices {
    Matrix4  mView, mProjection, mTurned;
    int      mOrientation = -1;
    uint64_t mNumber = 0;
};
}  // namespace

static const CameraMatrices& CurrentCamera(const Matrix4& view, const Matrix4& projection, int orientation) {
    static CameraMatrices s;
    const bool turn = orientation != s.mOrientation || __builtin_memcmp(&projection, &s.mProjection, sizeof projection) != 0;
    if (turn) {
        s.mTurned = projection * Q5EffectMatricesInterface::OrientationMatrix(orientation);
        s.mProjection = projection;
        s.mOrientation = orientation;
    }
    if (turn || __builtin_memcmp(&view, &s.mView, sizeof view) != 0) {
        s.mView = view;
        ++s.mNumber;
    }
    return s;
}

void Q5EffectMatricesInterface::Apply(Q5Effect* effect, const Q5EffectParameters& needed,
                                      const Q5EffectParameterInterface*) {
    // Read in place: a draw without a camera sees identities.
    static const Matrix4 kIdentity = [] {
        Matrix4 m;
        m.Identity();
        return m;
    }();
    const Matrix4& view = mpCamera ? mpCamera->GetViewMatrix() : kIdentity;
    const Matrix4& projection = mpCamera ? mpCamera->GetProjectionMatrix() : kIdentity;
    if (needed.TestParameter(eFXParam_sWorldViewMatrix) || needed.TestParameter(eFXParam_sWorldViewProjectionMatrix)) {
        const CameraMatrices& c = CurrentCamera(view, projection, RenderDevice::mCurrentDeviceOrientation);
        if (mProductsOf != c.mNumber) {
            mWorldView = mWorld * view;
            mWorldViewProjection = mWorldView * c.mTurned;
            mProductsOf = c.mNumber;
        }
        if (needed.TestParameter(eFXParam_sWorldViewMatrix)) effect->SetFXConst(eFXParam_sWorldViewMatrix, mWorldView);
        if (needed.TestParameter(eFXParam_sWorldViewProjectionMatrix))
            effect->SetFXConst(eFXParam_sWorldViewProjectionMatrix, mWorldViewProjection);
    }
    if (needed.TestParameter(eFXParam_sWorldMatrix)) effect->SetFXConst(eFXParam_sWorldMatrix, mWorld);
    if (needed.TestParameter(eFXParam_sInvWorldMatrix)) effect->SetFXConst(eFXParam_sInvWorldMatrix, mWorld.GetInverse());
    if (needed.TestParameter(eFXParam_sViewMatrix)) effect->SetFXConst(eFXParam_sViewMatrix, view);
    if (needed.TestParameter(eFXParam_sInvViewMatrix)) effect->SetFXConst(eFXParam_sInvViewMatrix, view.GetInverse());
    if (needed.TestParameter(eFXParam_sProjectionMatrix)) effect->SetFXConst(eFXParam_sProjectionMatrix, projection);
    if (needed.Intersects(Q5EffectParameters::smEnvMapParams)) {
        effect->SetFXConst(eFXParam_sEnvMapX, mEnvMapX, 0.0f);
        effect->SetFXConst(eFXParam_sEnvMapY, mEnvMapY, 0.0f);
    }
    if (needed.Intersects(Q5EffectParameters::smDepthOfFieldParams) && mpCamera) {
        float far = 0, near = 0, farRamp = 0, nearRamp = 0;
        mpCamera->GetDOFParameters(far, near, farRamp, nearRamp);
        effect->SetFXConst(eFXParam_sDepthOfFieldFar, far);
        effect->SetFXConst(eFXParam_sDepthOfFieldNear, near);
        effect->SetFXConst(eFXParam_sDepthOfFieldFarRamp, farRamp);
        effect->SetFXConst(eFXParam_sDepthOfFieldNearRamp, nearRamp);
    }
    effect->SetFXConst(eFXParam_s2DShadowNear, m2DShadowNear);
    effect->SetFXConst(eFXParam_s2DShadowFar, m2DShadowFar);
}

void Q5EffectMatricesInterface::ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) {
    effect->InternalApplyInterface(this, previous);
}
