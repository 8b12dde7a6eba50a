// Input from the Linux host: keyboard keys as desktop key codes, key verbs in
// scripted input reaching Lua handlers, and engine commands given on the
// qvengine command line.
#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <SDL_keycode.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "FileSystem/FileiPhone.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Game/GameEngine.h"
#include "Game/InputCodes.h"
#include "Game/InputMapper.h"
#include "ObjectModel/Handle.h"
#include "Shell/EAGLView.h"
#include "Platforms/Host/HostInputScript.h"
#include "Platforms/Host/HostKeyCodes.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

TEST(HostKeys, KeyboardKeysBecomeDesktopKeyCodesAndThenInputCodes) {
    const struct { int sdl; int desktop; const char* name; } cases[] = {
        {SDLK_a, 'a', "A"},          {SDLK_z, 'z', "Z"},           {SDLK_0, '0', "0"},
        {SDLK_SPACE, ' ', "Space Bar"}, {SDLK_RETURN, 13, "Return"}, {SDLK_ESCAPE, 27, "Escape"},
        {SDLK_BACKSPACE, 8, "Backspace"}, {SDLK_TAB, 9, "Tab"},     {SDLK_UP, 0xF700, "Up"},
        {SDLK_DOWN, 0xF701, "Down"}, {SDLK_LEFT, 0xF702, "Left"},  {SDLK_RIGHT, 0xF703, "Right"},
        {SDLK_F1, 0xF704, "F1"},     {SDLK_F12, 0xF70F, "F12"},    {SDLK_INSERT, 0xF727, "Insert"},
        {SDLK_DELETE, 0xF728, "Delete"}, {SDLK_HOME, 0xF729, "Home"}, {SDLK_END, 0xF72B, "End"},
        {SDLK_PAGEUP, 0xF72C, "Page Up"}, {SDLK_PAGEDOWN, 0xF72D, "Page Down"},
        {SDLK_PAUSE, 0xF730, "Pause"}, {SDLK_LSHIFT, 16, "Shift"}, {SDLK_RCTRL, 17, "Control"},
        {SDLK_LALT, 18, "Alt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostKeyToDesktopKey(c.sdl), c.desktop) << c.name;
        EXPECT_EQ(GetInputCodeName(MacKeyCodeToInputCode(HostKeyToDesktopKey(c.sdl))), c.name);
    }
    for (int none : {SDLK_KP_1, SDLK_F13, SDLK_CAPSLOCK, SDLK_UNKNOWN}) EXPECT_EQ(HostKeyToDesktopKey(none), 0) << none;
}

TEST(HostKeys, ScriptedInputReadsKeyVerbs) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    HostInputScript script;
    script.Parse("1 keydown a\n1 keyup 0xF700\n2 keydown 65\n3 keydown\n3 keyup 0x10000\n3 keydown ab\n3 keyup -1\n3 keyup 0\n");
    ConsoleBase::Get().SetEchoToStdErr(true);
    std::vector<HostEvent> events;
    script.TakeEvents(3, events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].mKind, HostEvent::kKeyDown);
    EXPECT_EQ(events[0].mKey, 'a');
    EXPECT_EQ(events[1].mKind, HostEvent::kKeyUp);
    EXPECT_EQ(events[1].mKey, 0xF700);
    EXPECT_EQ(events[2].mKey, 65);
    EXPECT_EQ(events[3].mKey, '0');   // one character is the character
    EXPECT_TRUE(script.IsEmpty());
}

TEST(HostKeys, ScriptedHoverIsAPointerMoveWithNothingPressed) {
    ConsoleBase::Get().SetEchoToStdErr(false);
    HostInputScript script;
    script.Parse("1 hover 12 34\n1 hover\n2 hover 5\n");
    ConsoleBase::Get().SetEchoToStdErr(true);
    std::vector<HostEvent> events;
    script.TakeEvents(2, events);
    ASSERT_EQ(events.size(), 1u);   // a hover needs its point
    EXPECT_EQ(events[0].mKind, HostEvent::kPointerMove);
    EXPECT_EQ(events[0].mFingers, 0);
    EXPECT_FLOAT_EQ(events[0].mX, 12.0f);
    EXPECT_FLOAT_EQ(events[0].mY, 34.0f);
}

