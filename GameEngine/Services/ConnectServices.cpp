// The one place where the layers get what they need of the layers above them:
// every service record is filled in here, at the start of GameEngine::Initialize.
#include "Game/GameEngineServices.h"

#include <algorithm>
#include <chrono>

#include "Acting/Acting.h"
#include "Acting/ActingPaletteClass.h"
#include "Acting/ActorAgentMapper.h"
#include "Acting/ActingCommand.h"
#include "Acting/IdleManager.h"
#include "Acting/Style.h"
#include "Acting/StyleGuide.h"
#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/ChoreInst.h"
#include "Animation/LipSync.h"
#include "Animation/MeshAnimatedValues.h"
#include "Animation/PlaybackController.h"
#include "Audio/Sound.h"
#include "Audio/SoundData.h"
#include "Audio/SoundSystem.h"
#include "ClassicDialog/ClassicDialogServices.h"
#include "ClassicDialog/DialogDialogInstance.h"
#include "ClassicDialog/DialogManager.h"
#include "ClassicDialog/DialogUtils.h"
#include "Containers/Callbacks.h"
#include "ClassicDialog/DialogResource.h"
#include "ClassicDialog/DialogUI.h"
#include "DialogExecution/DlgExecutionServices.h"
#include "Localization/LocalizationServices.h"
#include "DialogExecution/DlgManager.h"
#include "DialogExecution/DlgContext.h"
#include "DialogExecution/DlgContextVisitor.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgGraphServices.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgPrefs.h"
#include "DialogGraph/DlgUtils.h"
#include "Containers/Method1.h"
#include "Effects/Q5AfterEffectManager.h"
#include "Effects/Q5EffectOverlayDraw.h"
#include "Effects/Q5EffectSkinningInterface.h"
#include "Effects/Q5EffectsManager.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"
#include "Game/GameEngine.h"
#include "Game/GameEngineObjects.h"
#include "Game/GameWindow.h"
#include "Game/InputMapper.h"
#include "Game/Platform.h"
#include "GameRules/GameLogic.h"
#include "GameRules/Rule.h"
#include "GameRules/Rules.h"
#include "GameRules/SaveGame.h"
#include "GameRules/SaveLoadManager.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LanguageResProxy.h"
#include "Localization/LocalizationServices.h"
#include "Localization/NoteCategory.h"
#include "Localization/Subtitle.h"
#include "Movement/FootSteps.h"
#include "Movement/Mover.h"
#include "Movement/WalkBoxes.h"
#include "Movement/NavCam.h"
#include "Movement/PathTo.h"
#include "Movement/Physics.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkAnimator.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Platforms/Host/AppleLayer.h"
#include "Platforms/iPhone/GameWindow_iPhone.h"
#include "Platforms/iPhone/Platform_iPhone.h"
#include "Effects/Q5EffectBinary.h"
#include "Render/D3DMesh.h"
#include "Render/Font.h"
#include "Render/RenderObject_Mesh.h"
#include "Render/GameRender.h"
#include "Render/Q5RenderCullingManager.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/Q5RenderResource.h"
#include "Render/Q5RenderShadowLightManager.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5Texture.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_MeshSkinning.h"
#include "Render/RenderObjectInterface.h"
#include "Render/RenderObject_Text.h"
#include "Render/RenderUtility.h"
#include "Scene/Agent.h"
#include "Scene/AgentModules.h"
#include "Scene/Camera.h"
#include "Scene/MoviePlayer.h"
#include "Scene/RenderObject_Viewport.h"
#include "Scene/Scene.h"
#include "Scene/SkeletonInstance.h"
#include "Scene/Trigger.h"
#include "Script/LUAFunction.h"
#include "Script/ScriptManager.h"
#include "Shell/iPhone_Shell.h"

// The object model reaches files and the preferences; the archives the save-game size.
static void ConnectObjectModelAndFiles() {
    // A stream written by name replaces its file only once written whole.
    MetaStream::SetFileSystem(
        [](const String& name, int mode) -> FileInterface* {
            FileSysBase* fs = FileSysBase::pgFileSys;
            if (!fs) return nullptr;
            return mode == eFileMode_Write ? fs->OpenReplacement(name) : fs->OpenFile(name, mode, 0);
        },
        [](FileInterface* file, bool keep) {
            FileSysBase* fs = FileSysBase::pgFileSys;
            if (!fs) return false;
            return file->IsWrite() ? fs->CloseReplacement(file, keep) : fs->CloseFile(file);
        });
    ObjCacheMgr::Services& cache = ObjCacheMgr::sServices;
    cache.mResourceExists = [](const String& name) {
        return FileSysBase::pgFileSys && FileSysBase::pgFileSys->ExistResource(name);
    };
    cache.mResolveFileName = [](String& name) {
        return FileSysBase::pgFileSys && FileSysBase::pgFileSys->CompleteFileName(name);
    };
    cache.mSavePreferences = [] { return GameEngine::SavePrefs(true); };
    cache.mIsPreferences = [](const HandleObjectInfo* info) {
        return spGameEngineObjects && info && info == spGameEngineObjects->mPreferences.GetHandleObjectInfo();
    };
    cache.mTotalVram = [] { return uint64_t(RenderDevice::mTotalVram); };
    cache.mEstimatedVramUsage = [] { return uint64_t(Q5RenderResource::smTotalEstimatedVramUsage); };
    QVArchive::sServices.mSaveGameSize = [] { return Platform::GetSaveGameSize(); };
}

