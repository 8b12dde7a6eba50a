// Localized folders (the sub-folders of the game folder's "Localized/", enabled
// through the preference "Open Localizations"), sub-projects of the project
// folder, and the user space's archive.
#include "Game/GameEngine.h"
#include "FileSystem/QVArchive.h"
#include "Game/GameEngineObjects.h"
#include "Game/GameServices.h"

static GameServices& Above = GetGameServices();

static const Symbol kOpenLocalizations("Open Localizations");

static FileSysBase* FileSys() { return spGameEngineObjects ? spGameEngineObjects->mpFileSys : nullptr; }

// The game folder's name followed by "Localized/"; empty without a game folder.
static String LocalizedFolderName() {
    FileSysBase* fs = FileSys();
    const Ptr<FileSys_Directory> game = fs ? fs->GetHomeDir(FileSysBase::eHome_GameData) : nullptr;
    return game ? game->GetDirectoryName() + "Localized/" : String();
}

static Ptr<FileSys_Directory> FindInGameFolder(const String& name) {
    const Ptr<FileSys_Directory> game = FileSys()->GetHomeDir(FileSysBase::eHome_GameData);
    return game && !name.empty() ? game->FindDirectory(name) : nullptr;
}

static Ptr<FileSys_Directory> LocalizedFolder() {
    return FileSys() ? FindInGameFolder(LocalizedFolderName()) : nullptr;
}

static Set<String> OpenLocalizations(const PropertySet* prefs) {
    Set<String> names;
    prefs->GetKeyValue(kOpenLocalizations, names, PropertySet::eSearchParents);
    return names;
}

void GameEngine::EnabledLocalizedData(const String& name, bool enable) {
    PropertySet* prefs = GameEngine_LivePreferences();
    if (!prefs) return;
    Set<String> names = OpenLocalizations(prefs);
    if (enable) names.insert(name.Lowered());
    else names.erase(name.Lowered());
    prefs->SetKeyValue(kOpenLocalizations, names);
}

void GameEngine::SetEnabledLocalizations(const Set<String>& names) {
    const Ptr<FileSys_Directory> localized = LocalizedFolder();
    if (!localized) return;
    // Every language folder off, the folder itself on: then exactly the named ones.
    localized->Disable(true, true, String());
    localized->Disable(false, false, String());
    const String base = LocalizedFolderName();
    for (const String& name : names) {
        if (Ptr<FileSys_Directory> folder = FindInGameFolder(base + name + "/")) {
            folder->Disable(false, true, String());
            folder->OpenArchives();
            ConsoleMessage(0, "GameEngine") << "Enabled localization: \"" << name << "\"\n";
        } else {
            ConsoleMessage(0, "GameEngine") << "Failed to enable localization: \"" << name << "\"\n";
        }
    }
}

// The file-name part without any slashes, lower-cased.
static String CleanLocalizationName(const String& name) {
    String clean = name.FileName();
    clean.RemoveAllOccurrences("\\/");
    clean.ToLower();
    return clean;
}

bool GameEngine::IsLocalizationEnabled(const String& name) {
    const String clean = CleanLocalizationName(name);
    if (Above.mIsLanguageName(clean)) return clean.IsEquivalentTo(Above.mGetGameLanguage());
    const Ptr<FileSys_Directory> localized = LocalizedFolder();
    if (!localized) return false;
    // A folder is named by its whole path: a bare localization name is looked up inside "Localized/" too.
    Ptr<FileSys_Directory> folder = localized->FindDirectory(name);
    if (!folder && !clean.empty()) folder = localized->FindDirectory(LocalizedFolderName() + clean + "/");
    return folder && folder != localized && !folder->IsDisabled();
}

void GameEngine::GetAvailableLocalizations(Map<String, bool>& languages, Map<String, bool>& others) {
    const Ptr<FileSys_Directory> localized = LocalizedFolder();
    if (!localized) return;
    for (const FileSys_Directory* folder : localized->GetSubDirectoryList()) {
        String name = folder->GetDirectoryName();
        while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
        name = name.FileName().Lowered();
        (Above.mIsLanguageName(name) ? languages : others)[name] = IsLocalizationEnabled(name);
    }
}

void GameEngine::ResetAllLanguageLocalizations() {
    PropertySet* prefs = GameEngine_LivePreferences();
    if (!prefs || !FileSys()) return;
    Set<String> names = OpenLocalizations(prefs);
    if (Above.mDialog20Enabled()) {
        const String language = Above.mGetGameLanguage();
        std::erase_if(names, [&](const String& n) {
            return Above.mEnumerateLanguage(n) != 0 && !n.IsEquivalentTo(language);
        });
    } else {
        String current;
        prefs->GetKeyValue(Symbol("Game Language Database"), current, PropertySet::eSearchParents);
        std::set<String> databases;
        FileSys()->GetResourceNames(databases, StringMask("*.langdb"));
        for (const String& db : databases) {
            String bare = db;
            bare.RemoveExtention();
            if (db.IsEquivalentTo(current)) names.insert(bare);
            else names.erase(bare);
        }
    }
    for (const String& name : names) ConsoleMessage(0, "GameEngine") << name << "\n";
    prefs->SetKeyValue(kOpenLocalizations, names);
}

// A folder path compared by its text: back slashes, no trailing separator.
static String SubProjectKey(String path) {
    path.ForwardToBackSlashes();
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

void GameEngine::SetSubProject(const String& name) {
    const Ptr<FileSys_Directory> project = FileSys() ? FileSys()->GetHomeDir(FileSysBase::eHome_Project) : nullptr;
    if (!project) return;
    const String wanted = SubProjectKey(project->GetDirectoryName() + name);
    const StringMask all("*");
    int index = 0, found = 0;
    // The listing runs to its end, so no enumeration is left open.
    for (String dir = project->FindFirstDir(all); !dir.empty(); dir = project->FindNextDir(all)) {
        ++index;
        if (!found && SubProjectKey(dir).IsEquivalentTo(wanted)) found = index;
    }
    if (found > 15) {
        ConsoleMessage(0, "GameEngine") << "GameEngine::SetSubProject: \"" << name << "\" is sub-directory " << found
                                        << ", beyond the 15 the reset word holds\n";
        return;
    }
    if (found) SetResetSubProject(unsigned(found));
}

QVArchive* GameEngine::GetUserSpaceArchive() {
    const Ptr<FileSys_Directory> user = FileSys() ? FileSys()->GetHomeDir(FileSysBase::eHome_User) : nullptr;
    if (!user || user->GetSubDirectoryList().empty()) return nullptr;
    return dynamic_cast<QVArchive*>(user->GetSubDirectoryList().front());
}
