// Placeholder bodies for the subsystems that do not exist yet. The few that carry
// behaviour do only what the frame and the shell cannot run without.
#include "Game/EngineStubs.h"

#include <iterator>
#include <utility>

#include "Game/GameEngine.h"
#include "Platforms/Host/iPhone_Shell.h"

// ---- Rendering and effects
void RenderDevice::ReleaseCursorObjects() {}
void RenderDevice::DrawCursor() {}
void RenderUtility::DisplaySlashScreens() {}
void GameRender::RenderFX_NoAfterEffects(bool) {}

// ---- Audio
void Sound::PauseAll(bool) {}

// ---- Scenes, agents and modules

// ---- Animation, chores, movement
void ChoreInst::UpdateChoreInstances() {}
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
