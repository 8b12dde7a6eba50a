// Mesh records: construction, copying, the type descriptions (whose member
// order is the file format), the triangle set's material getters and effects,
// bone palettes, bounds, vertex alpha and memory accounting.
#include "Render/D3DMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Containers/MetaInitialize.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Matrix.h"
#include "Foundation/Octree_Triangles.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Q5IndexBuffer.h"
#include "Render/Q5Texture.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"

// What this file needs of the layers above it.
static D3DMesh::Services& Above() { return GetRenderServices().mMesh; }

// ---------------------------------------------------------------- records

void D3DMesh::SkinningEntry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, SkinningEntry, mNumVerts);
    META_MEMBER(pDesc, SkinningEntry, mBoneCount);
    META_MEMBER(pDesc, SkinningEntry, mBoneIndex);
}

void D3DMesh::BoneEntry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, BoneEntry, mBoneName);
    META_MEMBER(pDesc, BoneEntry, mTextureIndex);
    META_MEMBER_FLAGS(pDesc, BoneEntry, mSkeletonIndex, MetaMemberFlag_NotSerialized);
}

void D3DMesh::PaletteEntry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, PaletteEntry, mBoneName);
    META_MEMBER_FLAGS(pDesc, PaletteEntry, mSkeletonIndex, MetaMemberFlag_NotSerialized);
}

void D3DMesh::VertexAnimation::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, VertexAnimation, mName);
    META_MEMBER(pDesc, VertexAnimation, mResourceGroupMembership);
    META_MEMBER(pDesc, VertexAnimation, mStartIndex);
    META_MEMBER(pDesc, VertexAnimation, mNumVertices);
}

void D3DMesh::AnimatedVertexEntry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, AnimatedVertexEntry, mGroupName);
    META_MEMBER(pDesc, AnimatedVertexEntry, mSubGroupName);
    META_MEMBER(pDesc, AnimatedVertexEntry, mBufferIndices);
    META_MEMBER(pDesc, AnimatedVertexEntry, mResourceGroupMembership);
    META_MEMBER(pDesc, AnimatedVertexEntry, mBufferOffset);
}

void D3DMesh::AnimatedVertexSubGroupEntry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, AnimatedVertexSubGroupEntry, mName);
    META_MEMBER(pDesc, AnimatedVertexSubGroupEntry, mResourceGroupMembership);
    META_MEMBER(pDesc, AnimatedVertexSubGroupEntry, mVertexIndices);
    META_MEMBER(pDesc, AnimatedVertexSubGroupEntry, mVertexOffset);
    META_MEMBER(pDesc, AnimatedVertexSubGroupEntry, mNumVertices);
}

void D3DMesh::AnimatedVertexGroupEntry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, AnimatedVertexGroupEntry, mName);
    META_MEMBER(pDesc, AnimatedVertexGroupEntry, mSubEntries);
    META_MEMBER(pDesc, AnimatedVertexGroupEntry, mVertexOffset);
}

// ---------------------------------------------------------------- triangle set

D3DMesh::TriangleSet::TriangleSet() : mLightingGroup("default") {}

D3DMesh::TriangleSet::TriangleSet(const TriangleSet& other) : ShaderParams(other) {
    *this = other;
}

