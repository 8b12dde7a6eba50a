// Preferences: the user's file made on first launch, values saved in one run
// and read in the next, the game's defaults as parents that are never saved,
// the values forced at start-up and the receivers that follow the keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EngineFixture.h"
#include "FileSystem/FileiPhone.h"
#include "Foundation/Vector.h"
#include "Game/GameEngine.h"
#include "Foundation/Metrics.h"
#include "Render/Q5Texture.h"
#include "Game/GameEngineObjects.h"
#include "Containers/MetaInitialize.h"
#include "Game/Platform.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

namespace fs = std::filesystem;

namespace {
// Meta streams straight on disk, for files made or read while the engine is down.
void UseDiskFiles() {
    Meta::Initialize();
    FileiPhone::UseForMetaStreams();
}

void WriteProp(const fs::path& path, PropertySet& set) {
    UseDiskFiles();
    MetaStream out;
    ASSERT_TRUE(out.Open(path.string(), MetaStream::eMetaStream_Write));
    ASSERT_TRUE(PerformMetaSerialize(&out, &set));
    ASSERT_TRUE(out.Close());
}

std::unique_ptr<PropertySet> ReadProp(const fs::path& path) {
    UseDiskFiles();
    auto set = std::make_unique<PropertySet>();
    MetaStream in;
    if (!in.Open(path.string(), MetaStream::eMetaStream_Read)) return nullptr;
    PerformMetaSerialize(&in, set.get());
    in.Close();
    return set;
}

PropertySet* Live() { return GameEngine::GetPreferences().GetObject(); }

// One launch of the engine in a child process, as every run of the program is
// (types are described once per process). The child's failed checks fail the test.
template <class F>
void Launch(F&& run) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        run();
        if (GameEngine::IsStarted()) GameEngine_Stop();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a launch failed";
}

template <class T>
T Pref(const char* key, T fallback) {
    Live()->GetKeyValue(Symbol(key), fallback, PropertySet::eSearchParents);
    return fallback;
}
}  // namespace

TEST(Preferences, FirstLaunchCreatesTheUserFileWithWindowedOff) {
    EngineFixture f("prefs-first");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    const fs::path file = f.mUser / "prefs.prop";
    ASSERT_TRUE(fs::exists(file));
    Handle<PropertySet> stored("game_prefs.prop");
    ASSERT_TRUE(stored.GetObject());
    EXPECT_EQ(stored->GetNumKeys(), 1);
    bool windowed = true;
    EXPECT_TRUE(stored->GetKeyValue(Symbol("Windowed"), windowed, PropertySet::eSearchLocal));
    EXPECT_FALSE(windowed);
    EXPECT_EQ(Pref("Usage Launch Count", 0), 1);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);   // readable on the next launch
}

TEST(Preferences, AValueSavedInOneRunIsReadInTheNext) {
    EngineFixture f("prefs-runs");
    Launch([] {
        ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
        Live()->SetKeyValue(Symbol("Demo Score"), 42);
        Live()->SetKeyValue(Symbol("Timed Text Min Seconds"), 3.0f);
    });
    Launch([] {
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Pref("Demo Score", 0), 42);
    EXPECT_EQ(Pref("Usage Launch Count", 0), 2);
    EXPECT_EQ(Pref("Usage Shutdown Count", 0), 1);
    EXPECT_EQ(Pref("Windowed", true), false);
    // The timed-text values go back to their defaults before every save.
    EXPECT_FLOAT_EQ(Pref("Timed Text Min Seconds", 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Pref("Timed Text Seconds Per Letter", 0.0f), 0.075f);
    EXPECT_FLOAT_EQ(GameEngine::GetTextMinSeconds(), 1.0f);
    EXPECT_EQ(Pref("Usage OS", String()).rfind("Mac: ", 0), 0u);
    });
}