// The render device reads the preferences and the game window's device rectangle.
// Meshes take their bone matrices from the skeleton instance of their agent.
static const D3DMesh::BonePaletteBinding* BindSkeleton(SkeletonInstance* s, D3DMesh* mesh) {
    Skeleton* skeleton = s && mesh ? s->GetSkeleton().GetObject() : nullptr;
    if (!skeleton) return nullptr;
    return &mesh->ResolveBonePalette(s->GetSkeleton(), skeleton->GetNumEntries(),
                                     [skeleton](const Symbol& name) { return skeleton->FindEntryIndex(name); });
}

static void ConnectSkinning() {
    RenderObject_Mesh::Services& mesh = RenderObject_Mesh::sServices;
    mesh.mGetSkeletonInstance = [](Agent* agent) { return SkeletonInstance::Get(agent); };
    mesh.mUpdateSkeletonAnimation = [](SkeletonInstance* s) {
        if (s) s->UpdateAnimation();
    };
    mesh.mPrepareBoneMatrices = [](SkeletonInstance* s, D3DMesh* m, Matrix4* out, int count) {
        return BindSkeleton(s, m) && s->PrepareLinearBoneArray(out, count);
    };
    Q5EffectSkinningInterface::sBonePalette = [](const Q5EffectSkinningInterface::Data& d, Matrix4* out, int max) {
        if (!d.mpSkeleton) return 0;
        d.mpSkeleton->UpdateAnimation();
        const D3DMesh::BonePaletteBinding* binding = BindSkeleton(d.mpSkeleton, d.mpMesh);
        if (!binding || d.mBonePalette < 0 || d.mBonePalette >= (int)binding->mPalettes.size()) return 0;
        return d.mpSkeleton->PreparePaletteMatrices(binding->mPalettes[(size_t)d.mBonePalette], d.mScale, out, max);
    };
    // A deformable mesh is culled where its skeleton's root joint has taken it.
    Q5CullingModeDefault::sDeformedRootTransform = [](RenderObjectInterface* object, Transform& out) {
        static const Symbol kRoot("root");
        Agent* agent = object ? object->GetAgent() : nullptr;
        SkeletonInstance* s = agent ? SkeletonInstance::Get(agent) : nullptr;
        SkeletonInstance::SklNodeData* root = s ? s->GetNode(kRoot) : nullptr;
        if (!root || !root->mNode) return false;
        s->UpdateAnimation();
        root->mNode->CalcGlobalPosAndQuat();
        out = root->mNode->GetGlobalTransform() * ~root->mRestXform;
        return true;
    };
    // CPU skinning: the same pose and the same skinning transforms as the palette.
    RenderObject_MeshSkinning::sServices.mGetJointTransforms = [](SkeletonInstance* s, RenderObject_Mesh* o,
                                                                  std::vector<Transform>& joints) {
        D3DMesh* m = o ? o->mpMesh : nullptr;
        if (!s || !m) return false;
        s->UpdateAnimation();
        const D3DMesh::BonePaletteBinding* binding = BindSkeleton(s, m);
        if (!binding) return false;
        // A binding found again for this skeleton does not rewrite the bones'
        // joint indices, which may still be another skeleton's.
        for (int b = 0; b < m->mBoneData.GetSize(); ++b) m->mBoneData[b].mSkeletonIndex = unsigned(binding->BoneJoint(b));
        Node* node = s->GetAgent() ? s->GetAgent()->GetNode() : nullptr;
        if (node) node->CalcGlobalPosAndQuat();
        const Transform root = node ? node->GetGlobalTransform() : Transform::kIdentity;
        joints.clear();
        joints.reserve((size_t)s->GetNumJoints());
        for (int i = 0; i < s->GetNumJoints(); ++i) {
            SkeletonInstance::SklNodeData& d = s->mNodes[i];
            joints.push_back(d.mNode ? RenderObject_MeshSkinning::JointTransform(d.mNode->GetGlobalTransform(), root,
                                                                                d.mRestXform)
                                     : Transform::kIdentity);
        }
        return true;
    };
    RenderObject_MeshSkinning::sServices.mGetVertexAnimationSample = [](RenderObject_Mesh* o, int k, bool normals,
                                                                        std::vector<Vector3>& samples, float& c) {
        if (!o || k < 0 || k >= (int)o->mVertexAnimationInstances.size()) return false;
        const auto& mixers = o->mVertexAnimationInstances[(size_t)k].mpMixers;
        AnimationMixerBase* mixer = !mixers ? nullptr : normals ? mixers->mpNormals.get() : mixers->mpPositions.get();
        if (!mixer) return false;
        auto take = [&](auto sample) {
            float contributions[2] = {0.0f, 0.0f};
            mixer->ComputeValue(&sample, contributions, 0.0f, 1.0f);
            const auto* data = sample.GetSharedData();
            if (!data) return false;
            samples.resize((size_t)std::max(0, data->GetNumVerts()));
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = *data->GetData((int)i);
            c = contributions[0];
            return true;
        };
        return normals ? take(Q5NormalSample()) : take(Q5PositionSample());
    };
}

