// Mesh drawing: one template render instance per object with the interfaces
// all its triangle sets share, completed per set with its own interfaces,
// states, streams and draw calls and added to every pass the set takes part in.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Effects/Q5AfterEffectManager.h"
#include "Effects/Q5EffectAEScreenSpaceInterface.h"
#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectShadowsInterface.h"
#include "Effects/Q5EffectSkinningInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "Effects/Q5EffectsManager.h"
#include "Game/GameWindow.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "Render/MeshSkeletonPose.h"
#include "Render/Q5RenderCullingManager.h"
#include "Render/Q5Texture.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Mesh.h"
#include "Render/RenderObject_MeshDrawCache.h"
#include "Render/RenderObject_MeshSkinning.h"
#include "Render/RenderServices.h"
#include "Scene/AfterEffect.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/LightGroup.h"
#include "Scene/LightInstance.h"
#include "Scene/MoviePlayer.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"
#include "Scene/SkeletonInstance.h"

// What this file needs of the layers above it.
static D3DMesh::Services& Above() { return GetRenderServices().mMesh; }

Matrix4 RenderObject_Mesh::sBoneMatrices[kMaxBoneMatrices];

static void ResetBoneMatrices() {
    for (Matrix4& m : RenderObject_Mesh::sBoneMatrices) m.Identity();
}
static const bool sBoneMatricesReady = (ResetBoneMatrices(), true);

static LinearHeap& Arena() { return Q5RenderInstManager::smRenderHeap; }

template <class T>
static T* NewInArena() {
    return Arena().NewNoDestruct<T>(4);
}

static void MarkUsed(const HandleBase& handle) {
    if (HandleObjectInfo* info = handle.GetHandleObjectInfo()) info->mLockFrame = HandleObjectInfo::smCurrentLockFrame;
}

static Vector3 Mul(const Vector3& a, const Vector3& b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }

// ---- Supporting operations

bool RenderObject_Mesh::GetZWriteAlpha() const {
    if (mbForceAsAlpha && RenderDevice::sbForcedAlphaEnablesZWrite) return true;
    if (mbConstantAlpha && mbZ3DAlpha && (mAlphaStreamValue == 0.0f || mAlphaStreamValue == 1.0f)) return true;
    return mbZWriteAlpha;
}

bool RenderObject_Mesh::CheckForceZPass() {
    D3DMesh* mesh = mpMesh;
    if (!mesh) return false;
    for (int i = 0; i < mesh->mTriangleSets.GetSize(); ++i)
        if (mesh->mTriangleSets[i].mAlphaMode == RenderDevice::kBlendAlpha) return true;
    return false;
}

bool RenderObject_Mesh::GetNeedLocalPreZPass() {
    if (!mbForceZPassChecked) {
        mbForceZPass = CheckForceZPass();
        mbForceZPassChecked = true;
    }
    return mbForceZPass ? mbZ3DAlpha : (mbZ3DAlpha && IsRenderConstantAlpha());
}

void RenderObject_Mesh::_ApplyQuantizedRange(Q5EffectMatricesInterface& matrices) const {
    if (!mbQuantizedRange || mQuantizedScale == 0.0f) return;
    matrices.mPositionOffset = mQuantizedOffset;
    matrices.mPositionScale = 1.0f / mQuantizedScale;
}

void RenderObject_Mesh::_RebuildEffectParameters() {
    D3DMesh* mesh = mpMesh;
    if (!mesh) return;
    Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
    const int n = std::min(mesh->mTriangleSets.GetSize(), int(mTriangleSetInstances.size()));
    for (int i = 0; i < n; ++i) {
        D3DMesh::TriangleSet& set = mesh->mTriangleSets[i];
        Q5EffectMaterialInterface::Params params;
        params.mEccentricity = set.GetEccentricity();
        params.mSpecularColor = set.GetSpecularColor();
        params.mReflectivity = set.GetReflectivity();
        params.mToonOutlineColor = set.GetToonOutlineColor();
        params.mBumpDepth = set.GetBumpDepth();
        params.mGlowIntensity = set.GetGlowIntensity();
        params.mDynamicShadowsIntensity = set.mReceiveShadowIntensity;
        TriangleSetInstance& inst = mTriangleSetInstances[size_t(i)];
        inst.SetParameters(params, scene, mRecShadowsIntensity);
        inst.Commit();
    }
    mbEffectParametersDirty = false;
}

void RenderObject_Mesh::_UpdateToonOutlineSize() {
    D3DMesh* mesh = mpMesh;
    Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
    Ptr<Camera> camera = scene ? scene->GetViewCamera() : Ptr<Camera>();
    // Without a view camera the size stays as it was.
    if (!mesh || !camera || !mpAgent->GetNode()) return;
    const Vector3 p = mesh->mBoundingBox.Center() + mpAgent->GetNode()->GetWorldPosition();
    const float s = (mesh->mToonMaxZConstOutlineSize != 0.0f || mesh->mToonMinZConstOutlineSize != 0.0f)
                        ? camera->GetPixelScale(p, mesh->mToonMaxZConstOutlineSize, mesh->mToonMinZConstOutlineSize)
                        : camera->GetPixelScale(p);
    mToonOutlineWorldSize = mesh->mToonOutlineSize * s * 5.0f * 0.006f;
}

// ---- Render

static Q5EffectLightsInterface::Params LightParamsOf(ShaderParams& sp, bool cartoon) {
    Q5EffectLightsInterface::Params p;
    p.mbLightMapped = sp.GetLightMapped();
    p.mbSimpleLighting = sp.GetSimpleLighting();
    p.mbCartoon = cartoon;
    p.mbSelfIlluminated = sp.GetSelfIlluminated();
    p.mLightGroupPosition = sp.GetLightGroupPosition();
    p.mLightGroupRadius = sp.GetLightGroupRaius();
    p.mAmbientColor = sp.GetAmbientColor();
    return p;
}

// The after-effect state is the same for every object of a frame as a rule:
// one record in the arena serves them all while its values hold, instead of
// one per object.
static Q5EffectAEScreenSpaceInterface* SharedScreenSpace() {
    static Q5EffectAEScreenSpaceInterface* sShared = nullptr;
    static unsigned sEpoch = 0;
    Q5EffectAEScreenSpaceInterface fresh;
    fresh.SetParameters();
    if (sShared && sEpoch == Arena().GetEpoch() && sShared->SameValues(fresh)) return sShared;
    auto* made = NewInArena<Q5EffectAEScreenSpaceInterface>();
    if (!made) return nullptr;
    *made = fresh;
    made->Commit();
    sShared = made;
    sEpoch = Arena().GetEpoch();
    return made;
}

