// The per-frame software skinning and software toon of a mesh object: its own
// vertex stream made in the layout the pipeline and the mesh call for, the
// quantised range, and the kernels run over the mesh's skinning data.

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Effects/Q5EffectLightsInterface.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Render/D3DMesh.h"
#include "Render/Q5RenderInst.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderObject_Mesh.h"
#include "Render/RenderObject_MeshSkinning.h"
#include "Render/RenderServices.h"
#include "Scene/Agent.h"
#include "Scene/LightInstance.h"
#include "Scene/Node.h"

// What this file needs of the layers above it.
static RenderObject_MeshSkinning::Services& Above() { return GetRenderServices().mSkinning; }

namespace {

using K = RenderObject_MeshSkinning;

enum class Layout { ePlain, eSecond8, eSecond7, eCompressed };

bool Has(const Q5VertexBuffer* vb, int stream) { return vb->mComponents[stream].mType != eVCT_None; }

int Offset(const Q5VertexBuffer* vb, int stream) { return Has(vb, stream) ? int(vb->mComponents[stream].mOffset) : -1; }

// The destination stream of a layout, with as many vertices as the source.
Q5VertexBuffer* MakeStream(Layout layout, int count) {
    auto* vb = new Q5VertexBuffer();
    switch (layout) {
    case Layout::eCompressed:
        vb->CreateStream(count, K::kCompressedStride, 0, eVBUsage_Dynamic);
        vb->AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Short);
        vb->AddVertexComponent(eVertexStream_OutlinePosition, 6, 3, eVCT_Short);
        vb->AddVertexComponent(eVertexStream_Normal, 12, 3, eVCT_Byte);
        break;
    case Layout::eSecond8:
    case Layout::eSecond7:
        vb->CreateStream(count, K::kSecondDirStride, 0, eVBUsage_Dynamic);
        vb->AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
        vb->AddVertexComponent(eVertexStream_Normal, 16, 4, eVCT_Byte);
        vb->AddVertexComponent(layout == Layout::eSecond8 ? eVertexStream_Normal2 : eVertexStream_Tangent, 20, 4,
                               eVCT_Byte);
        break;
    case Layout::ePlain:
        vb->CreateStream(count, K::kPlainStride, 0, eVBUsage_Dynamic);
        vb->AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
        vb->AddVertexComponent(eVertexStream_Normal, 12, 4, eVCT_Byte);
        break;
    }
    return vb;
}

void SetQuantized(RenderObject_Mesh* o, const SkinningQuantization& q) {
    o->mbQuantizedRange = true;
    o->mQuantizedOffset = q.mOffset;
    o->mQuantizedScale = q.mScale;
    o->mQuantizedOutlineStep = q.mOutlineStep;
}

// The scratch copy of the animated vertices, reused from frame to frame.
thread_local std::vector<unsigned char> sAnimatedCopy;

// Copies the mesh's first mAnimatedVertexCount source vertices and moves them
// toward the object's vertex-animation samples; the vertices copied (0 when
// the object has no vertex animations). The source must be locked.
int BlendVertexAnimations(RenderObject_Mesh* o, const Q5VertexBuffer* src) {
    o->mbVertexPositionsAnimated = o->mbVertexNormalsAnimated = false;
    const D3DMesh* mesh = o->mpMesh;
    if (o->mVertexAnimationInstances.empty() || !Above().mGetVertexAnimationSample) return 0;
    const int n = std::clamp(mesh->mAnimatedVertexCount, 0, src->mNumVerts);
    if (n == 0) return 0;
    const size_t stride = size_t(src->mVertSize);
    sAnimatedCopy.resize(size_t(n) * stride);
    std::memcpy(sAnimatedCopy.data(), src->GetData(), sAnimatedCopy.size());
    const int normalAt = Offset(src, eVertexStream_Normal);
    thread_local std::vector<Vector3> samples;
    const int count = std::min(int(o->mVertexAnimationInstances.size()), mesh->mVertexAnimations.GetSize());
    for (int k = 0; k < count; ++k) {
        const D3DMesh::VertexAnimation& va = mesh->mVertexAnimations[k];
        // Never more samples than the animation's own vertices.
        const int numVerts = std::max(0, va.mNumVertices);
        float c = 0.0f;
        samples.clear();
        if (Above().mGetVertexAnimationSample(o, k, false, samples, c) &&
            K::BlendAnimatedPositions(sAnimatedCopy.data(), int(stride), n, va.mStartIndex, samples.data(),
                                      std::min(numVerts, int(samples.size())), c))
            o->mbVertexPositionsAnimated = true;
        samples.clear();
        if (normalAt >= 0 && Above().mGetVertexAnimationSample(o, k, true, samples, c) &&
            K::BlendAnimatedNormals(sAnimatedCopy.data(), int(stride), normalAt, n, va.mStartIndex, samples.data(),
                                    std::min(numVerts, int(samples.size())), c))
            o->mbVertexNormalsAnimated = true;
    }
    return n;
}

}  // namespace