D3DMesh::TriangleSet& D3DMesh::TriangleSet::operator=(const TriangleSet& o) {
    if (this == &o) return *this;
    for (int i = 0; i < kNumRenderPasses; ++i) mhEffects[i] = o.mhEffects[i];
    mEffectFeatures = o.mEffectFeatures;
    mLightMapTextureIndex = o.mLightMapTextureIndex;
    mDiffuseTextureIndex = o.mDiffuseTextureIndex;
    mVertexShaderName = o.mVertexShaderName;
    mPixelShaderName = o.mPixelShaderName;
    mBonePaletteIndex = o.mBonePaletteIndex;
    mBoneMatrixIndex = o.mBoneMatrixIndex;
    mGeometryFormat = o.mGeometryFormat;
    mMinVertIndex = o.mMinVertIndex;
    mMaxVertIndex = o.mMaxVertIndex;
    mStartIndex = o.mStartIndex;
    mNumPrimitives = o.mNumPrimitives;
    mLightingGroup = o.mLightingGroup;
    mBoundingBox = o.mBoundingBox;
    mBoundingSphere = o.mBoundingSphere;
    // The octree is never owned twice: a copy has none.
    delete mpOctree;
    mpOctree = nullptr;
    mbHasOctree = false;
    mhDiffuseMap = o.mhDiffuseMap;
    mhDetailMap = o.mhDetailMap;
    mhLightMap = o.mhLightMap;
    mhBumpMap = o.mhBumpMap;
    mhEnvMap = o.mhEnvMap;
    mhSpecularColorMap = o.mhSpecularColorMap;
    mhAmbientMap = o.mhAmbientMap;
    mbToonRendering = o.mbToonRendering;
    mhToonLightQuantized = o.mhToonLightQuantized;
    mToonMaterialColor = o.mToonMaterialColor;
    mToonOutlineColor = o.mToonOutlineColor;
    mToonOutlineSize = o.mToonOutlineSize;
    mToonNumShades = o.mToonNumShades;
    mToonOffset = o.mToonOffset;
    mToonEnvLighting = o.mToonEnvLighting;
    mToonNoNormalDeform = o.mToonNoNormalDeform;
    mToonMaxZConstOutlineSize = o.mToonMaxZConstOutlineSize;
    mToonMinZConstOutlineSize = o.mToonMinZConstOutlineSize;
    mNeedSWSkinning = o.mNeedSWSkinning;
    mNeedComputeOutline = o.mNeedComputeOutline;
    mNeedRenderOutline = o.mNeedRenderOutline;
    mbVertexAnimation = o.mbVertexAnimation;
    mbHasPixelShader_RemoveMe = o.mbHasPixelShader_RemoveMe;
    mTriStrips = o.mTriStrips;
    mNumTotalIndices = o.mNumTotalIndices;
    mbDoubleSided = o.mbDoubleSided;
    mbBumpEffectsSpecular = o.mbBumpEffectsSpecular;
    mfBumpHeight = o.mfBumpHeight;
    mbBumpAsNormalMap = o.mbBumpAsNormalMap;
    mfEccentricity = o.mfEccentricity;
    mReceiveShadowIntensity = o.mReceiveShadowIntensity;
    mReceiveShadows = o.mReceiveShadows;
    mGlowIntensity = o.mGlowIntensity;
    mSpecularColor = o.mSpecularColor;
    mAmbientColor = o.mAmbientColor;
    mbSelfIlluminated = o.mbSelfIlluminated;
    mAlphaMode = o.mAlphaMode;
    mfReflectivity = o.mfReflectivity;
    mUVScreenSpaceScaling = o.mUVScreenSpaceScaling;
    mUVGenMode = o.mUVGenMode;
    mUVScreenSpaceZoom = o.mUVScreenSpaceZoom;
    return *this;
}

D3DMesh::TriangleSet::~TriangleSet() { delete mpOctree; }

namespace {

// Whether a texture handle names an object (loaded, or there to load).
bool NamesTexture(const Handle<Q5Texture>& h) { return !h.IsEmpty() && h.HasObject(); }

// The object behind a texture handle (loaded on first use), or null.
Q5Texture* LoadedTexture(const Handle<Q5Texture>& h) { return NamesTexture(h) ? h.GetObject() : nullptr; }

}  // namespace

Q5Texture* D3DMesh::TriangleSet::GetBumpMap() { return LoadedTexture(mhBumpMap); }
Q5Texture* D3DMesh::TriangleSet::GetLightMap() { return LoadedTexture(mhLightMap); }
bool D3DMesh::TriangleSet::GetLightMapped() { return NamesTexture(mhLightMap); }
Q5Texture* D3DMesh::TriangleSet::GetEnvMap() { return LoadedTexture(mhEnvMap); }
Q5Texture* D3DMesh::TriangleSet::GetSpecularColorMap() { return LoadedTexture(mhSpecularColorMap); }
Q5Texture* D3DMesh::TriangleSet::GetAmbientMap() { return LoadedTexture(mhAmbientMap); }
Q5Texture* D3DMesh::TriangleSet::GetDiffuseMap() { return LoadedTexture(mhDiffuseMap); }
Q5Texture* D3DMesh::TriangleSet::GetToonLightMap() { return LoadedTexture(mhToonLightQuantized); }
const Matrix4* D3DMesh::TriangleSet::GetProjectionMat() { return &RenderDevice::mProjTransform; }
const Matrix4* D3DMesh::TriangleSet::GetViewMat() { return &RenderDevice::mViewTransform; }
const Matrix4* D3DMesh::TriangleSet::GetWorldMat() { return &RenderDevice::mWorldTransform; }

float D3DMesh::TriangleSet::GetLightGroupRaius() {
    const Vector3 d = mBoundingBox.mMax - mBoundingBox.mMin;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.5f;
}

