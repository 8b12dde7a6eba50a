// The engine's home folders and their place in the search list, and the
// preference chain that rests on them.
#include "Game/GameEngine.h"
#include "Containers/Function1.h"
#include "FileSystem/FileiPhone.h"
#include "FileSystem/QVArchive.h"
#include "Foundation/Metrics.h"
#include "Foundation/StringMask.h"
#include "Foundation/Vector.h"
#include "Game/GameEngineObjects.h"
#include "Game/GameServices.h"
#include "Game/Platform.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Platforms/Host/HostSystem.h"

#include <sys/stat.h>

static GameServices& Above = GetGameServices();

enum { kHomeUser = 0, kHomeProject = 1, kHomeGameData = 2, kHomeTool = 3 };

static FileSysBase* FileSys() { return spGameEngineObjects ? spGameEngineObjects->mpFileSys : nullptr; }

// Records the folder as a system directory, makes it a home and puts it in the search list.
static void AddHome(const Ptr<FileSys_Directory>& dir, int home, bool front) {
    GameEngine::AddSystemDirectory(dir.get());
    FileSys()->SetHomeDirectory(home, dir);
    FileSys()->AddDirectory(dir, front);
}

bool GameEngine::OpenToolData(const String&) {
    Ptr<FileSys_Directory> dir = Platform::smInstance->CreateToolDirectory();
    if (!dir) return true;
    AddHome(dir, kHomeTool, true);
    FileSys()->GoHome(kHomeTool);
    return true;
}

// The engine's own effect binaries: "effects.qvarch" beside the program,
// searched after the game's folders so that a game's own effect files win.
// Only that archive, read-only: the program's folder itself is no folder of
// the game, and nothing a script names reaches it.
static void AddProgramEffects() {
    const String path = HostSystem::GetProgramFolder() + "/effects.qvarch";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    auto* file = new FileiPhone();
    if (!file->Open(path, eFileMode_Read, eFileType_ROM)) {
        delete file;
        return;
    }
    auto* archive = new QVArchive();
    archive->SetFileType(eFileType_ROM);
    archive->SetReadOnly(true);
    archive->InitAchive(path, file);
    GameEngine::AddSystemDirectory(archive);
    FileSys()->AddDirectory(archive, false);
}

bool GameEngine::OpenGameData(const String&) {
    Ptr<FileSys_Directory> game = Platform::smInstance->CreateGameDirectory();
    if (!game) {
        GE_STEP(Platform::smInstance->ProcessError(3));
        return false;
    }
    AddHome(game, kHomeGameData, true);
    FileSys()->GoHome(kHomeGameData);
    String localized = game->GetDirectoryName() + "Localized/";
    localized.ToLower();
    localized.BackSlashesToForward();
    if (Platform::smInstance->IsRunningFromPack())
        AddSystemDirectory(GE_STEP(QVArchive::InitGlobalArchives(game->GetDirectoryName())));
    // Every language folder starts disabled; the "Open Localizations" preference enables them.
    if (Ptr<FileSys_Directory> loc = game->FindDirectory(localized)) {
        loc->Disable(true, true, String());
        loc->Disable(false, false, String());
        FileSys()->AddDirectory(loc, true);
    }
    GE_STEP(game->OpenArchives());
    AddProgramEffects();
    GE_STEP(Platform::LoadPlatformProps());
    return true;
}

bool GameEngine::OpenUserData(const String&) {
    Ptr<FileSys_Directory> user = Platform::smInstance->CreateUserDirectory();
    if (!user) return false;
    AddHome(user, kHomeUser, true);
    GE_STEP(user->OpenArchives());
    return true;
}

bool GameEngine::OpenProjectData(const String&) {
    Ptr<FileSys_Directory> dir = Platform::smInstance->CreateProjectDirectory();
    if (!dir) return false;
    AddHome(dir, kHomeProject, false);
    return true;
}