void RenderObject_MeshSkinning::DoSoftwareSkinning(RenderObject_Mesh* o, SkeletonInstance* skeleton, Q5RenderInst&) {
    if (!o || o->mLastSkinningFrame == Metrics::mFrameNum) return;
    o->mLastSkinningFrame = Metrics::mFrameNum;
    D3DMesh* mesh = o->mpMesh;
    Q5VertexBuffer* src = mesh ? mesh->mpSkinningSourceBuffer : nullptr;
    if (!src || src->mNumVerts <= 0) return;

    const bool compressed = !RenderObject_Mesh::IsOpenGL2Device() && mesh->mbToonRendering;
    const Layout layout = compressed                           ? Layout::eCompressed
                          : Has(src, eVertexStream_Normal2) ? Layout::eSecond8
                          : Has(src, eVertexStream_Tangent) ? Layout::eSecond7
                                                            : Layout::ePlain;
    if (!o->mpSoftwareStream) o->mpSoftwareStream = MakeStream(layout, src->mNumVerts);
    Q5VertexBuffer* dst = o->mpSoftwareStream;
    // The kernels assume their layouts' strides.
    const int needSource = compressed ? kCompressedSourceStride : layout == Layout::ePlain ? 24 : 32;
    if (src->mVertSize < needSource || !dst->Lock()) return;
    if (!src->Lock()) {
        dst->Unlock();
        return;
    }
    const int n = std::min(src->mNumVerts, dst->mNumVerts);
    const SkinningRun restRun{uint32_t(n), 0, {0, 0, 0}};

    thread_local std::vector<Transform> joints;
    joints.clear();
    bool posed = skeleton && mesh->mSkinningData.GetSize() > 0 && Above().mGetJointTransforms(skeleton, o, joints);

    thread_local std::vector<SkinningRun> runs;
    runs.clear();
    for (int i = 0; i < mesh->mSkinningData.GetSize(); ++i) {
        const D3DMesh::SkinningEntry& e = mesh->mSkinningData[i];
        runs.push_back({e.mNumVerts, e.mBoneCount, {e.mBoneIndex[0], e.mBoneIndex[1], e.mBoneIndex[2]}});
    }
    const int numBones = mesh->mBoneData.GetSize();
    if (posed && mesh->mbSkinningRefused) posed = false;
    if (posed && !ValidateSkinningRuns(runs.data(), runs.size(), numBones, src->mNumVerts, mesh->mName.c_str())) {
        // Drawn at rest from now on; the message comes once.
        mesh->mbSkinningRefused = true;
        posed = false;
    }

    const float l = mesh->mPositionRangeLo, h = mesh->mPositionRangeHi;
    const float pad = o->mToonOutlineWorldSize;
    const auto start = std::chrono::steady_clock::now();
    if (!posed) {
        if (compressed) {
            const SkinningQuantization q = QuantizationFor(l, h, pad, l, h);
            SetQuantized(o, q);
            DoSkinning0_C(q, dst->GetData(), src->GetData(), src->mVertSize, dst->mVertSize, nullptr, n, restRun);
        } else {
            o->mbQuantizedRange = false;
            DoSkinning0(SkinningQuantization(), dst->GetData(), src->GetData(), src->mVertSize, dst->mVertSize,
                        nullptr, n, restRun);
        }
    } else {
        thread_local std::vector<Matrix34> matrices;
        thread_local std::vector<Bone> bones;
        matrices.assign(size_t(numBones), Matrix34());
        bones.assign(size_t(numBones), Bone());
        for (int b = 0; b < numBones; ++b) {
            const D3DMesh::BoneEntry& e = mesh->mBoneData[b];
            bones[size_t(b)].mSkeletonIndex = e.mSkeletonIndex;
            // A texture index past the object's textures leaves the bone at rest.
            if (size_t(e.mTextureIndex) < size_t(o->mTextureInstances.GetSize())) {
                const RenderObject_Mesh::TextureInstance& ti = o->mTextureInstances[int(e.mTextureIndex)];
                bones[size_t(b)].mbHidden = ti.mbTextureHidden;
                bones[size_t(b)].mBoneScale = ti.mBoneScale;
            } else {
                bones[size_t(b)].mbHidden = true;
            }
        }
        Vector3 lo, hi;
        BuildBoneMatrices(joints.data(), int(joints.size()), bones.data(), numBones, l, h, matrices.data(), lo, hi);
        SkinningQuantization q;
        const SkinningKernel* table = sgSkinningTable;
        if (compressed) {
            q = QuantizationFor(std::min({lo.x, lo.y, lo.z}), std::max({hi.x, hi.y, hi.z}), pad, l, h);
            SetQuantized(o, q);
            table = sgSkinningTable_C_VFP;
        } else {
            o->mbQuantizedRange = false;
            if (layout != Layout::ePlain) table = sgSkinningTable_T;
        }
        const int numAnimated = BlendVertexAnimations(o, src);
        RunSkinning(table, q, dst->GetData(), dst->mVertSize, dst->mNumVerts, src->GetData(), src->mVertSize,
                    src->mNumVerts, numAnimated > 0 ? sAnimatedCopy.data() : nullptr, numAnimated,
                    matrices.data(), numBones, runs.data(), runs.size());
    }
    Metrics::mSoftwareSkinningTime +=
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    src->Unlock();
    dst->Unlock();
}

