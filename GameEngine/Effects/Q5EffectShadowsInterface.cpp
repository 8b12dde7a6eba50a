// Shadow slots packed by visible light camera.

#include "Effects/Q5EffectShadowsInterface.h"

#include "Effects/Q5Effect.h"
#include "Render/Q5RenderShadowLightManager.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/LightInstance.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

Q5Texture* (*Q5EffectShadowsInterface::spShadowMap)(int) = nullptr;

bool Q5EffectShadowsInterface::SetShadowsForAgent(Agent* agent, Camera* camera, bool allVisible) {
    mpAgent = agent;
    mpCamera = camera;
    Scene* scene = agent ? agent->GetScene() : nullptr;
    Q5RenderShadowLightManager* manager = scene ? scene->GetShadowLightManager() : nullptr;
    mpLight = manager ? manager->GetLightCastingShadows() : nullptr;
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
        Camera* lightCamera = mpLight->GetLightCameraNum((unsigned long)i);
        if (!lightCamera) continue;
        const Matrix4 m = inverseView * lightCamera->GetViewMatrix() * (lightCamera->GetProjectionMatrix() * flip);
        effect->SetFXConst(EffectParameters(eFXParam_sLightDirShadow0Matrix + k), m);
        effect->SetFXConst(EffectParameters(eFXParam_sLightDirShadow0Intensity + k), mpLight->mIntensity);
        if (mpShadowMaps[i]) effect->SetTexture(EffectParameters(eFXParam_sShadowMap + k), mpShadowMaps[i]);
        Node* cameraNode = lightCamera->GetAgent() ? lightCamera->GetAgent()->GetNode() : nullptr;
        const Vector3 forward = cameraNode ? cameraNode->Forward() : Vector3::Forward;
        effect->SetFXConst(EffectParameters(eFXParam_sLightDirShadow0Direction + k), forward * objectInverse, 1.0f);
        ++k;
    }
}

void Q5EffectShadowsInterface::ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) {
    effect->InternalApplyInterface(this, previous);
}
