// Placeholder bodies for the subsystems that do not exist yet. The few that carry
// behaviour do only what the frame and the shell cannot run without.
#include "Game/EngineStubs.h"

#include <GLES2/gl2.h>

#include <utility>

#include "Platforms/Host/iPhone_Shell.h"

// ---- Script host
void LUAFunction::ClearLuaFunctions() {}

// ---- Rendering and effects
void Q5RenderStateBlock::Initialize() {}
void Q5SamplerStateBlock::Initialize() {}
bool RenderDevice::mbReInitializeDevice = false;
bool RenderDevice::mbEnableRendering = true;
int  RenderDevice::mRenderDelayFrames = 0;
int  RenderDevice::mCurrentDeviceOrientation = 0;
bool RenderDevice::Initialize(unsigned long) {
    UpdateDeviceOrientation();
    return true;
}
void RenderDevice::Shutdown() {}
void RenderDevice::ReleaseCursorObjects() {}
void RenderDevice::ResetStats() {}
void RenderDevice::ClearAll() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
void RenderDevice::BeginFrame() {}
bool RenderDevice::BeginScene() { return true; }
void RenderDevice::EndScene() {}
void RenderDevice::Present() { iPhone_Present(); }
void RenderDevice::EndFrame() {}
void RenderDevice::GetBackBufferResolution(unsigned long& width, unsigned long& height) {
    int w = 0, h = 0;
    iPhone_GetBackBufferSize(w, h);
    width = (unsigned long)w;
    height = (unsigned long)h;
}
void RenderDevice::UpdateDeviceOrientation() {
    const int device = IPhone_GetDeviceOrientation();
    if (device >= 1 && device <= 4) mCurrentDeviceOrientation = device - 1;
}
void RenderUtility::DisplaySlashScreens() {}
void GameRender::RenderFX_NoAfterEffects(bool) {}
void Q5RenderInstManager::FreeRenderHeap() {}
void Q5EffectsManager::PrepareToRender() {}
void Q5EffectSkinningInterface::ResetSkinCache() {}
void Q5EffectSkinningInterface::ClearSkinCache() {}

// ---- Audio
bool SoundSystem::Initialize() { return true; }
void SoundSystem::Update() {}
void SoundSystem::Shutdown() {}
void SoundSystem::Mute(bool) {}
void Sound::PauseAll(bool) {}

// ---- Scenes, agents and modules
void Trigger::UpdateTriggers() {}
void MoviePlayer::UpdateMoviePlayers() {}
void MoviePlayer::PauseAll(bool) {}

// ---- Animation, chores, movement
void PlaybackController::UpdatePlaybackControllers(float, float) {}
void PlaybackController::TerminateAll() {}
void PlaybackController::GarbageCollect() {}
void PlaybackController::SetTimeSetFlagOnTopParents() {}
void ChoreInst::UpdateChoreInstances() {}
void AnimationManager::UpdateAnimationManagers(int) {}
void NavCam::UpdateNavCams() {}
void Mover::UpdateMovers(float) {}
void WalkAnimator::UpdateWalkAnimators(float) {}

// ---- Dialogs, localization, acting, game rules
void DlgUtils::ResetDialog20Enabled() { Dialog20SetEnabled(false); }
static bool sbDialog20Enabled = false;
bool DlgUtils::Dialog20Enabled() { return sbDialog20Enabled; }
void DlgUtils::Dialog20SetEnabled(const bool& enable) { sbDialog20Enabled = enable; }
void Subtitle::Enable(const bool&) {}
void DlgPrefs::SetDebuggingMode(const bool&) {}
void Dlg::SetGameLanguage(const String&) {}
void DlgManager::Initialize() {}
void DlgManager::Shutdown() {}
void DialogManager::Initialize() {}
void DialogManager::PeriodicCall() {}
void DialogManager::DeleteAll() {}
void DialogManager::Shutdown() {}
void DialogResource::Initialize() {}
void DialogUI::Initialize() {}
void DialogUI::ShutDown() {}
void LanguageResProxy::Initialize() {}
void LanguageResProxy::Shutdown() {}
void LanguageDatabase::SetGameLangDB(const String&) {}
bool LanguageDatabase::InitializeGameLangDB() { return false; }
void LanguageDatabase::ReleaseGameLangDB() {}
void LanguageDatabase::Shutdown() {}
void NoteCategory::ClearCategories() {}
void ActingPaletteClass::DeleteAllPaletteClassStatus() {}
void Acting::Shutdown() {}
void StyleGuide::Shutdown() {}
void SaveLoadManager::Initialize() {}
void SaveLoadManager::Update() {}
void SaveLoadManager::Shutdown() {}
void GameLogic::Initialize() {}
void GameLogic::Shutdown() {}

// ---- Game window, input, commands, system messages
GameWindow_iPhone* GameWindow_iPhone::smpGameWin = nullptr;
GameWindow_iPhone::GameWindow_iPhone() { smpGameWin = this; }
GameWindow_iPhone::~GameWindow_iPhone() { if (smpGameWin == this) smpGameWin = nullptr; }
void GameWindow_iPhone::OnCreate() {
    unsigned long w = 0, h = 0;
    RenderDevice::GetBackBufferResolution(w, h);
    mRight = mLeft + int(w);
    mBottom = mTop + int(h);
}
bool GameWindow_iPhone::ProcessMessage(unsigned long, long, long, long) { return false; }
void GameWindow_iPhone::ScreenAbsoluteToRelative(int x, int y, float& rx, float& ry) {
    rx = ry = 0.0f;
    const GameWindow_iPhone* win = smpGameWin;
    if (!win) return;
    int w = win->mRight - win->mLeft, h = win->mBottom - win->mTop;
    if (RenderDevice::mCurrentDeviceOrientation >= 2) std::swap(w, h);
    if (w > 0) rx = float(x) / float(w);
    if (h > 0) ry = float(y) / float(h);
}
void GameWindow_iPhone::RenderOverlay() {}
void GameWindow_iPhone::RenderOverlayPostEndScene() {}
void InputMapper::ProcessEvents() {}
void InputMapper::Shutdown() {}
void InputMapper::QueueEvent(int, int, float, float) {}
void PlatformInputMapper::Initialize() {}
void SystemMessageCollectionBase::InitSystem() {}
void PendingSystemMessages::ProcessPending() {}
void GameEngineCommand::Initilaize() {}
void GameEngineCommand::Shutdown() {}
void GameEngineCommand::Execute(const char*, const std::vector<String>&) {}
void Application::Shutdown() {}

// ---- Localization
void LanguageDB::SetGameLanguage(const String&) {}
const String LanguageDB::msEnglish = "english";
const String LanguageDB::msFrench = "french";
const String LanguageDB::msItalian = "italian";
const String LanguageDB::msGerman = "german";
const String LanguageDB::msSpanish = "spanish";
const String LanguageDB::msJapanese = "japanese";
const String LanguageDB::msDutch = "dutch";
const String LanguageDB::msSimpleChinese = "simple chinese";
const String LanguageDB::msKorean = "korean";