void GameEngine::EnableToolAndUserSpace(bool enable, bool) {
    static int sCount = 0;
    if (enable) {
        if (++sCount == 1 && Platform::smInstance) Platform::smInstance->SetUserDirectoryEnable(true);
    } else if (sCount > 0) {
        if (sCount-- == 1 && Platform::smInstance) Platform::smInstance->SetUserDirectoryEnable(false);
    }
}

Handle<PropertySet>& GameEngine::GetPreferences() {
    static Handle<PropertySet> sNone;
    return spGameEngineObjects ? spGameEngineObjects->mPreferences : sNone;
}

PropertySet* GameEngine_LivePreferences() {
    return spGameEngineObjects && spGameEngineObjects->mPreferences.HasObject()
               ? spGameEngineObjects->mPreferences.GetObject() : nullptr;
}

static PropertySet* StoredPreferences() {
    return spGameEngineObjects && spGameEngineObjects->mGamePreferences.HasObject()
               ? spGameEngineObjects->mGamePreferences.GetObject() : nullptr;
}

static bool WriteSet(const String& path, PropertySet* set) {
    MetaStream out;
    if (!out.Open(path, MetaStream::eMetaStream_Write)) return false;
    const bool ok = PerformMetaSerialize(&out, set);
    return out.Close() && ok;
}

static bool ReadSet(const String& name, PropertySet* set) {
    MetaStream in;
    if (!in.Open(name, MetaStream::eMetaStream_Read)) return false;
    const bool ok = PropertySet::ReadFile(&in, set);
    return in.Close() && ok;
}

// The user's preference file. A stream written by name goes beside its file and
// moves over it once written whole: a kill, a power loss or a full disk during
// the write leaves the previous file as it was.
static bool WritePreferenceFile(const Ptr<FileSys_Directory>& dir, PropertySet* set) {
    return dir && WriteSet(dir->GetDirectoryName() + "prefs.prop", set);
}

// An unreadable preference file is never overwritten: it moves aside under the
// first free name "prefs.prop.unreadable", "prefs.prop.unreadable.2", ...
static void KeepUnreadablePreferences() {
    Ptr<FileSys_Directory> dir = FileSys()->FindResourceDirectory("prefs.prop");
    const String path = dir ? dir->GetDirectoryName() + "prefs.prop" : String("prefs.prop");
    String aside = "prefs.prop.unreadable";
    for (int n = 2; FileSys()->ExistResource(aside) && n < 1000; ++n) aside = "prefs.prop.unreadable." + String(n);
    if (dir && !FileSys()->ExistResource(aside) && dir->ReplaceFile("prefs.prop", aside)) {
        ConsoleMessage(0, "GameEngine") << "GameEngine::CreatePreferences: Unable to read \"" << path << "\"; kept it as \""
                                        << dir->GetDirectoryName() << aside << "\" and made new preferences\n";
    } else {
        ConsoleMessage(0, "GameEngine") << "GameEngine::CreatePreferences: Unable to read \"" << path
                                        << "\" or to keep it aside; the game's defaults apply\n";
    }
}

bool GameEngine::CreatePreferences() {
    EnableToolAndUserSpace(true);
    // The file's own parents are linked once the stored set is cached and the
    // live set inherits from it, so that a file naming either set is refused
    // as a loop instead of cutting the live set off from the defaults.
    PropertySet::DelayPostLoadOperations();
    auto* stored = new PropertySet();
    if (FileSys()->ExistResource("prefs.prop") && !ReadSet("prefs.prop", stored)) {
        delete stored;
        stored = new PropertySet();
        KeepUnreadablePreferences();
    }
    if (!FileSys()->ExistResource("prefs.prop")) {
        ConsoleMessage(0, "GameEngine") << "Creating preferences!\n";
        PropertySet initial;
        initial.SetKeyValue(Symbol("Windowed"), false);
        WritePreferenceFile(FileSys()->GetHomeDir(kHomeUser), &initial);
        ReadSet("prefs.prop", stored);
    }
    EnableToolAndUserSpace(false);
    spGameEngineObjects->mGamePreferences =
        Handle<PropertySet>(spGameEngineObjects->mObjectCache.AddCachedObject("game_prefs.prop", stored));
    GameEngine_LivePreferences()->AddParent(spGameEngineObjects->mGamePreferences, false);
    PropertySet::CompletePostLoadOperations();
    // The game's defaults: every "prefs_*" set beside "prefs_gamewindow.prop" becomes a parent.
    if (Ptr<FileSys_Directory> defaults = FileSys()->FindResourceDirectory("prefs_gamewindow.prop"))
        FileSys()->ChangeDir(defaults);
    const StringMask mask("prefs_*");
    std::vector<String> names;
    for (String name = FileSys()->FindFirst(mask); !name.empty(); name = FileSys()->FindNext(mask))
        names.push_back(name);
    for (const String& name : names) {
        Handle<PropertySet> parent(name);
        if (parent.GetObject() && !stored->IsMyParent(parent, true)) stored->AddParent(parent, false);
    }
    return true;
}