Q5Effect* D3DMesh::TriangleSet::GetEffect(RenderPass pass, unsigned long variance) {
    const int p = int(pass);
    if (p < 0 || p >= kNumRenderPasses) return nullptr;
    // Read in place: only a variance makes a handle of its own.
    const Handle<Q5EffectBinary>& base = mhEffects[p];
    if (base.IsEmpty() || !base.HasObject()) return nullptr;
    if (variance == 0) {
        base.GetHandleObjectInfo()->mLockFrame = HandleObjectInfo::smCurrentLockFrame;
        return Above().mGetEffect(base);
    }
    const Handle<Q5EffectBinary> h = Above().mGetVariance(base, variance);
    if (h.IsEmpty() || !h.HasObject()) return nullptr;
    h.GetHandleObjectInfo()->mLockFrame = HandleObjectInfo::smCurrentLockFrame;
    return Above().mGetEffect(h);
}

void D3DMesh::TriangleSet::LockTexturesForRendering() {
    for (const Handle<Q5Texture>* h : {&mhDetailMap, &mhBumpMap, &mhEnvMap, &mhSpecularColorMap, &mhAmbientMap,
                                       &mhToonLightQuantized})
        if (HandleObjectInfo* info = h->GetHandleObjectInfo()) info->mLockFrame = HandleObjectInfo::smCurrentLockFrame;
}

void D3DMesh::TriangleSet::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    using T = TriangleSet;
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &T::MetaOperation_Serialize);
    META_MEMBER(pDesc, T, mVertexShaderName);
    META_MEMBER(pDesc, T, mPixelShaderName);
    META_MEMBER(pDesc, T, mBonePaletteIndex);
    META_MEMBER(pDesc, T, mBoneMatrixIndex);
    META_MEMBER(pDesc, T, mGeometryFormat);
    META_MEMBER(pDesc, T, mMinVertIndex);
    META_MEMBER(pDesc, T, mMaxVertIndex);
    META_MEMBER(pDesc, T, mStartIndex);
    META_MEMBER(pDesc, T, mNumPrimitives);
    META_MEMBER(pDesc, T, mLightingGroup);
    META_MEMBER(pDesc, T, mBoundingBox);
    META_MEMBER(pDesc, T, mBoundingSphere);
    META_MEMBER(pDesc, T, mDiffuseTextureIndex);
    META_MEMBER(pDesc, T, mLightMapTextureIndex);
    META_MEMBER(pDesc, T, mhDiffuseMap);
    META_MEMBER(pDesc, T, mhSpecularColorMap);
    META_MEMBER(pDesc, T, mhDetailMap);
    META_MEMBER(pDesc, T, mhLightMap);
    META_MEMBER(pDesc, T, mhBumpMap);
    META_MEMBER(pDesc, T, mhAmbientMap);
    META_MEMBER(pDesc, T, mhToonLightQuantized);
    META_MEMBER(pDesc, T, mbHasPixelShader_RemoveMe);
    META_MEMBER(pDesc, T, mTriStrips);
    META_MEMBER(pDesc, T, mNumTotalIndices);
    META_MEMBER(pDesc, T, mbDoubleSided);
    META_MEMBER(pDesc, T, mbBumpEffectsSpecular);
    META_MEMBER(pDesc, T, mfBumpHeight);
    META_MEMBER(pDesc, T, mbBumpAsNormalMap);
    META_MEMBER(pDesc, T, mhEnvMap);
    META_MEMBER(pDesc, T, mfEccentricity);
    META_MEMBER(pDesc, T, mSpecularColor);
    META_MEMBER(pDesc, T, mAmbientColor);
    META_MEMBER(pDesc, T, mbSelfIlluminated);
    META_MEMBER(pDesc, T, mToonMaterialColor);
    META_MEMBER(pDesc, T, mToonOutlineColor);
    META_MEMBER(pDesc, T, mToonOutlineSize);
    META_MEMBER(pDesc, T, mToonOffset);
    META_MEMBER(pDesc, T, mToonEnvLighting);
    META_MEMBER(pDesc, T, mToonNoNormalDeform);
    META_MEMBER(pDesc, T, mNeedSWSkinning);
    META_MEMBER(pDesc, T, mNeedComputeOutline);
    META_MEMBER(pDesc, T, mNeedRenderOutline);
    META_MEMBER(pDesc, T, mToonMaxZConstOutlineSize);
    META_MEMBER(pDesc, T, mToonMinZConstOutlineSize);
    META_MEMBER(pDesc, T, mGlowIntensity);
    META_MEMBER(pDesc, T, mReceiveShadowIntensity);
    META_MEMBER(pDesc, T, mReceiveShadows);
    MetaMemberDescription* alpha = META_MEMBER_FLAGS(pDesc, T, mAlphaMode, MetaMemberFlag_EnumIntType);
    static const char* const kAlphaNames[] = {
        "RenderDevice::kBlendNormal", "RenderDevice::kBlendAlpha", "RenderDevice::kBlendAlphaAlphaTest",
        "RenderDevice::kBlendAlphaTest", "RenderDevice::kBlendInvAlphaTest", "RenderDevice::kBlendAdd",
        "RenderDevice::kBlendMultiply", "RenderDevice::kBlendInvMultiply", "RenderDevice::kBlendAlphaAdd",
        "RenderDevice::kBlendAlphaSubtract"};
    for (int i = 0; i < 10; ++i) alpha->AddEnumValue(kAlphaNames[i], i);
    META_MEMBER(pDesc, T, mfReflectivity);
    MetaMemberDescription* shades = META_MEMBER_FLAGS(pDesc, T, mToonNumShades, MetaMemberFlag_EnumIntType);
    static const char* const kShadeNames[] = {
        "TriangleSet::kNumToonShades7", "TriangleSet::kNumToonShades6", "TriangleSet::kNumToonShades5",
        "TriangleSet::kNumToonShades4", "TriangleSet::kNumToonShades3", "TriangleSet::kNumToonShades2",
        "TriangleSet::kNumToonShadesUseTexture"};
    for (int i = 0; i < 7; ++i) shades->AddEnumValue(kShadeNames[i], i);
    META_MEMBER(pDesc, T, mbToonRendering);
    META_MEMBER(pDesc, T, mbVertexAnimation);
    MetaMemberDescription* uvgen = META_MEMBER_FLAGS(pDesc, T, mUVGenMode, MetaMemberFlag_EnumIntType);
    uvgen->AddEnumValue("TriangleSet::eUVGENDefault", 0);
    uvgen->AddEnumValue("TriangleSet::eUVGENPositionCameraSpace", 1);
    META_MEMBER(pDesc, T, mUVScreenSpaceScaling);
    META_MEMBER(pDesc, T, mUVScreenSpaceZoom);
    META_MEMBER(pDesc, T, mbHasOctree);
}

