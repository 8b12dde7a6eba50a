// One overlay draw through the effects system.
#include "Effects/Q5EffectOverlayDraw.h"

#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectAEScreenSpaceInterface.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectMaterialInterface.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "Effects/Q5EffectsManager.h"
#include "Foundation/Quaternion.h"
#include "Render/Q5OverlayDraw.h"
#include "Render/Q5RenderInst.h"
#include "Scene/Camera.h"

bool Q5EffectOverlayDraw(const Q5OverlayDraw& d) {
    if (!Q5EffectsManager::IsUp()) return false;
    Handle<Q5EffectBinary> binary;
    if (d.mpEffectBinary) binary.SetObject(d.mpEffectBinary->GetHandleObjectInfo());
    else binary = Q5EffectsManager::LoadEffect(Q5EffectType(d.mEffectType), 0, 0);
    Q5EffectBinary* b = binary.GetObject();
    Q5Effect* effect = b ? b->GetEffect() : nullptr;
    if (!effect || !d.mpPositions) return false;

    Q5EffectMatricesInterface matrices;
    matrices.SetWorldTransform(d.mPosition, Quaternion::kIdentity, d.mScale);
    matrices.SetCamera(Camera::GetOrthoCamera(d.mProjection));
    matrices.Commit();
    Q5EffectTexturesInterface textures;
    textures.SetDiffuseTexture(d.mpTexture);
    textures.Commit();
    Q5EffectMaterialInterface material;
    material.mDiffuseColor = d.mColor;
    material.Commit();
    Q5EffectAEScreenSpaceInterface screen;
    Q5RenderInst inst;
    inst.mpInterfaces[eEffectInterface_Matrices] = &matrices;
    inst.mpInterfaces[eEffectInterface_Textures] = &textures;
    inst.mpInterfaces[eEffectInterface_Material] = &material;
    if (d.mpEffectBinary) {
        screen.SetParameters();
        screen.Commit();
        inst.mpInterfaces[eEffectInterface_AEScreenSpace] = &screen;
    }
    inst.mRenderState = Q5RenderStateBlock::kDefault;
    inst.mRenderState.SetBlendMode(unsigned(d.mBlendMode), false);
    inst.mRenderState.InternalSetRenderState(4, 4);   // depth function
    inst.mRenderState.InternalSetRenderState(5, 1);   // no culling
    inst.mRenderState.InternalSetRenderState(3, 0);   // no depth writes
    inst.mRenderState.InternalSetRenderState(14, 15); // every colour channel
    inst.mRenderState.InternalSetRenderState(2, d.mbDepthTest ? 1 : 0);
    // The streams and the draw call live in the frame's render arena.
    if (!inst.AddStream(d.mpPositions) || (d.mpUVs && !inst.AddStream(d.mpUVs)) ||
        !inst.DrawPrimitive(d.mPrimitive, d.mStart, d.mNumPrimitives))
        return false;
    inst.SetIndexStream(d.mpIndices);
    inst.SetIndexRange(unsigned(d.mMinIndex), unsigned(d.mMaxIndex));

    const int passes = effect->Begin();
    for (int i = 0; i < passes; ++i) {
        if (d.mEffectPass >= 0 && i != d.mEffectPass) continue;
        effect->BeginPass(unsigned(i));
        effect->DrawPrimitives(inst, 1);
        effect->EndPass();
    }
    effect->End();
    return true;
}
