// The mesh resource ("*.d3dmesh"): triangle sets with their materials, one
// index buffer, the vertex data interleaved on load into the layout the GL
// version and skinning case need, bone palettes, software-skinning runs,
// vertex animations, texture-name lists and the cartoon outline settings.
//
// Reading checks every count, size and index the file gives before using it;
// a mesh that fails any check logs one message naming the file and is left
// empty (no buffers, no triangle sets).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Containers/DArray.h"
#include "Containers/DCArray.h"
#include "Containers/Map.h"
#include "Containers/SArray.h"
#include "Foundation/BoundingBox.h"
#include "Foundation/Color.h"
#include "Foundation/Service.h"
#include "Foundation/Sphere.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "Foundation/Vector.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"
#include "Render/Q5RenderPasses.h"
#include "Render/Q5Texture.h"
#include "Render/ShaderParams.h"

class MetaClassDescription;
class MetaMemberDescription;
class MetaStream;
class JobManager_Async;
class Matrix4;
class Octree_Triangles;
class Q5Effect;
class Q5EffectBinary;
class Q5IndexBuffer;
class Q5VertexBuffer;

class D3DMesh {
public:
    // Stream bits of mFlags (0x1 to 0x800: which stream objects exist).
    enum StreamFlags : uint32_t {
        eHasIndexBuffer = 0x1,
        eHasPositions = 0x2,
        eHasNormals = 0x4,
        eHasNormals2 = 0x8,
        eHasBlendWeights = 0x10,
        eHasBlendIndices = 0x20,
        eHasUV0 = 0x40,
        eHasUV1 = 0x80,
        eHasStream100 = 0x100,
        eHasStream200 = 0x200,
        eHasTangents = 0x400,
        eHasVertexAlpha = 0x800,
        eStreamBits = 0xFFF,
        eRigidBonePalette = 0x20000,   // mBoneMatrixIndex values are palette slots
    };
    // The separate stream buffers, in the order of the flag bits 0x2 to 0x800.
    enum SeparateStream {
        eStreamPositions = 0, eStreamNormals, eStreamNormals2, eStreamBlendWeights, eStreamBlendIndices,
        eStreamUV0, eStreamUV1, eStreamUnknown100, eStreamUnknown200, eStreamTangents, eStreamAlpha,
        eSeparateStreamCount = 11
    };
    static constexpr int kNumRenderPasses = eNumRenderPasses;

    struct SkinningEntry {
        unsigned int mNumVerts = 0;    // a run of consecutive vertices
        unsigned int mBoneCount = 0;   // bones per vertex in the run, 0 to 3
        SArray<unsigned short, 3> mBoneIndex;   // mBoneData entries of the run