static void ConnectRendering() {
    ConnectSkinning();
    Platform::sServices.mRegisterResetTextureType = [] {
        MetaClassDescription_Typed<Handle<Q5Texture>>::GetMetaClassDescription();
    };
    Platform::sServices.mReadResetTexture = [](PropertySet& set, Handle<Q5Texture>& texture) {
        set.GetKeyValue(Symbol("Reset Texture"), texture, PropertySet::eSearchParents);
    };
    // The texture file's members and reader are the phone layer's.
    Q5Texture::sServices.mDescribeFileFormat = &Q5Texture::DescribeFileFormat;
    RenderDevice::Services& render = RenderDevice::sServices;
    render.mGetPreferences = [] { return GameEngine::GetPreferences().GetObject(); };
    render.mGetGameWindowRect = [](CRect& rect) {
        if (!GameWindow::smpGameWin) return false;
        GameWindow::smpGameWin->GetDeviceRect(&rect);
        return true;
    };
    // The technique is chosen once per run, at the first initialisation.
    render.mInitEffectsSystem = [] {
        static bool sChosen = false;
        if (Q5EffectsManager::Q5InitEffectsSystem() && !sChosen) {
            sChosen = true;
            Q5EffectsManager::SetEffectTechnique(0);
        }
    };
    render.mReleaseEffectsSystem = [] { Q5EffectsManager::Q5ReleaseEffectsSystem(); };
    render.mEffectsSystemExists = [] { return Q5EffectsManager::IsUp(); };
    // Meshes skinned and toon-lit on the CPU (the fixed-function path and CPU skinning).
    RenderObject_Mesh::sServices.mDoSoftwareSkinning = &RenderObject_MeshSkinning::DoSoftwareSkinning;
    RenderObject_Mesh::sServices.mDoSoftwareToon = &RenderObject_MeshSkinning::DoSoftwareToon;
    // Meshes take the GL version of the device and their effects from the effect system.
    D3DMesh::Services& mesh = D3DMesh::sServices;
    mesh.mIsOpenGL2 = [] { return iPhone_IsOpenGL2(); };
    // Large packed meshes decode their streams on the platform's job workers.
    Platform::sServices.mJobManagerChanged = [](JobManager_Async* jobs) { D3DMesh::SetJobManager(jobs); };
    mesh.mLoadEffect = [](int type, uint32_t features, uint32_t variance) {
        if (!Q5EffectsManager::IsUp()) return Handle<Q5EffectBinary>();
        return Q5EffectsManager::LoadEffect(Q5EffectType(type), features, variance);
    };
    mesh.mGetVariance = [](const Handle<Q5EffectBinary>& h, unsigned long variance) {
        Q5EffectBinary* binary = h.GetObject();
        return binary ? binary->GetVariance(variance) : Handle<Q5EffectBinary>();
    };
    mesh.mGetEffect = [](const Handle<Q5EffectBinary>& h) -> Q5Effect* {
        Q5EffectBinary* binary = h.GetObject();
        return binary ? binary->GetEffect() : nullptr;
    };
}