// The after-effect record of kept instances, one for all objects: made again
// from the after-effect state when that changed, unless kept instances
// already point at it in this frame (their objects are then built anew).
static Q5EffectAEScreenSpaceInterface* KeptScreenSpace() {
    using Screen = Q5EffectAEScreenSpaceInterface;
    static Screen sKept;
    static bool sMade = false;
    static unsigned sEpoch = ~0u;
    // Inputs the record is known to be made from: every object asks, and
    // comparing them costs less than making the record to compare. Unknown
    // while a buffer manager answers (its textures are asked each time).
    static Screen::Inputs sFrom;
    static bool sFromKnown = false;
    const unsigned epoch = Arena().GetEpoch();
    const Screen::Inputs now = Screen::CurrentInputs();
    if (!sMade || !sFromKnown || Screen::spBufferTexture || !(now == sFrom)) {
        Screen fresh;
        fresh.SetParameters(now);
        if (!sMade || !fresh.SameValues(sKept)) {
            if (sMade && sEpoch == epoch) return nullptr;
            sKept = fresh;
            sKept.Commit();
            sMade = true;
        }
        sFrom = now;
        sFromKnown = !Screen::spBufferTexture;
    }
    sEpoch = epoch;
    return &sKept;
}

void RenderObject_Mesh::Render(const RenderParameters& params) {
    if (!mbDraw || !GameWindow::smpGameWin || mhD3DMesh.IsEmpty() || !mhD3DMesh.HasObject()) return;
    MarkUsed(mhD3DMesh);
    D3DMesh* mesh = mhD3DMesh.GetObject();
    Q5RenderInstManager* manager = params.mpRenderInstManager;
    if (!mesh || !manager) return;
    // The mesh may have been unloaded and loaded again since the last draw
    // (a cache flush): the culling below reads the current one.
    mpMesh = mesh;
    Camera* camera = params.mpCamera;

    if (Scene* scene = mpScene) {
        SetFogEnabled(scene->IsFogEnabled());
        SetFogColor(scene->GetFogColor());
        SetFogNearPlane(scene->GetFogMinDistance());
        SetFogFarPlane(scene->GetFogMaxDistance());
    }

    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    if (node && node->GetParent() && node->GetParent()->GetAgent())
        if (SkeletonInstance* parent = SkeletonInstance::Get(node->GetParent()->GetAgent()))
            parent->UpdateAnimation();

    const bool deformable = mesh->mbDeformable;
    const bool rigid = (mesh->mFlags.mFlags & D3DMesh::eRigidBonePalette) != 0;
    const bool softwareSkinning = deformable && !rigid;
    SkeletonInstance* skeleton = nullptr;
    if (deformable) {
        Agent* owner = mbShareSkeleton ? Agent::FindAgent(Symbol(mSharedSkeletonAgentName)) : mpAgent.get();
        skeleton = owner ? SkeletonInstance::Get(owner) : nullptr;
    }

    const Vector3 scale = mAxisScale * mObjectScale;
    if (mbCulling && params.mpCullingMode && !params.mpCullingMode->IsVisible(this, camera)) {
        if (deformable && skeleton && camera && node &&
            camera->Visible(mesh->mBoundingBox, node->GetGlobalTransform(), scale))
            skeleton->UpdateAnimation();
        return;
    }

    Q5CullingModeInterface* shadowCulling = nullptr;
    if (!deformable && mbReceiveShadowsNew && params.mPasses.TestPass(eRenderPassShadowReceive)) {
        Q5CullingModeInterface* mode = Q5RenderCullingManager::GetCullingMode(eCullingMode_Shadows);
        if (mode && mode->IsVisible(this, camera)) shadowCulling = mode;
    }

    if (mpAgent) PrepareToDraw();
    mpMesh = mesh;
    // The instances follow the mesh even when it loaded after it was set.
    SyncInstancesWithMesh(mesh);

    if (AddKeptInstances(params, mesh)) return;
    // Built anew: what this frame adds is kept unless the records are in use
    // this frame already (an object drawn twice in one frame).
    DrawCache* keep = nullptr;
    if (DrawCache::Keepable(*this, params, mesh)) {
        if (!mpDrawCache) mpDrawCache = std::make_unique<DrawCache>();
        if (mpDrawCache->mEpoch != Arena().GetEpoch()) {
            keep = mpDrawCache.get();
            keep->mbValid = false;
            keep->mbRecording = true;
            keep->mbMissedAdd = false;
            keep->mRecorded.clear();
        }
    }

    if (mbFXRenderCartoon && camera && node) {
        const float f = std::clamp(mpScene ? mpScene->GetFXCartoonSize() : 0.0f, 0.0f, 1.0f);
        const Vector3 p = node->GetWorldPosition();
        const float pixel = camera->GetPixelScale(p) * ((1.0f - f) + 0.01f) * 10.0f;
        if (pixel != 0.0f) Q5AfterEffectManager::mOutlineDistanceFader = 1.0f / pixel;
        Node* camNode = camera->GetAgent() ? camera->GetAgent()->GetNode() : nullptr;
        float z = (camNode ? (p / camNode->GetGlobalTransform()).z : p.z) - 1.5f;
        if (z < 0.01f) z = 0.01f;
        Q5AfterEffectManager::mOutineMinZ = z;
        Q5AfterEffectManager::mOutineMaxZ = z + 3.0f;
    }

    Q5RenderInst templ;
    const float alpha = mbConstantAlpha ? mAlphaStreamValue : 1.0f;
    if (mesh->mbSimpleLights) {
        if (auto* lights = NewInArena<Q5EffectLightsInterface>()) {
            lights->SetLightsForAgent(mpAgent, LightParamsOf(*this, mesh->mbToonRendering), alpha, mLightGroupName);
            lights->Commit();
            templ.mpInterfaces[eEffectInterface_Lights] = lights;
        }
    }
    if (mesh->mbToonRendering && !IsOpenGL2Device()) {
        _UpdateToonOutlineSize();
        if (!softwareSkinning) RenderObject_MeshSkinning::DoSoftwareToon(this, templ);
    }
    if (softwareSkinning) RenderObject_MeshSkinning::DoSoftwareSkinning(this, skeleton, templ);

    // Rigid meshes take their bones from the skeleton; without one (or when the
    // skeleton cannot give them) they draw with identity, never with the bones
    // of the mesh drawn before.
    const Matrix4* bones = nullptr;
    if (!rigid) {
        if (auto* matrices = NewInArena<Q5EffectMatricesInterface>()) {
            matrices->SetMatricesForAgent(mpAgent, camera, scale, mbCameraFacing, mCamFacingType.mCameraFacingType);
            _ApplyQuantizedRange(*matrices);
            matrices->Commit();
            templ.mpInterfaces[eEffectInterface_Matrices] = matrices;
        }
    } else if (skeleton) {
        skeleton->UpdateAnimation();
        ResetBoneMatrices();
        if (MeshSkeletonPose::PrepareBoneMatrices(skeleton, mesh, sBoneMatrices, kMaxBoneMatrices)) bones = sBoneMatrices;
    }

    if (Q5EffectAEScreenSpaceInterface* screen = SharedScreenSpace())
        templ.mpInterfaces[eEffectInterface_AEScreenSpace] = screen;

    if (mbEffectParametersDirty) _RebuildEffectParameters();

    const int numSets = std::min(mesh->mTriangleSets.GetSize(), int(mTriangleSetInstances.size()));
    if (params.mPasses.TestPass(eRenderPassAlpha) && GetNeedLocalPreZPass()) {
        const Q5RenderPasses prePass = Q5RenderPasses::Only(eRenderPassLocalPreZ);
        for (int i = 0; i < numSets; ++i) {
            if (keep) keep->mRecordingSet = i;
            RenderTriangleSetFX(prePass, templ, camera, skeleton, mesh->mTriangleSets[i],
                                mTriangleSetInstances[size_t(i)], bones, manager, params.mpCullingMode,
                                shadowCulling);
        }
    }
    for (int i = 0; i < numSets; ++i) {
        D3DMesh::TriangleSet& set = mesh->mTriangleSets[i];
        if (!deformable && set.GetOctree()) continue;
        if (keep) keep->mRecordingSet = i;
        RenderTriangleSetFX(params.mPasses, templ, camera, skeleton, set, mTriangleSetInstances[size_t(i)], bones,
                            manager, params.mpCullingMode, shadowCulling);
    }
    if (keep) KeepInstances(params, mesh);
}

