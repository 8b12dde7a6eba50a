// The one place where the layers get what they need of the layers above them:
// every service record is filled in here, at the start of GameEngine::Initialize.
#include "Services/ConnectServices.h"

#include <algorithm>
#include <chrono>

#include "Acting/Acting.h"
#include "Acting/ActingPaletteClass.h"
#include "Acting/ActingServices.h"
#include "Acting/ActorAgentMapper.h"
#include "Acting/ActingCommand.h"
#include "Acting/IdleManager.h"
#include "Acting/Style.h"
#include "Acting/StyleGuide.h"
#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/AnimationServices.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/ChoreInst.h"
#include "Animation/LipSync.h"
#include "Animation/MeshAnimatedValues.h"
#include "Animation/MeshVertexAnimation.h"
#include "Animation/PlaybackController.h"
#include "Audio/Sound.h"
#include "Audio/SoundData.h"
#include "Audio/SoundSystem.h"
#include "ClassicDialog/ClassicDialogServices.h"
#include "ClassicDialog/DialogDialogInstance.h"
#include "ClassicDialog/DialogLineText.h"
#include "ClassicDialog/DialogManager.h"
#include "ClassicDialog/DialogUtils.h"
#include "Containers/Callbacks.h"
#include "ClassicDialog/DialogResource.h"
#include "ClassicDialog/DialogUI.h"
#include "DialogExecution/DlgExecutionServices.h"
#include "FileSystem/FileSystemServices.h"
#include "Localization/LocalizationServices.h"
#include "DialogExecution/DlgManager.h"
#include "DialogExecution/DlgNodeText.h"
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
#include "Game/GameServices.h"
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
#include "ObjectModel/ObjectModelServices.h"
#include "Platforms/Host/AppleLayer.h"
#include "Platforms/Host/HostServices.h"
#include "Platforms/iPhone/GameWindow_iPhone.h"
#include "Platforms/iPhone/Platform_iPhone.h"
#include "Effects/Q5EffectBinary.h"
#include "Platforms/iPhone/iPhoneServices.h"
#include "Render/D3DMesh.h"
#include "Render/Font.h"
#include "Render/MeshMovieTexture.h"
#include "Render/MeshSkeletonPose.h"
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
#include "Render/RenderServices.h"
#include "Render/RenderUtility.h"
#include "Scene/Agent.h"
#include "Scene/AgentModules.h"
#include "Scene/Camera.h"
#include "Scene/MoviePlayer.h"
#include "Scene/RenderObject_Viewport.h"
#include "Scene/Scene.h"
#include "Scene/SceneServices.h"
#include "Scene/SkeletonInstance.h"
#include "Scene/Trigger.h"
#include "Script/LUAFunction.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptServices.h"
#include "Shell/iPhone_Shell.h"

