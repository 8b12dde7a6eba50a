// The bones of a draw: the skeleton instance, the mesh and its bone palette,
// and the object scale. Bone matrices are computed once per frame per
// skeleton, mesh, palette and scale and kept in the skin cache, which lives in
// the per-frame render heap and is emptied after the frame.
#pragma once

#include <functional>
#include <map>

#include "Effects/Q5EffectParameterInterface.h"
#include "Foundation/Matrix.h"
#include "Foundation/Service.h"
#include "Foundation/Vector.h"

class D3DMesh;
class SkeletonInstance;

struct Q5SkinCacheEntry {
    Matrix4*          mpBoneMatrices = nullptr;
    int               mBoneMatrixCount = 0;
    SkeletonInstance* mpSkeleton = nullptr;
    D3DMesh*          mpMesh = nullptr;
    int               mBonePalette = 0;
    Vector3           mScale;
};

class Q5EffectSkinningInterface : public Q5EffectParameterInterface {
public:
    enum { kMaxBoneMatrices = 18 };

    struct Data {
        SkeletonInstance* mpSkeleton = nullptr;
        D3DMesh*          mpMesh = nullptr;
        int               mBonePalette = 0;
        Vector3           mScale{1.0f, 1.0f, 1.0f};
    };

    // What the skeleton and mesh subsystems compute for a skinned draw: the
    // palette's matrices (each the bone's skinning transform scaled by the
    // scale) into out, at most kMaxBoneMatrices; the count written.
    struct Services {
        Service<int(const Data& data, Matrix4* out, int max)> mBonePalette;
    };

    void SetParameters(SkeletonInstance* skeleton, D3DMesh* mesh, int bonePalette, const Vector3& scale);
    static void ClearSkinCache();
    static void ResetSkinCache();
    static Q5SkinCacheEntry* _GetSkinCacheEntry(const Data& d);
    static int GetSkinCacheSize() { return int(smSkinCache.size()); }

    void Commit() override;
    void Apply(Q5Effect* effect, const Q5EffectParameters& needed, const Q5EffectParameterInterface* previous) override;
    void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) override;

    Data mData;

private:
    // Ordered by skeleton instance address; entries and matrices live in the render heap.
    static std::multimap<SkeletonInstance*, Q5SkinCacheEntry*> smSkinCache;
};
