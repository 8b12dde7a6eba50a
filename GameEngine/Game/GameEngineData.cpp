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
    Ptr<FileSys_Directory> dir = Platform::smInstance->CreateGameDirectory();
    if (!dir) {
        GE_STEP(Platform::smInstance->ProcessError(3));
        return false;
    }
    AddHome(dir, kHomeGameData, true);
    FileSys()->GoHome(kHomeGameData);
    if (Platform::smInstance->IsRunningFromPack()) GE_STEP(QVArchive::InitGlobalArchives());
    // The "Localized/" folder and the game folder's archives join with the file system.
    GE_STEP(Platform::LoadPlatformProps());
    return true;
}

bool GameEngine::OpenUserData(const String&) {
    Ptr<FileSys_Directory> dir = Platform::smInstance->CreateUserDirectory();
    if (!dir) return false;
    AddHome(dir, kHomeUser, true);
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