// ---------------------------------------------------------------- mesh

D3DMesh::D3DMesh() = default;

D3DMesh::D3DMesh(const D3DMesh& o)
    : mName(o.mName), mVersion(o.mVersion), mFlags(o.mFlags), mTriangleStripState(o.mTriangleStripState),
      mAnimatedVertexCount(o.mAnimatedVertexCount), mBoundingBox(o.mBoundingBox),
      mToonOutlineSize(o.mToonOutlineSize), mToonMaxZConstOutlineSize(o.mToonMaxZConstOutlineSize),
      mToonMinZConstOutlineSize(o.mToonMinZConstOutlineSize), mTriangleSets(o.mTriangleSets),
      mVertexAnimations(o.mVertexAnimations), mBonePalettes(o.mBonePalettes), mSkinningData(o.mSkinningData),
      mBoneData(o.mBoneData), mDiffuseTextureNames(o.mDiffuseTextureNames),
      mDetailTextureNames(o.mDetailTextureNames), mLightmapTextureNames(o.mLightmapTextureNames),
      mBumpmapTextureNames(o.mBumpmapTextureNames), mEnvironmentTextureNames(o.mEnvironmentTextureNames),
      mbDeformable(o.mbDeformable), mbLightmaps(o.mbLightmaps), mbToonRendering(o.mbToonRendering),
      mbToonLighting(o.mbToonLighting), mbLowQualityRender(o.mbLowQualityRender),
      mbVertexAlphaSupport(o.mbVertexAlphaSupport), mbMeshHasVertexAlpha(o.mbMeshHasVertexAlpha),
      mbMeshHasSmoothNormalsSupport(o.mbMeshHasSmoothNormalsSupport),
      mToolAnimatedVertexEntries(o.mToolAnimatedVertexEntries),
      mToolAnimatedVertexGroupEntries(o.mToolAnimatedVertexGroupEntries),
      mInitialAnimatedPositions(o.mInitialAnimatedPositions), mInitialAnimatedNormals(o.mInitialAnimatedNormals),
      mPositionRangeLo(o.mPositionRangeLo), mPositionRangeHi(o.mPositionRangeHi), mUV0ScaleU(o.mUV0ScaleU),
      mUV0ScaleV(o.mUV0ScaleV), mUV1ScaleU(o.mUV1ScaleU), mUV1ScaleV(o.mUV1ScaleV),
      mLightMapUVScale(o.mLightMapUVScale), mbToonLightingES11(o.mbToonLightingES11),
      mbSimpleLights(o.mbSimpleLights), mPositions(o.mPositions), mIndices(o.mIndices) {}