bool RenderObject_Mesh::IsOpenGL2Device() { return !Above().mIsOpenGL2 || Above().mIsOpenGL2(); }

// ---- One triangle set

// What a triangle set draws with from its texture instance: the instance, a
// playing movie and its effect, the bone scale and mirroring, the light group.
struct RenderObject_Mesh::SetTextureUse {
    TextureInstance* mpInstance = nullptr;
    MoviePlayer* mpMovie = nullptr;
    Q5Effect* mpMovieEffect = nullptr;
    Vector3 mBoneScale = Vector3(1.0f, 1.0f, 1.0f);
    Vector3 mMirror = Vector3(1.0f, 1.0f, 1.0f);
    Symbol mLightGroup;
};

bool RenderObject_Mesh::RenderTriangleSetFX(const Q5RenderPasses& passes, const Q5RenderInst& templ, Camera* camera,
                                            SkeletonInstance* skeleton, D3DMesh::TriangleSet& set,
                                            TriangleSetInstance& setInst, const Matrix4* boneMatrices,
                                            Q5RenderInstManager* manager, Q5CullingModeInterface* culling,
                                            Q5CullingModeInterface* shadowCulling) {
    D3DMesh* mesh = mpMesh;
    if (!mesh || !manager) return false;
    const bool constAlpha = IsRenderConstantAlpha();
    const bool zWriteAlpha = GetZWriteAlpha();
    const bool deformable = mesh->mbDeformable;
    const bool localPreZ = GetNeedLocalPreZPass() && passes.TestPass(eRenderPassLocalPreZ);
    const uint32_t features = set.GetEffectFeatures();

    const bool blended = (setInst.mAlphaMode != 0 && setInst.mAlphaMode != 3) || GetForceAsAlphaPass();
    if (!deformable && mbCulling && culling && !culling->IsVisible(this, &set, camera)) return false;
    const bool preZ = mbZWrite && !mbColorWrite && passes.TestPass(eRenderPassPreZ);
    // The object's switch, not its material answer (always true): a deformable
    // mesh with receiving turned off must not receive shadows either.
    bool shadow = passes.TestPass(eRenderPassShadowReceive) && !blended && mbReceiveShadowsNew &&
                  set.GetReceiveShadows() &&
                  (deformable || (shadowCulling && shadowCulling->IsVisible(this, &set, camera)));

    set.mLightingGroup = Symbol::EmptySymbol;
    SetTextureUse use;
    if (!FindSetTexture(set, features, use)) return false;

    // Built on the stack: only its copies, one per pass, go into the arena and the lists.
    Q5RenderInst inst(templ);
    AttachPlacement(inst, set, camera, skeleton, boneMatrices, features, use.mBoneScale);
    if (shadow) shadow = AttachShadows(inst, camera, deformable);
    if (passes.SharesPass(Q5RenderPasses::smColorPasses)) AttachColorParameters(inst, set, setInst, camera, use);
    MoviePlayer* movie = use.mpMovie;
    Q5Effect* movieEffect = use.mpMovieEffect;

    const unsigned int variance = inst.CommitParameters();

    bool dof = false;
    inst.mDepth = 0.0f;
    auto* matrices = static_cast<Q5EffectMatricesInterface*>(inst.mpInterfaces[eEffectInterface_Matrices]);
    const bool depthOfField =
        passes.TestPass(eRenderPassOpaqueDepthOfField) || passes.TestPass(eRenderPassAlphaDepthOfField);
    if ((preZ || depthOfField) && matrices && matrices->mpCamera) {
        const Vector4 world = Vector4(set.mBoundingSphere.mCenter, 1.0f) * matrices->mWorld;
        const Vector4 view = world * matrices->mpCamera->GetViewMatrix();
        inst.mDepth = -view.z - set.mBoundingSphere.mRadius;
        dof = matrices->mpCamera->mbDOFEnabled;
    }

    SetDrawStates(inst, set, setInst, use.mMirror, constAlpha);
    AddGeometry(inst, set);

    // A copy of inst with the effect of its pass; a pass without an effect adds nothing.
    DrawCache* keep = mpDrawCache && mpDrawCache->mbRecording ? mpDrawCache.get() : nullptr;
    auto addOf = [&](Q5Effect* effect, RenderPass list, RenderPass pass) -> Q5RenderInst* {
        Q5RenderInst* copy = effect ? Arena().NewNoDestruct<Q5RenderInst>(4, inst) : nullptr;
        if (!copy) {
            if (keep) keep->mbMissedAdd = true;
            return nullptr;
        }
        copy->mpEffect = effect;
        manager->AddRenderInst(list, copy);
        if (keep) keep->mRecorded.push_back({keep->mRecordingSet, list, pass, copy});
        return copy;
    };
    auto add = [&](Q5Effect* effect, RenderPass list) { return addOf(effect, list, list); };
    auto effectOf = [&](RenderPass pass) { return set.GetEffect(pass, variance); };

    if (blended && localPreZ) addOf(effectOf(eRenderPassLocalPreZ), eRenderPassAlpha, eRenderPassLocalPreZ);
    else if (!blended && preZ) add(effectOf(eRenderPassPreZ), eRenderPassPreZ);
    if (!mbColorWrite) return true;

    if (blended) {
        if (passes.TestPass(eRenderPassAlpha))
            if (Q5RenderInst* c = add(movie ? movieEffect : effectOf(eRenderPassAlpha), eRenderPassAlpha)) {
                c->mRenderState.InternalSetRenderState(eRSZWriteEnable, zWriteAlpha ? 1 : 0);
                c->mRenderState.InternalSetRenderState(eRSZFunc, ZTestFunction::eGreaterEqual);
            }
        if ((zWriteAlpha || localPreZ) && dof)
            if (Q5RenderInst* c = add(effectOf(eRenderPassAlphaDepthOfField), eRenderPassAlphaDepthOfField)) {
                c->mRenderState.InternalSetRenderState(eRSZWriteEnable, zWriteAlpha ? 1 : 0);
                c->mRenderState.InternalSetRenderState(eRSZFunc, ZTestFunction::eGreaterEqual);
            }
        if (set.mGlowIntensity > 0.0f && passes.TestPass(eRenderPassAlphaGlow))
            if (Q5RenderInst* c = add(effectOf(eRenderPassAlphaGlow), eRenderPassAlphaGlow)) {
                c->mRenderState.InternalSetRenderState(eRSZWriteEnable, 0);
                c->mRenderState.InternalSetRenderState(eRSZEnable, 1);
            }
    } else {
        if (passes.TestPass(eRenderPassOpaque))
            add(movie ? movieEffect : effectOf(eRenderPassOpaque), eRenderPassOpaque);
        if (dof) add(effectOf(eRenderPassOpaqueDepthOfField), eRenderPassOpaqueDepthOfField);
        if (set.mGlowIntensity > 0.0f && passes.TestPass(eRenderPassOpaqueGlow))
            add(effectOf(eRenderPassOpaqueGlow), eRenderPassOpaqueGlow);
        for (RenderPass p : {eRenderPassCartoon1, eRenderPassCartoon2, eRenderPassCartoon3})
            if (mbFXRenderCartoon && passes.TestPass(p)) add(effectOf(p), p);
        if (shadow && passes.TestPass(eRenderPassShadowReceive))
            if (Q5RenderInst* c = add(effectOf(eRenderPassShadowReceive), eRenderPassShadowReceive)) {
                const Color8 shadowColor(mpAgent && mpAgent->GetScene() ? mpAgent->GetScene()->GetShadowColor()
                                                                        : Color::Black);
                uint32_t packed = 0;
                static_assert(sizeof(Color8) == sizeof(packed));
                __builtin_memcpy(&packed, &shadowColor, sizeof packed);
                c->mRenderState.InternalSetRenderState(eRSBlendColor, packed);
            }
    }
    if (set.mGlowIntensity > 0.0f && passes.TestPass(eRenderPassGlow)) add(effectOf(eRenderPassGlow), eRenderPassGlow);
    if (mbCastShadows && passes.TestPass(eRenderPassShadowCast))
        add(effectOf(eRenderPassShadowCast), eRenderPassShadowCast);
    if (mbCast2DShadows && passes.TestPass(eRenderPass2DShadowCast))
        add(effectOf(eRenderPass2DShadowCast), eRenderPass2DShadowCast);
    return true;
}

