// The mesh render object: draws one D3DMesh for one agent. It follows the
// agent's render keys, keeps the per-object state the shared mesh cannot hold
// (texture, light-map, triangle-set and vertex-animation instances, its own
// alpha and software-deformed streams) and each frame turns the mesh into
// render instances, one template per object completed per triangle set.
#pragma once

#include <memory>
#include <vector>

#include "Containers/DCArray.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Map.h"
#include "Effects/Q5EffectLightsInterface.h"
#include "Effects/Q5EffectMaterialInterface.h"
#include "Foundation/BoundingBox.h"
#include "Foundation/Color.h"
#include "Foundation/GPool.h"
#include "Foundation/Matrix.h"
#include "Foundation/Service.h"
#include "Foundation/Sphere.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/Handle.h"
#include "Render/CameraFacingTypes.h"
#include "Render/D3DMesh.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/RenderObjectInterface.h"
#include "Render/ShaderParams.h"

class MetaClassDescription;
class MoviePlayer;
class Q5CullingModeInterface;
class Q5EffectMatricesInterface;
class Q5EffectTexturesInterface;
struct Q5RenderInst;
class Q5Texture;
class Q5VertexBuffer;
class AnimationValueInterfaceBase;
class PlaybackController;
class SkeletonInstance;

class RenderObject_Mesh : public ListNode<RenderObject_Mesh, 0>, public RenderObjectInterface, public ShaderParams {
public:
    // The per-object state of one texture of the mesh.
    struct TextureInstance {
        struct AnimatedValues;   // the texture's animation mixers, made by the animation side

        String            mTextureName;
        Symbol            mTextureSymbol;            // of mTextureName, the lookup key
        Symbol            mLightGroup = Symbol("default");
        bool              mbTextureHidden = false;
        bool              mbScriptOverride = false;
        Vector3           mBoneScale{1.0f, 1.0f, 1.0f};
        Vector2           mUVOffset{0.0f, 0.0f};
        Vector2           mUVScale{1.0f, 1.0f};
        float             mUVRotation = 0.0f;
        std::shared_ptr<AnimatedValues> mpAnimatedValues;   // shared by copies, deleted once
        Handle<Q5Texture> mhDrawnTexture;
        MoviePlayer*      mpMoviePlayer = nullptr;   // a movie player drawing into this texture

        // A registered type without members: the generic operations see nothing inside.
        static void InternalGetMetaClassDescription(MetaClassDescription*) {}
    };

    // The per-object state of one triangle set: its material and its lights.
    struct TriangleSetInstance : public Q5EffectMaterialInterface {
        Q5EffectLightsInterface mLights;
        int                     mAlphaMode = 0;
    };

    // The position and normal mixers of one vertex animation, made by the animation side.
    struct VertexAnimationInstance {
        struct Mixers;
        std::shared_ptr<Mixers> mpMixers;
    };

    // What drawing needs from the layers above rendering, handed in at start-up.
    struct Services {
        Service<void(int x, int y, int w, int h)> mDrawAlphaCircle;         // the selection marker
    };

    enum { kMaxBoneMatrices = 256 };

    explicit RenderObject_Mesh(Scene* scene);
    ~RenderObject_Mesh() override;

    // Objects come from the pool "RenderObject_Mesh": 1024 at start, 64 more at a time.
    static void* operator new(size_t size);
    static void  operator delete(void* block);
    static void* operator new(size_t, void* place) { return place; }
    static void  operator delete(void*, void*) {}
    static GPool& smMyGPool;   // never destroyed: blocks may be freed by objects outliving the statics

    // The members the generic operations walk, in the registered order.
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    // ---- RenderObjectInterface
    RenderObject_Mesh* CastToMesh() override { return this; }
    void PrepareToRender() override { PrepareToDraw(); }
    void Render(const RenderParameters& params) override;
    bool RenderSelectionBox() override;
    void DoRender(RenderPass) override {}
    void SetAgent(Ptr<Agent> agent) override;
    bool DoVisibilityTest() override { return mbCulling && mpMesh && !mpMesh->mbDeformable; }
    BoundingBox* GetBoundingBox() override { return &mMeshBoundingBox; }
    float GetObjectScale() override { return mObjectScale; }
    Vector3 GetObjectAxisScale() override { return mAxisScale; }

    // ---- ShaderParams, for the whole object
    Vector3 GetLightGroupPosition() override { return mMeshBoundingSphere.mCenter; }
    float GetLightGroupRaius() override { return mMeshBoundingSphere.mRadius; }
    const Symbol& GetLightGroupName() override { return mLightGroupName; }
    bool GetSelfIlluminated() override { return mbAnySelfIlluminated; }
    bool GetLightMapped() override { return mbAnyLightMapped; }
    // The whole object is always lit as one; whether its mesh asks for that is the mesh's flag.
    bool GetSimpleLighting() override { return true; }
    Color GetAmbientColor() override { return mAverageAmbientColor; }