void RenderObject_MeshSkinning::DoSoftwareToon(RenderObject_Mesh* o, Q5RenderInst& templ) {
    D3DMesh* mesh = o ? o->mpMesh : nullptr;
    Q5VertexBuffer* vb = mesh ? mesh->mpVertexBuffer : nullptr;
    if (!vb || vb->mNumVerts <= 0) return;
    const float pad = o->mToonOutlineWorldSize;
    const bool changed = ToonOutlineChanged(o->mToonCacheOutlineSize, pad);

    Vector3 light[3] = {Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0)};
    bool present[3] = {false, false, false};
    if (mesh->mbToonLighting) {
        Transform world;
        if (Agent* agent = o->GetAgent())
            if (Node* node = agent->GetNode()) world = node->GetGlobalTransform();
        if (auto* lights = static_cast<Q5EffectLightsInterface*>(templ.mpInterfaces[eEffectInterface_Lights])) {
            for (int i = 0; i < 2; ++i)
                if (LightInstance* l = lights->mpPointLights[i]) {
                    light[i] = l->GetWorldPosition() / world;
                    present[i] = true;
                }
            if (LightInstance* d = lights->mpDirectional) {
                light[2] = -(d->GetDirection() * world.mRot.Conjugate());
                present[2] = true;
            }
        }
    }
    // A stream not made yet must be made, whatever the cache says.
    if (o->mpSoftwareStream && !changed && !ToonLightMoved(o->mToonCacheLight0, light[0]) &&
        !ToonLightMoved(o->mToonCacheLight1, light[1]) && !ToonLightMoved(o->mToonCacheLightDir, light[2]))
        return;

    const float l = mesh->mPositionRangeLo, h = mesh->mPositionRangeHi;
    SkinningQuantization q;
    q.mOffset = (l + h) * 0.5f;
    q.mScale = h > l ? kQuantizedSpan / (h - l) : 1.0f;
    o->mbQuantizedRange = true;
    o->mQuantizedOffset = q.mOffset;
    o->mQuantizedScale = q.mScale;
    o->mToonCacheOutlineSize = pad;
    o->mToonCacheLight0 = light[0];
    o->mToonCacheLight1 = light[1];
    o->mToonCacheLightDir = light[2];
    const int outline = ToonOutlineUnits(pad, q.mScale);

    if (!o->mpSoftwareStream) {
        auto* s = new Q5VertexBuffer();
        s->CreateStream(vb->mNumVerts, mesh->mbToonLighting ? kToonLitStride : kToonUnlitStride, 0, eVBUsage_Dynamic);
        s->AddVertexComponent(eVertexStream_OutlinePosition, 0, 3, eVCT_Short);
        if (mesh->mbToonLighting) s->AddVertexComponent(eVertexStream_Unused11, 6, 2, eVCT_Byte);
        o->mpSoftwareStream = s;
    }
    Q5VertexBuffer* dst = o->mpSoftwareStream;
    // The source is read as quantised shorts: a mesh in another format has no toon stream.
    if (vb->mComponents[eVertexStream_Position].mType != eVCT_Short || !dst->Lock()) return;
    if (!vb->Lock() || !vb->GetData()) {
        dst->Unlock();
        return;
    }
    const bool lit = mesh->mbToonLighting;
    DoToonVertices(dst->GetData(), dst->mVertSize, vb->GetData(), vb->mVertSize, std::min(vb->mNumVerts, dst->mNumVerts),
                   outline, q, lit && present[0] ? &light[0] : nullptr, lit && present[1] ? &light[1] : nullptr,
                   lit && present[2] ? &light[2] : nullptr, Offset(vb, eVertexStream_Normal),
                   Offset(vb, eVertexStream_Normal2));
    vb->Unlock();
    dst->Unlock();
}
