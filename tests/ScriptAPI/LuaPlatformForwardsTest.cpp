// What the platform and system functions hand to the platform object and the
// engine, seen through a platform that records its calls and keeps a real
// key-value store: forwards with their arguments, the store's texts read back
// as booleans, numbers or strings, a platform that makes the calling thread
// wait, and the engine switches the system functions set.
#include "ConsoleCapture.h"
#include "LuaRunChunk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Foundation/Metrics.h"
#include "Foundation/Thread.h"
#include "Game/GameEngine.h"
#include "Game/GameEngineSystem.h"
#include "Game/GameWindow.h"
#include "Game/Platform.h"
#include "Localization/LanguageDB.h"
#include "Movement/WalkAnimator.h"
#include "Render/RenderDevice.h"
#include "Script/ScriptManager.h"

namespace {

class RecordingPlatform : public Platform {
public:
    void SetRequestSignIn(bool flag, Ptr<ScriptObject> thread) override {
        Note("SetRequestSignIn(" + std::string(flag ? "true" : "false") + ")");
        if (mbSleep) {
            ScriptManager::SleepThread(thread);
            mSleeper = thread;
        }
    }
    bool IsUserSpaceAvailable() override { return mbUserSpace; }
    void SetUserDirectoryEnable(bool on) override { Note("SetUserDirectoryEnable(" + std::string(on ? "true" : "false") + ")"); }
    void OpenStore(const String& item) override { Note("OpenStore(" + item + ")"); }
    void UnlockAchievement(const String& name) override { Note("UnlockAchievement(" + name + ")"); }
    void Reset() override { Note("Reset()"); }
    void OpenAchivementUI() override { Note("OpenAchivementUI()"); }
    void SetUserContext(const String& name, const String& value) override {
        Note("SetUserContext(" + name + ", " + value + ")");
    }
    bool GlobalData_Set(const String& key, const String& name, const String& value) override {
        Note("GlobalData_Set(" + key + ", " + name + ", " + value + ")");
        mStore[key + "/" + name] = value;
        return true;
    }
    bool GlobalData_Get(const String& key, const String& name, String& value) override {
        const auto found = mStore.find(key + "/" + name);
        if (found == mStore.end()) return false;
        value = found->second;
        return true;
    }

    void Note(const std::string& call) { mCalls += (mCalls.empty() ? "" : " ") + call; }

    std::string mCalls;
    std::map<std::string, String> mStore;
    bool mbUserSpace = true;
    bool mbSleep = false;
    Ptr<ScriptObject> mSleeper;
};

class PlatformForwards : public testing::Test {
protected:
    void SetUp() override {
        Thread::InitMainThread();
        mSaved = Platform::smInstance;
        Platform::smInstance = &mPlatform;
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
    }
    void TearDown() override {
        mPlatform.mSleeper = nullptr;
        ScriptManager::Shutdown();
        Platform::smInstance = mSaved;
    }
    std::string Run(const std::string& code) { return LuaRunChunk(L, code); }
    void Frame() {
        Metrics::mFrameTime = 1.0f / 60;
        ScriptManager::Update(1.0f / 60);
        L = ScriptManager::GetState();
    }

