// The platform object: the engine's one contact with the system for folders,
// language, system texts, reset and exit, errors and debug text. Platform holds
// the defaults, Platform_Apple what the phone family shares, Platform_iPhone the device.
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/JobManager_Async.h"
#include "Foundation/Color.h"
#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/PropertySet.h"
#include "FileSystem/FileSys_Directory.h"
#include "Script/ScriptObject.h"

class Q5Texture;

struct SystemInformation {
    int mWorkerThreads = 1;
};

class Platform {
public:
    static Platform* smInstance;

    // Takes the platform object (the engine's is the phone layer's Platform_iPhone), then makes its job manager.
    static void Initialize(Platform* instance);
    // Deletes the instance (and with it the job manager).
    static void Shutdown();
    // The job queue archives inflate their chunks on; null before Initialize.
    JobManager* GetJobManager() const { return mpJobManager.get(); }
    static int  GetPlatformType() { return 7; }
    static int  GetSaveGameSize() { return mSaveGameSize; }
    static void PrintDebugTextf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Reads the save-game texts from "prefs_platform.prop".
    static void LoadPlatformProps();

    virtual void GetSystemInformation(SystemInformation&) {}
    virtual bool IsNetworkAvailable() { return false; }
    virtual void SetRequestSignIn(bool, Ptr<ScriptObject>) {}
    virtual bool IsUserSpaceAvailable() { return true; }
    virtual void SetUserDirectoryEnable(bool) {}
    virtual void OpenURL(const String&) {}
    virtual void OpenStore(const String&) {}
    virtual void Reset() {}
    virtual void Exit() {}
    virtual void Update() {}
    virtual String GetMachineID() { return String(); }
    virtual void ProcessError(int) {}
    virtual bool IsPaused() { return false; }
    virtual String GetOSString() { return String(); }
    virtual String GetCPUString() { return String(); }
    virtual String GetGPUString() { return String(); }
    virtual void ImportSystemSettingsIntoPreferences() {}
    virtual int  GetSystemLanguage() { return 0; }
    virtual String GetSystemLanguageString();
    virtual bool IsRestrictedContent() { return true; }
    virtual bool IsRunningFromPack() { return true; }
    virtual bool IsDebuggerActive() { return false; }
    virtual bool IsKeyPressed(int) { return false; }
    virtual bool GlobalData_Set(const String&, const String&, const String&) { return false; }
    virtual bool GlobalData_Set(const String&, const String&, int) { return false; }
    virtual bool GlobalData_Get(const String&, const String&, String&) { return false; }
    virtual void UnlockAchievement(const String&) {}
    // Pushes nil on the running script thread's stack: there is no achievement service.
    virtual void GetAchievements(Ptr<ScriptObject>);
    virtual void OpenAchivementUI() {}
    virtual void SetUserContext(const String&, const String&) {}
    virtual Ptr<FileSys_Directory> CreateUserDirectory() { return nullptr; }
    virtual Ptr<FileSys_Directory> CreateGameDirectory() { return nullptr; }
    virtual Ptr<FileSys_Directory> CreateProjectDirectory() { return nullptr; }
    virtual Ptr<FileSys_Directory> CreateToolDirectory() { return nullptr; }
    virtual bool SavePrepare() { return true; }
    virtual bool SaveComplete() { return true; }
    virtual void PrepareSavePreferences(PropertySet&) {}
    virtual void OnApplicationWillTerminate() {}
    virtual void DrawDebugText(float, float, float, const Color&, const char*) {}
    virtual void PrintDebugText(const char*) {}
    virtual bool PlatformPresentAssert(const char*, const char*, int, const char*) { return true; }
    virtual ~Platform();
    // What a platform reads from "prefs_platform.prop" beyond the shared keys.
    virtual void InternalLoadPlatformProps(Handle<PropertySet>&) {}

    // Save-game texts: index 0 plain, 1 to 8 by language (french … korean).
    static String mSaveGameTitle[9];
    static String mSaveGameSubtitle[9];
    static String mSaveGameDesc[9];
    static String mSaveGameFile;
    static int    mSaveGameSize;
    static bool   mbRequireSignIn;
    static Handle<Q5Texture> mhResetTexture;
    static const String kPlatformPrefs;

protected:
    Platform();

private:
    ScopedPtr<JobManager> mpJobManager;
};

class Platform_Apple : public Platform {
public:
    Platform_Apple();

    bool IsNetworkAvailable() override;
    void OpenURL(const String& url) override;
    void Reset() override;
    String GetOSString() override;
    String GetCPUString() override;
    String GetGPUString() override;
    int  GetSystemLanguage() override;
    bool IsRestrictedContent() override { return true; }
    bool IsRunningFromPack() override { return mbRunningFromPack; }
    bool IsDebuggerActive() override { return false; }
    bool IsKeyPressed(int code) override;
    bool GlobalData_Set(const String& store, const String& key, const String& value) override;
    bool GlobalData_Set(const String& store, const String& key, int value) override;
    bool GlobalData_Get(const String& store, const String& key, String& value) override;
    Ptr<FileSys_Directory> CreateGameDirectory() override;
    Ptr<FileSys_Directory> CreateProjectDirectory() override;
    void OnApplicationWillTerminate() override;
    void PrintDebugText(const char* text) override;

    const String& GetResourcePath() const { return mResourcePath; }

private:
    String mResourcePath;            // ends with "/"
    bool   mbRunningFromPack = false;
};