D3DMesh::~D3DMesh() { FreeResources(); }

void D3DMesh::FreeResources() {
    delete mpIndexBuffer;
    mpIndexBuffer = nullptr;
    for (Q5VertexBuffer*& s : mpStreams) {
        delete s;
        s = nullptr;
    }
    delete mpVertexBuffer;
    mpVertexBuffer = nullptr;
    delete mpSkinningSourceBuffer;
    mpSkinningSourceBuffer = nullptr;
}

int D3DMesh::GetVertCount() const {
    if (mpVertexBuffer) return mpVertexBuffer->mNumVerts;
    if (mpStreams[eStreamPositions]) return mpStreams[eStreamPositions]->mNumVerts;
    return 0;
}

Sphere D3DMesh::GetBoundingSphere() const {
    const Vector3 d = mBoundingBox.mMax - mBoundingBox.mMin;
    return Sphere(mBoundingBox.Center(), std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.5f);
}

D3DMesh::VertexAnimation* D3DMesh::GetVertexAnimationByName(const Symbol& name) {
    for (VertexAnimation& a : mVertexAnimations)
        if (a.mName == name) return &a;
    return nullptr;
}

const D3DMesh::BonePaletteBinding& D3DMesh::ResolveBonePalette(
    const HandleBase& skeleton, int jointCount, const std::function<int(const Symbol&)>& findEntryIndex) {
    for (const BonePaletteBinding& b : mBonePaletteBindings)
        if (b.mSkeleton == skeleton && b.mJointCount == jointCount &&
            b.mTriangleSetBoneMatrix.size() == size_t(mTriangleSets.GetSize()))
            return b;
    // A skeleton whose record was reused (or reloaded with other joints) is resolved afresh.
    std::erase_if(mBonePaletteBindings, [&](const BonePaletteBinding& b) { return b.mSkeleton == skeleton; });
    BonePaletteBinding b;
    b.mSkeleton = skeleton;
    b.mJointCount = std::max(0, jointCount);
    auto find = [&](const Symbol& name) {
        const int j = findEntryIndex ? findEntryIndex(name) : -1;
        return j >= 0 && j < b.mJointCount ? j : -1;
    };
    b.mPalettes.resize(size_t(mBonePalettes.GetSize()));
    for (int p = 0; p < mBonePalettes.GetSize(); ++p)
        for (PaletteEntry& e : mBonePalettes[p]) {
            e.mSkeletonIndex = find(e.mBoneName);
            b.mPalettes[size_t(p)].push_back(e.mSkeletonIndex);
        }
    for (BoneEntry& e : mBoneData) {
        const int j = find(e.mBoneName);
        e.mSkeletonIndex = unsigned(j);
        b.mBones.push_back(j);
    }
    const bool rigid = mFlags.mFlags & eRigidBonePalette;
    for (const TriangleSet& set : mTriangleSets) {
        int joint = rigid ? -1 : set.mBoneMatrixIndex;
        if (rigid && set.mBonePaletteIndex >= 0 && set.mBonePaletteIndex < int(b.mPalettes.size())) {
            const std::vector<int>& palette = b.mPalettes[size_t(set.mBonePaletteIndex)];
            if (set.mBoneMatrixIndex >= 0 && set.mBoneMatrixIndex < int(palette.size()))
                joint = palette[size_t(set.mBoneMatrixIndex)];
        }
        b.mTriangleSetBoneMatrix.push_back(joint);
    }
    mbBonePaletteResolved = true;
    mBonePaletteBindings.push_back(std::move(b));
    return mBonePaletteBindings.back();
}

void D3DMesh::ComputeBoneExtents() const {
    if (mbBoneExtentsKnown) return;
    mbBoneExtentsKnown = true;
    mBoneExtents.assign(size_t(mBoneData.GetSize()), BoundingBox());
    mBoneHasVertices.assign(size_t(mBoneData.GetSize()), false);
    // The runs and their bones were checked against the vertices and bones on load.
    size_t v = 0;
    for (const SkinningEntry& e : mSkinningData) {
        for (unsigned k = 0; k < e.mBoneCount && k < 3; ++k) {
            const size_t b = e.mBoneIndex[int(k)];
            if (b >= mBoneExtents.size()) continue;
            for (size_t i = v; i < v + e.mNumVerts && i < mPositions.size(); ++i) {
                if (!mBoneHasVertices[b]) mBoneExtents[b].Start(mPositions[i]);
                else mBoneExtents[b].AddPoint(mPositions[i]);
                mBoneHasVertices[b] = true;
            }
        }
        v += e.mNumVerts;
    }
}