        SkinningEntry() { mBoneIndex[0] = mBoneIndex[1] = mBoneIndex[2] = 0; }
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    struct BoneEntry {
        Symbol       mBoneName;
        unsigned int mSkeletonIndex = 0;   // not serialized; see ResolveBonePalette
        unsigned int mTextureIndex = 0;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    struct PaletteEntry {
        Symbol mBoneName;
        int    mSkeletonIndex = -1;   // not serialized; see ResolveBonePalette
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    struct VertexAnimation {
        Symbol            mName;
        Map<Symbol, float> mResourceGroupMembership;
        int               mStartIndex = 0;
        int               mNumVertices = 0;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    struct AnimatedVertexEntry {
        Symbol             mGroupName;
        Symbol             mSubGroupName;
        DArray<int>        mBufferIndices;
        Map<Symbol, float> mResourceGroupMembership;
        int                mBufferOffset = -1;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    struct AnimatedVertexSubGroupEntry {
        Symbol             mName;
        Map<Symbol, float> mResourceGroupMembership;
        DArray<int>        mVertexIndices;
        int                mVertexOffset = -1;
        int                mNumVertices = -1;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    struct AnimatedVertexGroupEntry {
        Symbol                                       mName;
        Map<Symbol, AnimatedVertexSubGroupEntry>     mSubEntries;
        int                                          mVertexOffset = -1;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    // One drawable piece: mNumPrimitives triangles (three indices each) from
    // mStartIndex of the mesh's index buffer, with its material.
    class TriangleSet : public ShaderParams {
    public:
        enum AlphaMode {
            kBlendNormal = 0, kBlendAlpha = 1, kBlendAlphaAlphaTest = 2, kBlendAlphaTest = 3,
            kBlendInvAlphaTest = 4, kBlendAdd = 5, kBlendMultiply = 6, kBlendInvMultiply = 7,
            kBlendAlphaAdd = 8, kBlendAlphaSubtract = 9
        };
        enum ToonShades {
            kNumToonShades7 = 0, kNumToonShades6 = 1, kNumToonShades5 = 2, kNumToonShades4 = 3,
            kNumToonShades3 = 4, kNumToonShades2 = 5, kNumToonShadesUseTexture = 6
        };
        enum UVGenMode { eUVGENDefault = 0, eUVGENPositionCameraSpace = 1 };
        // Bits of the effect-feature word.
        enum : uint32_t { eFeatureGPUSkinning = 0x1 };

        TriangleSet();
        // Handles are shared with the source; the copy owns no octree.
        TriangleSet(const TriangleSet& other);
        TriangleSet& operator=(const TriangleSet& other);
        ~TriangleSet() override;

        // ShaderParams.
        float GetBumpDepth() override { return mfBumpHeight; }
        Q5Texture* GetBumpMap() override;
        Q5Texture* GetLightMap() override;
        float GetEccentricity() override { return mfEccentricity; }
        Color GetSpecularColor() override { return mSpecularColor; }
        Color GetAmbientColor() override { return mAmbientColor; }
        bool GetSelfIlluminated() override { return mbSelfIlluminated; }
        bool GetLightMapped() override;
        int GetAlphaMode() override { return mAlphaMode; }
        Q5Texture* GetEnvMap() override;
        Q5Texture* GetSpecularColorMap() override;
        Q5Texture* GetAmbientMap() override;
        Q5Texture* GetDiffuseMap() override;
        float GetReflectivity() override { return mfReflectivity; }
        const Matrix4* GetProjectionMat() override;
        const Matrix4* GetViewMat() override;
        const Matrix4* GetWorldMat() override;
        Vector3 GetLightGroupPosition() override { return mBoundingBox.Center(); }
        float GetLightGroupRaius() override;
        const Symbol& GetLightGroupName() override { return mLightingGroup; }
        float GetDynamicShadowsIntensity() override { return mReceiveShadowIntensity; }
        bool GetReceiveShadows() override { return mReceiveShadows; }
        Q5Texture* GetToonLightMap() override;
        Color GetToonOutlineColor() override { return mToonOutlineColor; }
        Color GetToonMaterialColor() override { return mToonMaterialColor; }
        float GetToonOutlineSize() override { return mToonOutlineSize * 0.5f; }
        Vector2 GetToonOutlineOffset() override { return mToonOffset; }
        float GetToonZConstMaxOutlineSize() override { return mToonMaxZConstOutlineSize; }
        float GetToonZConstMinOutlineSize() override { return mToonMinZConstOutlineSize; }
        bool UseCartoonRendering() override { return mbToonRendering; }
        bool GetSWSkinning() override { return mNeedSWSkinning; }
        bool GetComputeOutline() override { return mNeedComputeOutline; }
        bool GetRenderOutline() override { return mNeedRenderOutline; }
        float GetGlowIntensity() override { return mGlowIntensity; }
        bool GetBumpIsNormalMap() override { return mbBumpAsNormalMap; }

        // The effect to draw a pass with (its variant for a non-zero variance), or null.
        Q5Effect* GetEffect(RenderPass pass, unsigned long variance);
        // Keeps the detail, bump, environment, specular, ambient and toon maps cached this frame.
        void LockTexturesForRendering();

        uint32_t GetEffectFeatures() const { return mEffectFeatures; }
        Octree_Triangles* GetOctree() const { return mpOctree; }

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
        static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                    const MetaMemberDescription* pMember, void* pUserData);

        Handle<Q5EffectBinary> mhEffects[kNumRenderPasses];
        uint32_t           mEffectFeatures = 0;
        int                mLightMapTextureIndex = -1;
        int                mDiffuseTextureIndex = -1;
        Symbol             mVertexShaderName;
        Symbol             mPixelShaderName;
        int                mBonePaletteIndex = -1;   // -1: no palette
        int                mBoneMatrixIndex = -1;
        int                mGeometryFormat = 0;
        int                mMinVertIndex = 0;
        int                mMaxVertIndex = 0;
        int                mStartIndex = 0;
        int                mNumPrimitives = 0;
        Symbol             mLightingGroup;
        BoundingBox        mBoundingBox;
        Sphere             mBoundingSphere;
        Octree_Triangles*  mpOctree = nullptr;
        bool               mbHasOctree = false;
        Handle<Q5Texture>  mhDiffuseMap;
        Handle<Q5Texture>  mhDetailMap;
        Handle<Q5Texture>  mhLightMap;
        Handle<Q5Texture>  mhBumpMap;
        Handle<Q5Texture>  mhEnvMap;
        Handle<Q5Texture>  mhSpecularColorMap;
        Handle<Q5Texture>  mhAmbientMap;
        bool               mbToonRendering = false;
        Handle<Q5Texture>  mhToonLightQuantized;
        Color              mToonMaterialColor = Color::Black;
        Color              mToonOutlineColor = Color::Red;
        float              mToonOutlineSize = 3.0f;
        int                mToonNumShades = kNumToonShades4;
        Vector2            mToonOffset{0.0f, 0.0f};
        bool               mToonEnvLighting = false;
        bool               mToonNoNormalDeform = false;
        float              mToonMaxZConstOutlineSize = 5.0f;
        float              mToonMinZConstOutlineSize = 2.0f;
        bool               mNeedSWSkinning = false;
        bool               mNeedComputeOutline = false;
        bool               mNeedRenderOutline = false;
        bool               mbVertexAnimation = false;
        bool               mbHasPixelShader_RemoveMe = false;
        DCArray<unsigned short> mTriStrips;
        int                mNumTotalIndices = 0;
        bool               mbDoubleSided = false;
        bool               mbBumpEffectsSpecular = true;
        float              mfBumpHeight = 1.0f;
        bool               mbBumpAsNormalMap = false;
        float              mfEccentricity = 0.0f;
        float              mReceiveShadowIntensity = -1.0f;
        bool               mReceiveShadows = true;
        float              mGlowIntensity = 0.0f;
        Color              mSpecularColor = Color::Black;
        Color              mAmbientColor = Color::Black;
        bool               mbSelfIlluminated = false;
        int                mAlphaMode = kBlendAlphaTest;
        float              mfReflectivity = 0.0f;
        float              mUVScreenSpaceScaling = 0.5f;
        int                mUVGenMode = eUVGENDefault;
        bool               mUVScreenSpaceZoom = true;
    };

    // The skeleton indices of this mesh's bones against one skeleton. -1 marks
    // a bone the skeleton lacks (and a set with no palette or slot): never a joint.
    struct BonePaletteBinding {
        HandleBase                    mSkeleton;     // keeps the skeleton's record alive
        int                           mJointCount = 0;
        std::vector<std::vector<int>> mPalettes;     // per palette, per entry
        std::vector<int>              mBones;        // per mBoneData entry
        std::vector<int>              mTriangleSetBoneMatrix;   // per triangle set (rigid meshes)

        // The joint of bone entry b, or -1.
        int BoneJoint(int b) const { return b >= 0 && b < int(mBones.size()) ? mBones[b] : -1; }
    };

    // What the mesh needs from the layers above rendering (filled in at start-up).
    struct Services {
        Service<bool()> mIsOpenGL2;   // unset: ES 2.0
        Service<Handle<Q5EffectBinary>(int type, uint32_t features, uint32_t variance)> mLoadEffect;
        Service<Handle<Q5EffectBinary>(const Handle<Q5EffectBinary>&, unsigned long variance)> mGetVariance;
        Service<Q5Effect*(const Handle<Q5EffectBinary>&)> mGetEffect;
    };

    D3DMesh();
    // Copies the records; the copy owns no buffers (they are the original's alone).
    D3DMesh(const D3DMesh& other);
    D3DMesh& operator=(const D3DMesh&) = delete;
    virtual ~D3DMesh();

    // Deletes the index buffer, the separate streams, the main and skinning-source buffers.
    void FreeResources();

    // Vertices of the main buffer, else of the separate position buffer.
    int GetVertCount() const;
    Sphere GetBoundingSphere() const;
    VertexAnimation* GetVertexAnimationByName(const Symbol& name);

    // Resolves bone names against a skeleton, once per skeleton (not once per
    // mesh): findEntryIndex gives a bone's joint index or -1, jointCount the
    // skeleton's joints; an index outside 0..jointCount-1 is taken as -1. The
    // entries' mSkeletonIndex fields mirror the binding last resolved.
    const BonePaletteBinding& ResolveBonePalette(const HandleBase& skeleton, int jointCount,
                                                 const std::function<int(const Symbol&)>& findEntryIndex);
    void ForgetBonePaletteBindings() { mBonePaletteBindings.clear(); }

    // Vertex alpha: the separate alpha stream (one float per vertex).
    void CreateAlphaValueStream();
    void AdjustAlphaStream(const Vector3& centre, float radius, float amount);
    float GetAverageAlphaStreamValue();

    void ComputeTriangleSetBounds();
    void SetupShaders(TriangleSet& set);

    // The box of the bind-pose vertices each mBoneData entry moves (empty box
    // and false flag for a bone that moves none); from the skinning runs.
    const std::vector<BoundingBox>& GetBoneExtents() const;
    const std::vector<bool>& GetBoneHasVertices() const;
    // The quantised range of compressed software skinning from the bones'
    // actual extents under their matrices (visible[b] false: rest position,
    // not widening the range). Always a finite positive scale.
    void ComputeQuantizedRange(const Matrix4* boneMatrices, const bool* visible, int boneCount, float pad,
                               Vector3& outOffset, float& outScale) const;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                const MetaMemberDescription* pMember, void* pUserData);
    static MetaOpResult MetaOperation_AddToCache(void* pObj, const MetaClassDescription* pDesc,
                                                 const MetaMemberDescription* pMember, void* pUserData);
    static MetaOpResult MetaOperation_ResourceLock(void*, const MetaClassDescription*,
                                                   const MetaMemberDescription*, void*);
    static MetaOpResult MetaOperation_ResourceUnlock(void*, const MetaClassDescription*,
                                                     const MetaMemberDescription*, void*);

    // Registered members, in memory order.
    String      mName;
    int         mVersion = 0;
    Flags       mFlags;
    int         mTriangleStripState = 1;
    int         mAnimatedVertexCount = 0;
    BoundingBox mBoundingBox;
    float       mToonOutlineSize = 0.0f;
    float       mToonMaxZConstOutlineSize = 0.0f;
    float       mToonMinZConstOutlineSize = 0.0f;
    DCArray<TriangleSet>                 mTriangleSets;
    DCArray<VertexAnimation>             mVertexAnimations;
    DCArray<DCArray<PaletteEntry>>       mBonePalettes;
    DCArray<SkinningEntry>               mSkinningData;
    DCArray<BoneEntry>                   mBoneData;
    DCArray<String> mDiffuseTextureNames;
    DCArray<String> mDetailTextureNames;
    DCArray<String> mLightmapTextureNames;
    DCArray<String> mBumpmapTextureNames;
    DCArray<String> mEnvironmentTextureNames;
    bool mbDeformable = false;
    bool mbLightmaps = false;
    bool mbToonRendering = false;
    bool mbToonLighting = false;
    bool mbLowQualityRender = false;
    bool mbVertexAlphaSupport = false;
    bool mbMeshHasVertexAlpha = false;
    bool mbMeshHasSmoothNormalsSupport = false;
    DCArray<AnimatedVertexEntry>                  mToolAnimatedVertexEntries;
    Map<Symbol, AnimatedVertexGroupEntry>         mToolAnimatedVertexGroupEntries;

    // Run-time state (not registered).
    std::vector<Vector3> mInitialAnimatedPositions;   // the first mAnimatedVertexCount positions
    std::vector<Vector3> mInitialAnimatedNormals;
    float           mUnusedScale = 1.0f;
    float           mPositionRangeLo = -0.5f;   // coordinate range of fixed-function cartoon meshes
    float           mPositionRangeHi = 0.5f;
    Q5IndexBuffer*  mpIndexBuffer = nullptr;
    Q5VertexBuffer* mpStreams[eSeparateStreamCount] = {};
    Q5VertexBuffer* mpVertexBuffer = nullptr;           // the interleaved main buffer
    Q5VertexBuffer* mpSkinningSourceBuffer = nullptr;   // plain memory, CPU skinning only
    float           mUV0ScaleU = 1.0f, mUV0ScaleV = 1.0f, mUV1ScaleU = 1.0f, mUV1ScaleV = 1.0f;
    Vector2         mLightMapUVScale{1.0f, 1.0f};
    uint32_t        mRenderId = 0;
    bool            mbToonLightingES11 = false;   // ES 1.1 with mbToonLighting: effect feature 0x100
    bool            mbSimpleLights = false;
    bool            mbBonePaletteResolved = false;
    bool            mbSkinningRefused = false;   // its skinning data failed the checks: drawn at rest
    // CPU copies of what GL cannot give back: decoded positions, the indices and
    // the vertex alpha (one allocation each, whatever the vertex count).
    std::vector<Vector3>  mPositions;
    std::vector<uint32_t> mIndices;
    std::vector<float>    mAlphaValues;

    // Job workers for loading: packed meshes of at least minVertices vertices
    // decode their streams side by side on them (null: every load on its own
    // thread). Set on the thread that loads meshes, while none loads. On
    // four cores that other work also runs on, one thread is quicker up to
    // about 8 000 vertices, the two are even up to about 16 000, and the
    // shares are quicker from 20 000 on.
    static constexpr int kMinSharedVertices = 20000;
    static void SetJobManager(JobManager_Async* jobs, int minVertices = kMinSharedVertices);

private:
    bool ReadStreams(MetaStream& stream);
    void ClearLoaded();

    // Made from the skinning runs when first asked for.
    void ComputeBoneExtents() const;

    std::vector<BonePaletteBinding> mBonePaletteBindings;
    mutable std::vector<BoundingBox> mBoneExtents;
    mutable std::vector<bool>        mBoneHasVertices;
    mutable bool                     mbBoneExtentsKnown = false;
};
