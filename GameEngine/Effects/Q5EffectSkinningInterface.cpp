// Bone matrices through the per-frame skin cache.

#include "Effects/Q5EffectSkinningInterface.h"

#include "Effects/Q5Effect.h"
#include "Foundation/Quaternion.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/RenderServices.h"

std::multimap<SkeletonInstance*, Q5SkinCacheEntry*> Q5EffectSkinningInterface::smSkinCache;

void Q5EffectSkinningInterface::SetParameters(SkeletonInstance* skeleton, D3DMesh* mesh, int bonePalette,
                                              const Vector3& scale) {
    mData.mpSkeleton = skeleton;
    mData.mpMesh = mesh;
    mData.mBonePalette = bonePalette;
    mData.mScale = scale;
}

void Q5EffectSkinningInterface::ClearSkinCache() { smSkinCache.clear(); }
void Q5EffectSkinningInterface::ResetSkinCache() { smSkinCache.clear(); }

Q5SkinCacheEntry* Q5EffectSkinningInterface::_GetSkinCacheEntry(const Data& d) {
    auto range = smSkinCache.equal_range(d.mpSkeleton);
    for (auto it = range.first; it != range.second; ++it) {
        Q5SkinCacheEntry* e = it->second;
        const Vector3 delta = e->mScale - d.mScale;
        if (e->mpMesh == d.mpMesh && e->mBonePalette == d.mBonePalette &&
            delta.x * delta.x + delta.y * delta.y + delta.z * delta.z < 1e-8f)
            return e;
    }
    LinearHeap& heap = Q5RenderInstManager::smRenderHeap;
    auto* e = heap.NewNoDestruct<Q5SkinCacheEntry>();
    e->mpSkeleton = d.mpSkeleton;
    e->mpMesh = d.mpMesh;
    e->mBonePalette = d.mBonePalette;
    e->mScale = d.mScale;
    smSkinCache.emplace(d.mpSkeleton, e);
    Matrix4 s;
    MatrixTransformation(&s, d.mScale, Quaternion::kIdentity, Vector3(0.0f, 0.0f, 0.0f));
    e->mpBoneMatrices = static_cast<Matrix4*>(heap.Alloc(int(sizeof(Matrix4)) * kMaxBoneMatrices, alignof(Matrix4)));
    int count = kMaxBoneMatrices;
    const auto& palette = GetRenderServices().mEffectSkinning.mBonePalette;
    if (d.mpSkeleton && palette) {
        // A palette longer than the shaders' array is cut to it.
        count = palette(d, e->mpBoneMatrices, kMaxBoneMatrices);
        if (count < 0) count = 0;
        if (count > kMaxBoneMatrices) count = kMaxBoneMatrices;
    } else {
        for (int i = 0; i < kMaxBoneMatrices; ++i) e->mpBoneMatrices[i] = s;
    }
    e->mBoneMatrixCount = count;
    return e;
}

void Q5EffectSkinningInterface::Commit() {
    Q5Hash32 h;
    h.Pointer(mData.mpSkeleton);
    h.Pointer(mData.mpMesh);
    h.Word(uint32_t(mData.mBonePalette));
    h.Float(mData.mScale.x);
    h.Float(mData.mScale.y);
    h.Float(mData.mScale.z);
    mHash = h.mValue;
    mVariance = 0;
}

void Q5EffectSkinningInterface::Apply(Q5Effect* effect, const Q5EffectParameters&, const Q5EffectParameterInterface*) {
    Q5SkinCacheEntry* e = _GetSkinCacheEntry(mData);
    if (e->mBoneMatrixCount > 0)
        effect->SetFXConstArray(eFXParam_sSkinningMatrices, (unsigned long)e->mBoneMatrixCount, e->mpBoneMatrices);
}

void Q5EffectSkinningInterface::ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) {
    effect->InternalApplyInterface(this, previous);
}