TEST(Preferences, GameDefaultsAreParentsReceiversFollowAndDefaultsAreNeverSaved) {
    EngineFixture f("prefs-defaults");
    PropertySet general;
    general.SetKeyValue(Symbol("Volume Master"), 0.5f);
    general.SetKeyValue(Symbol("Enable Subtitles"), true);
    general.SetKeyValue(Symbol("Quantize FPS"), 12.0f);
    WriteProp(f.mResource / "Pack" / "prefs_general.prop", general);
    PropertySet window;
    window.SetKeyValue(Symbol("Windowed"), true);
    WriteProp(f.mResource / "Pack" / "prefs_gamewindow.prop", window);
    PropertySet platform;
    platform.SetKeyValue(Symbol("Save Game Title"), String("Demo"));
    WriteProp(f.mResource / "Pack" / "prefs_platform.prop", platform);

    Launch([] {
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    EXPECT_FLOAT_EQ(GameEngine::mUserMasterVolume, 0.5f);   // called once at set-up
    EXPECT_FLOAT_EQ(Metrics::mQuantizationFPS, 12.0f);
    EXPECT_EQ(Pref("Enable Subtitles", true), false);         // forced off in the default file
    EXPECT_EQ(Pref("Windowed", true), false);                 // the stored value beats the default
    Vector2 fullscreen;
    EXPECT_TRUE(Live()->GetKeyValue(Symbol("Fullscreen Size"), fullscreen, PropertySet::eSearchParents));
    EXPECT_FLOAT_EQ(fullscreen.x, 64.0f);    // the render device writes the key window's size
    EXPECT_FLOAT_EQ(fullscreen.y, 48.0f);
    EXPECT_EQ(Platform::mSaveGameTitle[0], "Demo");
    EXPECT_EQ(Platform::mSaveGameFile, "QVN");                // absent: the default stays
    EXPECT_EQ(Platform::GetSaveGameSize(), 3145728);

    Live()->SetKeyValue(Symbol("Volume Master"), 0.25f);
    PropertySet::UpdatePropertyChanges();
    EXPECT_FLOAT_EQ(GameEngine::mUserMasterVolume, 0.25f);
    });

    auto saved = ReadProp(f.mUser / "prefs.prop");
    ASSERT_TRUE(saved);
    float volume = 0.0f;
    EXPECT_TRUE(saved->GetKeyValue(Symbol("Volume Master"), volume, PropertySet::eSearchLocal));
    EXPECT_FLOAT_EQ(volume, 0.25f);
    EXPECT_FALSE(saved->ExistKey(Symbol("Quantize FPS"), false));    // only in a default file
    EXPECT_FALSE(saved->ExistKey(Symbol("Enable Subtitles"), false));
}

TEST(Preferences, PlatformTextsByLanguageAndTheResetTextureComeFromThePlatformFile) {
    EngineFixture f("prefs-platform");
    {
        ObjCacheMgr cache;   // names the texture's record
        PropertySet platform;
        platform.SetKeyValue(Symbol("Save Game Title"), String("Plain"));
        platform.SetKeyValue(Symbol("Save Game Title french"), String("Titre"));
        platform.SetKeyValue(Symbol("Save Game Subtitle korean"), String("Sub"));
        platform.SetKeyValue(Symbol("Save Game Description simple chinese"), String("Desc"));
        platform.SetKeyValue(Symbol("Save Game Size"), 1024);
        platform.SetKeyValue(Symbol("Require Sign In"), true);
        platform.SetKeyValue(Symbol("Reset Texture"), Handle<Q5Texture>("reset_screen.tex"));
        WriteProp(f.mResource / "Pack" / "prefs_platform.prop", platform);
    }
    Launch([] {
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Platform::mSaveGameTitle[0], "Plain");
    EXPECT_EQ(Platform::mSaveGameTitle[1], "Titre");
    EXPECT_EQ(Platform::mSaveGameTitle[2], "");
    EXPECT_EQ(Platform::mSaveGameSubtitle[8], "Sub");
    EXPECT_EQ(Platform::mSaveGameDesc[7], "Desc");
    EXPECT_EQ(Platform::mSaveGameFile, "QVN");
    EXPECT_EQ(Platform::GetSaveGameSize(), 1024);
    EXPECT_TRUE(Platform::mbRequireSignIn);
    EXPECT_EQ(Platform::mhResetTexture.GetObjectName(), "reset_screen.tex");
    GameEngine_Stop();
    EXPECT_TRUE(Platform::mhResetTexture.IsEmpty());   // let go with the platform object
    });
}

