// Texture slots, the texture matrix and the screen-space texture mode.

#include "Effects/Q5EffectTexturesInterface.h"

#include "Effects/Q5Effect.h"
#include "Foundation/Quaternion.h"
#include "Render/Q5Texture.h"
#include "Render/ShaderParams.h"
#include "Render/RenderDevice.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Node.h"

Q5Texture* (*Q5EffectTexturesInterface::spMoviePlane)(MoviePlayer*, int) = nullptr;

namespace {

Q5Texture* OrBlack(Q5Texture* t) { return t && t->GetGLTexture() ? t : RenderDevice::mpBlackTx; }

bool Close(const Vector2& a, const Vector2& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < 1e-6f;
}

}  // namespace

void Q5EffectTexturesInterface::SetParameters(ShaderParams& params, int toonNumShades) {
    mpNormalMap = mpSpecularColorMap = mpEnvMap = mpAmbientMap = mpToonRamp = nullptr;
    Q5Texture* bump = params.GetBumpMap();
    mpNormalMap = bump ? bump->GetAsNormalMap(1.0f) : RenderDevice::mpBlackTx;
    mpSpecularColorMap = params.GetSpecularColorMap();
    if (params.UseCartoonRendering()) {
        static const unsigned long kShades[] = {7, 6, 5, 4, 3, 2};
        if (toonNumShades == 6) mpToonRamp = params.GetToonLightMap();
        else mpToonRamp = RenderDevice::GetToonTexture(toonNumShades >= 0 && toonNumShades < 6 ? kShades[toonNumShades] : 4);
        if (!mpToonRamp) mpToonRamp = RenderDevice::mpWhiteTx;
    }
    mpAmbientMap = params.GetAmbientMap();
    Q5Texture* env = params.GetEnvMap();
    mpEnvMap = env ? env : RenderDevice::mpBlackTx;
}

void Q5EffectTexturesInterface::SetDiffuseTexture(Q5Texture* texture) {
    mpDiffuse = OrBlack(texture);
    mpMoviePlayer = nullptr;
}

void Q5EffectTexturesInterface::SetMoviePlayer(MoviePlayer* player) {
    mpMoviePlayer = player;
    mpDiffuse = nullptr;
}

void Q5EffectTexturesInterface::SetLightmapTexture(Q5Texture* texture) {
    if (texture) texture->PrepareLightmapAlphaHDR();
    mpLightMap = OrBlack(texture);
}

void Q5EffectTexturesInterface::SetTextureMatrix(const Vector2& offset, const Vector2& scale, float rotation) {
    mOffset = offset;
    mScale = scale;
    mRotation = rotation;
    mScreenSpaceMode = 0;
}

void Q5EffectTexturesInterface::SetScreenSpaceUVMode(Camera* camera, Agent* agent, float aspect, float scaling,
                                                     const Vector3& position, bool depthScaling) {
    mpScreenCamera = camera;
    mpScreenAgent = agent;
    mAspect = aspect;
    mScreenScaling = scaling;
    mScreenPosition = Vector4(position.x, position.y, position.z, 1.0f);
    mbDepthScaling = depthScaling;
    mScreenSpaceMode = 1;
}

void Q5EffectTexturesInterface::GetTextureMatrix(Matrix4& m, float s) const {
    if (mScreenSpaceMode) return;
    MatrixTransformation(&m, Vector3(mScale.x * s, mScale.y * s, 1.0f),
                         Quaternion(Vector3::Forward, mRotation * 0.01745329f), Vector3(mOffset.x, mOffset.y, 0.0f));
}

void Q5EffectTexturesInterface::GetLightmapMatrix(Matrix4& m, float s) const {
    MatrixScaling(&m, s * mLightMapScale.x, s * mLightMapScale.y, 1.0f);
}

