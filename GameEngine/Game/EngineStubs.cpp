// Placeholder bodies for the subsystems that do not exist yet. The few that carry
// behaviour do only what the frame and the shell cannot run without.
#include "Game/EngineStubs.h"

#include <GLES2/gl2.h>

#include <iterator>
#include <utility>

#include "Game/GameEngine.h"
#include "Shell/iPhone_Shell.h"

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
CRect RenderDevice::GetCurrentLogicalScreen() {
    unsigned long w = 0, h = 0;
    GetBackBufferResolution(w, h);
    if (mCurrentDeviceOrientation == 2 || mCurrentDeviceOrientation == 3) std::swap(w, h);
    return CRect{0, 0, int(w), int(h)};
}
void RenderDevice::DrawCursor() {}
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

// ---- Localization
void DlgNodeChoices::OnProjectPresentationPropsChanged(Handle<PropertySet>) {}
void LanguageDB::SetGameLanguage(const String&) {}
const String LanguageDB::msEnglish = "english";
const String LanguageDB::msGerman = "german";
const String LanguageDB::msFrench = "french";
const String LanguageDB::msItalian = "italian";
const String LanguageDB::msJapanese = "japanese";
const String LanguageDB::msKorean = "korean";
const String LanguageDB::msPolish = "polish";
const String LanguageDB::msRussian = "russian";
const String LanguageDB::msCzech = "czech";
const String LanguageDB::msSpanish = "spanish";
const String LanguageDB::msPortuguese = "portuguese";
const String LanguageDB::msDutch = "dutch";
const String LanguageDB::msHungarian = "hungarian";
const String LanguageDB::msSimpleChinese = "simple chinese";
const String LanguageDB::msTraditionalChinese = "traditional chinese";

// In language-number order, from 1.
static const String* const kLanguageNames[] = {
    &LanguageDB::msEnglish, &LanguageDB::msGerman,  &LanguageDB::msFrench,     &LanguageDB::msItalian,
    &LanguageDB::msJapanese, &LanguageDB::msKorean, &LanguageDB::msPolish,     &LanguageDB::msRussian,
    &LanguageDB::msCzech,   &LanguageDB::msSpanish, &LanguageDB::msPortuguese, &LanguageDB::msDutch,
    &LanguageDB::msHungarian, &LanguageDB::msSimpleChinese, &LanguageDB::msTraditionalChinese,
};

String LanguageDB::GetGameLanguage() {
    String language;
    if (PropertySet* prefs = GameEngine::GetPreferences().GetObject())
        prefs->GetKeyValue(Symbol("Game Language"), language, PropertySet::eSearchParents);
    return language;
}

bool LanguageDB::IsLanguageName(const String& name) {
    for (const String* language : kLanguageNames)
        if (language->IsEquivalentTo(name)) return true;
    return false;
}

int LocalizeInfo::EnumerateLanguage(const String& name) {
    for (int i = 0; i < int(std::size(kLanguageNames)); ++i)
        if (*kLanguageNames[i] == name) return i + 1;
    return 0;
}