const std::vector<BoundingBox>& D3DMesh::GetBoneExtents() const {
    ComputeBoneExtents();
    return mBoneExtents;
}

const std::vector<bool>& D3DMesh::GetBoneHasVertices() const {
    ComputeBoneExtents();
    return mBoneHasVertices;
}

void D3DMesh::ComputeQuantizedRange(const Matrix4* boneMatrices, const bool* visible, int boneCount, float pad,
                                    Vector3& outOffset, float& outScale) const {
    Vector3 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
               std::numeric_limits<float>::max());
    Vector3 hi(-lo.x, -lo.y, -lo.z);
    bool any = false;
    auto add = [&](const Vector3& p) {
        lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        any = true;
    };
    ComputeBoneExtents();
    const int bones = std::min(boneCount, int(mBoneExtents.size()));
    for (int b = 0; b < bones; ++b) {
        if (!mBoneHasVertices[size_t(b)]) continue;
        const BoundingBox& box = mBoneExtents[size_t(b)];
        const bool moved = boneMatrices && (!visible || visible[b]);
        // Every corner of the bone's own box, mapped: a rotated bone is covered whole.
        for (int c = 0; c < 8; ++c) {
            const Vector3 p((c & 1) ? box.mMax.x : box.mMin.x, (c & 2) ? box.mMax.y : box.mMin.y,
                            (c & 4) ? box.mMax.z : box.mMin.z);
            if (moved) {
                const Vector4 q = Vector4(p, 1.0f) * boneMatrices[b];
                add(Vector3(q.x, q.y, q.z));
            } else {
                add(p);
            }
        }
    }
    if (!any) {
        // Nothing moved (or no bone has vertices): the mesh's own coordinate range.
        lo = Vector3(mPositionRangeLo, mPositionRangeLo, mPositionRangeLo);
        hi = Vector3(mPositionRangeHi, mPositionRangeHi, mPositionRangeHi);
    }
    const float l = std::min({lo.x, lo.y, lo.z}) - pad, h = std::max({hi.x, hi.y, hi.z}) + pad;
    float span = h - l;
    if (!(span > 1e-6f) || !std::isfinite(span)) span = 1.0f;
    outOffset = Vector3((l + h) * 0.5f, (l + h) * 0.5f, (l + h) * 0.5f);
    if (!std::isfinite(outOffset.x)) outOffset = Vector3(0, 0, 0);
    outScale = 61440.0f / span;
}

void D3DMesh::CreateAlphaValueStream() {
    mbVertexAlphaSupport = true;
    delete mpStreams[eStreamAlpha];
    mpStreams[eStreamAlpha] = new Q5VertexBuffer();
    const int count = GetVertCount();
    Q5VertexBuffer& a = *mpStreams[eStreamAlpha];
    a.CreateStream(count, 4, 0, eVBUsage_Static);
    a.AddVertexComponent(eVertexStream_Color, 0, 1, eVCT_Float);
    if (count > 0 && a.Lock()) {
        const float one = 1.0f;
        for (int i = 0; i < count; ++i) a.SetData(i, &one);
        a.Unlock();
    }
    // A CPU copy for the alpha edits: GL data cannot be read back.
    mAlphaValues.assign(size_t(std::max(0, count)), 1.0f);
}

void D3DMesh::AdjustAlphaStream(const Vector3& centre, float radius, float amount) {
    Q5VertexBuffer* a = mpStreams[eStreamAlpha];
    if (!a || mPositions.empty() || radius <= 0.0f || mAlphaValues.size() != size_t(a->mNumVerts)) return;
    if (!a->Lock()) return;
    const size_t n = std::min(mAlphaValues.size(), mPositions.size());
    for (size_t i = 0; i < n; ++i) {
        const Vector3 d = mPositions[i] - centre;
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (dist < radius) {
            const float f = 1.0f - dist / radius;
            mAlphaValues[i] = std::clamp(mAlphaValues[i] + f * f * amount, 0.0f, 1.0f);
        }
        a->SetData(int(i), &mAlphaValues[i]);
    }
    a->Unlock();
}

float D3DMesh::GetAverageAlphaStreamValue() {
    if (!mpStreams[eStreamAlpha]) CreateAlphaValueStream();
    if (mAlphaValues.empty()) return 0.0f;
    double sum = 0;
    for (float v : mAlphaValues) sum += v;
    return float(sum / double(mAlphaValues.size()));
}

