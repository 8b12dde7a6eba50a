// The platform object: defaults, the phone family's folders and system texts,
// and the device's user folder.
#include "Game/Platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/QVArchive.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Game/GameServices.h"
#include "ObjectModel/Handle.h"
#include "Platforms/Host/AppleLayer.h"
#include "Platforms/Host/HostSystem.h"
#include "Script/ScriptManager.h"

Platform* Platform::smInstance = nullptr;

String Platform::mSaveGameTitle[9];
String Platform::mSaveGameSubtitle[9];
String Platform::mSaveGameDesc[9];
String Platform::mSaveGameFile;
int    Platform::mSaveGameSize = 3145728;
bool   Platform::mbRequireSignIn = false;
Handle<Q5Texture> Platform::mhResetTexture;
const String Platform::kPlatformPrefs = "prefs_platform.prop";

// Device folder file types.
enum : FileFlags { kFolderPlain = 0, kFolderROM = eFileType_ROM };

Platform::Platform() {
    for (int i = 0; i < 9; ++i) {
        mSaveGameTitle[i] = i == 0 ? "Fernwick Games" : "";
        mSaveGameSubtitle[i].clear();
        mSaveGameDesc[i].clear();
    }
    mSaveGameFile = "QVN";
    mSaveGameSize = 3145728;
    mbRequireSignIn = false;
    mhResetTexture.Clear();
}

Platform::~Platform() { mhResetTexture.Clear(); }

void Platform::Initialize(Platform* instance) {
    smInstance = instance;
    if (!smInstance) return;
    SystemInformation info;
    smInstance->GetSystemInformation(info);
    JobManager_Async* jobs = new JobManager_Async(info.mWorkerThreads);
    smInstance->mpJobManager = jobs;
    QVArchive::SetJobManager(jobs);
    GetGameServices().mJobManagerChanged(jobs);
}

void Platform::Shutdown() {
    if (smInstance) {
        QVArchive::SetJobManager(nullptr);
        GetGameServices().mJobManagerChanged(nullptr);
    }
    delete smInstance;
    smInstance = nullptr;
}

void Platform::PrintDebugTextf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (smInstance) smInstance->PrintDebugText(buffer);
}

// The platform's language numbers as the localization's (LocalizeInfo) numbers:
// english, french, italian, german, spanish, japanese, dutch, simple chinese, korean.
static const int kPlatformLanguages[9] = {1, 3, 4, 2, 10, 5, 12, 14, 6};

static String LanguageName(int number) { return GetGameServices().mLanguageName(number); }

String Platform::GetSystemLanguageString() {
    const int n = GetSystemLanguage();
    return LanguageName(kPlatformLanguages[n >= 1 && n <= 8 ? n : 0]);
}

void Platform::GetAchievements(Ptr<ScriptObject>) {
    if (lua_State* L = ScriptManager::smpExecutingState) lua_pushnil(L);
}

// Reads a text key into the value; an absent key leaves it unchanged.
static void ReadText(PropertySet* set, const String& key, String& value) {
    set->GetKeyValue(Symbol(key), value, PropertySet::eSearchParents);
}

void Platform::LoadPlatformProps() {
    // The key's type must be known before a stored reset texture can be read.
    GetGameServices().mRegisterResetTextureType();
    Handle<PropertySet> props(kPlatformPrefs);
    if (PropertySet* set = props.GetObject()) {
        for (int i = 0; i < 9; ++i) {
            const String suffix = i == 0 ? String() : " " + LanguageName(kPlatformLanguages[i]);
            ReadText(set, "Save Game Title" + suffix, mSaveGameTitle[i]);
            ReadText(set, "Save Game Subtitle" + suffix, mSaveGameSubtitle[i]);
            ReadText(set, "Save Game Description" + suffix, mSaveGameDesc[i]);
        }
        ReadText(set, "Save Game File", mSaveGameFile);
        set->GetKeyValue(Symbol("Save Game Size"), mSaveGameSize, PropertySet::eSearchParents);
        set->GetKeyValue(Symbol("Require Sign In"), mbRequireSignIn, PropertySet::eSearchParents);
        GetGameServices().mReadResetTexture(*set, mhResetTexture);
        ConsoleMessage(0, "Platform") << "Loaded " << kPlatformPrefs << "\n";
    } else {
        ConsoleMessage(0, "Platform") << "WARNING - Failed to load " << kPlatformPrefs << ", using default values\n";
    }
    if (smInstance) smInstance->InternalLoadPlatformProps(props);
}