// Text objects reach their controllers and hand their records to the frame;
// the render utilities draw through the effects and list the splash images.
static void ConnectText() {
    MetaClassDescription_Typed<Handle<Font>>::GetMetaClassDescription();
    MetaClassDescription_Typed<TextAlignmentType>::GetMetaClassDescription();
    GetAgentModule(8).mpSetup = &RenderObject_Text::OnSetupAgent;
    RenderObject_Text::Services& text = RenderObject_Text::sServices;
    text.mGetControllerLength = [](PlaybackController* c) { return c->mLength; };
    text.mGetControllerTime = [](PlaybackController* c) { return c->mTime; };
    text.mAdvanceControllerTopParent = [](PlaybackController* c, float delta) {
        PlaybackController* top = c->GetTopParent();
        top->SetTime(std::min(top->mTime + delta, top->mLength));
        top->mFlags |= PlaybackController::eTimeSet;
    };
    text.mModifyControllerRefCount = [](PlaybackController* c, int delta) { PtrModifyRefCount(c, delta); };
    // Each record joins the frame's blended pass, drawn in order with the scene's other blended instances.
    text.mSubmit = [](const Q5OverlayDraw& d, const RenderParameters& params) {
        if (!params.mpRenderInstManager) return;
        if (Q5RenderInst* inst = Q5EffectOverlayRenderInst(d))
            params.mpRenderInstManager->AddRenderInst(eRenderPassAlpha, inst);
    };
    text.mGameWindowExists = [] { return GameWindow::smpGameWin != nullptr; };
    RenderUtility::Services& utility = RenderUtility::sServices;
    utility.mDraw = &Q5EffectOverlayDraw;
    utility.mGetResourceNames = [](std::set<String>& names, const StringMask& mask) {
        if (FileSysBase::pgFileSys) FileSysBase::pgFileSys->GetResourceNames(names, mask);
    };
    utility.mProcessExitRequests = [](bool force) { return GameEngine::ProcessExitRequests(force); };
    utility.mBeginScene = &RenderDevice::BeginScene;
    utility.mEndScene = &RenderDevice::EndScene;
    utility.mPresent = &RenderDevice::Present;
    utility.mSeconds = [] {
        double seconds = 0.0;
        if (iPhone_GetPresentedTime(seconds)) return seconds;
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
}

static void ConnectScriptHost() {
    CallbacksBase::sServices.mMakeScriptFunction = [](const String& name) -> FunctionBase* {
        return new LUAFunction(name);
    };
    ScriptManager::Services& script = ScriptManager::sServices;
    script.mPreferences = [] { return GameEngine::GetPreferences().GetObject(); };
    script.mRunningFromCommandLine = [] { return GameEngine::GetRunningFromCommandLine(); };
    script.mClearInputReferences = [] { InputMapper::ClearLuaReferences(); };
    script.mShutdownSubtitles = [] {
        Subtitle::Shutdown();
        for (Callbacks<int>* list : {&Subtitle::GetSubCreateCallback(), &Subtitle::GetSubDestroyCallback(),
                                     &Subtitle::GetSubBeginSequenceCallback(), &Subtitle::GetSubEndSequenceCallback()})
            list->Clear();
    };
    script.mCollectControllers = [] { PlaybackController::GarbageCollect(); };
    script.mAgentType = [] { return MetaClassDescription_Typed<Agent>::GetMetaClassDescription(); };
    script.mAgentProps = [](void* agent) { return static_cast<Agent*>(agent)->GetProps(); };
}

static void ConnectScenes() {
    InputAgentRef::sServices.mWeakPointerOf = [](Agent* agent) -> WeakPointerID* { return agent; };
    InputAgentRef::sServices.mAgentName = [](Agent* agent) { return agent->GetName(); };
    RenderObject_Viewport::Services& viewport = RenderObject_Viewport::sServices;
    viewport.mGetBaseViewport = [] {
        unsigned long w = 0, h = 0;
        RenderDevice::GetBackBufferResolution(w, h);
        Q5RenderViewport base;
        RenderDevice::ComputeAdjustedViewport((unsigned int)w, (unsigned int)h, base);
        return CRect{base.mX, base.mY, base.mX + base.mWidth, base.mY + base.mHeight};
    };
    viewport.mGetDefaultCullingMode = [] { return Q5RenderCullingManager::GetCullingMode(eCullingMode_Default); };
    Camera::Services& camera = Camera::sServices;
    camera.mForceAspectRatio = [] { return RenderDevice::sbForceAspectRatio; };
    camera.mGetCurrentLogicalViewport = [] { return RenderDevice::GetCurrentLogicalViewport(); };
    camera.mGetGameContentAspectRatio = [] { return RenderDevice::GetGameContentAspectRatio(); };
    Scene::Services& scene = Scene::sServices;
    scene.mCollectControllers = [] { PlaybackController::GarbageCollect(); };
    scene.mResetSubtitleSequences = &Subtitle::ResetActiveSequenceDescriptions;
    scene.mResyncControllers = [](Scene* s) {
        for (PlaybackController* c : PlaybackController::msPlaybackControllerList)
            if (c->GetScene() == s) c->mFlags |= PlaybackController::eTimeSet;
    };
    scene.mGetRuntimeProperties = &SaveLoadManager::GetRuntimeProperties;
    scene.mReleaseRuntimeProperties = [](Handle<PropertySet>& set) { SaveLoadManager::ReleaseRuntimeProperties(set); };
    scene.mRestoreAgents = &SaveLoadManager::RestoreAgents;
    scene.mDelayRendering = [](int frames) {
        RenderDevice::mRenderDelayFrames = std::max(RenderDevice::mRenderDelayFrames, frames);
    };
    scene.mCreateRenderInstManager = [] { return std::make_shared<Q5RenderInstManager>(); };
    scene.mCreateShadowLightManager = [](Scene* s) { return std::make_shared<Q5RenderShadowLightManager>(s); };
    scene.mCollectRenderInstances = &RenderObjectInterface::CollectRenderInstances;
    scene.mClearRenderInstances = [](Q5RenderInstManager* m) { m->Clear(); };
    scene.mHandOnAfterEffectSettings = &Q5AfterEffectManager::TakeSceneSettings;
    scene.mAttachMeshRenderObject = [](Ptr<Agent>& agent) {
        RenderObject_Mesh* mesh = new RenderObject_Mesh(agent->GetScene());
        mesh->SetAgent(agent);
        agent->GetNode()->AddObjData(mesh, Symbol::EmptySymbol);
    };
    scene.mMakeWalkBoxesCallback = [](Scene* s) -> FunctionBase* {
        return new Method1<Scene, Handle<WalkBoxes>>(s, &Scene::SetWalkBoxes);
    };
    MoviePlayer::Services& movie = MoviePlayer::sServices;
    movie.mModifyControllerRefCount = [](PlaybackController* c, int delta) { PtrModifyRefCount(c, delta); };
    movie.mLinkTexture = [](Agent* agent, MoviePlayer* player, const String& texture) {
        RenderObject_Mesh* mesh = agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false);
        if (!mesh) return;
        for (RenderObject_Mesh::TextureInstance& t : mesh->mTextureInstances)
            if (t.mpMoviePlayer == player) t.mpMoviePlayer = nullptr;
        if (RenderObject_Mesh::TextureInstance* t =
                texture.empty() ? nullptr : mesh->GetTextureInstance(Symbol(texture)))
            t->mpMoviePlayer = player;
    };
    movie.mIsLinkedToTexture = [](Agent* agent, const MoviePlayer* player) {
        RenderObject_Mesh* mesh = agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false);
        if (!mesh) return false;
        for (const RenderObject_Mesh::TextureInstance& t : mesh->mTextureInstances)
            if (t.mpMoviePlayer == player) return true;
        return false;
    };
}