void D3DMesh::ComputeTriangleSetBounds() {
    const BoundingBox zero;
    auto nearOrigin = [](const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z <= 1e-8f; };
    const size_t verts = mPositions.size();
    if (nearOrigin(mBoundingBox.mMin) && nearOrigin(mBoundingBox.mMax) && verts > 0 && !mIndices.empty()) {
        mBoundingBox = zero;
        bool first = true;
        for (TriangleSet& set : mTriangleSets) {
            set.mBoundingBox = zero;
            set.mBoundingSphere = Sphere();
            if (set.mNumPrimitives <= 0) continue;
            // Ranges were checked on load; the sets of a mesh built in memory are checked here.
            const int64_t end = int64_t(set.mStartIndex) + int64_t(set.mNumPrimitives) * 3;
            if (set.mStartIndex < 0 || end > int64_t(mIndices.size())) continue;
            bool started = false;
            for (int64_t k = set.mStartIndex; k < end; ++k) {
                const uint32_t v = mIndices[size_t(k)];
                if (v >= verts) continue;
                if (!started) set.mBoundingBox.Start(mPositions[v]);
                else set.mBoundingBox.AddPoint(mPositions[v]);
                started = true;
            }
            ConsoleMessage(0) << "WARNING!!! Creating Bounding sphere in Non-Tool build\n";
            const Vector3 d = set.mBoundingBox.mMax - set.mBoundingBox.mMin;
            set.mBoundingSphere = Sphere(set.mBoundingBox.Center(), std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.5f);
            if (first) mBoundingBox = set.mBoundingBox;
            else {
                mBoundingBox.AddPoint(set.mBoundingBox.mMin);
                mBoundingBox.AddPoint(set.mBoundingBox.mMax);
            }
            first = false;
        }
        return;
    }
    for (TriangleSet& set : mTriangleSets) {
        if (set.mBoundingSphere.mRadius != 0.0f) continue;
        ConsoleMessage(0) << "WARNING!!! Creating Bounding sphere in Non-Tool build\n";
        const Vector3 d = set.mBoundingBox.mMax - set.mBoundingBox.mMin;
        set.mBoundingSphere = Sphere(set.mBoundingBox.Center(), std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.5f);
    }
}

void D3DMesh::SetupShaders(TriangleSet& set) {
    const bool env = NamesTexture(set.mhEnvMap);
    const bool bump = NamesTexture(set.mhBumpMap);
    const bool light = NamesTexture(set.mhLightMap);
    int type;
    if (NamesTexture(set.mhToonLightQuantized) || set.mbToonRendering) {
        set.mbToonRendering = true;
        if (set.mToonNumShades == TriangleSet::kNumToonShadesUseTexture) type = 3;   // NPRenderingEnv
        else if (set.mToonOutlineSize != 0.0f) type = 1;                                // NPRendering
        else type = 2;                                                                   // NPRenderingNoSilhouette
    } else {
        type = set.mUVGenMode == TriangleSet::eUVGENPositionCameraSpace ? 12 : 0;      // FXScreenSpaceUV, NormalMap3Lights
    }
    const bool alphaTest = set.mAlphaMode == TriangleSet::kBlendAlphaAlphaTest ||
                           set.mAlphaMode == TriangleSet::kBlendAlphaTest ||
                           set.mAlphaMode == TriangleSet::kBlendInvAlphaTest;
    uint32_t features = 0;
    if (light) features |= 0x8;   // _LGT
    if (mbDeformable && !(mFlags.mFlags & eRigidBonePalette) && mSkinningData.GetSize() == 0) features |= 0x1;   // _SKN
    if (alphaTest) features |= 0x80;   // _ATST
    if (bump) features |= 0x2;         // _BMP
    if (mbToonLightingES11) features |= 0x100;   // _SLG
    if (env && set.mfReflectivity > 0.01f) features |= 0x10;   // _ENV
    const Handle<Q5EffectBinary> main = Above().mLoadEffect(type, features, 0);
    const Handle<Q5EffectBinary> preZ = Above().mLoadEffect(alphaTest ? 18 : 17, features, 0);
    set.mEffectFeatures = features;
    set.mhEffects[1] = main;
    set.mhEffects[5] = main;
    set.mhEffects[0] = preZ;
    set.mhEffects[4] = preZ;
}