bool Q5EffectTexturesInterface::SameValues(const Q5EffectTexturesInterface& o) const {
    // Field by field: a kept set checks its record this way every frame.
    return mpDiffuse == o.mpDiffuse && mpNormalMap == o.mpNormalMap && mpSpecularColorMap == o.mpSpecularColorMap &&
           mpEnvMap == o.mpEnvMap && mpLightMap == o.mpLightMap && mpAmbientMap == o.mpAmbientMap &&
           mpShadowAccumulation == o.mpShadowAccumulation && mpToonRamp == o.mpToonRamp &&
           mpMoviePlayer == o.mpMoviePlayer && mpScreenCamera == o.mpScreenCamera &&
           mpScreenAgent == o.mpScreenAgent && SameBits(mOffset.x, o.mOffset.x) && SameBits(mOffset.y, o.mOffset.y) &&
           SameBits(mScale.x, o.mScale.x) && SameBits(mScale.y, o.mScale.y) &&
           SameBits(mLightMapScale.x, o.mLightMapScale.x) && SameBits(mLightMapScale.y, o.mLightMapScale.y) &&
           SameBits(mRotation, o.mRotation) && SameBits(mAspect, o.mAspect) &&
           SameBits(mScreenScaling, o.mScreenScaling) && SameBits(mScreenPosition.x, o.mScreenPosition.x) &&
           SameBits(mScreenPosition.y, o.mScreenPosition.y) && SameBits(mScreenPosition.z, o.mScreenPosition.z) &&
           SameBits(mScreenPosition.w, o.mScreenPosition.w) && mScreenSpaceMode == o.mScreenSpaceMode &&
           mbDepthScaling == o.mbDepthScaling;
}

void Q5EffectTexturesInterface::Commit() {
    Q5Hash32 h;
    for (Q5Texture* t : {mpDiffuse, mpNormalMap, mpSpecularColorMap, mpEnvMap, mpLightMap, mpAmbientMap,
                         mpShadowAccumulation})
        h.Pointer(t);
    h.Pointer(mpMoviePlayer);
    h.Word(mScreenSpaceMode);
    h.Pointer(mpToonRamp);
    if (!mScreenSpaceMode) {
        for (float f : {mOffset.x, mOffset.y, mScale.x, mScale.y, mRotation, mLightMapScale.x, mLightMapScale.y})
            h.Float(f);
    } else {
        h.Pointer(mpScreenCamera);
        h.Pointer(mpScreenAgent);
        h.Float(mAspect);
        h.Float(mScreenScaling);
        h.Word(mbDepthScaling ? 1u : 0u);
        for (float f : {mScreenPosition.x, mScreenPosition.y, mScreenPosition.z, mScreenPosition.w}) h.Float(f);
    }
    mHash = h.mValue;
    const bool identity = !mScreenSpaceMode && mOffset.x == 0.0f && mOffset.y == 0.0f && mScale.x == 1.0f &&
                          mScale.y == 1.0f && mLightMapScale.x == 1.0f && mLightMapScale.y == 1.0f &&
                          mRotation == 0.0f;
    mVariance = identity ? 0x10u : 0u;
}