// Registers a receiver of one preference key on the live set.
template <class T>
static void AddReceiver(PropertySet* prefs, const char* key, void (*fn)(const T&)) {
    prefs->AddCallback(Symbol(key), new Function1<T>(fn));
}
template <class T>
static void AddReceiver(PropertySet* prefs, const char* key, void (*fn)(T)) {
    prefs->AddCallback(Symbol(key), new Function1<T>(fn));
}

static void SetChoreFilter(const bool& include) { GameEngine::SetChoreAgentGroupFilterIncludesNonSkeleton(include); }
static void SetQuantizationFPS(const float& fps) { Metrics::SetQuantizationFPS(fps); }
static void SetQuantizationNoise(const float& noise) { Metrics::SetQuantizationNoise(noise); }

// The receivers of the subsystems above the game shell.
static void EnableSubtitles(const bool& on) { Above.mEnableSubtitles(on); }
static void SetGameLangDB(const String& name) { Above.mSetGameLangDB(name); }
static void SetDialog20Enabled(const bool& on) { Above.mSetDialog20Enabled(on); }
static void SetDialogLanguage(const String& language) { Above.mSetDialogLanguage(language); }
static void SetGameLanguage(const String& language) { Above.mSetGameLanguage(language); }
static void SetDialogDebuggingMode(const bool& on) { Above.mSetDialogDebuggingMode(on); }
static void SetChoicePresentationProps(Handle<PropertySet> props) {
    Above.mSetChoicePresentationProps(std::move(props));
}

static void RegisterReceivers(PropertySet* prefs) {
    AddReceiver<bool>(prefs, "Enable Subtitles", EnableSubtitles);
    AddReceiver<float>(prefs, "Volume Master", GameEngine::SetUserGroup_Master);
    AddReceiver<float>(prefs, "Volume Voice", GameEngine::SetUserGroup_Voice);
    AddReceiver<float>(prefs, "Volume Sound", GameEngine::SetUserGroup_SFX);
    AddReceiver<float>(prefs, "Volume Music", GameEngine::SetUserGroup_Music);
    AddReceiver<float>(prefs, "Volume Ambient", GameEngine::SetUserGroup_Ambient);
    AddReceiver<float>(prefs, "Audio Mix Master", GameEngine::SetMixGroup_Master);
    AddReceiver<float>(prefs, "Audio Mix Voice", GameEngine::SetMixGroup_Voice);
    AddReceiver<float>(prefs, "Audio Mix Sound", GameEngine::SetMixGroup_SFX);
    AddReceiver<float>(prefs, "Audio Mix Music", GameEngine::SetMixGroup_Music);
    AddReceiver<float>(prefs, "Audio Mix Ambient", GameEngine::SetMixGroup_Ambient);
    AddReceiver<String>(prefs, "Game Language Database", SetGameLangDB);
    AddReceiver<String>(prefs, "Game Language", SetGameLanguage);
    AddReceiver<bool>(prefs, "Enable Dialog System 2.0", SetDialog20Enabled);
    AddReceiver<String>(prefs, "Game Language", SetDialogLanguage);
    AddReceiver<bool>(prefs, "Chore Agent Group Filter Includes Nonskeleton", SetChoreFilter);
    AddReceiver<Set<String>>(prefs, "Open Localizations", GameEngine::SetEnabledLocalizations);
    AddReceiver<float>(prefs, "Quantize FPS", SetQuantizationFPS);
    AddReceiver<float>(prefs, "Quantize Noise", SetQuantizationNoise);
    AddReceiver<bool>(prefs, "Dialog Debugging Mode", SetDialogDebuggingMode);
    AddReceiver<Handle<PropertySet>>(prefs, "Choice Presentation Properties", SetChoicePresentationProps);
}

