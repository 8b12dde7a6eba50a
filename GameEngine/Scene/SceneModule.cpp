// The scene module: the scene agent's keys and the setters they drive, camera
// layers, the view camera and the camera-change script functions.
#include <algorithm>

#include "Containers/Method1.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/GPool.h"
#include "Game/GameEngine.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/SceneInstData.h"
#include "Scene/SceneServices.h"
#include "Script/ScriptManager.h"
#include "lua.h"

// What this file needs of the layers above it.
static Scene::Services& Above() { return GetSceneServices().mScene; }

// ---- The module

void Scene::OnSetupAgent(Ptr<Agent> agent, Handle<PropertySet>& moduleProps) {
    if (!agent || agent->IsFromReferencedScene()) return;
    PropertySet* props = agent->GetPropertySet();
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    agent->GetNode()->AddObjData(new SceneInstData(agent), Symbol::EmptySymbol);
}

template <class T, class M>
static void AddKey(PropertySet* props, const char* key, Scene* scene, M method) {
    props->AddCallback(Symbol(key), new Method1<Scene, T>(scene, method));
}

SceneInstData::SceneInstData(Ptr<Agent> agent) : mpAgent(agent), mpScene(agent->GetScene()) {
    PropertySet* props = agent->GetPropertySet();
    Scene* s = mpScene;
    if (!props || !s) return;
    AddKey<Color>(props, "Ambient Color", s, &Scene::SetAmbientColor);
    AddKey<Color>(props, "Shadow Color", s, &Scene::SetShadowColor);
    AddKey<bool>(props, "Scene Enable Stop Motion", s, &Scene::SetStopMotion);
    AddKey<String>(props, "Active Camera", s, static_cast<void (Scene::*)(const String&)>(&Scene::SetViewCamera));
    if (FunctionBase* walkBoxes = Above().mMakeWalkBoxesCallback(s)) props->AddCallback(Symbol("Walk Boxes"), walkBoxes);
    AddKey<int>(props, "Scene Render Priority", s, &Scene::SetPriority);
    AddKey<bool>(props, "Exclude From Save Games", s, &Scene::SetExcludeFromSaveGames);
    AddKey<float>(props, "Scene Time Scale", s, &Scene::SetTimeScale);
    AddKey<bool>(props, "Scene Input Enabled", s, &Scene::SetInputEnabled);
    AddKey<float>(props, "Scene Audio: Master", s, &Scene::SetSceneGroup_Master);
    AddKey<float>(props, "Scene Audio: Voice", s, &Scene::SetSceneGroup_Voice);
    AddKey<float>(props, "Scene Audio: SFX", s, &Scene::SetSceneGroup_SFX);
    AddKey<float>(props, "Scene Audio: Music", s, &Scene::SetSceneGroup_Music);
    AddKey<float>(props, "Scene Audio: Ambient", s, &Scene::SetSceneGroup_Ambient);
    AddKey<SoundReverbPreset>(props, "Scene Audio Reverb", s, &Scene::SetSceneReverb);
    AddKey<float>(props, "Scene Audio Reverb Scale", s, &Scene::SetSceneReverbScale);
    AddKey<bool>(props, "Scene Preloadable", s, &Scene::SetPreloadable);
    AddKey<bool>(props, "After Effects Enabled", s, &Scene::SetAfterEffectEnabled);
    AddKey<Color>(props, "Glow Clear Color", s, &Scene::SetGlowClearColor);
    AddKey<bool>(props, "2D Shadow Enabled", s, &Scene::Set2DShadowEnabled);
    AddKey<float>(props, "2D Shadow Size", s, &Scene::Set2DShadowSize);
    AddKey<float>(props, "2D Shadow Background Intensity", s, &Scene::Set2DShadowBIntensity);
    AddKey<float>(props, "2D Shadow Contour Intensity", s, &Scene::Set2DShadowCIntensity);
    AddKey<float>(props, "2D Shadow Min Z", s, &Scene::Set2DShadowZNear);
    AddKey<float>(props, "2D Shadow Max Z", s, &Scene::Set2DShadowZFar);
    AddKey<bool>(props, "FX Color Enabled", s, &Scene::SetFXColorActive);
    AddKey<Color>(props, "FX Color Tint", s, &Scene::SetFXColor);
    AddKey<float>(props, "FX Color Opacity", s, &Scene::SetFXColorOpacity);
    AddKey<bool>(props, "FX Levels Enabled", s, &Scene::SetFXLevelsActive);
    AddKey<float>(props, "FX Levels Black Point", s, &Scene::SetFXLevelsBlack);
    AddKey<float>(props, "FX Levels White Point", s, &Scene::SetFXLevelsWhite);
    AddKey<float>(props, "FX Levels Intensity", s, &Scene::SetFXLevelsIntensity);
    AddKey<bool>(props, "Fog Enabled", s, &Scene::SetFogEnabled);
    AddKey<Color>(props, "Fog Color", s, &Scene::SetFogColor);
    AddKey<float>(props, "Fog Near Plane", s, &Scene::SetFogMinDistance);
    AddKey<float>(props, "Fog Far Plane", s, &Scene::SetFogMaxDistance);
    AddKey<bool>(props, "FX Cartoon Enabled", s, &Scene::SetFXCartoonActive);
    AddKey<float>(props, "FX Cartoon Size", s, &Scene::SetFXCartoonSize);
    props->CallAllCallbacks(s);
}

