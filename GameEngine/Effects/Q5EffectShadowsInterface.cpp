// Shadow slots packed by visible light camera.

#include "Effects/Q5EffectShadowsInterface.h"

#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectLightSource.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Node.h"

Q5EffectLightSource* (*Q5EffectShadowsInterface::spShadowLightOf)(Agent*) = nullptr;
Q5Texture* (*Q5EffectShadowsInterface::spShadowMap)(int) = nullptr;

bool Q5EffectShadowsInterface::SetShadowsForAgent(Agent* agent, Camera* camera, bool allVisible) {
    mpAgent = agent;
    mpCamera = camera;
    mpLight = spShadowLightOf ? spShadowLightOf(agent) : nullptr;
    for (int i = 0; i < 4; ++i) {
        mpShadowMaps[i] = nullptr;
        mbVisible[i] = allVisible;
    }
    mVisibleCount = 0;
    if (!mpLight) return false;
    const int n = mpLight->GetNumLightCameras() < 4 ? mpLight->GetNumLightCameras() : 4;
    for (int i = 0; i < n; ++i) {
        mpShadowMaps[i] = spShadowMap ? spShadowMap(i) : nullptr;
        if (!allVisible) mbVisible[i] = mpLight->GetLightCameraVisible(i);
        mVisibleCount += mbVisible[i] ? 1 : 0;
    }
    return mVisibleCount > 0;
}

void Q5EffectShadowsInterface::Commit() {
    Q5Hash32 h;
    h.Pointer(mpAgent);
    h.Pointer(mpCamera);
    for (bool v : mbVisible) h.Word(v ? 1u : 0u);
    mHash = h.mValue;
    mVariance = mVisibleCount == 3 ? 0x20u : mVisibleCount == 2 ? 0x40u : mVisibleCount == 1 ? 0x80u : 0u;
}

void Q5EffectShadowsInterface::Apply(Q5Effect* effect, const Q5EffectParameters&, const Q5EffectParameterInterface*) {
    if (!mpAgent || !mpLight || !mpCamera) return;
    Matrix4 flip;
    MatrixScaling(&flip, 1.0f, -1.0f, 1.0f);
    const Matrix4 inverseView = mpCamera->GetViewMatrix().GetInverse();
    Quaternion objectInverse = Quaternion::kIdentity;
    if (Node* node = mpAgent->GetNode()) objectInverse = node->GetGlobalTransform().mRot.Conjugate();
    const int n = mpLight->GetNumLightCameras() < 4 ? mpLight->GetNumLightCameras() : 4;
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (!mbVisible[i]) continue;
        const Matrix4 m = inverseView * mpLight->GetLightCameraViewMatrix(i) * (mpLight->GetLightCameraProjectionMatrix(i) * flip);
        effect->SetFXConst(EffectParameters(eFXParam_sLightDirShadow0Matrix + k), m);
        effect->SetFXConst(EffectParameters(eFXParam_sLightDirShadow0Intensity + k), mpLight->GetIntensity());
        if (mpShadowMaps[i]) effect->SetTexture(EffectParameters(eFXParam_sShadowMap + k), mpShadowMaps[i]);
        effect->SetFXConst(EffectParameters(eFXParam_sLightDirShadow0Direction + k),
                           mpLight->GetLightCameraForward(i) * objectInverse, 1.0f);
        ++k;
    }
}

void Q5EffectShadowsInterface::ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) {
    effect->InternalApplyInterface(this, previous);
}