    // ---- Keys
    void SetMesh(Handle<D3DMesh>& mesh);
    void SetCameraFacing(bool on) { mbCameraFacing = on; }
    void SetCameraFacingType(CameraFacingTypes type) { mCamFacingType = type; }
    void SetGlobalScale(float s) { mObjectScale = s; }
    void SetAxisScale(Vector3 s) { mAxisScale = s; }
    void SetRenderLayerKey(int layer) { SetRenderLayer(layer); }
    void SetZTest(bool on) { mbZTest = on; }
    void SetZWrite(bool on) { mbZWrite = on; }
    void SetZWriteAlpha(bool on) { mbZWriteAlpha = on; }
    void Set3DAlpha(bool on) { mbZ3DAlpha = on; }
    void SetTextureOverrides(const Map<String, String>& overrides);
    void SetLightMapOverrides(const Map<String, String>& overrides);
    void SetLightingGroups(const Map<Symbol, Symbol>& groups);
    void SetAlphaStream(float alpha);
    void SetColorWrite(bool on) { mbColorWrite = on; }
    void SetForceAsAlpha(bool on);
    void SetZFunction(ZTestFunction f) { mZFunc = f; }
    void SetSharedSkeleton(const String& agentName);
    void SetCulling(bool on) { mbCulling = on; }
    void SetCastShadow(bool on) { mbCastShadows = on; }
    void SetReceiveShadow(bool on) { mbReceiveShadowsNew = on; }
    void SetReceiveShadowIntensity(float v);
    void SetCast2DShadow(bool on) { mbCast2DShadows = on; }
    void SetFXRenderCartoon(bool on) { mbFXRenderCartoon = on; }
    void SetFogEnabled(bool on);
    void SetFogColor(const Color& c);
    void SetFogNearPlane(float v);
    void SetFogFarPlane(float v);

    // ---- Queries and script-facing operations
    TextureInstance* GetTextureInstance(const Symbol& name);
    // What a new set of names does to the texture instances: one per name, in
    // order, each showing its own texture; the agent's movie player links again.
    void SetTextureInstances(const std::vector<String>& names);
    bool PrepareToDraw();
    bool IsPreparedToDraw();
    void CreateDynamicAlphaValueStream();
    void AdjustAlphaStream(const Vector3& centre, float radius, float amount);
    float GetAverageAlphaStreamValue();
    D3DMesh* GetMesh() const { return mhD3DMesh.GetObject(); }