SceneInstData::~SceneInstData() {
    if (mpAgent && mpScene)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(mpScene);
    mpAgent = nullptr;
}

// ---- Setters with more than a store

void Scene::SetTimeScale(float scale) {
    if (scale == mTimeScale) return;
    mTimeScale = scale;
    Above().mResyncControllers(this);
}

static void SetIfNotNegative(float& target, float v) {
    if (v >= 0.0f) target = v;
}

void Scene::SetSceneGroup_Master(float v) { SetIfNotNegative(GameEngine::mSceneMaster, v); }
void Scene::SetSceneGroup_Voice(float v) { SetIfNotNegative(GameEngine::mSceneVoice, v); }
void Scene::SetSceneGroup_SFX(float v) { SetIfNotNegative(GameEngine::mSceneSFX, v); }
void Scene::SetSceneGroup_Music(float v) { SetIfNotNegative(GameEngine::mSceneMusic, v); }
void Scene::SetSceneGroup_Ambient(float v) { SetIfNotNegative(GameEngine::mSceneAmbient, v); }
void Scene::SetSceneReverbScale(float v) { SetIfNotNegative(GameEngine::mSceneReverbScale, v); }

void Scene::SetSceneReverb(SoundReverbPreset preset) {
    if (preset.mPreset >= 0) GameEngine::mSceneReverb = preset.mPreset;
}

void Scene::SetViewCamera(const String& value) {
    const size_t colon = value.find(':');
    const String layerName = colon == String::npos ? value : String(value.substr(0, colon));
    const String agentName = colon == String::npos ? value : String(value.substr(colon + 1));
    if (layerName.empty()) return;
    // Snapshot: setting a camera runs script functions.
    const std::vector<CameraLayer*> layers = mCameraLayers;
    for (CameraLayer* layer : layers) {
        if (std::find(mCameraLayers.begin(), mCameraLayers.end(), layer) == mCameraLayers.end()) continue;
        if (layer->mName != layerName) continue;
        if (layer == GetOwnCameraLayer() && agentName.empty()) continue;
        layer->SetCamera(agentName);
    }
}

// ---- Camera layers

static GPool& CameraLayerPool() {
    static GPool* sPool = new GPool(true, "Scene::CameraLayer", (int)sizeof(Scene::CameraLayer), 32, 32);
    return *sPool;
}

void* Scene::CameraLayer::operator new(size_t size) { return CameraLayerPool().Alloc((int)size, "Scene::CameraLayer"); }
void Scene::CameraLayer::operator delete(void* p) { CameraLayerPool().Free(p); }