void Q5EffectTexturesInterface::Apply(Q5Effect* effect, const Q5EffectParameters& needed,
                                      const Q5EffectParameterInterface* previousBase) {
    const auto* previous = static_cast<const Q5EffectTexturesInterface*>(previousBase);
    if (needed.TestParameter(eFXParam_sTextureMatrix)) {
        if (mScreenSpaceMode) {
            Matrix4 a;
            a.Identity();
            if (mpScreenAgent && mpScreenAgent->GetNode()) {
                Node* node = mpScreenAgent->GetNode();
                node->CalcGlobalPosAndQuat();
                MatrixTransformation(&a, 1.0f, node->GetGlobalTransform().mRot, node->GetGlobalTransform().mTrans);
            }
            if (mpScreenCamera) a = a * mpScreenCamera->GetViewMatrix();
            const Vector4 p = mScreenPosition * a;
            const float d = mbDepthScaling ? p.z : 1.0f;
            if (mpScreenCamera) a = a * mpScreenCamera->GetProjectionMatrix();
            const Vector4 k = mScreenPosition * a;
            const float kx = k.w != 0.0f ? k.x / k.w : 0.0f, ky = k.w != 0.0f ? k.y / k.w : 0.0f;
            effect->SetFXConst(eFXParam_sTextureMatrix, a);
            effect->SetFXConst(eFXParam_sScreenSpaceUVDepthScaling, d);
            effect->SetFXConst(eFXParam_sScreenSpaceUVScaling, mScreenScaling);
            effect->SetFXConst(eFXParam_sScreenSpaceUVTranslation,
                               Vector4(kx * (1.0f - mScreenScaling) * d,
                                       (mAspect != 0.0f ? ky / mAspect : 0.0f) * (1.0f - mScreenScaling) * d, 0.0f,
                                       0.0f));
            effect->SetFXConst(eFXParam_sScreenAspectRatio, mAspect);
            effect->SetFXConst(eFXParam_sLightMapTransform, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        } else {
            const bool usable = previous && !previous->mScreenSpaceMode && previous->mRotation == mRotation &&
                                Close(previous->mOffset, mOffset) && Close(previous->mScale, mScale);
            if (!usable) {
                Matrix4 m;
                GetTextureMatrix(m, 1.0f);
                effect->SetFXConst(eFXParam_sTextureMatrix, m);
            }
            if (!usable || !Close(previous->mLightMapScale, mLightMapScale))
                effect->SetFXConst(eFXParam_sLightMapTransform, Vector4(mLightMapScale.x, mLightMapScale.y, 1.0f, 1.0f));
        }
    }
    if (mpMoviePlayer && spMoviePlane) {
        effect->SetTexture(eFXParam_sMovieTex0, spMoviePlane(mpMoviePlayer, 0));
        effect->SetTexture(eFXParam_sMovieTex1, spMoviePlane(mpMoviePlayer, 1));
        effect->SetTexture(eFXParam_sMovieTex2, spMoviePlane(mpMoviePlayer, 2));
    }
    if (needed.TestParameter(eFXParam_sShadowAccumulationBuffer) && mpShadowAccumulation) {
        effect->SetTexture(eFXParam_sShadowAccumulationBuffer, mpShadowAccumulation);
        effect->SetFXConst(eFXParam_sShadowAccTexWidth, float(mpShadowAccumulation->mWidth));
        effect->SetFXConst(eFXParam_sShadowAccTexHeight, float(mpShadowAccumulation->mHeight));
    }
    if (needed.TestParameter(eFXParam_sDiffuseMap)) effect->SetTexture(eFXParam_sDiffuseMap, mpDiffuse);
    if (needed.TestParameter(eFXParam_sCartoonLightingMap) && mpToonRamp)
        effect->SetTexture(eFXParam_sCartoonLightingMap, mpToonRamp);
    if (needed.TestParameter(eFXParam_sSpecularMap)) effect->SetTexture(eFXParam_sSpecularMap, mpSpecularColorMap);
    if (needed.TestParameter(eFXParam_sReflectionMap)) effect->SetTexture(eFXParam_sReflectionMap, mpEnvMap);
    if (needed.TestParameter(eFXParam_sLightMap)) effect->SetTexture(eFXParam_sLightMap, mpLightMap);
    if (needed.TestParameter(eFXParam_sBumpLightmapLookup))
        effect->SetTexture(eFXParam_sBumpLightmapLookup, RenderDevice::mpBumpLightMapTexture);
    if (needed.TestParameter(eFXParam_sAmbientTexTexture)) effect->SetTexture(eFXParam_sAmbientTexTexture, mpAmbientMap);
    if (needed.TestParameter(eFXParam_sNormalMap)) effect->SetTexture(eFXParam_sNormalMap, mpNormalMap);
}

void Q5EffectTexturesInterface::ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) {
    effect->InternalApplyInterface(this, previous);
}
