// The scene life cycle: deferred requests carried out by UpdateScenes, one
// scene's activation and shutdown, the active list with its queries, queued
// agent deletion and the scene's part in each rendered frame.
#include <algorithm>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "Scene/Camera.h"
#include "Scene/RenderObject_Viewport.h"
#include "Scene/Scene.h"
#include "Scene/SceneRenderObject.h"
#include "Scene/SceneServices.h"
#include "Scene/Trigger.h"
#include "Script/ScriptManager.h"
#include "lua.h"

// What this file needs of the layers above it.
static Scene::Services& Above() { return GetSceneServices().mScene; }

template <class RenderObject>
static bool AgentHidden(const RenderObject* obj) { return obj->GetAgent() && obj->GetAgent()->IsHidden(); }

// ---- Requests

void Scene::OpenScene(const String& name, const String& entryPoint) {
    mDoOpenSceneName = name;
    mDoOpenSceneNameEntryPoint = entryPoint;
}

void Scene::AddScene(const String& name, const String& entryPoint) {
    for (const AddSceneInfo& a : mAddedSceneInfo)
        if (a.mSceneName == name) return;
    mAddedSceneInfo.push_back({name, entryPoint});
}

void Scene::DoPreSceneOpenCallback() {
    if (ScriptManager::ExistFunction("EngineOnScenePreOpen")) {
        const int ref = ScriptManager::ReferenceFunction("EngineOnScenePreOpen");
        if (const char* error = ScriptManager::CallFunctionNoThread(ref, mDoOpenSceneName))
            ConsoleMessage(0, "ScriptError") << "DoPreSceneOpenCallback: " << error << "\n";
        ScriptManager::UnReferenceFunction(ref);
    }
    PropertySet::UpdatePropertyChanges();
}

void Scene::RequestDeleteAgent(Ptr<Agent> agent) {
    if (mbShuttingDown) {
        ConsoleMessage(0) << "Unable to delete agent; scene is shutting down.\n";
        return;
    }
    if (!agent) return;
    // A second request for the same agent within the frame is the same request.
    if (agent->mbDeleteQueued) return;
    agent->mbDeleteQueued = true;
    mDeleteQueue.emplace_back(agent.get());
}

// Calls the script function, when defined, with the scene's script object.
void Scene::CallSceneFunction(const char* function) {
    lua_State* L = ScriptManager::GetState();
    int index = 0;
    if (!L || !ScriptManager::PushFunction(L, function, index)) return;
    if (Ptr<ScriptObject> so =
            ScriptManager::RetrieveScriptObject(this, MetaClassDescription_Typed<Scene>::GetMetaClassDescription()))
        so->PushTable(L, false);
    if (const char* error = ScriptManager::ExecuteNoThread(L, index))
        ConsoleMessage(0, "ScriptError") << function << ": " << error << "\n";
    lua_settop(L, index - 1);
}

// ---- The frame's scene stage

void Scene::UpdateScenes() {
    for (Scene* s : msActiveSceneList) s->DeleteQueuedAgents();
    if (!mDoOpenSceneName.empty() || !mRemoveScenes.empty()) ScriptManager::GarbageCollect(1);
    if (ScriptManager::GetState()) {
        if (!mDoOpenSceneName.empty()) {
            // Taken before the scene opens: an open that its entry point, its
            // set-up or "EngineOnSceneOpenFinished" requests waits for the next frame.
            const String name = mDoOpenSceneName;
            const String entryPoint = mDoOpenSceneNameEntryPoint;
            mDoOpenSceneName.clear();
            mDoOpenSceneNameEntryPoint.clear();
            Metrics::ResetScriptGarbageCollectStats();
            ShutdownAll();
            const Handle<Scene> handle(name);
            if (Scene* scene = handle.GetObject()) {
                ++HandleObjectInfo::smCurrentFrame;
                ++HandleObjectInfo::smCurrentLockFrame;
                scene->Initialize();
                if (!entryPoint.empty()) ScriptManager::Execute(entryPoint);
                scene->CallSceneFunction("EngineOnSceneOpenFinished");
                if (Above().mResetSubtitleSequences) Above().mResetSubtitleSequences();
                scene->Preload();
            }
        }
        // Requests made by the entry points below wait for the next frame.
        std::vector<AddSceneInfo> adds;
        adds.swap(mAddedSceneInfo);
        for (const AddSceneInfo& add : adds) {
            const Handle<Scene> handle(add.mSceneName);
            Scene* scene = handle.GetObject();
            if (!scene) continue;
            if (!scene->mbActive) {
                scene->Initialize();
                scene->Preload();
            }
            if (!add.mEntryPoint.empty()) ScriptManager::Execute(add.mEntryPoint);
            scene->CallSceneFunction("EngineOnSceneAddFinished");
        }
    }
    std::vector<String> removes;
    removes.swap(mRemoveScenes);
    for (const String& name : removes)
        if (Scene* scene = FindScene(name)) scene->Shutdown();
}

// ---- One scene

void Scene::Initialize() {
    if (mbActive) {
        ConsoleMessage(0) << "Scene \"" << mName << "\" is already active, can't initialize twice!\n";
        return;
    }
    mbShuttingDown = false;
    if (mpCacheRecord) {
        mpCacheRecord->ModifyHandleCount(1);
        mpCacheRecord->ModifyLockCount(1);
    }
    CreateCameraLayer(mName, 0);
    if (AgentInfo* own = FindAgentInfo(Symbol(mName)); own && !own->mpAgent) CreateAgentFromAgentInfo(own);
    LockReferencedScenes();
    CreateReferencedAgents();
    for (AgentInfo* r : mAgentList) {
        if (r->IsTransient() || r->mpAgent || r->mhSourceScene.GetObject()) continue;
        CreateAgentFromAgentInfo(r);
    }
    mbActive = true;
    msActiveSceneList.push_back(this);
    SetPriority(mPriority);
    Agent::SetupNewAgents();
    GetLightGroup(Symbol("default"), true);
}