bool RenderObject_Mesh::FindSetTexture(D3DMesh::TriangleSet& set, uint32_t features, SetTextureUse& use) {
    if (!mpAgent || set.mDiffuseTextureIndex < 0) return true;
    // An index past the instances (a mesh that changed under the object) draws without one.
    if (size_t(set.mDiffuseTextureIndex) >= size_t(mTextureInstances.GetSize())) return true;
    TextureInstance* ti = &mTextureInstances[int(set.mDiffuseTextureIndex)];
    if (ti->mbTextureHidden) return false;
    use.mpInstance = ti;
    if (ti->mpMoviePlayer && ti->mpMoviePlayer->IsActive()) {
        Handle<Q5EffectBinary> h = Q5EffectsManager::LoadEffect(eEffect_Movie, features, 0);
        MarkUsed(h);
        if (Q5EffectBinary* binary = h.GetObject()) use.mpMovieEffect = binary->GetEffect();
        use.mpMovie = ti->mpMoviePlayer;
    }
    use.mBoneScale = ti->mBoneScale;
    use.mMirror = Mul(mAxisScale * mObjectScale, ti->mBoneScale);
    use.mLightGroup = ti->mLightGroup;
    return true;
}

// Where the set is drawn: the object's matrices, times its bone for a rigid
// palette, or the skeleton's palette for GPU skinning.
void RenderObject_Mesh::AttachPlacement(Q5RenderInst& inst, D3DMesh::TriangleSet& set, Camera* camera,
                                        SkeletonInstance* skeleton, const Matrix4* boneMatrices, uint32_t features,
                                        const Vector3& boneScale) {
    D3DMesh* mesh = mpMesh;
    if ((mesh->mFlags.mFlags & D3DMesh::eRigidBonePalette) != 0) {
        if (auto* matrices = NewInArena<Q5EffectMatricesInterface>()) {
            const Vector3 scale = mAxisScale * mObjectScale;
            matrices->SetMatricesForAgent(mpAgent, camera, scale, mbCameraFacing, mCamFacingType.mCameraFacingType);
            // An unresolved or out-of-range slot draws with identity.
            const int b = set.mBoneMatrixIndex;
            if (boneMatrices && b >= 0 && b < kMaxBoneMatrices) matrices->mWorld = boneMatrices[b] * matrices->mWorld;
            _ApplyQuantizedRange(*matrices);
            matrices->Commit();
            inst.mpInterfaces[eEffectInterface_Matrices] = matrices;
        }
    } else if (features & D3DMesh::TriangleSet::eFeatureGPUSkinning) {
        if (auto* skinning = NewInArena<Q5EffectSkinningInterface>()) {
            skinning->SetParameters(skeleton, mesh, set.mBonePaletteIndex, boneScale);
            skinning->Commit();
            inst.mpInterfaces[eEffectInterface_Skinning] = skinning;
        }
    }
}

// False when the agent's shadows cannot be had: the set then draws unshadowed.
bool RenderObject_Mesh::AttachShadows(Q5RenderInst& inst, Camera* camera, bool deformable) {
    auto* shadows = NewInArena<Q5EffectShadowsInterface>();
    if (!shadows || !shadows->SetShadowsForAgent(mpAgent, camera, deformable)) return false;
    shadows->Commit();
    inst.mpInterfaces[eEffectInterface_Shadows] = shadows;
    return true;
}

// The material, lights and textures the colour passes read.
void RenderObject_Mesh::AttachColorParameters(Q5RenderInst& inst, D3DMesh::TriangleSet& set,
                                              TriangleSetInstance& setInst, Camera* camera, const SetTextureUse& use) {
    D3DMesh* mesh = mpMesh;
    // The material's colour is white with the object's alpha: the material data
    // starts black and nothing else gives it a colour.
    const Color diffuse(1.0f, 1.0f, 1.0f, mbConstantAlpha ? std::clamp(mAlphaStreamValue, 0.0f, 1.0f) : 1.0f);
    if (setInst.mDiffuseColor != diffuse) {
        setInst.mDiffuseColor = diffuse;
        setInst.Commit();
    }
    if (set.mbToonRendering && camera) {
        Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
        const Vector3 at = node ? node->GetWorldPosition() : Vector3(0.0f, 0.0f, 0.0f);
        setInst.SetCartoonOutlineSize(set, set.mBoundingBox.Center() + at, camera);
        setInst.Commit();
    }
    inst.mpInterfaces[eEffectInterface_Material] = &setInst;
    if (!mesh->mbSimpleLights) {
        const float alpha = mbConstantAlpha ? mAlphaStreamValue : 1.0f;
        setInst.mLights.SetLightsForAgent(mpAgent, LightParamsOf(set, set.mbToonRendering), alpha, use.mLightGroup);
        setInst.mLights.Commit();
        inst.mpInterfaces[eEffectInterface_Lights] = &setInst.mLights;
    }
    if (Q5EffectTexturesInterface* textures = NewTexturesInterface(set, use))
        inst.mpInterfaces[eEffectInterface_Textures] = textures;
}

