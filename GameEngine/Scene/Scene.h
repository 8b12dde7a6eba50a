// Scenes: at once the "scene" resource (presentation settings, referenced
// scenes and one record per agent) and the run-time home of its agents, render
// objects, viewports and camera layers. Requests to open, add and remove scenes
// are deferred to UpdateScenes.
#pragma once

#include <cstdint>

#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Containers/DCArray.h"
#include "Containers/FlatKeyTable.h"
#include "Containers/LinkedListBase.h"
#include "Foundation/Color.h"
#include "Foundation/Service.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"
#include "Scene/SoundReverbPreset.h"

class FunctionBase;
class LightGroup;
class LightInstance;
class Q5CullingModeInterface;
class Q5RenderInstManager;
class Q5RenderPasses;
class Q5RenderShadowLightManager;
class RenderObject_Viewport;
class SceneRenderObject;
class WalkBoxes;

class Scene : public WeakPointerID, public ListNode<Scene, 0> {
public:
    // One record per agent name: the agent's scene properties and, once made, the agent.
    struct AgentInfo : public ListNode<AgentInfo, 0> {
        AgentInfo() = default;
        AgentInfo(const AgentInfo&) = delete;
        AgentInfo& operator=(const AgentInfo&) = delete;

        // Gives, at every level of the reference tree below scene, the record
        // named like this one its source scene (target: the record of scene).
        void DeepReferenceFixUp(Handle<Scene> scene, AgentInfo* target);
        // Forgets the runtime set, or keeps it for the next visit and for saving.
        void ReleaseRuntimeProperties(Ptr<Scene> scene);
        bool IsTransient() const;

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
        static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void* pUserData);

        // The walk itself; path holds the scenes above x, so loops are refused.
        void DeepReferenceFixUp(const Handle<Scene>& handle, Scene* x, AgentInfo* target,
                                std::vector<const Scene*>& path);