static void ConnectGameEngine() {
    GameEngineServices& s = GameEngineServices::sServices;
    auto& device = s.RenderDevice;
    device.Initialize = [](unsigned long window) { return RenderDevice::Initialize(window); };
    device.Shutdown = &RenderDevice::Shutdown;
    device.ReleaseCursorObjects = &RenderDevice::ReleaseCursorObjects;
    device.ResetStats = &RenderDevice::ResetStats;
    device.ClearAll = &RenderDevice::ClearAll;
    device.BeginFrame = &RenderDevice::BeginFrame;
    device.BeginScene = &RenderDevice::BeginScene;
    device.EndScene = &RenderDevice::EndScene;
    device.Present = &RenderDevice::Present;
    device.EndFrame = &RenderDevice::EndFrame;
    device.DrawCursor = &RenderDevice::DrawCursor;
    device.GetCurrentLogicalScreen = &RenderDevice::GetCurrentLogicalScreen;
    device.ReInitializeDevice = [] { return RenderDevice::mbReInitializeDevice; };
    device.EnableRendering = [] { return RenderDevice::mbEnableRendering; };
    device.RenderDelayFrames = [] { return RenderDevice::mRenderDelayFrames; };
    device.SetRenderDelayFrames = [](int frames) { RenderDevice::mRenderDelayFrames = frames; };
    s.Q5RenderStateBlock.Initialize = &Q5RenderStateBlock::Initialize;
    s.Q5SamplerStateBlock.Initialize = &Q5SamplerStateBlock::Initialize;
    s.RenderUtility.DisplaySlashScreens = &RenderUtility::DisplaySlashScreens;
    s.GameRender.RenderFX_NoAfterEffects = &GameRender::RenderFX_NoAfterEffects;
    s.Q5RenderInstManager.FreeRenderHeap = &Q5RenderInstManager::FreeRenderHeap;
    s.Q5EffectsManager.PrepareToRender = &Q5EffectsManager::PrepareToRender;
    s.Q5EffectSkinningInterface.ResetSkinCache = &Q5EffectSkinningInterface::ResetSkinCache;
    s.Q5EffectSkinningInterface.ClearSkinCache = &Q5EffectSkinningInterface::ClearSkinCache;

    s.SoundSystem.Initialize = &SoundSystem::Initialize;
    s.SoundSystem.Update = &SoundSystem::Update;
    s.SoundSystem.Shutdown = &SoundSystem::Shutdown;
    s.SoundSystem.Mute = &SoundSystem::Mute;
    s.Sound.PauseAll = &Sound::PauseAll;

    s.Scene.ShutdownAll = &Scene::ShutdownAll;
    s.Scene.UpdateScenes = &Scene::UpdateScenes;
    s.Scene.PrepareActiveScenesToRender = &Scene::PrepareActiveScenesToRender;
    s.Scene.RenderEndActiveScenes = &Scene::RenderEndActiveScenes;
    s.Agent.SetupNewAgents = &Agent::SetupNewAgents;
    s.AgentModules.InitializeAgentModules = &InitializeAgentModules;
    s.AgentModules.ShutdownAgentModules = &ShutdownAgentModules;
    s.Camera.Shutdown = &Camera::Shutdown;
    s.Trigger.UpdateTriggers = &Trigger::UpdateTriggers;
    s.MoviePlayer.UpdateMoviePlayers = &MoviePlayer::UpdateMoviePlayers;
    s.MoviePlayer.PauseAll = &MoviePlayer::PauseAll;

    s.PlaybackController.UpdatePlaybackControllers = &PlaybackController::UpdatePlaybackControllers;
    s.PlaybackController.TerminateAll = &PlaybackController::TerminateAll;
    s.PlaybackController.GarbageCollect = &PlaybackController::GarbageCollect;
    s.PlaybackController.SetTimeSetFlagOnTopParents = &PlaybackController::SetTimeSetFlagOnTopParents;
    s.ChoreInst.UpdateChoreInstances = &ChoreInst::UpdateChoreInstances;
    s.AnimationManager.UpdateAnimationManagers = &AnimationManager::UpdateAnimationManagers;
    s.NavCam.UpdateNavCams = &NavCam::UpdateNavCams;
    s.Mover.UpdateMovers = &Mover::UpdateMovers;
    s.WalkAnimator.UpdateWalkAnimators = &WalkAnimator::UpdateWalkAnimators;

    s.Subtitle.Enable = &Subtitle::Enable;
    s.LanguageResProxy.Initialize = &LanguageResProxy::Initialize;
    s.LanguageResProxy.Shutdown = &LanguageResProxy::Shutdown;
    s.LanguageDatabase.SetGameLangDB = &LanguageDatabase::SetGameLangDB;
    s.LanguageDatabase.InitializeGameLangDB = &LanguageDatabase::InitializeGameLangDB;
    s.LanguageDatabase.ReleaseGameLangDB = &LanguageDatabase::ReleaseGameLangDB;
    s.LanguageDatabase.Shutdown = &LanguageDatabase::Shutdown;
    s.NoteCategory.ClearCategories = &NoteCategory::ClearCategories;
    s.LanguageDB.SetGameLanguage = &LanguageDB::SetGameLanguage;
    s.LanguageDB.GetGameLanguage = &LanguageDB::GetGameLanguage;
    s.LanguageDB.IsLanguageName = &LanguageDB::IsLanguageName;
    s.LanguageDB.LanguageName = [](int number) -> String { return LanguageDB::LanguageName(number); };
    s.LocalizeInfo.EnumerateLanguage = &LocalizeInfo::EnumerateLanguage;

    s.DlgUtils.ResetDialog20Enabled = &DlgUtils::ResetDialog20Enabled;
    s.DlgUtils.Dialog20Enabled = &DlgUtils::Dialog20Enabled;
    s.DlgUtils.Dialog20SetEnabled = &DlgUtils::Dialog20SetEnabled;
    s.DlgPrefs.SetDebuggingMode = &DlgPrefs::SetDebuggingMode;
    s.Dlg.SetGameLanguage = &Dlg::SetGameLanguage;
    s.DlgNodeChoices.OnProjectPresentationPropsChanged = &DlgNodeChoices::OnProjectPresentationPropsChanged;
    s.DlgManager.Initialize = &DlgManager::Initialize;
    s.DlgManager.Shutdown = &DlgManager::Shutdown;
    s.DialogManager.Initialize = &DialogManager::Initialize;
    s.DialogManager.PeriodicCall = &DialogManager::PeriodicCall;
    s.DialogManager.DeleteAll = &DialogManager::DeleteAll;
    s.DialogManager.Shutdown = &DialogManager::Shutdown;
    s.DialogResource.Initialize = &DialogResource::Initialize;
    s.DialogUI.Initialize = &DialogUI::Initialize;
    // The interface's lists go with it at engine shutdown, while the heap
    // that holds their script callbacks still stands.
    s.DialogUI.ShutDown = [] {
        DialogUI::ShutDown();
        DialogUI::msDialogUI.ClearCallbackLists();
    };

    s.ActingPaletteClass.DeleteAllPaletteClassStatus = &ActingPaletteClass::DeleteAllPaletteClassStatus;
    s.Acting.Shutdown = &Acting::Shutdown;
    s.StyleGuide.Shutdown = &StyleGuide::Shutdown;
    s.SaveLoadManager.Initialize = &SaveLoadManager::Initialize;
    s.SaveLoadManager.Update = [] { SaveLoadManager::Update(); };
    s.SaveLoadManager.Shutdown = &SaveLoadManager::Shutdown;
    s.GameLogic.Initialize = &GameLogic::Initialize;
    s.GameLogic.Shutdown = &GameLogic::Shutdown;

    s.Platform_iPhone.Create = []() -> Platform* { return new Platform_iPhone(); };
    auto& window = s.GameWindow_iPhone;
    window.Create = [] { return new GameWindow_iPhone(); };
    window.OnCreate = [](GameWindow_iPhone* w) { w->OnCreate(); };
    window.Delete = [](GameWindow_iPhone* w) { delete w; };
    window.ProcessMessage = [](GameWindow_iPhone* w, unsigned long message, long a, long b, long c) {
        return w->ProcessMessage(message, a, b, c);
    };
    window.AsGameWindow = [](GameWindow_iPhone* w) -> GameWindow* { return w; };
    GameWindow_iPhone::sServices.mGetCursorPosition = [](float* x, float* y) { GetIPhoneCursorPosition(x, y); };
    GameWindow_iPhone::sServices.mSetCursorPosition = [](float x, float y) { SetIPhoneCursorPosition(x, y); };
    s.Shell.IPhone_IsTrackingTouch = [] { return IPhone_IsTrackingTouch(); };
}