// Sets of many objects draw with the same textures and transform: a record
// already in the arena with the same values serves them all, so the frame
// writes, and its draws read, one record where it wrote one per set.
static Q5EffectTexturesInterface* SharedTextures(const Q5EffectTexturesInterface& fresh) {
    struct Slot {
        Q5EffectTexturesInterface* mpRecord = nullptr;
        unsigned mEpoch = 0;
    };
    static Slot sSlots[256];
    const unsigned epoch = Arena().GetEpoch();
    Slot& slot = sSlots[fresh.GetHash() & 255u];
    if (slot.mpRecord && slot.mEpoch == epoch && slot.mpRecord->GetHash() == fresh.GetHash() &&
        slot.mpRecord->SameValues(fresh))
        return slot.mpRecord;
    auto* made = NewInArena<Q5EffectTexturesInterface>();
    if (!made) return nullptr;
    *made = fresh;
    slot.mpRecord = made;
    slot.mEpoch = epoch;
    return made;
}

Q5EffectTexturesInterface* RenderObject_Mesh::NewTexturesInterface(D3DMesh::TriangleSet& set,
                                                                   const SetTextureUse& use) {
    Q5EffectTexturesInterface fresh;
    FillTexturesInterface(set, use, fresh);
    fresh.Commit();
    return SharedTextures(fresh);
}

// The set's textures as this frame has them, uncommitted; their records are
// marked used in this frame.
void RenderObject_Mesh::FillTexturesInterface(D3DMesh::TriangleSet& set, const SetTextureUse& use,
                                              Q5EffectTexturesInterface& out) {
    D3DMesh* mesh = mpMesh;
    Q5EffectTexturesInterface* textures = &out;
    set.LockTexturesForRendering();
    textures->SetParameters(set, set.mToonNumShades);
    // A set without a texture instance still shows its own maps, unscaled by an instance.
    textures->mpDiffuse = set.GetDiffuseMap();
    textures->mpLightMap = set.GetLightMap();
    textures->SetTextureMatrix(Vector2(0.0f, 0.0f), Vector2(mesh->mUV0ScaleU, mesh->mUV0ScaleV), 0.0f);
    if (TextureInstance* ti = use.mpInstance) {
        if (use.mpMovie) {
            textures->SetMoviePlayer(use.mpMovie);
        } else {
            MarkUsed(ti->mhDrawnTexture);
            textures->SetDiffuseTexture(ti->mhDrawnTexture.GetObject());
        }
        if (set.mUVGenMode == D3DMesh::TriangleSet::eUVGENPositionCameraSpace) {
            Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
            Ptr<Camera> view = scene ? scene->GetViewCamera() : Ptr<Camera>();
            // Without a view camera the set keeps its own coordinates.
            if (view)
                textures->SetScreenSpaceUVMode(view, mpAgent, RenderDevice::GetCurrentAspectRatio(),
                                               set.mUVScreenSpaceScaling, set.mBoundingBox.Center(),
                                               set.mUVScreenSpaceZoom);
        } else {
            textures->SetTextureMatrix(ti->mUVOffset,
                                       Vector2(ti->mUVScale.x * mesh->mUV0ScaleU, ti->mUVScale.y * mesh->mUV0ScaleV),
                                       ti->mUVRotation);
        }
    }
    if (set.mLightMapTextureIndex >= 0 && set.mLightMapTextureIndex < mLightMapTextureInstances.GetSize()) {
        TextureInstance& lm = mLightMapTextureInstances[int(set.mLightMapTextureIndex)];
        MarkUsed(lm.mhDrawnTexture);
        textures->SetLightmapTexture(lm.mhDrawnTexture.GetObject());
        textures->SetLightMapScale(mesh->mLightMapUVScale);
    }
}

void RenderObject_Mesh::SetDrawStates(Q5RenderInst& inst, const D3DMesh::TriangleSet& set,
                                      const TriangleSetInstance& setInst, const Vector3& mirror, bool constAlpha) {
    inst.mpRenderObject = this;
    inst.mRenderState.InternalSetRenderState(eRSZEnable, mbZTest ? 1 : 0);
    inst.mRenderState.InternalSetRenderState(eRSZWriteEnable, mbZWrite ? 1 : 0);
    inst.mRenderState.InternalSetRenderState(eRSZFunc, unsigned(mZFunc.mZTestType) & 0xF);
    const bool mirrored = mirror.x * mirror.y * mirror.z < 0.0f;
    const unsigned int cull = set.mbDoubleSided && !set.mbToonRendering ? eRSCullNone
                              : mirrored                                ? eRSCullCounterClockwise
                                                                        : eRSCullClockwise;
    inst.mRenderState.InternalSetRenderState(eRSCullMode, cull);
    inst.mRenderState.SetBlendMode(unsigned(setInst.mAlphaMode), constAlpha);
    inst.mRenderState.InternalSetRenderState(eRSColorWriteEnable, eRSColorWriteRGB);
}

// The set's streams, indices and draws.
void RenderObject_Mesh::AddGeometry(Q5RenderInst& inst, const D3DMesh::TriangleSet& set) {
    D3DMesh* mesh = mpMesh;
    // Added last, the mesh's buffer is read first: later streams override its components.
    if (mesh->mpVertexBuffer) inst.AddStream(mesh->mpVertexBuffer);
    if (mpSoftwareStream) inst.AddStream(mpSoftwareStream);
    if (mpAlphaStream) inst.AddStream(mpAlphaStream);
    else if (mesh->mpVertexBuffer && mesh->mpVertexBuffer->mComponents[5].mType == eVCT_None &&
             RenderDevice::mpDefaultAlphaValueStream)
        inst.AddStream(RenderDevice::mpDefaultAlphaValueStream);
    inst.SetIndexStream(mesh->mpIndexBuffer);
    inst.SetIndexRange(unsigned(std::max(set.mMinVertIndex, 0)), unsigned(std::max(set.mMaxVertIndex, 0)));

    if (set.mNumPrimitives > 0) inst.DrawPrimitive(eQ5Primitive_TriangleList, set.mStartIndex, set.mNumPrimitives);
    const int strips = set.mTriStrips.GetSize();
    for (int k = 0; k + 1 < strips; ++k) {
        const int count = int(set.mTriStrips[k + 1]) - int(set.mTriStrips[k]) - 2;
        if (count > 0) inst.DrawPrimitive(eQ5Primitive_TriangleStrip, set.mTriStrips[k], count);
    }
}

// ---- Kept instances

// The textures records of kept instances: never changed once made, shared by
// every set with the same values (as sets share one in a frame's arena, so
// few records are read and they stay in cache), freed with their last user.
namespace {
struct KeptTexturesRecord {
    Q5EffectTexturesInterface mRecord;
    int                       mUsers = 0;
};
std::unordered_multimap<uint32_t, KeptTexturesRecord*>& KeptTexturesRecords() {
    static auto* sRecords = new std::unordered_multimap<uint32_t, KeptTexturesRecord*>();
    return *sRecords;
}
}  // namespace