        Ptr<Agent>          mpAgent;
        String              mAgentName;
        Symbol              mAgentNameSymbol;
        PropertySet         mAgentSceneProps;
        Handle<PropertySet> mhRuntimeProps;
        Handle<Scene>       mhSourceScene;
    };

    struct AddSceneInfo {
        String mSceneName;
        String mEntryPoint;
    };

    // A named stack of cameras; the current camera is the front one.
    class CameraLayer {
    public:
        // The front camera that still exists (dead ones are dropped on the way).
        Ptr<Camera> GetCamera();
        void PushCamera(Ptr<Camera> camera);
        void PopCamera(Ptr<Camera> camera);
        void SetCamera(Ptr<Camera> camera);
        // The camera of the scene's agent of that name.
        void SetCamera(const String& agentName);

        static void* operator new(size_t size);
        static void  operator delete(void* p);

        Scene*                    mpScene = nullptr;
        String                    mName;
        int64_t                   mOwner = 0;   // who made the layer, a unique id
        std::list<WeakPtr<Camera>> mCameraStack;
    };

    // Services of subsystems not built here, injected by the engine and tests.
    // Unset services do nothing; runtime properties then live in the object cache.
    struct Services {
        Service<Handle<PropertySet>(const String& name)> mGetRuntimeProperties;
        Service<void(Handle<PropertySet>& set)>         mReleaseRuntimeProperties;
        Service<void()>                                 mRestoreAgents;           // save-game agent state
        Service<void()>                                 mDeleteAllPaletteClassStatus;
        Service<void()>                                 mShutdownDialogs;         // classic or node-based
        Service<void()>                                 mStopAllMovingAgents;     // physics
        Service<void()>                                 mResetSubtitleSequences;
        Service<void(Agent*, bool)>                     mSetWalkAnimatorHidden;
        Service<void()>                                 mCollectControllers;      // PlaybackController::GarbageCollect
        Service<void(Scene*)>                           mResyncControllers;       // the scene's controllers: eTimeSet
        Service<void(int frames)>                       mDelayRendering;          // at least this many frames

        // Rendering's part of a scene. Each scene (and viewport) gets its own
        // render-instance manager, each scene its shadow-light manager, when made.
        Service<std::shared_ptr<Q5RenderInstManager>()> mCreateRenderInstManager;
        Service<std::shared_ptr<Q5RenderShadowLightManager>(Scene*)> mCreateShadowLightManager;
        // The scene's render objects put their instances into the manager as the
        // camera sees them (flags bit 0: for a viewport); the passes are sorted.
        Service<void(Scene*, Q5RenderInstManager*, Camera*, Q5CullingModeInterface*, const Q5RenderPasses&,
                     int flags)>
            mCollectRenderInstances;
        Service<void(Q5RenderInstManager*)> mClearRenderInstances;   // the frame's end
        // The scene's after-effect settings (and the camera's) go to the
        // after-effect chain before the scene draws.
        Service<void(Scene*, Camera*)> mHandOnAfterEffectSettings;
        // The renderable module's mesh object for an agent (joins the agent's node).
        Service<void(Ptr<Agent>& agent)> mAttachMeshRenderObject;
        // The "Walk Boxes" key callback (its value type is movement's); none: the key is not followed.
        Service<FunctionBase*(Scene*)> mMakeWalkBoxesCallback;
    };

    // Flags word bits.
    enum : int { eExcludeFromSaveGames = 0x1, eStopMotion = 0x2 };

    Scene();
    // A copy is a scene in the start state: nothing is copied.
    Scene(const Scene&);
    Scene& operator=(const Scene&) = delete;
    ~Scene() override;

    // ---- Records and names
    AgentInfo* FindAgentInfo(const Symbol& name);
    void InsertAgentInfo(const String& name, const String& before);
    void GetAgentNames(std::set<String>& names) const;
    Handle<PropertySet> GetAgentSceneProperties(const String& name);
    Handle<PropertySet> GetAgentRuntimeProperties(const String& name);
    String GetRuntimePropertiesName(const AgentInfo* info) const;
    String GetScenePropertiesName(const AgentInfo* info) const;
    // The scene agent: the agent of the record named like the scene (case ignored).
    Agent* GetAgent();
    Handle<Scene> GetSceneHandle() const;
    const String& GetName() const { return mName; }
    void SetName(const String& name) { mName = name; }
    int  GetPriority() const { return mPriority; }
    void SetHidden(bool hidden) { mbHidden = hidden; }
    bool IsHidden() const { return mbHidden; }
    bool IsActive() const { return mbActive; }
    int  GetFlags() const { return mFlags; }
    LinkedListBase<AgentInfo, 0>& GetAgentList() { return mAgentList; }
    const DCArray<HandleLock<Scene>>& GetReferencedScenes() const { return mReferencedScenes; }

    // ---- Agents in scenes
    AgentInfo* AddAgent(const String& name, Handle<PropertySet>& classProps, const Vector3& pos,
                        const Quaternion& rot, bool transient);
    AgentInfo* AddAgent(const String& name, Handle<PropertySet>& classProps);
    void SetAgentInfoProperties(AgentInfo* info, Handle<PropertySet>& classProps);
    Ptr<Agent> CreateAgent(const String& name, Handle<PropertySet>& classProps, const Vector3& pos,
                           const Quaternion& rot, bool transient);
    void CreateAgentFromAgentInfo(AgentInfo* info);
    void RenameAgent(Ptr<Agent> agent, const String& name);
    // Flag bits: 0x1 position, orientation and attachment; 0x2 visibility;
    // any of bits 28-31: the data of the scene the agent comes from.
    void SetAgentInitial(Ptr<Agent> agent, int flags);
    void RestoreAgentToInitial(Ptr<Agent> agent, int flags);
    void RestoreAllAgentsToInitial(int flags);
    void RequestDeleteAgent(Ptr<Agent> agent);
    void DeleteQueuedAgents();
    // The record of this scene whose agent is exactly this one (names may clash in case).
    AgentInfo* FindAgentInfoOf(const Agent* agent);
    // Indexes the record unless another holds its name Symbol.
    void IndexAgentInfo(AgentInfo* info);
    // Takes the record out of the index (a record sharing its name takes its place).
    void UnindexAgentInfo(AgentInfo* info);

    // ---- Referenced scenes
    void Reference(Handle<Scene> scene);
    void CreateReferencedAgents();
    void BuildDeepReferenceAgentParents(AgentInfo* info);
    void ClearDeepReferencedAgents(AgentInfo* info);
    void ClearReferencedAgents();
    void LockReferencedScenes();
    void UnlockReferencedScenes();

    // ---- Life cycle
    static void OpenScene(const String& name, const String& entryPoint);
    static void AddScene(const String& name, const String& entryPoint);
    static void DoPreSceneOpenCallback();
    static void UpdateScenes();
    static void ShutdownAll();
    void Initialize();
    void Shutdown();
    void Preload();
    void SetPriority(int priority);

    // ---- Queries over the active scenes
    static Scene* FindScene(const String& name);
    static bool IsActiveScene(const String& name) { return FindScene(name) != nullptr; }
    static Scene* GetBottomScene();
    static String GetWorldSceneName();

    // ---- Frame hooks and render lists
    // The render stage's calls for the active scenes, in list order: a hidden
    // scene is not prepared, but every scene ends its frame.
    static void PrepareActiveScenesToRender();
    static void RenderEndActiveScenes();
    void PrepareToRender();
    void Render(Camera* camera, Q5CullingModeInterface* culling, const Q5RenderPasses& passes);
    void RenderEnd();
    int  GetViewportCount() const;
    void AddRenderObject(SceneRenderObject* obj);
    void RemoveRenderObject(SceneRenderObject* obj);
    const std::list<SceneRenderObject*>& GetRenderObjects() const { return mRenderObjects; }
    void AddRenderViewport(RenderObject_Viewport* viewport);
    void RemoveRenderViewport(RenderObject_Viewport* viewport);
    const std::vector<RenderObject_Viewport*>& GetViewports() const { return mViewports; }
    // Made by rendering with the scene (Services::mCreateRenderInstManager).
    Q5RenderInstManager& GetRenderInstManager() { return *mpRenderInstManager; }

    // ---- Lights and light groups
    void AddLightInstance(LightInstance* light);
    // Also leaves the light's groups; a group that no longer exists is not made again.
    void RemoveLightInstance(LightInstance* light);
    LightGroup* CreateLightGroup(const Symbol& name);
    // The group of that name (case ignored); made when missing and create is set, else null.
    LightGroup* GetLightGroup(const Symbol& name, bool create);
    const LinkedListBase<LightInstance, 0>& GetLightInstances() const { return mLightList; }
    const LinkedListBase<LightGroup, 0>& GetLightGroups() const { return mLightGroups; }

    // ---- The scene module: key setters
    static void OnSetupAgent(Ptr<Agent> agent, Handle<PropertySet>& moduleProps);
    void SetAmbientColor(const Color& c) { mAmbientColor = c; }
    const Color& GetAmbientColor() const { return mAmbientColor; }
    Q5RenderShadowLightManager* GetShadowLightManager() const { return mpShadowLightManager.get(); }
    void SetShadowColor(const Color& c) { mShadowColor = c; }
    const Color& GetShadowColor() const { return mShadowColor; }
    void SetStopMotion(bool on) { SetFlag(eStopMotion, on); }
    void SetViewCamera(const String& value);
    void SetWalkBoxes(Handle<WalkBoxes> boxes);
    Handle<WalkBoxes> GetWalkBoxes() const { return Handle<WalkBoxes>(mhWalkBoxes.GetHandleObjectInfo()); }
    void SetExcludeFromSaveGames(bool on) { SetFlag(eExcludeFromSaveGames, on); }
    void SetTimeScale(float scale);
    float GetTimeScale() const { return mTimeScale; }
    void SetInputEnabled(bool on) { mbInputEnabled = on; }
    bool IsInputEnabled() const { return mbInputEnabled; }
    void SetSceneGroup_Master(float v);
    void SetSceneGroup_Voice(float v);
    void SetSceneGroup_SFX(float v);
    void SetSceneGroup_Music(float v);
    void SetSceneGroup_Ambient(float v);
    void SetSceneReverb(SoundReverbPreset preset);
    void SetSceneReverbScale(float scale);
    void SetPreloadable(bool on) { mbPreloadable = on; }
    void SetAfterEffectEnabled(bool on) { mbAfterEffectEnabled = on; }
    void SetGlowClearColor(const Color& c) { mGlowClearColor = c; }
    void Set2DShadowEnabled(bool on) { mb2DShadowEnabled = on; }
    void Set2DShadowSize(float v) { m2DShadowSize = v; }
    void Set2DShadowBIntensity(float v) { m2DShadowBIntensity = v; }
    void Set2DShadowCIntensity(float v) { m2DShadowCIntensity = v; }
    void Set2DShadowZNear(float v) { m2DShadowZMin = v; }
    void Set2DShadowZFar(float v) { m2DShadowZMax = v; }
    void SetFXColorActive(bool on) { mFXColorActive = on; }
    void SetFXColor(const Color& c) { mFXColor = c; }
    void SetFXColorOpacity(float v) { mFXColorOpacity = v; }
    void SetFXLevelsActive(bool on) { mFXLevelsActive = on; }
    void SetFXLevelsBlack(float v) { mFXLevelsBlack = v; }
    void SetFXLevelsWhite(float v) { mFXLevelsWhite = v; }
    void SetFXLevelsIntensity(float v) { mFXLevelsIntensity = v; }
    void SetFogEnabled(bool on) { mbFogEnabled = on; }
    void SetFogColor(const Color& c) { mFogColor = c; }
    void SetFogMinDistance(float v) { mFogNear = v; }
    void SetFogMaxDistance(float v) { mFogFar = v; }
    bool  IsFogEnabled() const { return mbFogEnabled; }
    const Color& GetFogColor() const { return mFogColor; }
    float GetFogMinDistance() const { return mFogNear; }
    float GetFogMaxDistance() const { return mFogFar; }
    void SetFXCartoonActive(bool on) { mbFXCartoonEnabled = on; }
    void SetFXCartoonSize(float v) { mFXCartoonSize = v; }
    bool IsFXCartoonEnabled() const { return mbFXCartoonEnabled; }
    float GetFXCartoonSize() const { return mFXCartoonSize; }

    // ---- Camera layers and the view camera
    CameraLayer* CreateCameraLayer(const String& name, int64_t owner);
    void DestroyCameraLayer(const String& name, int64_t owner);
    Ptr<Camera> GetViewCamera();
    void SetViewCamera(Ptr<Camera> camera);
    void PushViewCamera(Ptr<Camera> camera);
    void PopViewCamera(Ptr<Camera> camera);
    void DoCameraChangeCallback();
    std::vector<String>& GetCameraChangeCallbacks() { return mCameraChangeCallbacks; }
    const std::vector<CameraLayer*>& GetCameraLayers() const { return mCameraLayers; }

    // ---- Type glue: the "scene" resource
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                const MetaMemberDescription* pMember, void* pUserData);

    // ---- Statics
    static LinkedListBase<Scene, 0> msActiveSceneList;
    static String mDoOpenSceneName;
    static String mDoOpenSceneNameEntryPoint;
    static std::vector<AddSceneInfo> mAddedSceneInfo;
    static std::vector<String> mRemoveScenes;

    static const Symbol& kSceneStartPosKey;
    static const Symbol& kSceneStartRotKey;
    static const Symbol& kSceneStartVisibilityKey;
    static const Symbol& kSceneTransientKey;
    static const Symbol& kSceneAttachedKey;
    static const Symbol& kSceneAttachedAgentKey;
    static const Symbol& kSceneAttachedNodeKey;

    // ---- Described members (file order for those written)
    float  mTimeScale = 1.0f;
    bool   mbActive = false;
    bool   mbHidden = false;
    String mName;
    LinkedListBase<AgentInfo, 0> mAgentList;
    DCArray<HandleLock<Scene>> mReferencedScenes;
    bool   mbAfterEffectEnabled = false;
    Color  mGlowClearColor = Color::Black;
    bool   mb2DShadowEnabled = false;
    float  m2DShadowSize = 0.0f;
    float  m2DShadowCIntensity = 0.0f;
    float  m2DShadowBIntensity = 0.0f;
    float  m2DShadowZMin = 0.0f;
    float  m2DShadowZMax = 0.0f;
    bool   mFXColorActive = false;
    Color  mFXColor{0.0f, 0.0f, 0.0f, 1.0f};
    float  mFXColorOpacity = 0.0f;
    bool   mFXLevelsActive = false;
    float  mFXLevelsBlack = 0.0f;
    float  mFXLevelsWhite = 0.0f;
    float  mFXLevelsIntensity = 0.0f;

