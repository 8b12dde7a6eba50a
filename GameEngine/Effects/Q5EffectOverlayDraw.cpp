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
#include "Render/Q5RenderInstManager.h"
#include "Scene/Camera.h"

namespace {

Q5Effect* EffectOf(const Q5OverlayDraw& d) {
    if (!Q5EffectsManager::IsUp()) return nullptr;
    Handle<Q5EffectBinary> binary;
    if (d.mpEffectBinary) binary.SetObject(d.mpEffectBinary->GetHandleObjectInfo());
    else binary = Q5EffectsManager::LoadEffect(Q5EffectType(d.mEffectType), 0, 0);
    Q5EffectBinary* b = binary.GetObject();   // marks the binary used in this frame
    return b ? b->GetEffect() : nullptr;
}

void FillInterfaces(const Q5OverlayDraw& d, Q5EffectMatricesInterface& matrices, Q5EffectTexturesInterface& textures,
                    Q5EffectMaterialInterface& material) {
    matrices.SetWorldTransform(d.mPosition, Quaternion::kIdentity, d.mScale);
    matrices.SetCamera(Camera::GetOrthoCamera(d.mProjection));
    matrices.Commit();
    textures.SetDiffuseTexture(d.mpTexture);
    textures.Commit();
    material.mDiffuseColor = d.mColor;
    material.Commit();
}

// States, streams and the draw call; the streams and the call live in the frame's render arena.
bool FillInstance(const Q5OverlayDraw& d, Q5RenderInst& inst) {
    inst.mRenderState = Q5RenderStateBlock::kDefault;
    inst.mRenderState.SetBlendMode(unsigned(d.mBlendMode), false);
    inst.mRenderState.InternalSetRenderState(eRSZFunc, ZTestFunction::eGreaterEqual);
    inst.mRenderState.InternalSetRenderState(eRSCullMode, eRSCullNone);
    inst.mRenderState.InternalSetRenderState(eRSZWriteEnable, 0);
    inst.mRenderState.InternalSetRenderState(eRSColorWriteEnable, eRSColorWriteAll);
    inst.mRenderState.InternalSetRenderState(eRSZEnable, d.mbDepthTest ? 1 : 0);
    if (!inst.AddStream(d.mpPositions) || (d.mpUVs && !inst.AddStream(d.mpUVs)) ||
        !inst.DrawPrimitive(d.mPrimitive, d.mStart, d.mNumPrimitives))
        return false;
    inst.SetIndexStream(d.mpIndices);
    inst.SetIndexRange(unsigned(d.mMinIndex), unsigned(d.mMaxIndex));
    return true;
}

}  // namespace

bool Q5EffectOverlayDraw(const Q5OverlayDraw& d) {
    Q5Effect* effect = EffectOf(d);
    if (!effect || !d.mpPositions) return false;

    Q5EffectMatricesInterface matrices;
    Q5EffectTexturesInterface textures;
    Q5EffectMaterialInterface material;
    FillInterfaces(d, matrices, textures, material);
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
    if (!FillInstance(d, inst)) return false;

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

Q5RenderInst* Q5EffectOverlayRenderInst(const Q5OverlayDraw& d) {
    Q5Effect* effect = EffectOf(d);
    if (!effect || !d.mpPositions) return nullptr;
    LinearHeap& heap = Q5RenderInstManager::smRenderHeap;
    Q5RenderInst* inst = heap.New<Q5RenderInst>();
    auto* matrices = heap.New<Q5EffectMatricesInterface>();
    auto* textures = heap.New<Q5EffectTexturesInterface>();
    auto* material = heap.New<Q5EffectMaterialInterface>();
    if (!inst || !matrices || !textures || !material) return nullptr;
    FillInterfaces(d, *matrices, *textures, *material);
    inst->mpInterfaces[eEffectInterface_Matrices] = matrices;
    inst->mpInterfaces[eEffectInterface_Textures] = textures;
    inst->mpInterfaces[eEffectInterface_Material] = material;
    // The drawing object is given as its render-object base.
    inst->mpRenderObject = static_cast<RenderObjectInterface*>(const_cast<void*>(d.mpObject));
    inst->mpEffect = effect;
    return FillInstance(d, *inst) ? inst : nullptr;
}