// A shared record with the committed values.
static const Q5EffectTexturesInterface* AcquireKeptTextures(const Q5EffectTexturesInterface& values) {
    auto& records = KeptTexturesRecords();
    auto [from, to] = records.equal_range(values.GetHash());
    for (auto it = from; it != to; ++it)
        if (it->second->mRecord.SameValues(values)) {
            ++it->second->mUsers;
            return &it->second->mRecord;
        }
    auto* made = new KeptTexturesRecord{values, 1};
    records.emplace(values.GetHash(), made);
    return &made->mRecord;
}

static void ReleaseKeptTextures(const Q5EffectTexturesInterface* record) {
    auto& records = KeptTexturesRecords();
    auto [from, to] = records.equal_range(record->GetHash());
    for (auto it = from; it != to; ++it)
        if (&it->second->mRecord == record) {
            if (--it->second->mUsers == 0) {
                delete it->second;
                records.erase(it);
            }
            return;
        }
}

void RenderObject_Mesh::DrawCache::ReleaseTextures() {
    for (Set& s : mSets)
        if (s.mpTextures) {
            ReleaseKeptTextures(s.mpTextures);
            s.mpTextures = nullptr;
        }
}

static bool SameLightParams(const Q5EffectLightsInterface::Params& a, const Q5EffectLightsInterface::Params& b) {
    const float fa[] = {a.mLightGroupPosition.x, a.mLightGroupPosition.y, a.mLightGroupPosition.z, a.mLightGroupRadius,
                        a.mAmbientColor.r,       a.mAmbientColor.g,       a.mAmbientColor.b,       a.mAmbientColor.a};
    const float fb[] = {b.mLightGroupPosition.x, b.mLightGroupPosition.y, b.mLightGroupPosition.z, b.mLightGroupRadius,
                        b.mAmbientColor.r,       b.mAmbientColor.g,       b.mAmbientColor.b,       b.mAmbientColor.a};
    return a.mbLightMapped == b.mbLightMapped && a.mbSimpleLighting == b.mbSimpleLighting &&
           a.mbCartoon == b.mbCartoon && a.mbSelfIlluminated == b.mbSelfIlluminated &&
           __builtin_memcmp(fa, fb, sizeof fa) == 0;
}

bool RenderObject_Mesh::DrawCache::Keepable(RenderObject_Mesh& obj, const RenderParameters& params, D3DMesh* mesh) {
    // What is made per frame from more than the object (bones, skinning,
    // software streams, cartoon outlines, depth keys, shadows) is built anew.
    if (!obj.mpAgent || !obj.mpAgent->GetNode()) return false;
    if (mesh->mbDeformable || (mesh->mFlags.mFlags & D3DMesh::eRigidBonePalette) != 0 || mesh->mbSimpleLights ||
        mesh->mbToonRendering)
        return false;
    if (obj.mbFXRenderCartoon || obj.mbCameraFacing || obj.mpSoftwareStream) return false;
    const Q5RenderPasses& passes = params.mPasses;
    if (passes.TestPass(eRenderPassShadowReceive) || passes.TestPass(eRenderPassOpaqueDepthOfField) ||
        passes.TestPass(eRenderPassAlphaDepthOfField))
        return false;
    return !(obj.mbZWrite && !obj.mbColorWrite && passes.TestPass(eRenderPassPreZ));
}

void RenderObject_Mesh::DrawCache::MakeObjectKey(RenderObject_Mesh& obj, const RenderParameters& params,
                                                 D3DMesh* mesh, ObjectKey& key) {
    key.mpMesh = mesh;
    key.mpVertexBuffer = mesh->mpVertexBuffer;
    key.mpIndexBuffer = mesh->mpIndexBuffer;
    key.mpSoftwareStream = obj.mpSoftwareStream;
    key.mpAlphaStream = obj.mpAlphaStream;
    key.mpDefaultAlpha = RenderDevice::mpDefaultAlphaValueStream;
    key.mbVertexAlpha = mesh->mpVertexBuffer && mesh->mpVertexBuffer->mComponents[5].mType != eVCT_None;
    key.mpCamera = params.mpCamera;
    Agent* agent = obj.mpAgent;
    Node* node = agent->GetNode();
    Scene* scene = agent->GetScene();
    key.mpAgent = agent;
    key.mpNode = node;
    key.mpScene = scene;
    node->CalcGlobalPosAndQuat();
    key.mGlobal = node->GetGlobalTransform();
    key.mScale = obj.mAxisScale * obj.mObjectScale;
    key.mSceneAmbient = scene ? scene->GetAmbientColor() : Color(0.0f, 0.0f, 0.0f, 1.0f);
    key.mShadowNear = scene ? scene->m2DShadowZMin : 0.0f;
    key.mShadowFar = scene ? scene->m2DShadowZMax : 0.0f;
    key.mbQuantized = obj.mbQuantizedRange;
    key.mQuantizedOffset = obj.mQuantizedOffset;
    key.mQuantizedScale = obj.mQuantizedScale;
    key.mAlpha = obj.mbConstantAlpha ? obj.mAlphaStreamValue : 1.0f;
    key.mPasses = params.mPasses.mPasses;
    key.mZFunc = int32_t(obj.mZFunc.mZTestType);
    key.mNumSets = std::min(mesh->mTriangleSets.GetSize(), int(obj.mTriangleSetInstances.size()));
    key.mbZTest = obj.mbZTest;
    key.mbZWrite = obj.mbZWrite;
    key.mbColorWrite = obj.mbColorWrite;
    key.mbConstAlpha = obj.IsRenderConstantAlpha();
    key.mbZWriteAlpha = obj.GetZWriteAlpha();
    key.mbForceAsAlpha = obj.GetForceAsAlphaPass();
    key.mbLocalPreZ = obj.GetNeedLocalPreZPass();
    key.mbCastShadows = obj.mbCastShadows;
    key.mbCast2DShadows = obj.mbCast2DShadows;
    key.mbCulling = obj.mbCulling;
}