MetaOpResult D3DMesh::MetaOperation_AddToCache(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                               void* pUserData) {
    const D3DMesh& m = *static_cast<D3DMesh*>(pObj);
    auto* info = static_cast<HandleObjectInfo*>(pUserData);
    uint64_t vram = 0, heap = sizeof(D3DMesh);
    if (m.mpIndexBuffer) {
        vram += m.mpIndexBuffer->GetEstimatedVramUsage();
        heap += sizeof(Q5IndexBuffer);
    }
    heap += uint64_t(m.mTriangleSets.GetSize()) * sizeof(TriangleSet);
    heap += uint64_t(m.mVertexAnimations.GetSize()) * sizeof(VertexAnimation);
    for (const Q5VertexBuffer* s : m.mpStreams)
        if (s) {
            vram += s->GetEstimatedVramUsage();
            heap += sizeof(Q5VertexBuffer);
        }
    if (m.mpVertexBuffer) {
        vram += m.mpVertexBuffer->GetEstimatedVramUsage();
        heap += sizeof(Q5VertexBuffer);
    }
    if (m.mpSkinningSourceBuffer)
        heap += sizeof(Q5VertexBuffer) +
                uint64_t(m.mpSkinningSourceBuffer->mNumVerts) * uint64_t(m.mpSkinningSourceBuffer->mVertSize);
    if (info && vram != 0) {
        info->SetVramUsage(unsigned(std::min<uint64_t>(vram, 0xFFFFFFFFu)));
        info->SetHeapUsage(unsigned(std::min<uint64_t>(heap, 0xFFFFFFFFu)));
    }
    return eMetaOp_Succeed;
}

MetaOpResult D3DMesh::MetaOperation_ResourceLock(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                 void*) {
    return eMetaOp_Succeed;
}

MetaOpResult D3DMesh::MetaOperation_ResourceUnlock(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                   void*) {
    return eMetaOp_Succeed;
}

void D3DMesh::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "d3dmesh";
    pDesc->mFlags |= MetaFlag_RenderResource | MetaFlag_NotSavable;
    pDesc->InstallSpecializedMetaOperation(eMetaOpResourceLock, &MetaOperation_ResourceLock);
    pDesc->InstallSpecializedMetaOperation(eMetaOpResourceUnlock, &MetaOperation_ResourceUnlock);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToCache, &MetaOperation_AddToCache);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    META_MEMBER(pDesc, D3DMesh, mName);
    META_MEMBER(pDesc, D3DMesh, mVersion);
    META_MEMBER(pDesc, D3DMesh, mbDeformable);
    META_MEMBER(pDesc, D3DMesh, mBoundingBox);
    META_MEMBER(pDesc, D3DMesh, mTriangleSets);
    META_MEMBER(pDesc, D3DMesh, mVertexAnimations);
    META_MEMBER(pDesc, D3DMesh, mBonePalettes);
    META_MEMBER(pDesc, D3DMesh, mSkinningData);
    META_MEMBER(pDesc, D3DMesh, mBoneData);
    META_MEMBER(pDesc, D3DMesh, mbLightmaps);
    META_MEMBER(pDesc, D3DMesh, mbLowQualityRender);
    META_MEMBER(pDesc, D3DMesh, mbVertexAlphaSupport);
    META_MEMBER(pDesc, D3DMesh, mbMeshHasVertexAlpha);
    META_MEMBER(pDesc, D3DMesh, mTriangleStripState);
    META_MEMBER(pDesc, D3DMesh, mbMeshHasSmoothNormalsSupport);
    META_MEMBER(pDesc, D3DMesh, mAnimatedVertexCount);
    META_MEMBER(pDesc, D3DMesh, mFlags);
    META_MEMBER(pDesc, D3DMesh, mDiffuseTextureNames);
    META_MEMBER(pDesc, D3DMesh, mDetailTextureNames);
    META_MEMBER(pDesc, D3DMesh, mLightmapTextureNames);
    META_MEMBER(pDesc, D3DMesh, mBumpmapTextureNames);
    META_MEMBER(pDesc, D3DMesh, mEnvironmentTextureNames);
    META_MEMBER(pDesc, D3DMesh, mbToonRendering);
    META_MEMBER(pDesc, D3DMesh, mbToonLighting);
    META_MEMBER(pDesc, D3DMesh, mToonOutlineSize);
    META_MEMBER(pDesc, D3DMesh, mToonMaxZConstOutlineSize);
    META_MEMBER(pDesc, D3DMesh, mToonMinZConstOutlineSize);
    META_MEMBER(pDesc, D3DMesh, mToolAnimatedVertexEntries);
    META_MEMBER(pDesc, D3DMesh, mToolAnimatedVertexGroupEntries);
}

namespace {

// The mesh type and its handle are known from start-up, so files and handles name them.
struct RegisterMeshTypes {
    RegisterMeshTypes() {
        Meta::AddResourceTypeRegistration([] {
            MetaClassDescription_Typed<D3DMesh>::GetMetaClassDescription();
            MetaClassDescription_Typed<Handle<D3DMesh>>::GetMetaClassDescription();
        });
    }
} gRegisterMeshTypes;

}  // namespace