    ConsoleCapture mConsole;
    RecordingPlatform mPlatform;
    Platform* mSaved = nullptr;
    lua_State* L = nullptr;
};

TEST_F(PlatformForwards, EachForwardReachesThePlatformWithItsArguments) {
    const struct {
        const char* call;
        const char* calls;
        const char* result;
    } cases[] = {
        {"SetRichPresenceGameState('In the kitchen')", "SetUserContext(GameState, In the kitchen)", "nil"},
        {"PlatformSetUserContext('Mood', 'calm')", "SetUserContext(Mood, calm)", "nil"},
        {"WriteAchievement('Chef')", "UnlockAchievement(Chef)", "nil"},
        {"PlatformUnlockAchievement('Chef')", "UnlockAchievement(Chef)", "nil"},
        {"ShowMarketplaceUI()", "OpenStore()", "nil"},
        {"ShowMarketplaceUI('pack2', 3)", "OpenStore(pack2)", "nil"},
        {"PlatformOpenStore('pack3')", "OpenStore(pack3)", "nil"},
        {"ShowAchievementsUI()", "OpenAchivementUI()", "nil"},
        {"PlatformOpenAchivementUI()", "OpenAchivementUI()", "nil"},
        {"StartPlayingGame()", "SetRequestSignIn(true)", "nil"},
        {"StopPlayingGame()", "SetRequestSignIn(false)", "nil"},
        {"PlatformRequestSignIn(0)", "SetRequestSignIn(true)", "nil"},
        {"PlatformRequestSignIn()", "SetRequestSignIn(false)", "nil"},
        // Strings and numbers reach the store as text; anything else stores nothing.
        {"PlatformGlobalData_Set('Game', 'Volume', 1.5)", "GlobalData_Set(Game, Volume, 1.5)", "true"},
        {"PlatformGlobalData_Set('Game', 'Name', 'Bo')", "GlobalData_Set(Game, Name, Bo)", "true"},
        {"PlatformGlobalData_Set('Game', 'Volume', {})", "", "false"},
        {"PlatformGlobalData_Set('Game', 'Volume', true)", "", "false"},
        {"RegistrySetValue('Game', 'Flag', true)", "GlobalData_Set(Game, Flag, true)", "nil"},
        {"RegistrySetValue('Game', 'Flag', false)", "GlobalData_Set(Game, Flag, false)", "nil"},
        {"RegistrySetValue('Game', 'Level', 12)", "GlobalData_Set(Game, Level, 12)", "nil"},
        {"RegistrySetValue('Game', 'Level', {})", "GlobalData_Set(Game, Level, )", "nil"},
        // The file steps of mail switch the user space on and off around themselves.
        {"MailDeleteMailboxEmail('inbox', 1)", "SetUserDirectoryEnable(true) SetUserDirectoryEnable(false)", "false"},
        {"MailSaveMailboxEmailAttachmentAs('inbox', 1, 0, 'a.txt')",
         "SetUserDirectoryEnable(true) SetUserDirectoryEnable(false)", "false"},
        {"MailAddEmailFileAttachment(0, 'a.txt')", "SetUserDirectoryEnable(true) SetUserDirectoryEnable(false)",
         "false"},
        {"MailCreateEmail('console_app')", "", "0"},
    };
    for (const auto& c : cases) {
        mPlatform.mCalls.clear();
        EXPECT_EQ(Run(std::string("return tostring((") + c.call + "))"), c.result) << c.call;
        EXPECT_EQ(mPlatform.mCalls, c.calls) << c.call;
    }
}

TEST_F(PlatformForwards, UserSpaceAnswersFollowThePlatform) {
    EXPECT_EQ(Run("return tostring(IsUserSignedIn()) .. tostring(GetPrefsLoaded())"), "truetrue");
    mPlatform.mbUserSpace = false;
    EXPECT_EQ(Run("return tostring(IsUserSignedIn()) .. tostring(IsStorageSelected()) .. tostring(GetPrefsLoaded()) "
                  ".. tostring(PlatformIsUserSpaceAvailable())"),
              "falsefalsefalsefalse");
}

TEST_F(PlatformForwards, StoredTextsReadBackAsBooleansNumbersOrStrings) {
    const struct {
        const char* stored;
        const char* read;   // type and value
    } cases[] = {
        {"true", "boolean true"},   {"false", "boolean false"}, {"1.5", "number 1.5"},
        {"-3", "number -3"},        {"12a", "string 12a"},      {"", "number 0"},
        {"-", "number 0"},          {"0.25", "number 0.25"},    {"007", "number 7"},
        {"1e5", "string 1e5"},      {"TRUE", "string TRUE"},    {" 5", "string  5"},
        {"5\xc3\xa9", "string 5\xc3\xa9"},
    };
    for (const auto& c : cases) {
        mPlatform.mStore["Game/Value"] = c.stored;
        EXPECT_EQ(Run("local v = RegistryGetValue('Game', 'Value') return type(v) .. ' ' .. tostring(v)"), c.read)
            << c.stored;
    }
    EXPECT_EQ(Run("return type(RegistryGetValue('Game', 'Nothing')) .. RegistryGetValue('Game', 'Nothing')"), "number0");
    EXPECT_EQ(Run("return PlatformGlobalData_Get('Game', 'Value') .. '|' .. PlatformGlobalData_Get('Game', 'Nothing')"),
              "5\xc3\xa9|");
    // What a script writes comes back as the same kind of value.
    EXPECT_EQ(Run("RegistrySetValue('Game', 'On', true) return tostring(RegistryGetValue('Game', 'On'))"), "true");
    EXPECT_EQ(Run("RegistrySetValue('Game', 'V', -2.5) return RegistryGetValue('Game', 'V') + 1"), "-1.5");
    EXPECT_EQ(Run("RegistrySetValue('Game', 'S', 'hello') return RegistryGetValue('Game', 'S')"), "hello");
    EXPECT_EQ(Run("return tostring(RegistryKeyExists('Game', 'S'))"), "false");
}

// A platform that must wait for its service puts the thread to sleep; the
// call yields it until the platform wakes it.
TEST_F(PlatformForwards, AThreadThePlatformPutsToSleepWaitsForItsWake) {
    mPlatform.mbSleep = true;
    Run("ThreadStart(function() step = 1 StartPlayingGame() step = 2 PlatformRequestSignIn(true) step = 3 end)");
    Frame();
    EXPECT_EQ(Run("return step"), "1");
    ASSERT_TRUE(mPlatform.mSleeper);
    Frame();
    EXPECT_EQ(Run("return step"), "1");
    Ptr<ScriptObject> thread = mPlatform.mSleeper;
    ScriptManager::WakeThread(thread.get(), 0);
    EXPECT_EQ(Run("return step"), "2");
    ScriptManager::WakeThread(mPlatform.mSleeper.get(), 0);
    EXPECT_EQ(Run("return step"), "3");
    EXPECT_EQ(mPlatform.mCalls, "SetRequestSignIn(true) SetRequestSignIn(true)");
}

// The platform's answer lands on the calling state, wherever the call runs.
TEST_F(PlatformForwards, AchievementsAnswerOnTheCallingState) {
    EXPECT_EQ(Run("return select('#', PlatformGetAchievements()) .. ' ' .. select('#', GetAchievements())"), "1 1");
    Run("ThreadStart(function() "
        "  local inner = coroutine.wrap(function() return select('#', PlatformGetAchievements()), 'end' end) "
        "  a, b = inner() c = select('#', GetAchievements()) end)");
    Frame();
    EXPECT_EQ(Run("return a .. ' ' .. b .. ' ' .. c"), "1 end 1");
}

TEST_F(PlatformForwards, SystemFunctionsSetTheEngineSwitches) {
    GameEngine::HardwareExit* exits[] = {&GameEngine::msExitReset, &GameEngine::msExitPower, &GameEngine::msExitChannel,
                                         &GameEngine::msExitDataScreen, &GameEngine::msExitManual};
    Run("SuspendSystemExits(true)");
    for (GameEngine::HardwareExit* e : exits) EXPECT_FALSE(e->GetAllowExit());
    Run("SuspendSystemExits(false)");
    for (GameEngine::HardwareExit* e : exits) EXPECT_TRUE(e->GetAllowExit());

    // A reset replaces the reason bits, keeps the user bits and asks the reset exit.
    Run("SetResetUserBit(5, true)");
    GameEngine::SetResetCode(GameEngine::ResetCode(0x40), true);
    EXPECT_EQ(Run("return GetResetCode()"), "3");
    Run("ResetSystemHardware()");
    EXPECT_EQ(Run("return GetResetCode()"), "2");
    EXPECT_EQ(GameEngine::GetResetCode() & 0x70u, 0x20u);
    EXPECT_TRUE(Run("return tostring(GetResetUserBit(5))") == "true");
    EXPECT_TRUE(GameEngine::msExitReset.GetExit());
    EXPECT_FALSE(GameEngine::mbScriptRequestingReset);
    // The engine carries the request out at the end of the frame.
    mPlatform.mCalls.clear();
    EXPECT_TRUE(GameEngine::msExitReset.ProcessRequests(false));
    EXPECT_EQ(mPlatform.mCalls, "Reset()");
    Run("SetResetUserBit(5, false)");
    GameEngine::SetResetCode(GameEngine::eResetCode_Start, true);

    Run("ProjectSetID(7.9)");
    EXPECT_EQ(GameEngine::mProjectID, 7u);
    EXPECT_EQ(LanguageDB::smCurrentProjectID, 7u);
    Run("ProjectSetID(0)");

    Run("SystemInterruptionEnable(false)");
    EXPECT_FALSE(GameEngine::mbSystemInterruptionsEnabled);
    Run("SystemInterruptionEnable(true)");
    EXPECT_TRUE(GameEngine::mbSystemInterruptionsEnabled);

    GameEngine::msLastNetworkErrorCode = 5;
    GameEngine::msLastNetworkErrorText = "Timed out";
    EXPECT_EQ(Run("return tostring(NetworkErrorOccurred()) .. ' ' .. NetworkGetLastErrorText()"), "true Timed out");
    Run("NetworkResetErrorStatus()");
    EXPECT_EQ(Run("return tostring(NetworkErrorOccurred()) .. '|' .. NetworkGetLastErrorText()"), "false|");

    const int forward = WalkAnimator::kForwardPriority, eye = WalkAnimator::kEyePriority;
    EXPECT_EQ(Run("return select('#', WalkAnimatorUsePrioritiesVer2(1, 2))"), "2");
    EXPECT_EQ(WalkAnimator::kForwardPriority, -549);
    EXPECT_EQ(WalkAnimator::kEyePriority, -548);
    WalkAnimator::kForwardPriority = forward;
    WalkAnimator::kEyePriority = eye;
}

// Orientations 2 and 3 hold the device turned; other values are not orientations.
TEST_F(PlatformForwards, DeviceDimensionsFollowTheOrientation) {
    const char* kDimensions = "local v = GetDeviceDimensions() return v and (v.x .. ' ' .. v.y) or 'none'";
    const int saved = RenderDevice::mCurrentDeviceOrientation;
    {
        struct Window : GameWindow {
            Window() { mDeviceRect = CRect{0, 0, 300, 200}; }
        } window;
        const struct {
            int orientation;
            const char* dimensions;
        } cases[] = {{0, "300 200"}, {1, "300 200"}, {2, "200 300"}, {3, "200 300"}, {4, "none"}, {-1, "none"}};
        for (const auto& c : cases) {
            RenderDevice::mCurrentDeviceOrientation = c.orientation;
            EXPECT_EQ(Run(kDimensions), c.dimensions) << c.orientation;
        }
    }
    RenderDevice::mCurrentDeviceOrientation = 0;
    // Without a game window there is nothing to measure or convert against.
    EXPECT_EQ(Run(kDimensions), "none");
    EXPECT_EQ(Run("return tostring(DeviceToViewport({x = 0.5, y = 0.5})) .. tostring(ViewportToDevice({x = 0.5, y = 0.5}))"),
              "nilnil");
    RenderDevice::mCurrentDeviceOrientation = saved;
}

// A number is clamped to 0..10; anything else would stop the game for good
// (a scale of 0 runs no scripts or input), so it is refused and changes nothing.
TEST_F(PlatformForwards, SetTimeScaleTakesOnlyNumbers) {
    const struct {
        const char* call;
        float       scale;
        const char* refused;   // what the message names, or null
    } cases[] = {
        {"SetTimeScale(2.5)", 2.5f, nullptr},   {"SetTimeScale(20)", 10.0f, nullptr},
        {"SetTimeScale(-1)", 0.0f, nullptr},    {"SetTimeScale('4')", 4.0f, nullptr},
        {"SetTimeScale()", 3.0f, "no value"},   {"SetTimeScale(nil)", 3.0f, "nil"},
        {"SetTimeScale('fast')", 3.0f, "string"}, {"SetTimeScale(0/0)", 3.0f, "nan"},
        {"SetTimeScale({})", 3.0f, "table"},
    };
    for (const auto& c : cases) {
        Metrics::mScale = 3.0f;
        Metrics::mbReset = false;
        mConsole.mRecords.clear();
        Run(c.call);
        EXPECT_EQ(Metrics::mScale, c.scale) << c.call;
        EXPECT_EQ(Metrics::mbReset, c.refused == nullptr) << c.call;
        const std::vector<std::string> errors = mConsole.Channel("ScriptError");
        if (!c.refused) {
            EXPECT_TRUE(errors.empty()) << c.call;
            continue;
        }
        ASSERT_EQ(errors.size(), 1u) << c.call;
        EXPECT_EQ(errors[0], std::string("test:1: SetTimeScale: the scale ") + c.refused +
                                 " is not a number; the time scale stays 3")
            << c.call;
    }
    Metrics::mScale = 1.0f;
}

}  // namespace