bool RenderObject_Mesh::DrawCache::MakeSetKey(RenderObject_Mesh& obj, D3DMesh* mesh, int index,
                                              const RenderParameters& params, SetKey& key, SetTextureUse& use) {
    D3DMesh::TriangleSet& set = mesh->mTriangleSets[index];
    const uint32_t features = set.GetEffectFeatures();
    if (set.mbToonRendering || set.GetOctree() || (features & D3DMesh::TriangleSet::eFeatureGPUSkinning) ||
        set.mUVGenMode == D3DMesh::TriangleSet::eUVGENPositionCameraSpace)
        return false;
    if (set.mDiffuseTextureIndex >= 0 && size_t(set.mDiffuseTextureIndex) < size_t(obj.mTextureInstances.GetSize())) {
        const TextureInstance& ti = obj.mTextureInstances[int(set.mDiffuseTextureIndex)];
        if (ti.mpMoviePlayer && ti.mpMoviePlayer->IsActive()) return false;
    }
    Q5CullingModeInterface* culling = params.mpCullingMode;
    key.mbVisible = !(obj.mbCulling && culling && !culling->IsVisible(&obj, &set, params.mpCamera));
    if (key.mbVisible) {
        key.mbHidden = !obj.FindSetTexture(set, features, use);
        key.mpTexture = use.mpInstance;
        key.mbMirrored = use.mMirror.x * use.mMirror.y * use.mMirror.z < 0.0f;
        key.mLightGroup = use.mLightGroup.GetCRC();
    }
    key.mAlphaMode = obj.mTriangleSetInstances[size_t(index)].mAlphaMode;
    key.mGlow = set.mGlowIntensity;
    key.mFeatures = features;
    key.mbDoubleSided = set.mbDoubleSided;
    key.mStart = set.mStartIndex;
    key.mNumPrimitives = set.mNumPrimitives;
    key.mMinIndex = set.mMinVertIndex;
    key.mMaxIndex = set.mMaxVertIndex;
    key.mNumStrips = set.mTriStrips.GetSize();
    key.mpStrips = key.mNumStrips ? &set.mTriStrips[0] : nullptr;
    return true;
}

// What the set's lights were last set from (unknown without their group).
static void NoteLights(RenderObject_Mesh::DrawCache::Set& kept, const Q5EffectLightsInterface& lights,
                       const Q5EffectLightsInterface::Params& params, const Symbol& group, Node* node) {
    kept.mbLightsKnown = false;
    if (!lights.mpLightGroup || lights.mLightGroupName != group) return;
    const Transform& global = node->GetGlobalTransform();
    kept.mLightParams = params;
    kept.mpLightGroup = lights.mpLightGroup;
    kept.mLightChangeCount = lights.mpLightGroup->GetChangeCount();
    kept.mLightsAt = params.mLightGroupPosition * global.mRot + global.mTrans;
    Ptr<LightInstance> local;
    lights.mpLightGroup->FindLightLocalAmbient(kept.mLightsAt, local);
    kept.mbHadLocalAmbient = bool(local);
    kept.mbLightsKnown = true;
}

void RenderObject_Mesh::KeepInstances(const RenderParameters& params, D3DMesh* mesh) {
    DrawCache& c = *mpDrawCache;
    c.mbRecording = false;
    c.mbValid = false;
    if (c.mbMissedAdd) return;
    DrawCache::MakeObjectKey(*this, params, mesh, c.mKey);
    const int numSets = c.mKey.mNumSets;
    c.ReleaseTextures();   // none of the old instances is in a list of this frame
    c.mSets.resize(size_t(numSets));
    Node* node = mpAgent->GetNode();
    for (int i = 0; i < numSets; ++i) {
        DrawCache::Set& kept = c.mSets[size_t(i)];
        kept.mKey = DrawCache::SetKey();
        SetTextureUse use;
        if (!DrawCache::MakeSetKey(*this, mesh, i, params, kept.mKey, use)) return;
        D3DMesh::TriangleSet& set = mesh->mTriangleSets[i];
        NoteLights(kept, mTriangleSetInstances[size_t(i)].mLights, LightParamsOf(set, set.mbToonRendering),
                   use.mLightGroup, node);
    }

    // The records are copied whole; the lists of each are copied after them.
    size_t streams = 0, draws = 0;
    for (const DrawCache::Recorded& r : c.mRecorded) {
        for (const Q5RenderStream* s = r.mpInst->mpStreams; s; s = s->mpNext) ++streams;
        for (const Q5RenderDrawCall* d = r.mpInst->mpDrawCalls; d; d = d->mpNext) ++draws;
    }
    c.mAdded.clear();
    c.mAdded.reserve(c.mRecorded.size());
    c.mStreams.clear();
    c.mStreams.reserve(streams);
    c.mDrawCalls.clear();
    c.mDrawCalls.reserve(draws);
    c.mbHasMatrices = c.mbHasScreen = false;
    const Q5EffectParameterInterface* matricesFrom = nullptr;
    const Q5EffectParameterInterface* screenFrom = nullptr;
    Q5EffectAEScreenSpaceInterface* screen = nullptr;
    std::vector<const Q5EffectParameterInterface*> texturesFrom(size_t(numSets), nullptr);
    for (const DrawCache::Recorded& r : c.mRecorded) {
        if (r.mSet < 0 || r.mSet >= numSets) return;
        DrawCache::Set& kept = c.mSets[size_t(r.mSet)];
        TriangleSetInstance& setInst = mTriangleSetInstances[size_t(r.mSet)];
        Q5RenderInst inst = *r.mpInst;
        const unsigned int variance = inst.CommitParameters();
        for (int k = 0; k < Q5RenderInst::kNumInterfaces; ++k) {
            Q5EffectParameterInterface* from = inst.mpInterfaces[k];
            if (!from) continue;
            switch (k) {
            case eEffectInterface_Matrices:
                if (!matricesFrom) {
                    c.mMatrices = *static_cast<Q5EffectMatricesInterface*>(from);
                    matricesFrom = from;
                    c.mbHasMatrices = true;
                }
                if (from != matricesFrom) return;
                inst.mpInterfaces[k] = &c.mMatrices;
                break;
            case eEffectInterface_AEScreenSpace:
                if (!screenFrom) {
                    screen = KeptScreenSpace();
                    if (!screen || !screen->SameValues(*static_cast<Q5EffectAEScreenSpaceInterface*>(from))) return;
                    screenFrom = from;
                    c.mbHasScreen = true;
                }
                if (from != screenFrom) return;
                inst.mpInterfaces[k] = screen;
                break;
            case eEffectInterface_Textures:
                if (!texturesFrom[size_t(r.mSet)]) {
                    kept.mpTextures = AcquireKeptTextures(*static_cast<Q5EffectTexturesInterface*>(from));
                    texturesFrom[size_t(r.mSet)] = from;
                }
                if (from != texturesFrom[size_t(r.mSet)]) return;
                // Applying reads the record only: shared, it is never written.
                inst.mpInterfaces[k] = const_cast<Q5EffectTexturesInterface*>(kept.mpTextures);
                break;
            case eEffectInterface_Material:
                if (from != &setInst) return;
                break;
            case eEffectInterface_Lights:
                if (from != &setInst.mLights) return;
                break;
            default:
                return;   // made per frame: not kept
            }
        }
        // The lists in their order, front first.
        Q5RenderStream** streamLink = &inst.mpStreams;
        for (const Q5RenderStream* s = r.mpInst->mpStreams; s; s = s->mpNext) {
            c.mStreams.push_back({s->mpVertexBuffer, nullptr});
            *streamLink = &c.mStreams.back();
            streamLink = &c.mStreams.back().mpNext;
        }
        Q5RenderDrawCall** drawLink = &inst.mpDrawCalls;
        for (const Q5RenderDrawCall* d = r.mpInst->mpDrawCalls; d; d = d->mpNext) {
            c.mDrawCalls.push_back({d->mStart, d->mNumPrimitives, d->mPrimitiveType, nullptr});
            *drawLink = &c.mDrawCalls.back();
            drawLink = &c.mDrawCalls.back().mpNext;
        }
        inst.mpNext = nullptr;
        c.mAdded.push_back({r.mList, r.mPass, r.mSet, inst, variance});
    }
    c.mRecorded.clear();
    c.mbValid = true;
    c.mEpoch = Arena().GetEpoch();
}