static void LockIfCached(const char* name) {
    if (HandleObjectInfo* info = spGameEngineObjects->mObjectCache.FindCachedObject(name)) info->LockAsNotUnloadable(true);
}

void GameEngine::SetupPreferences(bool reset) {
    PropertySet* live = GameEngine_LivePreferences();
    if (!live) return;
    if (!reset) {
        RegisterReceivers(live);
        String db;
        if (live->GetKeyValue(Symbol("Game Language Database"), db, PropertySet::eSearchParents))
            Above.mSetGameLangDB(db);
    } else {
        for (const char* name : {"tool_prefs.prop", "game_prefs.prop"}) {
            if (HandleObjectInfo* info = spGameEngineObjects->mObjectCache.FindCachedObject(name)) {
                Handle<PropertySet> set(info);
                if (set.GetObject()) set->ClearKeys(true);
                live->AddParent(set, false);
            }
        }
    }
    ImportSystemPrefs();
    LockIfCached("tool_prefs.prop");
    LockIfCached("game_prefs.prop");
    if (Handle<PropertySet> window("prefs_gamewindow.prop"); window.GetObject())
        window->SetKeyValue(Symbol("Fullscreen Size"), Vector2(1024.0f, 768.0f));
    if (Handle<PropertySet> general("prefs_general.prop"); general.GetObject())
        general->SetKeyValue(Symbol("Enable Subtitles"), false);
    live->CallAllCallbacks();
}

void GameEngine::ImportSystemPrefs() {
    PropertySet* live = GameEngine_LivePreferences();
    if (!live || !Platform::smInstance) return;
    const String language = Platform::smInstance->GetSystemLanguageString();
    if (language.empty()) return;
    const String db = language + ".langdb";
    if (Above.mDialog20Enabled()) {
        Above.mSetGameLanguage(language);
    } else if (FileSys()->ExistResource(db)) {
        ConsoleMessage(0, "GameEngine") << "Enabling language database \"" << db
                                        << "\" to match system language setting \"" << language << "\".\n";
        Above.mSetGameLangDB(db);
        live->SetKeyValue(Symbol("Game Language Database"), db);
        ResetAllLanguageLocalizations();
    } else {
        ConsoleMessage(0, "GameEngine") << "Warning, unable to find language database \"" << db
                                        << "\" to match system language setting \"" << language << "\".\n";
    }
}

bool GameEngine::SavePrefs(bool) {
    PropertySet* stored = StoredPreferences();
    PropertySet* live = GameEngine_LivePreferences();
    if (!stored || !live || !spGameEngineObjects->mObjectCache.FindCachedObject("game_prefs.prop")) return false;
    stored->ImportKeysValuesAndParents(*live, false, false, Handle<PropertySet>());
    if (Platform::smInstance) Platform::smInstance->PrepareSavePreferences(*stored);
    if (!FileSys()->ExistResource("prefs.prop")) return false;
    return WritePreferenceFile(FileSys()->FindResourceDirectory("prefs.prop"), stored);
}

static float FloatPreference(const char* key, float fallback) {
    float v = fallback;
    if (PropertySet* live = GameEngine_LivePreferences()) live->GetKeyValue(Symbol(key), v, PropertySet::eSearchParents);
    return v;
}

float GameEngine::GetTextSecondsPerLetter() { return FloatPreference("Timed Text Seconds Per Letter", 0.075f); }
float GameEngine::GetTextMinSeconds() { return FloatPreference("Timed Text Min Seconds", 1.0f); }