// The engine with a mapper for a few keys and a boot script whose handlers log.
TEST(HostKeys, ScriptedKeysReachLuaHandlersAsInputCodes) {
    EngineFixture fixture("host-keys");
    std::ofstream(fixture.mResource / "Pack" / "_boot.lua")
        << "log = {} booted = true\n"
           "function Key(e) log[#log + 1] = e.code .. ' ' .. e.type end\n";
    {
        InputMapper keys;
        for (int code : {65, 38, 112, 16})
            for (int type : {0, 1}) keys.AddEvent(code, InputMapper::EventType(type), "Key", -1);
        FileiPhone device;   // the stream's pointers count nothing the test must free
        Ptr<FileInterface> file(&device);
        ASSERT_TRUE(file->Open((fixture.mResource / "Pack" / "keys.imap").string(), eFileMode_Write, 0));
        MetaStream stream;
        ASSERT_TRUE(stream.Open(file, MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(&stream, &keys));
        ASSERT_TRUE(stream.Close());
        file->Close();
    }
    Metrics::mFixedFrameTime = 1.0f / 60.0f;
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    for (int i = 0; i < 5; ++i) fixture.mpView->drawView();
    InputMapper* mapper = Handle<InputMapper>("keys.imap").GetObject();
    ASSERT_NE(mapper, nullptr);
    mapper->SetActive(true);
    fixture.mpView->drawView();

    HostInputScript script;
    script.Parse("1 keydown a\n1 keyup a\n2 keydown 0xF700\n2 keydown 0xF704\n2 keydown 16\n2 keydown 0xF7FF\n");
    for (int tick = 1; tick <= 3; ++tick) {
        std::vector<HostEvent> events;
        script.TakeEvents(tick, events);
        for (const HostEvent& e : events) GameEngine_Event(e.mKind == HostEvent::kKeyDown ? 1 : 2, e.mKey, 0, 0);
        fixture.mpView->drawView();
    }
    Metrics::mFixedFrameTime = 0.0f;
    lua_State* L = ScriptManager::GetState();
    ASSERT_EQ(luaL_dostring(L, "return table.concat(log, ',')"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "65 0,65 1,38 0,112 0,16 0");
    lua_pop(L, 1);
}

namespace {

struct RunResult {
    int         mExitCode = -1;
    std::string mStdErr;
};

RunResult RunQvengine(const fs::path& dir, const std::vector<std::string>& args) {
    const fs::path err = dir / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* f = std::fopen(err.c_str(), "w");
        dup2(fileno(f), 2);
        const std::string program = std::string(QV_BINARY_DIR) + "/qvengine";
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    r.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::stringstream text;
    text << std::ifstream(err).rdbuf();
    r.mStdErr = text.str();
    return r;
}

}  // namespace

TEST(HostCommands, EngineCommandsRunFromTheCommandLine) {
    const fs::path dir = QVTestTempDir("host-commands");
    fs::remove_all(dir);
    fs::create_directories(dir / "game" / "Pack");
    // The script runs in the engine's own loop and ends it through the engine.
    std::ofstream(dir / "game" / "Pack" / "start.lua") << "print('start.lua ran') EngineQuit()\n";
    const std::vector<std::string> game = {"--data", (dir / "game").string(), "--user", (dir / "user").string(),
                                           "--headless"};
    auto with = [&](std::initializer_list<std::string> more) {
        std::vector<std::string> args = game;
        args.insert(args.end(), more);
        return args;
    };
    const RunResult script = RunQvengine(dir, with({"LoadScript", "start.lua"}));
    EXPECT_EQ(script.mExitCode, 0) << script.mStdErr;
    EXPECT_NE(script.mStdErr.find("start.lua ran"), std::string::npos) << script.mStdErr;
    EXPECT_NE(script.mStdErr.find("[Shell] App will terminate\n"), std::string::npos);
    // "Run" ends with the frame limit; an unknown language database only fails to load.
    EXPECT_EQ(RunQvengine(dir, with({"--frames", "5", "Run"})).mExitCode, 0);
    EXPECT_EQ(RunQvengine(dir, with({"--frames", "5", "SetLanguageDatabase", "dutch.langdb"})).mExitCode, 0);
    for (const auto& bad : {std::vector<std::string>{"LoadScript"}, {"Run", "extra"}, {"run"},
                            {"LoadScript", "a.lua", "b.lua"}, {"LoadScript", "it's.lua"}}) {
        std::vector<std::string> args = game;
        args.insert(args.end(), bad.begin(), bad.end());
        const RunResult r = RunQvengine(dir, args);
        EXPECT_EQ(r.mExitCode, 2) << bad[0];
        EXPECT_NE(r.mStdErr.find("usage: qvengine"), std::string::npos);
    }
}