    // ---- Animated vertices and textures (defined with the mixers, in the animation layer)
    // File a value into its vertex animation's position or normal mixer, or
    // into its texture instance's mixers; false when refused.
    bool AddAnimatedVertexValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value);
    bool AddAnimatedTextureValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value);
    // The texture channels, names and visibility from their mixers, each frame.
    void UpdateAnimation();
    void RemoveAnimation(PlaybackController* controller);

    // ---- Drawing
    bool RenderTriangleSetFX(const Q5RenderPasses& passes, const Q5RenderInst& templ, Camera* camera,
                             SkeletonInstance* skeleton, D3DMesh::TriangleSet& set, TriangleSetInstance& setInst,
                             const Matrix4* boneMatrices, Q5RenderInstManager* manager,
                             Q5CullingModeInterface* culling, Q5CullingModeInterface* shadowCulling);
    bool IsRenderConstantAlpha() const { return mbConstantAlpha && mAlphaStreamValue >= 0.0f && mAlphaStreamValue < 1.0f; }
    bool GetForceAsAlphaPass() const { return mbConstantAlpha ? true : mbForceAsAlpha; }
    bool GetZWriteAlpha() const;
    bool CheckForceZPass();
    bool GetNeedLocalPreZPass();
    void _RebuildEffectParameters();
    void _UpdateToonOutlineSize();
    void _ApplyQuantizedRange(Q5EffectMatricesInterface& matrices) const;
    // ES 2.0 (shaders) unless the mesh side says otherwise.
    static bool IsOpenGL2Device();

    // Bone matrices of rigidly bound meshes; identity unless a skeleton wrote them this frame.
    static Matrix4 sBoneMatrices[kMaxBoneMatrices];

    // ---- State, in the order the object keeps it
    int                                  mLastSkinningFrame = 0;
    std::vector<TriangleSetInstance>     mTriangleSetInstances;
    Sphere                               mMeshBoundingSphere;
    BoundingBox                          mMeshBoundingBox;
    bool                                 mbQuantizedRange = false;
    float                                mQuantizedOffset = 0.0f;
    float                                mQuantizedScale = 1.0f;
    float                                mQuantizedOutlineStep = 0.0f;
    float                                mToonOutlineWorldSize = 0.0f;
    Symbol                               mLightGroupName;
    bool                                 mbAnySelfIlluminated = false;
    bool                                 mbAnyLightMapped = false;
    Color                                mAverageAmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool                                 mbDraw = true;
    bool                                 mbCameraFacing = false;
    CameraFacingTypes                    mCamFacingType;
    bool                                 mbZTest = true;
    bool                                 mbZWrite = true;
    bool                                 mbZWriteAlpha = false;
    bool                                 mbZ3DAlpha = false;
    ZTestFunction                        mZFunc;
    bool                                 mbColorWrite = true;
    bool                                 mbShowNormals = false;
    bool                                 mbShowTangents = false;
    bool                                 mbShowBounds = false;
    bool                                 mbCulling = true;
    bool                                 mbForceAsAlpha = false;
    bool                                 mbHasGlow = false;
    bool                                 mbHasAlpha = false;
    float                                mObjectScale = 1.0f;
    Vector3                              mAxisScale{1.0f, 1.0f, 1.0f};
    Handle<D3DMesh>                      mhD3DMesh;
    D3DMesh*                             mpMesh = nullptr;
    String                               mSharedSkeletonAgentName;
    bool                                 mbShareSkeleton = false;
    bool                                 mbCastShadows = false;
    bool                                 mbReceiveShadowsNew = true;
    float                                mRecShadowsIntensity = 1.0f;
    bool                                 mbFogEnabled = false;
    Color                                mFogColor{1.0f, 1.0f, 1.0f, 1.0f};
    float                                mFogNearPlane = 10.0f;
    float                                mFogFarPlane = 100.0f;
    bool                                 mbCast2DShadows = false;
    bool                                 mbFXRenderCartoon = false;
    int                                  mRenderMeshID = -1;
    DCArray<TextureInstance>             mTextureInstances;
    DCArray<TextureInstance>             mLightMapTextureInstances;
    std::vector<VertexAnimationInstance> mVertexAnimationInstances;
    Q5VertexBuffer*                      mpAlphaStream = nullptr;      // owned
    std::vector<float>                   mAlphaValues;                 // what mpAlphaStream holds
    Q5VertexBuffer*                      mpSoftwareStream = nullptr;   // owned
    float                                mAlphaStreamValue = -1.0f;
    bool                                 mbConstantAlpha = false;
    bool                                 mbPreparedToDraw = false;
    bool                                 mbVertexPositionsAnimated = false;
    bool                                 mbVertexNormalsAnimated = false;
    bool                                 mbEffectParametersDirty = true;
    float                                mToonCacheOutlineSize = 0.0f;
    Vector3                              mToonCacheLight0;
    Vector3                              mToonCacheLight1;
    Vector3                              mToonCacheLightDir;
    bool                                 mbForceZPassChecked = false;
    bool                                 mbForceZPass = false;

    // The instances of the last frame drawn, kept while what they were made from holds.
    struct DrawCache;
    std::unique_ptr<DrawCache>           mpDrawCache;

private:
    // The steps of RenderTriangleSetFX: the set's texture (false: hidden), where
    // it is drawn, its shadows (false: none to be had), the parameters of the
    // colour passes, its render states and its geometry.
    struct SetTextureUse;
    bool FindSetTexture(D3DMesh::TriangleSet& set, uint32_t features, SetTextureUse& use);
    void AttachPlacement(Q5RenderInst& inst, D3DMesh::TriangleSet& set, Camera* camera, SkeletonInstance* skeleton,
                         const Matrix4* boneMatrices, uint32_t features, const Vector3& boneScale);
    bool AttachShadows(Q5RenderInst& inst, Camera* camera, bool deformable);
    void AttachColorParameters(Q5RenderInst& inst, D3DMesh::TriangleSet& set, TriangleSetInstance& setInst,
                               Camera* camera, const SetTextureUse& use);
    Q5EffectTexturesInterface* NewTexturesInterface(D3DMesh::TriangleSet& set, const SetTextureUse& use);
    void SetDrawStates(Q5RenderInst& inst, const D3DMesh::TriangleSet& set, const TriangleSetInstance& setInst,
                       const Vector3& mirror, bool constAlpha);
    void AddGeometry(Q5RenderInst& inst, const D3DMesh::TriangleSet& set);
    void FillTexturesInterface(D3DMesh::TriangleSet& set, const SetTextureUse& use, Q5EffectTexturesInterface& out);
    // Adds the kept instances again when all they were made from still holds
    // (false: nothing added, build anew); keeps what a built frame added.
    bool AddKeptInstances(const RenderParameters& params, D3DMesh* mesh);
    void KeepInstances(const RenderParameters& params, D3DMesh* mesh);

    // Sizes the instance arrays from the mesh when they do not match it yet.
    void SyncInstancesWithMesh(D3DMesh* mesh);
    void BuildInstances(D3DMesh* mesh);
    bool SetsMatchMesh(const D3DMesh* mesh) const;
};
inline void PtrModifyRefCount(RenderObject_Mesh*, int) {}