static void ConnectHost() {
    QVN_AlertDelegate::sServices.mSetSuspendGameLoop = [](bool suspend) { Apple_SetSuspendGameLoop(suspend); };
}

// The modules built above the scene layer join its set-up order here.
static void ConnectAgentModules() {
    for (int i = 0; i < kNumAgentModules; ++i) {
        AgentModule& m = GetAgentModule(i);
        if (m.mpProps == &shLipSyncProps) m.mpSetup = &LipSync::OnSetupAgent;
        else if (m.mpProps == &shWalkAnimatorProps) m.mpSetup = &WalkAnimator::OnSetupAgent;
        else if (m.mpProps == &shFootstepProps) m.mpSetup = &FootSteps::OnSetupAgent;
        else if (m.mpProps == &shPathToProps) m.mpSetup = &PathTo::OnSetupAgent;
        else if (m.mpProps == &shNavCamProps) m.mpSetup = &NavCam::OnSetupAgent;
        else if (m.mpProps == &shStyleProps) m.mpSetup = &Style::OnSetupAgent;
    }
}

// Animation, chores and scenes reach movers, walk animators, cameras and physics.
static void ConnectMovement() {
    AnimationManager::sServices.mRouteToMover = &Mover::RouteAnimation;
    ChoreInst::sServices.mResetNavCams = &NavCam::ResetNavCams;
    ChoreInst::sServices.mResetWalkAnimator = [](Agent* agent) {
        if (WalkAnimator* w = WalkAnimator::Get(agent)) w->Reset();
    };
    Scene::sServices.mStopAllMovingAgents = [] { Physics::StopAllMovingAgents(false); };
    Scene::sServices.mSetWalkAnimatorHidden = [](Agent* agent, bool hidden) {
        if (WalkAnimator* w = WalkAnimator::Get(agent)) w->SetHidden(hidden);
    };
    Physics::GetManager();
}

// The dialog graph holds rules by their type's name; their operations come from here.
static void ConnectDialogGraph() {
    DlgGraphServices& s = GetDlgGraphServices();
    s.RuleIsEmpty = [](const void* rule) { return static_cast<const Rule*>(rule)->IsEmpty(); };
    s.PrepareVisibilityRule = [](void* p) {
        Rule* rule = static_cast<Rule*>(p);
        rule->SetLogicProps(GameLogic::GetProperties());
        rule->mFlags.Clear(0x2);
        rule->mFlags.Set(0x4);
    };
}