bool RenderObject_Mesh::AddKeptInstances(const RenderParameters& params, D3DMesh* mesh) {
    DrawCache* cache = mpDrawCache.get();
    const unsigned int epoch = Arena().GetEpoch();
    if (!cache || !cache->mbValid || cache->mEpoch == epoch) return false;
    DrawCache& c = *cache;
    if (!DrawCache::Keepable(*this, params, mesh)) return false;
    if (mbEffectParametersDirty) _RebuildEffectParameters();
    DrawCache::ObjectKey key;
    DrawCache::MakeObjectKey(*this, params, mesh, key);
    if (!(key == c.mKey) || size_t(key.mNumSets) != c.mSets.size()) return false;
    if (c.mbHasScreen && !KeptScreenSpace()) return false;

    // Each set's parameters brought up to date as a built frame would, and
    // compared with the kept ones.
    const bool colour = params.mPasses.SharesPass(Q5RenderPasses::smColorPasses);
    Node* node = mpAgent->GetNode();
    LightGroup* askedGroup = nullptr;
    bool groupHasLocal = false;
    for (int i = 0; i < key.mNumSets; ++i) {
        DrawCache::Set& kept = c.mSets[size_t(i)];
        DrawCache::SetKey setKey;
        SetTextureUse use;
        if (!DrawCache::MakeSetKey(*this, mesh, i, params, setKey, use) || !(setKey == kept.mKey)) return false;
        if (!setKey.mbVisible) continue;
        D3DMesh::TriangleSet& set = mesh->mTriangleSets[i];
        set.mLightingGroup = Symbol::EmptySymbol;
        if (setKey.mbHidden || !colour) continue;
        TriangleSetInstance& setInst = mTriangleSetInstances[size_t(i)];
        const Color diffuse(1.0f, 1.0f, 1.0f, mbConstantAlpha ? std::clamp(mAlphaStreamValue, 0.0f, 1.0f) : 1.0f);
        if (setInst.mDiffuseColor != diffuse) {
            setInst.mDiffuseColor = diffuse;
            setInst.Commit();
        }
        const Q5EffectLightsInterface::Params lightParams = LightParamsOf(set, set.mbToonRendering);
        // Light-mapped lights take their variance from the lights' own
        // switches, which change without the group knowing: set every frame.
        bool lightsHold = kept.mbLightsKnown && !kept.mbHadLocalAmbient && !setInst.mLights.mbLightMapped &&
                          setInst.mLights.mpLightGroup == kept.mpLightGroup &&
                          setInst.mLights.mLightGroupName == use.mLightGroup &&
                          kept.mpLightGroup->GetChangeCount() == kept.mLightChangeCount &&
                          SameLightParams(lightParams, kept.mLightParams);
        // A local ambient light's colour is read each time they are set: any
        // one in the group sets them again (sets mostly share the group: asked once).
        if (lightsHold) {
            if (kept.mpLightGroup != askedGroup) {
                askedGroup = kept.mpLightGroup;
                groupHasLocal = askedGroup->HasLightLocalAmbient();
            }
            lightsHold = !groupHasLocal;
        }
        if (!lightsHold) {
            const float alpha = mbConstantAlpha ? mAlphaStreamValue : 1.0f;
            setInst.mLights.SetLightsForAgent(mpAgent, lightParams, alpha, use.mLightGroup);
            setInst.mLights.Commit();
            NoteLights(kept, setInst.mLights, lightParams, use.mLightGroup, node);
        }
        if (kept.mpTextures) {
            Q5EffectTexturesInterface fresh;
            FillTexturesInterface(set, use, fresh);
            if (!fresh.SameValues(*kept.mpTextures)) return false;
        }
    }
    // The same variance and the same effect for every kept instance. Instances
    // of one set differ in their interfaces (a depth pre-pass has fewer), so
    // each has its own; neighbours with the same interfaces share it.
    const DrawCache::Added* last = nullptr;
    unsigned int variance = 0;
    for (DrawCache::Added& a : c.mAdded) {
        if (!last || last->mSet != a.mSet ||
            !std::equal(std::begin(a.mInst.mpInterfaces), std::end(a.mInst.mpInterfaces),
                        std::begin(last->mInst.mpInterfaces)))
            variance = a.mInst.CommitParameters();
        last = &a;
        if (variance != a.mVariance) return false;
        if (mesh->mTriangleSets[a.mSet].GetEffect(a.mPass, variance) != a.mInst.mpEffect) return false;
    }
    Q5RenderInstManager* manager = params.mpRenderInstManager;
    for (DrawCache::Added& a : c.mAdded) manager->AddRenderInst(a.mList, &a.mInst);
    c.mEpoch = epoch;
    return true;
}

// ---- Selection box

bool RenderObject_Mesh::RenderSelectionBox() {
    static const Symbol kExtentsMin("Extents Min"), kExtentsMax("Extents Max");
    if (!mpAgent) return false;
    Node* node = mpAgent->GetNode();
    // Looked up, never created: asking for the box must not attach an after-effect object.
    AfterEffect* fx = node ? node->GetObjData<AfterEffect>(Symbol::EmptySymbol, false) : nullptr;
    PropertySet* props = mpAgent->GetPropertySet();
    if (!fx || !fx->mSelectable || !props) return false;
    const Vector3* lo = props->GetKeyValuePtr<Vector3>(kExtentsMin, PropertySet::eSearchParents);
    const Vector3* hi = props->GetKeyValuePtr<Vector3>(kExtentsMax, PropertySet::eSearchParents);
    Scene* scene = mpAgent->GetScene();
    Ptr<Camera> camera = scene ? scene->GetViewCamera() : Ptr<Camera>();
    if (!lo || !hi || !camera) return false;
    const Transform& xform = node->GetGlobalTransform();
    float minX = 9999.0f, minY = 9999.0f, maxX = -9999.0f, maxY = -9999.0f;
    for (int c = 0; c < 8; ++c) {
        const Vector3 corner((c & 1) ? hi->x : lo->x, (c & 2) ? hi->y : lo->y, (c & 4) ? hi->z : lo->z);
        const Vector3 v = camera->WorldPosToViewportPos(corner * xform);
        if (v.z <= 0.0f) return false;
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    Q5RenderViewport vp;
    RenderDevice::GetCurrentViewport(vp);
    const int x0 = int(minX * float(vp.mWidth)), y0 = int(minY * float(vp.mHeight));
    const int w = int(maxX * float(vp.mWidth)) - x0, h = int(maxY * float(vp.mHeight)) - y0;
    if (w <= 0 || h <= 0) return false;
    GetRenderServices().mMeshObject.mDrawAlphaCircle(x0, y0, w, h);
    return true;
}
