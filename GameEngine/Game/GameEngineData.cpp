// The engine's home folders and their place in the search list, and the
// preference chain that rests on them.
#include "Game/GameEngine.h"
#include "Game/GameEngineObjects.h"
#include "Game/Platform.h"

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

// The preference chain needs property sets; until they exist it is empty.
bool GameEngine::CreatePreferences() {
    EnableToolAndUserSpace(true);
    EnableToolAndUserSpace(false);
    return true;
}

void GameEngine::SetupPreferences(bool) { ImportSystemPrefs(); }

void GameEngine::ImportSystemPrefs() {}

bool GameEngine::SavePrefs(bool) { return false; }

float GameEngine::GetTextSecondsPerLetter() { return 0.075f; }
float GameEngine::GetTextMinSeconds() { return 1.0f; }