// Dialog execution: rules, the saved dialog state, idles, the actor map and
// what localization reads of the manager.
static void ConnectDialogExecution() {
    GetDlgGraphServices().EvaluateDownstream = &DlgManager::EvaluateDownstream;
    DlgExecutionServices& s = GetDlgExecutionServices();
    s.RuleTestConditions = [](void* rule) { return static_cast<Rule*>(rule)->TestConditions(); };
    s.RulePerformActions = [](void* rule) { static_cast<Rule*>(rule)->PerformActions(); };
    s.RulePerformElse = [](void* rule) { static_cast<Rule*>(rule)->PerformElse(); };
    s.GetRuntimeProperties = [](const String& name) { return SaveLoadManager::GetRuntimeProperties(name); };
    // Idle nodes play in the dialog's group; a dialog's end stops that group
    // at the slot defaults.
    s.PlayIdle = [](const Symbol& group, int slot, const HandleBase& idle, int style, float time) {
        IdleGroup* g = IdleManager::Get().GetIdleGroup(group, true);
        if (!g) return false;
        if (IdleInstance* instance = g->GetIdleInstance(slot)) instance->Play(Handle<Chore>(idle), style, time);
        return true;
    };
    s.StopIdleGroup = [](const Symbol& group) {
        if (IdleGroup* g = IdleManager::Get().FindIdleGroup(group))
            g->StopAllIdles(IdleConstants::eStyleUnspecified, IdleConstants::kTransitionTimeUnspecified);
    };
    s.GameIsActionLineActor = &ActorAgentMapper::GameIsActionLineActor;
    gLocalizationServices.mDlgBehaviorFlags = [] {
        DlgManager* m = DlgManager::GetManager();
        return m ? m->mBehaviorFlags : 0;
    };
    gLocalizationServices.mDlgCurrentDialogID = [](int& id) {
        DlgManager* m = DlgManager::GetManager();
        if (!m || m->mCurChoreInstanceID == UID::Generator::UninitUID()) return false;
        id = m->mCurChoreInstanceID;
        return true;
    };
    // A text object naming a Text node shows that node's line, found by an
    // evaluation in text mode from the named node.
    RenderObject_Text::sServices.mGetDlgNodeText = [](const HandleBase& file, const String& name, String& out) {
        DlgManager* manager = DlgManager::GetManager();
        HandleLock<Dlg> dlg(file);
        if (!manager || !dlg.GetObject()) return false;
        Ptr<DlgContext> context = new DlgContext(dlg, DlgContext::eModeTextRender);
        DlgNodeCriteria criteria;
        criteria.mTestType.mVal = DlgNodeCriteria::eRequired;
        criteria.mFlagsThreshold.mVal = DlgNodeCriteria::eAny;
        criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::eAny;
        criteria.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
        criteria.AddClassID(DlgConstants::eDlgNodeText);
        const NodeAndDlg found = manager->EvaluateDlg(context, Handle<Dlg>(), criteria, Symbol(name), true);
        const auto* text = dynamic_cast<const DlgNodeText*>(found.mpNode);
        if (!text) return false;
        out = text->mLangResProxy.GetText(true, false);
        DlgUtils::RemoveAllComments(out);
        return true;
    };
}

// Classic dialogs hold rules by their type's name and keep their state in a
// save game's runtime set; localization, scripts and text objects find
// classic instances and texts through here.
static void ConnectClassicDialog() {
    ClassicDialog_RegisterTypes();
    ClassicDialogServices& s = GetClassicDialogServices();
    s.Dialog20Enabled = &DlgUtils::Dialog20Enabled;
    s.GetRuntimeProperties = [](const String& name) { return SaveLoadManager::GetRuntimeProperties(name); };
    s.PrepareRule = [](void* p) {
        Rule* rule = static_cast<Rule*>(p);
        rule->mFlags.Set(0x4);
        rule->SetLogicProps(GameLogic::GetProperties());
    };
    s.RuleIsEmpty = [](const void* rule) { return static_cast<const Rule*>(rule)->IsEmpty(); };
    s.RuleClear = [](void* rule) { static_cast<Rule*>(rule)->Clear(); };
    s.RuleTestConditions = [](void* rule) { return static_cast<Rule*>(rule)->TestConditions(); };
    s.RulePerformActions = [](void* rule) { static_cast<Rule*>(rule)->PerformActions(); };
    s.RuleSetName = [](void* rule, const String& name) { static_cast<Rule*>(rule)->mName = name; };
    s.RuleAssign = [](void* rule, const void* other) { *static_cast<Rule*>(rule) = *static_cast<const Rule*>(other); };
    ScriptManager::sServices.mGetDialogInstance = [](int id) -> ScriptWaitable* {
        return DialogManager::msDialogManager.GetDialogInstance(id);
    };
    // The interface's test-callback reference dies with the Lua state that made it.
    ScriptManager::sServices.mClearDialogScriptCallbacks = &DialogUI::ClearScriptCallbacks;
    // Whichever dialog system is on, a script may have filled the lists of both.
    ScriptManager::sServices.mClearCallbackLists = [] {
        DialogUI::msDialogUI.ClearCallbackLists();
        DlgCallbacks::Shutdown();
        Physics::msAgentDoneCallback.Clear();
    };
    // Shutting all scenes down closes the dialogs of whichever system is on.
    Scene::sServices.mShutdownDialogs = [] {
        if (DlgUtils::Dialog20Enabled()) {
            if (DlgManager::GetManager()) DlgManager::OnChangeScenes();
        } else {
            DialogUI::ShutDown();
            DialogManager::DeleteAll();
        }
    };
    gLocalizationServices.mClassicBuildingInstanceID = [](int& id) {
        id = DialogManager::msDialogManager.GetChoreCreationInstanceID();
        return id != -1;
    };
    gLocalizationServices.mClassicShowSubtitles = [](int instance, bool& show) {
        DialogInstance* inst = DialogManager::msDialogManager.GetDialogInstance(instance);
        if (!inst) return false;
        show = inst->GetShowSubtitles();
        return true;
    };
    RenderObject_Text::sServices.mGetDialogLineText = [](const HandleBase& dialog, const String& name, String& out) {
        Handle<DialogResource> h(dialog);
        DialogResource* res = h ? h.GetObject() : nullptr;
        DialogText* text = res ? res->GetText(name) : nullptr;
        if (!text) return false;
        out = text->GetLangResProxy()->GetText(true);
        DialogUtils::RemoveAllComments(out);
        return true;
    };
    // Acting: style-guide names, palette classes ended with their instance, actors of lines.
    s.StyleGuideRefName = [](const void* ref) -> String {
        Handle<StyleGuide> guide = const_cast<StyleGuideRef*>(static_cast<const StyleGuideRef*>(ref))->GetStyleGuide();
        return guide.GetHandleObjectInfo() ? String(guide.GetHandleObjectInfo()->GetObjectName()) : String();
    };
    s.TerminateActivePaletteClasses = &ActingPaletteClass::TerminateActivePaletteClasses;
    s.IsActionLineActor = &ActorAgentMapper::GameIsActionLineActor;
    s.ActorToAgent = &ActorAgentMapper::GameActorToAgent;
}