void Scene::FreeRecordAgent(AgentInfo* info) {
    info->mpAgent->DetatchNode();
    info->ReleaseRuntimeProperties(this);
    Agent::FreeAgent(info->mpAgent);
}

void Scene::Shutdown() {
    const bool wasActive = mbActive;
    mbShuttingDown = true;
    mCameraChangeCallbacks.clear();
    Above().mCollectControllers();
    DeleteLightGroups();
    if (mbActive) UnlockReferencedScenes();
    ClearReferencedAgents();
    DeleteQueuedAgents();
    for (AgentInfo* r = mAgentList.head(); r;) {
        AgentInfo* next = LinkedListBase<AgentInfo, 0>::next(r);
        if (r->mpAgent) {
            FreeRecordAgent(r);
            if (r->IsTransient()) RemoveAgentInfo(r);
        }
        r = next;
    }
    PropertySet::UpdatePropertyChanges();
    msActiveSceneList.remove(this);
    for (CameraLayer* layer : mCameraLayers) delete layer;
    mCameraLayers.clear();
    mpViewCamera = nullptr;
    if (wasActive && mpCacheRecord) {
        mpCacheRecord->ModifyLockCount(-1);
        mpCacheRecord->ModifyHandleCount(-1);
    }
    mbPrepared = false;
    mbActive = false;
}

void Scene::ShutdownAll() {
    if (Above().mDeleteAllPaletteClassStatus) Above().mDeleteAllPaletteClassStatus();
    if (Above().mShutdownDialogs) Above().mShutdownDialogs();
    Trigger::ClearAllAgents();
    if (Above().mStopAllMovingAgents) Above().mStopAllMovingAgents();
    while (!msActiveSceneList.empty()) msActiveSceneList.head()->Shutdown();
}

void Scene::DeleteQueuedAgents() {
    std::vector<WeakPtr<Agent>> queue;
    queue.swap(mDeleteQueue);
    for (WeakPtr<Agent>& queued : queue) {
        if (Agent* agent = queued.get()) agent->mbDeleteQueued = false;
        // The record whose agent this is: a record that only shares the name
        // in another case never stands in for it.
        AgentInfo* info = FindAgentInfoOf(queued.get());
        if (!info) continue;
        FreeRecordAgent(info);
        RemoveAgentInfo(info);
    }
}

void Scene::SetPriority(int priority) {
    mPriority = priority;
    if (!mbActive) return;
    msActiveSceneList.remove(this);
    for (Scene* s : msActiveSceneList) {
        if (s->mPriority <= priority) continue;
        msActiveSceneList.insert(LinkedListBase<Scene, 0>::iterator(s), this);
        return;
    }
    msActiveSceneList.push_back(this);
}

// ---- Queries

Scene* Scene::FindScene(const String& name) {
    for (Scene* s : msActiveSceneList)
        if (s->mName.IsEquivalentTo(name)) return s;
    return nullptr;
}

Scene* Scene::GetBottomScene() {
    for (Scene* s : msActiveSceneList)
        if (!s->mbHidden) return s;
    return nullptr;
}

String Scene::GetWorldSceneName() { return GetBottomScene() ? msActiveSceneList.head()->mName : String(); }

// ---- Frame hooks

void Scene::PrepareActiveScenesToRender() {
    for (Scene* s : msActiveSceneList)
        if (!s->IsHidden()) s->PrepareToRender();
}

void Scene::RenderEndActiveScenes() {
    for (Scene* s : msActiveSceneList) s->RenderEnd();
}

void Scene::PrepareToRender() {
    if (mbPrepared) return;
    for (SceneRenderObject* obj : mRenderObjects)
        if (!AgentHidden(obj)) obj->PrepareToRender();
    mbPrepared = true;
}

void Scene::Preload() {
    if (!mbPreloadable) return;
    ConsoleMessage(2) << "Preloading Scene '" << mName << "' on frame " << HandleObjectInfo::smCurrentFrame
                      << "...\n";
    for (SceneRenderObject* obj : mRenderObjects)
        if (!AgentHidden(obj)) obj->PrepareToRender();
    mbPrepared = true;
}

void Scene::Render(Camera* camera, Q5CullingModeInterface* culling, const Q5RenderPasses& passes) {
    if (mbHidden) return;
    Above().mHandOnAfterEffectSettings(this, camera);
    if (camera) Above().mCollectRenderInstances(this, mpRenderInstManager.get(), camera, culling, passes, 0);
    for (RenderObject_Viewport* vp : mViewports)
        if (!AgentHidden(vp)) vp->Render(passes);
}

void Scene::RenderEnd() {
    if (mpRenderInstManager) Above().mClearRenderInstances(mpRenderInstManager.get());
    for (RenderObject_Viewport* vp : mViewports) vp->RenderEnd();
}

int Scene::GetViewportCount() const {
    return (int)std::count_if(mViewports.begin(), mViewports.end(),
                              [](const RenderObject_Viewport* vp) { return !AgentHidden(vp); });
}