Ptr<Camera> Scene::CameraLayer::GetCamera() {
    while (!mCameraStack.empty()) {
        if (Camera* c = mCameraStack.front().get()) return c;
        mCameraStack.pop_front();
    }
    return nullptr;
}

void Scene::CameraLayer::PushCamera(Ptr<Camera> camera) {
    if (!camera || GetCamera() == camera) return;
    mCameraStack.emplace_front(camera.get());
    mpScene->DoCameraChangeCallback();
}

void Scene::CameraLayer::PopCamera(Ptr<Camera> camera) {
    const Ptr<Camera> view = mpScene->GetViewCamera();
    const size_t before = mCameraStack.size();
    mCameraStack.remove_if([&](const WeakPtr<Camera>& w) { return w.get() == camera.get(); });
    if (mCameraStack.size() != before && view == camera) mpScene->DoCameraChangeCallback();
}

void Scene::CameraLayer::SetCamera(Ptr<Camera> camera) {
    if (mCameraStack.size() == 1 && mCameraStack.front().get() == camera.get()) return;
    mCameraStack.clear();
    if (camera) PushCamera(camera);
    else mpScene->DoCameraChangeCallback();
}

void Scene::CameraLayer::SetCamera(const String& agentName) {
    AgentInfo* info = mpScene->FindAgentInfo(Symbol(agentName));
    if (!info) {
        SetCamera(Ptr<Camera>());
        return;
    }
    if (!info->mpAgent) return;
    SetCamera(Ptr<Camera>(info->mpAgent->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false)));
}

Scene::CameraLayer* Scene::CreateCameraLayer(const String& name, int64_t owner) {
    CameraLayer* layer = new CameraLayer();
    layer->mName = name;
    layer->mpScene = this;
    layer->mOwner = owner;
    mCameraLayers.insert(mCameraLayers.begin(), layer);
    return layer;
}

void Scene::DestroyCameraLayer(const String& name, int64_t owner) {
    auto it = std::find_if(mCameraLayers.begin(), mCameraLayers.end(),
                           [&](const CameraLayer* l) { return l->mName == name && l->mOwner == owner; });
    if (it == mCameraLayers.end()) return;
    CameraLayer* layer = *it;
    const Ptr<Camera> view = GetViewCamera();
    const bool wasView = view && layer->GetCamera() == view;
    mCameraLayers.erase(it);
    delete layer;
    if (wasView) DoCameraChangeCallback();
    Above().mDelayRendering(1);
}

Ptr<Camera> Scene::GetViewCamera() {
    if (Camera* cached = mpViewCamera.get()) return cached;
    for (CameraLayer* layer : mCameraLayers)
        if (Ptr<Camera> c = layer->GetCamera()) {
            mpViewCamera = c.get();
            return c;
        }
    return nullptr;
}

void Scene::SetViewCamera(Ptr<Camera> camera) {
    if (CameraLayer* own = GetOwnCameraLayer()) own->SetCamera(camera);
}

void Scene::PushViewCamera(Ptr<Camera> camera) {
    if (CameraLayer* own = GetOwnCameraLayer()) own->PushCamera(camera);
}

void Scene::PopViewCamera(Ptr<Camera> camera) {
    if (CameraLayer* own = GetOwnCameraLayer()) own->PopCamera(camera);
}

void Scene::DoCameraChangeCallback() {
    mpViewCamera = nullptr;
    lua_State* L = ScriptManager::GetState();
    if (!L || mCameraChangeCallbacks.empty()) return;
    const Ptr<Camera> camera = GetViewCamera();
    Agent* agent = camera ? camera->GetAgent() : nullptr;
    if (!agent) return;
    const String cameraName = agent->GetName();
    const std::vector<String> names = mCameraChangeCallbacks;
    for (const String& name : names) {
        if (name.empty()) continue;
        const int top = lua_gettop(L);
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_pushlstring(L, cameraName.data(), cameraName.size());
        if (const char* error = ScriptManager::ExecuteNoThread(L, top + 1))
            ConsoleMessage(0, "ScriptError") << "DoCameraChangeCallback: " << error << "\n";
        lua_settop(L, top);
    }
}