// ---- Platform_Apple

Platform_Apple::Platform_Apple() : mResourcePath(String(Apple_GetBundleResourceDirectory()) + "/") {
    GameEngine_SetExeFile(mResourcePath.c_str());
}

bool Platform_Apple::IsNetworkAvailable() { return Apple_IsNetworkAvailable(); }
void Platform_Apple::OpenURL(const String& url) { Apple_OpenURL(url.c_str()); }
void Platform_Apple::Reset() { GameEngine_RequestQuit(); }
String Platform_Apple::GetOSString() { return Apple_GetOSString(); }
String Platform_Apple::GetCPUString() { return Apple_GetCPUString(); }
String Platform_Apple::GetGPUString() { return Apple_GetGPUString(); }

int Platform_Apple::GetSystemLanguage() {
    static const struct { const char* mCode; int mNumber; } kLanguages[] = {
        {"en", 0}, {"fr", 1}, {"it", 2}, {"de", 3}, {"es", 4}, {"ja", 5},
        {"nl", 6}, {"zh-Hans", 7}, {"zh-Hant", 7}, {"ko", 8},
    };
    char buffer[1024] = "";
    Apple_GetSystemLanguage(buffer);
    const String preferred(buffer);
    for (const auto& l : kLanguages)
        if (preferred.IsEquivalentTo(l.mCode)) return l.mNumber;
    return 0;
}

bool Platform_Apple::GlobalData_Set(const String& store, const String& key, const String& value) {
    return Apple_GlobalData_Set(store.c_str(), key.c_str(), value.c_str());
}

bool Platform_Apple::GlobalData_Set(const String& store, const String& key, int value) {
    return Apple_GlobalData_Set_Int(store.c_str(), key.c_str(), value);
}

bool Platform_Apple::GlobalData_Get(const String& store, const String& key, String& value) {
    char buffer[1024];
    if (!Apple_GlobalData_Get(store.c_str(), key.c_str(), buffer, int(sizeof buffer))) return false;
    value = buffer;
    return true;
}

bool Platform_Apple::IsKeyPressed(int code) {
    return code == 768 && GetGameServices().mIsTrackingTouch();
}

static String CurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? String(buffer) : String();
}

// Looked at, not entered: the process's working directory never changes.
static bool IsFolder(const String& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Ptr<FileSys_Directory> Platform_Apple::CreateGameDirectory() {
    String pack = mResourcePath + "Pack\\";
    pack.BackSlashesToForward();
    if (!IsFolder(pack)) {
        const String cwd = CurrentFolder();
        String fallback = cwd + "\\Pack\\";
        fallback.BackSlashesToForward();
        if (cwd.empty() || !IsFolder(fallback)) {
            const String tried = cwd.empty() ? "(tried \"" + pack + "\")"
                                             : "(tried \"" + pack + "\" and \"" + fallback + "\")";
            Apple_Alert("Unable to find game data", tried.c_str());
            return nullptr;
        }
        mResourcePath = cwd + "/";
        pack = fallback;
    }
    Ptr<FileSys_Directory> folder(new DirectoryiPhone());
    folder->Init(pack, true, kFolderROM);
    mbRunningFromPack = true;
    return folder;
}

Ptr<FileSys_Directory> Platform_Apple::CreateProjectDirectory() {
    Ptr<FileSys_Directory> folder(new DirectoryiPhone());
    folder->Init(mResourcePath, false, kFolderPlain);
    return folder;
}

void Platform_Apple::OnApplicationWillTerminate() {
    Apple_Shutdown();
    // The engine's stop deletes this object: nothing may touch it afterwards.
    GameEngine_Stop();
}

void Platform_Apple::PrintDebugText(const char* text) { std::fputs(text, stderr); }