// The object model reaches files and the preferences; the archives the save-game size.
static void ConnectObjectModelAndFiles() {
    // A stream written by name replaces its file only once written whole.
    GetObjectModelServices().mMetaStream = MetaStream::Services::Of(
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
    ObjCacheMgr::Services& cache = GetObjectModelServices().mCache;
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
    GetFileSystemServices().mArchive.mSaveGameSize = [] { return Platform::GetSaveGameSize(); };
}

// Skinned draws and CPU skinning take the skeleton's pose through these; tests
// put their own in.
static void ConnectSkinning() {
    GetRenderServices().mEffectSkinning.mBonePalette = &MeshSkeletonPose::BonePalette;
    GetRenderServices().mSkinning.mGetJointTransforms = &MeshSkeletonPose::JointTransforms;
    GetRenderServices().mSkinning.mGetVertexAnimationSample = &MeshVertexAnimationSample;
}

// The shell's functions answer for whichever view is up, so they are set once,
// before any view exists.
void ConnectViewServices() {
    RenderDevice::ViewServices& view = GetRenderServices().mView;
    view.mGetDefaultRenderTarget = &iPhone_GetDefaultRenderTarget;
    view.mGetBackBufferSize = &iPhone_GetBackBufferSize;
    view.mIsOpenGL2 = &iPhone_IsOpenGL2;
    view.mPresent = &iPhone_Present;
    view.mGetDeviceOrientation = &IPhone_GetDeviceOrientation;
    view.mRecordDeviceOrientation = &IPhone_RecordDeviceOrientation;
    view.mGetKeyWindowSize = &IPhone_GetKeyWindowSize;
}

// The render device reads the shell's view and the game window's device rectangle.
static void ConnectRendering() {
    ConnectSkinning();
    GetGameServices().mRegisterResetTextureType = [] {
        MetaClassDescription_Typed<Handle<Q5Texture>>::GetMetaClassDescription();
    };
    GetGameServices().mReadResetTexture = [](PropertySet& set, Handle<Q5Texture>& texture) {
        set.GetKeyValue(Symbol("Reset Texture"), texture, PropertySet::eSearchParents);
    };
    // The texture file's members and reader are the phone layer's.
    GetRenderServices().mTexture.mDescribeFileFormat = &Q5Texture::DescribeFileFormat;
    ConnectViewServices();
    RenderDevice::Services& render = GetRenderServices().mDevice;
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
    // Meshes take the GL version of the device and their effects from the effect system.
    D3DMesh::Services& mesh = GetRenderServices().mMesh;
    mesh.mIsOpenGL2 = [] { return iPhone_IsOpenGL2(); };
    // Large packed meshes decode their streams on the platform's job workers.
    GetGameServices().mJobManagerChanged = [](JobManager_Async* jobs) { D3DMesh::SetJobManager(jobs); };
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
    RenderObject_Text::Services& text = GetRenderServices().mText;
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
    RenderUtility::Services& utility = GetRenderServices().mUtility;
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
    GetObjectModelServices().mCallbacks.mMakeScriptFunction = [](const String& name) -> FunctionBase* {
        return new LUAFunction(name);
    };
    // A closing window interrupts a long-running script as a signal does.
    GetScriptServices().mInterrupt.mHostPoll = &iPhone_HostWindowClosing;
    ScriptManager::Services& script = GetScriptServices().mManager;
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
    GetGameServices().mWeakPointerOf = [](Agent* agent) -> WeakPointerID* { return agent; };
    GetGameServices().mAgentName = [](Agent* agent) { return agent->GetName(); };
    GetGameServices().mFindAgentAtScreenPos = &PickAgentAtScreenPos;
    GetGameServices().mIsAgentUnderDevicePos = &IsAgentPickableAt;
    RenderObject_Viewport::Services& viewport = GetSceneServices().mViewport;
    viewport.mGetBaseViewport = [] {
        unsigned long w = 0, h = 0;
        RenderDevice::GetBackBufferResolution(w, h);
        Q5RenderViewport base;
        RenderDevice::ComputeAdjustedViewport((unsigned int)w, (unsigned int)h, base);
        return CRect{base.mX, base.mY, base.mX + base.mWidth, base.mY + base.mHeight};
    };
    viewport.mGetDefaultCullingMode = [] { return Q5RenderCullingManager::GetCullingMode(eCullingMode_Default); };
    Camera::Services& camera = GetSceneServices().mCamera;
    camera.mForceAspectRatio = [] { return RenderDevice::sbForceAspectRatio; };
    camera.mGetCurrentLogicalViewport = [] { return RenderDevice::GetCurrentLogicalViewport(); };
    camera.mGetGameContentAspectRatio = [] { return RenderDevice::GetGameContentAspectRatio(); };
    Scene::Services& scene = GetSceneServices().mScene;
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
    MoviePlayer::Services& movie = GetSceneServices().mMoviePlayer;
    movie.mModifyControllerRefCount = [](PlaybackController* c, int delta) { PtrModifyRefCount(c, delta); };
    movie.mLinkTexture = &LinkMovieTexture;
    movie.mIsLinkedToTexture = &IsMovieLinkedToTexture;
}

// The game layer's preferences and localized folders reach localization and
// dialogs; its window reaches the render device; its platform object the shell.
static void ConnectGame() {
    GameServices& s = GetGameServices();
    s.mEnableSubtitles = &Subtitle::Enable;
    s.mSetGameLangDB = &LanguageDatabase::SetGameLangDB;
    s.mDialog20Enabled = &DlgUtils::Dialog20Enabled;
    s.mSetDialog20Enabled = &DlgUtils::Dialog20SetEnabled;
    s.mSetDialogLanguage = &Dlg::SetGameLanguage;
    s.mSetDialogDebuggingMode = &DlgPrefs::SetDebuggingMode;
    s.mSetChoicePresentationProps = &DlgNodeChoices::OnProjectPresentationPropsChanged;
    s.mSetGameLanguage = &LanguageDB::SetGameLanguage;
    s.mGetGameLanguage = &LanguageDB::GetGameLanguage;
    s.mIsLanguageName = &LanguageDB::IsLanguageName;
    s.mLanguageName = [](int number) -> String { return LanguageDB::LanguageName(number); };
    s.mEnumerateLanguage = &LocalizeInfo::EnumerateLanguage;
    s.mGetCurrentLogicalScreen = &RenderDevice::GetCurrentLogicalScreen;
    s.mDrawCursor = &RenderDevice::DrawCursor;
    s.mIsTrackingTouch = [] { return IPhone_IsTrackingTouch(); };
    GetiPhoneServices().mGameWindow.mGetCursorPosition = [](float* x, float* y) { GetIPhoneCursorPosition(x, y); };
    GetiPhoneServices().mGameWindow.mSetCursorPosition = [](float x, float y) { SetIPhoneCursorPosition(x, y); };
}

static void ConnectHost() {
    GetHostServices().mAlert.mSetSuspendGameLoop = [](bool suspend) { Apple_SetSuspendGameLoop(suspend); };
    GetHostServices().mDisplay.mIsGameCursorDrawn = &RenderDevice::IsCursorDrawn;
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
    GetAnimationServices().mManager.mRouteToMover = &Mover::RouteAnimation;
    GetAnimationServices().mChoreInst.mResetNavCams = &NavCam::ResetNavCams;
    GetAnimationServices().mChoreInst.mResetWalkAnimator = [](Agent* agent) {
        if (WalkAnimator* w = WalkAnimator::Get(agent)) w->Reset();
    };
    GetSceneServices().mScene.mStopAllMovingAgents = [] { Physics::StopAllMovingAgents(false); };
    GetSceneServices().mScene.mSetWalkAnimatorHidden = [](Agent* agent, bool hidden) {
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
    s.StopClassicDialogs = [] {
        DialogManager::DeleteAll();
        DialogUI::ShutDown();
        DialogUI::msDialogUI.ClearCallbackLists();
        DialogManager::Shutdown();
    };
    s.InitializeDlgManager = &DlgManager::Initialize;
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
    GetLocalizationServices().mDlgBehaviorFlags = [] {
        DlgManager* m = DlgManager::GetManager();
        return m ? m->mBehaviorFlags : 0;
    };
    GetLocalizationServices().mDlgCurrentDialogID = [](int& id) {
        DlgManager* m = DlgManager::GetManager();
        if (!m || m->mCurChoreInstanceID == UID::Generator::UninitUID()) return false;
        id = m->mCurChoreInstanceID;
        return true;
    };
    // A text object naming a Text node shows that node's line, found by an
    // evaluation in text mode from the named node.
    GetRenderServices().mText.mGetDlgNodeText = &DlgNodeTextOf;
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
    GetScriptServices().mManager.mGetDialogInstance = [](int id) -> ScriptWaitable* {
        return DialogManager::msDialogManager.GetDialogInstance(id);
    };
    // The interface's test-callback reference dies with the Lua state that made it.
    GetScriptServices().mManager.mClearDialogScriptCallbacks = &DialogUI::ClearScriptCallbacks;
    // Whichever dialog system is on, a script may have filled the lists of both.
    GetScriptServices().mManager.mClearCallbackLists = [] {
        DialogUI::msDialogUI.ClearCallbackLists();
        DlgCallbacks::Shutdown();
        Physics::msAgentDoneCallback.Clear();
    };
    // Shutting all scenes down closes the dialogs of whichever system is on.
    GetSceneServices().mScene.mShutdownDialogs = [] {
        if (DlgUtils::Dialog20Enabled()) {
            if (DlgManager::GetManager()) DlgManager::OnChangeScenes();
        } else {
            DialogUI::ShutDown();
            DialogManager::DeleteAll();
        }
    };
    GetLocalizationServices().mClassicBuildingInstanceID = [](int& id) {
        id = DialogManager::msDialogManager.GetChoreCreationInstanceID();
        return id != -1;
    };
    GetLocalizationServices().mClassicShowSubtitles = [](int instance, bool& show) {
        DialogInstance* inst = DialogManager::msDialogManager.GetDialogInstance(instance);
        if (!inst) return false;
        show = inst->GetShowSubtitles();
        return true;
    };
    GetRenderServices().mText.mGetDialogLineText = &DialogLineTextOf;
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
    GetLocalizationServices().mSilentLineLength = [](const String& text) {
        return ActingCommand::SilentLineLength(text, String());
    };
    // Style changes carry the classic dialog that is playing alone, if any.
    GetActingServices().mCurrentSingleDialogInstanceID = [] {
        return DialogManager::msDialogManager.GetCurrentSingleDialogInstanceID();
    };
    // Animated "Style Idle" and "Style Guide" values reach the agent's style;
    // shutting all scenes down ends every palette-class status.
    AnimationManager::Services& animation = GetAnimationServices().mManager;
    animation.mAddStyleValue = [](Agent* agent, Ptr<PlaybackController>& controller,
                                  AnimationValueInterfaceBase* value) {
        if (Style* style = Style::Get(agent)) style->AddAnimatedValue(controller, value);
    };
    animation.mRemoveStyleAnimation = [](Agent* agent, PlaybackController* controller) {
        if (Style* style = Style::Get(agent)) style->RemoveAnimation(controller);
    };
    GetSceneServices().mScene.mDeleteAllPaletteClassStatus = &ActingPaletteClass::DeleteAllPaletteClassStatus;
    ActingPaletteClass::PaletteClassMonitor::Get();
    IdleManager::Get();
}

// Localization finds the lines of node-based dialogs through the dialogs that
// own their databases, by resource name.
static void ConnectDialogLanguage() {
    GetLocalizationServices().mDlgLoaded = [](const String& name) {
        return !name.empty() && Handle<Dlg>(name).Loaded();
    };
    GetLocalizationServices().mDlgLoadLangDB = [](const String& name) -> LanguageDB* {
        if (name.empty()) return nullptr;
        Dlg* dlg = Handle<Dlg>(name).GetObject();   // loads it on demand
        return dlg ? dlg->GetLangDB() : nullptr;
    };
    GetLocalizationServices().mFindDlgByLanguageDB = [](LanguageDB* db) -> HandleObjectInfo* {
        Dlg* dlg = Dlg::FindDlgByLanguageDB(db);
        if (!dlg) return nullptr;
        HandleObjectInfo* info = Handle<Dlg>(dlg->mName).GetHandleObjectInfo();
        // A dialog made outside the cache has no record of its own.
        return info && info->mpObject == dlg ? info : nullptr;
    };
}

void ConnectServices() {
    // Sound-track values: the sound handle's type belongs to the audio layer.
    GetAnimationServices().mValueTypes.mRegisterHigherLayerFamilies = [] {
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
    ConnectGame();
    ConnectScenes();
    AnimationManager::ConnectSkeletonMixers();
    ConnectRendering();
    ConnectText();
}