TEST(Preferences, ResetSetUpEmptiesTheStoredSetsAndCallsEveryReceiverAgain) {
    EngineFixture f("prefs-reset");
    PropertySet general;
    general.SetKeyValue(Symbol("Volume Music"), 0.5f);
    WriteProp(f.mResource / "Pack" / "prefs_general.prop", general);
    PropertySet window;
    window.SetKeyValue(Symbol("Windowed"), true);
    WriteProp(f.mResource / "Pack" / "prefs_gamewindow.prop", window);
    Launch([] {
        ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
        Live()->SetKeyValue(Symbol("Volume Voice"), 0.75f);
    });
    Launch([] {
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    Handle<PropertySet> stored("game_prefs.prop");
    EXPECT_TRUE(stored->ExistKey(Symbol("Volume Voice"), false));
    EXPECT_EQ(Pref("Windowed", true), false);                 // the stored value
    ObjCacheMgr& cache = spGameEngineObjects->mObjectCache;
    auto* tool = new PropertySet();
    tool->SetKeyValue(Symbol("Tool Key"), 1);
    HandleObjectInfo* toolInfo = cache.AddCachedObject("tool_prefs.prop", tool);
    Handle<PropertySet> general("prefs_general.prop");
    general->SetKeyValue(Symbol("Enable Subtitles"), true);
    Live()->SetKeyValue(Symbol("Volume Master"), 0.25f);     // not yet delivered
    GameEngine::mUserMasterVolume = GameEngine::mUserVoiceVolume = GameEngine::mUserMusicVolume = 0.0f;

    GameEngine::SetupPreferences(true);
    EXPECT_EQ(stored->GetNumKeys(), 0);                         // stored keys gone
    EXPECT_EQ(tool->GetNumKeys(), 0);
    EXPECT_TRUE(Live()->IsMyParent(Handle<PropertySet>(toolInfo), false));
    EXPECT_TRUE(Live()->IsMyParent(stored, false));
    EXPECT_FALSE(toolInfo->IsUnloadable());
    EXPECT_EQ(Pref("Windowed", false), true);                 // now from the game's default
    EXPECT_EQ(Pref("Enable Subtitles", true), false);         // forced off again
    // Every receiver heard the present value once more: the live key, and the default under it.
    EXPECT_FLOAT_EQ(GameEngine::mUserMasterVolume, 0.25f);
    EXPECT_FLOAT_EQ(GameEngine::mUserMusicVolume, 0.5f);
    EXPECT_FLOAT_EQ(GameEngine::mUserVoiceVolume, 0.0f);      // its stored value is gone
    // The receivers are the start-up's, not a second set: one change, one delivery.
    Live()->SetKeyValue(Symbol("Volume Master"), 0.125f);
    PropertySet::UpdatePropertyChanges();
    EXPECT_FLOAT_EQ(GameEngine::mUserMasterVolume, 0.125f);
    EXPECT_TRUE(Live()->RemoveCallback(Symbol("Volume Master"), &GameEngine::SetUserGroup_Master));
    EXPECT_FALSE(Live()->RemoveCallback(Symbol("Volume Master"), &GameEngine::SetUserGroup_Master));
    });
}

// A user file naming the live or the stored set as its parent once cut the
// live preferences off from the game's defaults, and was saved back that way.
TEST(Preferences, AUserFileNamingThePreferenceSetsAsParentsKeepsTheDefaults) {
    for (const char* loop : {"prefs.prop", "game_prefs.prop"}) {
        SCOPED_TRACE(loop);
        EngineFixture f((std::string("prefs-loop-") + loop).c_str());
        PropertySet general;
        general.SetKeyValue(Symbol("Volume Music"), 0.5f);
        WriteProp(f.mResource / "Pack" / "prefs_general.prop", general);
        PropertySet window;
        WriteProp(f.mResource / "Pack" / "prefs_gamewindow.prop", window);
        {
            ObjCacheMgr names;
            Handle<PropertySet> parent(names.AddCachedObject(loop, new PropertySet()));
            PropertySet user;
            user.SetKeyValue(Symbol("Demo Score"), 42);
            ASSERT_TRUE(user.AddParent(parent, false));
            fs::create_directories(f.mUser);
            WriteProp(f.mUser / "prefs.prop", user);
            user.ClearParents();
        }
        // The refusal's message is the property set's own (tested with the object model).
        Launch([] {
            ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
            Handle<PropertySet> stored("game_prefs.prop");
            ASSERT_TRUE(stored.GetObject());
            EXPECT_TRUE(Live()->IsMyParent(stored, false));
            EXPECT_FALSE(stored->IsMyParent(GameEngine::GetPreferences(), true));
            EXPECT_EQ(Pref("Demo Score", 0), 42);
            EXPECT_FLOAT_EQ(Pref("Volume Music", 0.0f), 0.5f);   // the default, through the stored set
        });
        auto saved = ReadProp(f.mUser / "prefs.prop");
        ASSERT_TRUE(saved);
        for (const HandleLock<PropertySet>& parent : saved->GetParentList())
            EXPECT_NE(std::string(parent.GetObjectName().c_str()), loop);
    }
}