private:
    void SetFlag(int bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }
    void RemoveAgentInfo(AgentInfo* info);
    void FreeRecordAgent(AgentInfo* info);
    bool SerializeAgentInfos(MetaStream* stream);
    void LockReferencedScenes(int delta, std::vector<const Scene*>& path);
    // The deep-reference walks; owner (when known) is the scene holding the record.
    static void BuildDeepParents(AgentInfo* info, const Scene* owner);
    static void ClearDeepParents(AgentInfo* info, const Scene* owner);
    void CallSceneFunction(const char* function);
    void DeleteLightGroups();
    CameraLayer* GetOwnCameraLayer() const { return mCameraLayers.empty() ? nullptr : mCameraLayers.back(); }

    std::vector<String> mCameraChangeCallbacks;
    bool   mbInputEnabled = true;
    bool   mbPreloadable = true;
    bool   mbPrepared = false;
    bool   mbShuttingDown = false;
    std::shared_ptr<Q5RenderInstManager> mpRenderInstManager;
    std::shared_ptr<Q5RenderShadowLightManager> mpShadowLightManager;
    // Records by name in one flat array: removing one costs the same however
    // many there are, where a tree walks to its root and rebalances.
    FlatKeyTable<AgentInfo> mAgentIndex;
    int    mNumUnindexedAgentInfos = 0;   // records whose name another record holds in the index
    int    mFlags = 0;
    Color  mAmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color  mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    int    mPriority = 0;
    WeakPtr<Camera> mpViewCamera;
    std::vector<CameraLayer*> mCameraLayers;   // newest first; the scene's own layer last
    // Weak: a second request for one agent, or an agent freed meanwhile, reads empty.
    std::vector<WeakPtr<Agent>> mDeleteQueue;
    // By layer, in order of joining within a layer; the index finds an
    // object's place and each layer's first object, so joining and leaving
    // cost a look-up, not a walk.
    std::list<SceneRenderObject*> mRenderObjects;
    struct RenderObjectPlace {
        std::list<SceneRenderObject*>::iterator mIt;
        int mLayer;
    };
    std::unordered_map<const SceneRenderObject*, RenderObjectPlace> mRenderObjectIndex;
    struct LayerRun {
        std::list<SceneRenderObject*>::iterator mFirst;
        int mCount;
    };
    std::map<int, LayerRun> mLayerRuns;
    std::vector<RenderObject_Viewport*> mViewports;
    LinkedListBase<LightInstance, 0> mLightList;
    LinkedListBase<LightGroup, 0> mLightGroups;
    HandleLock<WalkBoxes> mhWalkBoxes;   // a handle: the walk boxes' type stays movement's
    HandleObjectInfo* mpCacheRecord = nullptr;
    bool   mbFXCartoonEnabled = false;
    float  mFXCartoonSize = 0.0f;
    bool   mbFogEnabled = false;
    Color  mFogColor{0.0f, 0.0f, 0.0f, 1.0f};
    float  mFogNear = 0.0f;
    float  mFogFar = 0.0f;
};