// Localized lines take their silent lengths from the acting commands; the
// palette-class monitor and the idle manager run every frame.
static void ConnectActing() {
    gLocalizationServices.mSilentLineLength = [](const String& text) {
        return ActingCommand::SilentLineLength(text, String());
    };
    // Style changes carry the classic dialog that is playing alone, if any.
    Style::sCurrentSingleDialogInstanceID = [] {
        return DialogManager::msDialogManager.GetCurrentSingleDialogInstanceID();
    };
    // Animated "Style Idle" and "Style Guide" values reach the agent's style;
    // shutting all scenes down ends every palette-class status.
    AnimationManager::Services& animation = AnimationManager::sServices;
    animation.mAddStyleValue = [](Agent* agent, Ptr<PlaybackController>& controller,
                                  AnimationValueInterfaceBase* value) {
        if (Style* style = Style::Get(agent)) style->AddAnimatedValue(controller, value);
    };
    animation.mRemoveStyleAnimation = [](Agent* agent, PlaybackController* controller) {
        if (Style* style = Style::Get(agent)) style->RemoveAnimation(controller);
    };
    Scene::sServices.mDeleteAllPaletteClassStatus = &ActingPaletteClass::DeleteAllPaletteClassStatus;
    ActingPaletteClass::PaletteClassMonitor::Get();
    IdleManager::Get();
}

// Localization finds the lines of node-based dialogs through the dialogs that
// own their databases, by resource name.
static void ConnectDialogLanguage() {
    gLocalizationServices.mDlgLoaded = [](const String& name) {
        return !name.empty() && Handle<Dlg>(name).Loaded();
    };
    gLocalizationServices.mDlgLoadLangDB = [](const String& name) -> LanguageDB* {
        if (name.empty()) return nullptr;
        Dlg* dlg = Handle<Dlg>(name).GetObject();   // loads it on demand
        return dlg ? dlg->GetLangDB() : nullptr;
    };
    gLocalizationServices.mFindDlgByLanguageDB = [](LanguageDB* db) -> HandleObjectInfo* {
        Dlg* dlg = Dlg::FindDlgByLanguageDB(db);
        if (!dlg) return nullptr;
        HandleObjectInfo* info = Handle<Dlg>(dlg->mName).GetHandleObjectInfo();
        // A dialog made outside the cache has no record of its own.
        return info && info->mpObject == dlg ? info : nullptr;
    };
}

void ConnectServices() {
    // Sound-track values: the sound handle's type belongs to the audio layer.
    AnimationValueTypes::sServices.mRegisterHigherLayerFamilies = [] {
        AnimationValueTypes::AddFamily<Handle<SoundData>>();
    };
    Animation_RegisterTypes();
    Acting_RegisterTypes();
    Localization_RegisterTypes();
    WalkBoxes::RegisterTypes();
    Rules_RegisterTypes();
    SaveGame_RegisterTypes();
    DialogGraph_RegisterTypes();
    // Described here, not only when node-based dialogs start: a save made after
    // a script turned them on must read in a process where they are off.
    DialogExecution_RegisterTypes();
    ConnectDialogGraph();
    ConnectDialogExecution();
    ConnectClassicDialog();
    ConnectActing();
    ConnectDialogLanguage();
    ConnectAgentModules();
    ConnectMovement();
    ConnectHost();
    ConnectObjectModelAndFiles();
    ConnectScriptHost();
    ConnectGameEngine();
    ConnectScenes();
    AnimationManager::ConnectSkeletonMixers();
    ConnectRendering();
    ConnectText();
}
