// The qvengine program, run headless: options, exit codes, the console on
// standard error, captured frames, scripted input and signals.
#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Platforms/Host/HostPNG.h"

namespace fs = std::filesystem;

namespace {
struct RunResult {
    int         mExitCode = -1;
    std::string mStdErr;
};

fs::path Temp(const char* name) {
    fs::path p = QVTestTempDir(name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Starts qvengine with the arguments, standard error into a file; returns its pid.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& errFile) {
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* err = std::fopen(errFile.c_str(), "w");
        dup2(fileno(err), 2);
        std::vector<char*> argv;
        const std::string program = std::string(QV_BINARY_DIR) + "/qvengine";
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

RunResult Finish(pid_t pid, const fs::path& errFile) {
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    r.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.mStdErr = ss.str();
    return r;
}

RunResult RunEngine(const char* name, std::vector<std::string> args) {
    const fs::path err = Temp(name) / "stderr.txt";
    return Finish(Spawn(args, err), err);
}

// Reads the file written so far.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Waits until the running program has written `text` to its standard error
// (at most `limit`): a step another process takes, so the file is looked at
// again every few milliseconds. False when it never came.
bool WaitForOutput(const fs::path& errFile, const char* text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (ReadAll(errFile).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A game folder with an empty "Pack" and a user folder beside it.
std::vector<std::string> GameArgs(const fs::path& dir) {
    fs::create_directories(dir / "game" / "Pack");
    return {"--data", (dir / "game").string(), "--user", (dir / "user").string(), "--headless"};
}
}  // namespace

TEST(Program, BadOptionsGetTheUsageAndExitCode2) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"--frames"}, {"--frames", "0"}, {"--frames", "ten"}, {"--size", "640"},
        {"--size", "0x10"}, {"--size", "640x480x2"}, {"--orientation", "5"}, {"--orientation", "0"}, {"--data"}, {"extra"},
    };
    for (const auto& args : bad) {
        const RunResult r = RunEngine("badopts", args);
        EXPECT_EQ(r.mExitCode, 2) << args[0];
        EXPECT_NE(r.mStdErr.find("usage: qvengine"), std::string::npos) << args[0];
    }
}

// "--help" is the usage on standard output and a clean exit, wherever it stands.
TEST(Program, HelpPrintsTheUsageAndExits0) {
    const fs::path dir = Temp("help");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"--headless", "--help", "--bogus"}}) {
        const int rc = RunProgramAt(std::string(QV_BINARY_DIR) + "/qvengine", args, dir / "out.txt", dir / "err.txt");
        const std::string out = ReadTestFile(dir / "out.txt");
        EXPECT_EQ(rc, 0) << args.size();
        EXPECT_EQ(ReadTestFile(dir / "err.txt"), "");
        EXPECT_EQ(out.rfind("usage: qvengine [--help] [--quiet]", 0), 0u) << out;
        EXPECT_NE(out.find("  --help "), std::string::npos) << out;
    }
}

// A capture folder that cannot be made or written is a bad option, found before
// the game starts: one message, not one a frame.
TEST(Program, UnwritableCaptureFolderIsABadOption) {
    const fs::path dir = Temp("badcapture");
    std::ofstream(dir / "plain") << "x";
    for (const std::string& capture : {(dir / "plain" / "frames").string(), std::string("/proc/self")}) {
        std::vector<std::string> args = GameArgs(dir);
        args.insert(args.end(), {"--frames", "5", "--capture", capture});
        const RunResult r = RunEngine("badcapture-run", args);
        EXPECT_EQ(r.mExitCode, 2) << capture;
        const std::string message = "qvengine: cannot write capture folder: " + capture + "\n";
        const size_t at = r.mStdErr.find(message);
        EXPECT_NE(at, std::string::npos) << r.mStdErr;
        EXPECT_EQ(r.mStdErr.find(message, at + 1), std::string::npos) << r.mStdErr;
        EXPECT_EQ(r.mStdErr.find("cannot write \""), std::string::npos) << r.mStdErr;
        EXPECT_EQ(r.mStdErr.find("[Shell]"), std::string::npos) << r.mStdErr;
    }
}

// A game folder that is not there is an option error naming it, even with a
// "Pack" in the working folder; a game folder without game data fails the start
// and names the folders it looked in.
TEST(Program, MissingGameFolderFailsTheStart) {
    const fs::path dir = Temp("nogame");
    fs::create_directories(dir / "cwd" / "Pack");
    const std::string none = (dir / "none").string();
    pid_t pid = fork();
    if (pid == 0) {
        chdir((dir / "cwd").c_str());
        FILE* err = std::fopen((dir / "missing.txt").c_str(), "w");
        dup2(fileno(err), 2);
        const std::string program = std::string(QV_BINARY_DIR) + "/qvengine";
        execl(program.c_str(), program.c_str(), "--data", none.c_str(), "--user", (dir / "user").c_str(), "--headless",
              "--frames", "3", (char*)nullptr);
        _exit(127);
    }
    const RunResult missing = Finish(pid, dir / "missing.txt");
    EXPECT_EQ(missing.mExitCode, 2);
    EXPECT_NE(missing.mStdErr.find("qvengine: no such game folder: " + none + "\n"), std::string::npos) << missing.mStdErr;
    EXPECT_EQ(missing.mStdErr.find("Game Data directory is"), std::string::npos) << missing.mStdErr;

    fs::create_directories(dir / "empty");
    const RunResult r = RunEngine("nogame-run", {"--data", (dir / "empty").string(), "--user", (dir / "user").string(),
                                           "--headless", "--frames", "3"});
    EXPECT_EQ(r.mExitCode, 1);
    // The test runs in the build folder, which holds no "Pack" either.
    EXPECT_NE(r.mStdErr.find("[Platform] Apple_Alert: Unable to find game data (tried \"" + (dir / "empty").string() +
                             "/Pack/\" and \"" + QV_BINARY_DIR + "/Pack/\")\n"),
              std::string::npos)
        << r.mStdErr;
    EXPECT_NE(r.mStdErr.find("[Shell] App will terminate\n"), std::string::npos);
}

// "--quiet" leaves the informative levels 1 and 2 out of standard error and
// keeps the rest; every line names its channel either way.
TEST(Program, QuietLeavesOutTheInformativeLevels) {
    const fs::path dir = Temp("quiet");
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        std::vector<std::string> args = GameArgs(dir);
        args.insert(args.end(), {"--frames", "3"});
        if (quiet) args.insert(args.begin(), "--quiet");
        const RunResult r = RunEngine("quiet-run", args);
        EXPECT_EQ(r.mExitCode, 0) << r.mStdErr;
        EXPECT_EQ(r.mStdErr.find("[FileSystem] Game Data directory is: ") != std::string::npos, !quiet) << r.mStdErr;
        EXPECT_NE(r.mStdErr.find("[Shell] App will terminate\n"), std::string::npos) << r.mStdErr;
        std::istringstream lines(r.mStdErr);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.size() > 3 && line[0] == '[' && line.find("] ") != std::string::npos) << line;
    }
}

TEST(Program, HeadlessRunCapturesEachPresentedFrame) {
    const fs::path dir = Temp("capture-run");
    std::vector<std::string> args = GameArgs(dir);
    args.insert(args.end(), {"--frames", "4", "--size", "32x24", "--capture", (dir / "frames").string()});
    const RunResult r = RunEngine("capture-log", args);
    ASSERT_EQ(r.mExitCode, 0) << r.mStdErr;
    int count = 0;
    for (const auto& e : fs::directory_iterator(dir / "frames")) {
        int w = 0, h = 0;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(HostPNG_Read(e.path().string(), w, h, rgba));
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 24);
        EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{0, 0, 0, 255}));
        ++count;
    }
    EXPECT_GE(count, 3);  // a frame whose time rounds to 0 draws nothing
    EXPECT_LE(count, 4);
    EXPECT_TRUE(fs::exists(dir / "frames" / "frame000001.png"));
    EXPECT_TRUE(fs::is_directory(dir / "user"));
    // The empty game has no boot script, and says so.
    EXPECT_NE(r.mStdErr.find("[ScriptError] ScriptManager::DoLoad( _boot.lua ) Error: cannot read _boot.lua: "
                             "No such file or directory\n"),
              std::string::npos)
        << r.mStdErr;
}

// "--gles1" runs the same game on OpenGL ES 1.1, drawing the same frames.
TEST(Program, Gles1RunDrawsTheFramesOfTheES2Run) {
    std::vector<unsigned char> last[2];
    for (bool gles1 : {false, true}) {
        const fs::path dir = Temp(gles1 ? "gles1-run" : "gles2-run");
        std::vector<std::string> args = GameArgs(dir);
        args.insert(args.end(), {"--frames", "3", "--size", "32x24", "--capture", (dir / "frames").string()});
        if (gles1) args.push_back("--gles1");
        const RunResult r = RunEngine(gles1 ? "gles1-log" : "gles2-log", args);
        ASSERT_EQ(r.mExitCode, 0) << r.mStdErr;
        int w = 0, h = 0;
        ASSERT_TRUE(HostPNG_Read((dir / "frames" / "frame000002.png").string(), w, h, last[gles1]));
        EXPECT_EQ(r.mStdErr.find("Failed to load effect"), std::string::npos) << r.mStdErr;
    }
    EXPECT_EQ(last[0], last[1]);
}

TEST(Program, ScriptedQuitAndSignalsEndTheRunCleanly) {
    const fs::path dir = Temp("quit");
    {
        std::ofstream input(dir / "input.txt");
        input << "# a memory warning, then quit\n2 memwarn\n3 quit\n";
    }
    std::vector<std::string> args = GameArgs(dir);
    args.insert(args.end(), {"--input", (dir / "input.txt").string()});
    const RunResult r = RunEngine("quit-log", args);
    EXPECT_EQ(r.mExitCode, 0);
    EXPECT_NE(r.mStdErr.find("[Shell] Received mem warning\n *** iPhone low mem warning *** Flushing resource cache!\n"),
              std::string::npos) << r.mStdErr;
    EXPECT_NE(r.mStdErr.find("[Shell] App will terminate\n"), std::string::npos);

    args.push_back("--input");
    args.push_back((dir / "missing.txt").string());
    EXPECT_EQ(RunEngine("quit-missing", args).mExitCode, 2);

    const fs::path err = dir / "signal.txt";
    const pid_t pid = Spawn(GameArgs(dir), err);
    // Signal only once the shell has its handlers (it logs the data folder after installing them).
    EXPECT_TRUE(WaitForOutput(err, "Game Data directory is", std::chrono::seconds(20)));
    kill(pid, SIGTERM);
    const RunResult s = Finish(pid, err);
    EXPECT_EQ(s.mExitCode, 0) << s.mStdErr;
    EXPECT_NE(s.mStdErr.find("[Shell] App will terminate\n"), std::string::npos);
}

TEST(Program, TheDemoBootsLogsAndQuitsByItself) {
    const fs::path dir = Temp("demo-run");
    const RunResult r = RunEngine("demo-log", {"--data", std::string(QV_SOURCE_DIR) + "/demo", "--user",
                                               (dir / "user").string(), "--headless", "--frames", "1500"});
    EXPECT_EQ(r.mExitCode, 0) << r.mStdErr;
    // The start-up's folders, preferences and scripts, in their order.
    size_t at = 0;
    for (const char* line : {"Game Data directory is: ", "[Platform] Loaded prefs_platform.prop\n",
                             "User directory is: ", "[GameEngine] Creating preferences!\n", "Project directory is: ",
                             "[ScriptOutput] demo: system script\n"}) {
        const size_t found = r.mStdErr.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " after " << at << ":\n" << r.mStdErr;
        if (found != std::string::npos) at = found;
    }
    // System script before the project script; the boot script in a fresh state, after the system script again.
    // (The game language's switch lists the open localizations on "[GameEngine]" meanwhile.)
    std::string scripts;
    std::istringstream lines(r.mStdErr);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[GameEngine] ", 0) != 0) scripts += line + "\n";
    EXPECT_NE(scripts.find("[ScriptOutput] demo: system script\n[ScriptOutput] demo: project script\n"
                           "[ScriptOutput] demo: system script\n"
                           "[ScriptOutput] demo: booting in a fresh state: true\n"),
              std::string::npos)
        << r.mStdErr;
    EXPECT_NE(r.mStdErr.find("[ScriptOutput] demo: asking to quit\n[Shell] App will terminate\n"), std::string::npos);
    // The quit line above: the splash and the whole game end before the frame limit.
    EXPECT_TRUE(fs::exists(dir / "user" / "prefs.prop"));
}

// The game's preference files, made by the project's own tool.
static void WriteProp(const fs::path& file, const std::vector<std::string>& keys) {
    std::string command = std::string(QV_BINARY_DIR) + "/qvprop '" + file.string() + "'";
    for (const std::string& k : keys) command += " '" + k + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(Program, SystemScriptRunsBeforeTheProjectScriptAndAgainBeforeTheBootScript) {
    const fs::path dir = Temp("script-order");
    std::vector<std::string> args = GameArgs(dir);
    const fs::path pack = dir / "game" / "Pack";
    WriteProp(pack / "prefs_gamewindow.prop", {"Windowed=bool:false"});
    WriteProp(pack / "prefs_general.prop", {"Project Script=string:project.lua", "LUA System File=string:system.lua"});
    std::ofstream(pack / "system.lua") << "print('system: ', SystemRuns, ' ', ProjectGlobal)\nSystemRuns = 1\n";
    std::ofstream(pack / "project.lua") << "print('project: ', SystemRuns)\nProjectGlobal = 'kept'\n";
    std::ofstream(pack / "_boot.lua") << "print('boot: ', SystemRuns, ' ', ProjectGlobal)\nEngineQuit()\n";
    args.insert(args.end(), {"--frames", "100"});
    const RunResult r = RunEngine("script-order-run", args);
    EXPECT_EQ(r.mExitCode, 0) << r.mStdErr;
    // The boot state is a new one: the first state's globals are gone, and the system script ran there first.
    EXPECT_NE(r.mStdErr.find("[ScriptOutput] system: nil nil\n[ScriptOutput] project: 1\n"
                             "[ScriptOutput] system: nil nil\n[ScriptOutput] boot: 1 nil\n"),
              std::string::npos)
        << r.mStdErr;
}

TEST(Program, WithoutAProjectScriptOnlyTheBootStateRunsTheSystemScript) {
    const fs::path dir = Temp("script-none");
    std::vector<std::string> args = GameArgs(dir);
    const fs::path pack = dir / "game" / "Pack";
    WriteProp(pack / "prefs_gamewindow.prop", {"LUA System File=string:system.lua"});
    std::ofstream(pack / "system.lua") << "print('system')\n";
    std::ofstream(pack / "_boot.lua") << "print('boot')\nEngineQuit()\n";
    args.insert(args.end(), {"--frames", "100"});
    const RunResult r = RunEngine("script-none-run", args);
    EXPECT_EQ(r.mExitCode, 0) << r.mStdErr;
    const size_t first = r.mStdErr.find("[ScriptOutput] system\n[ScriptOutput] boot\n");
    EXPECT_NE(first, std::string::npos) << r.mStdErr;
    EXPECT_EQ(r.mStdErr.find("[ScriptOutput] system\n"), first);   // once: no start-up state was built
}

// Waits for the program to end, at most `limit` (then kills it, and the result says -1).
static RunResult FinishWithin(pid_t pid, const fs::path& errFile, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return {-1, ReadAll(errFile)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadAll(errFile)};
}

// A boot script that never yields: SIGINT, SIGTERM interrupt it at its next
// count hook and the engine stops in order; a script stuck in a native call
// cannot answer, so the signal ends the program after a few seconds, and a
// second signal ends it at once. Which of these ended the program shows in
// its exit code and its last words, not in how long the test waited: a
// sanitizer build's exit on a loaded machine can take seconds by itself. The
// bound only stops a program that hangs.
namespace {
struct SignalCase {
    const char* name;
    const char* boot;
    std::vector<int> signals;
    int exitCode;   // -2: either signal's code, the second one's message
    std::vector<std::string> logged;
};
constexpr std::chrono::seconds kHangs(60);
const char* const kInterrupted = "[ScriptError] ScriptManager::DoLoad( _boot.lua ) Error: [string \"_boot.lua\"]:2: "
                                 "script interrupted\n";
const char* const kNotAnswered = "HostSignals: SIGINT not answered in time (a long native call?), ending at once\n";
const char* const kLoop = "print('ready')\nwhile true do end\n";
const char* const kNative = "print('ready')\nstring.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')\n";
const SignalCase kSignalCases[] = {
    {"SigintStopsALoopAtItsNextCountHook", kLoop, {SIGINT}, 0, {kInterrupted, "[Shell] App will terminate\n"}},
    {"SigintStopsALoopInsidePcall", "print('ready')\nwhile true do pcall(function() while true do end end) end\n",
     {SIGINT}, 0, {kInterrupted, "[Shell] App will terminate\n"}},
    {"SigtermStopsALoopAsSigintDoes", kLoop, {SIGTERM}, 0, {kInterrupted, "[Shell] App will terminate\n"}},
    {"ALongNativeCallEndsTheProgramWhenUnanswered", kNative, {SIGINT}, 130, {kNotAnswered}},
    // A child command holds the script as a native call does; SIGINT still reaches the engine.
    {"AChildCommandEndsTheProgramWhenUnanswered", "print('ready')\nos.execute('sleep 8')\n", {SIGINT}, 130,
     {kNotAnswered}},
    // Threads may take the two in either order: the one taken second gives the code.
    {"ASecondSignalEndsTheProgramAtOnce", kNative, {SIGINT, SIGTERM}, -2, {" a second time, ending at once\n"}},
};

class ProgramSignals : public ::testing::TestWithParam<SignalCase> {};
}  // namespace

TEST_P(ProgramSignals, InterruptScriptsThatDoNotYield) {
    const SignalCase& c = GetParam();
    const fs::path dir = Temp((std::string("interrupt-") + c.name).c_str());
    const std::vector<std::string> args = GameArgs(dir);
    std::ofstream(dir / "game" / "Pack" / "_boot.lua") << c.boot;
    const fs::path err = dir / "stderr.txt";
    const pid_t pid = Spawn(args, err);
    // The script runs once its first line is out.
    EXPECT_TRUE(WaitForOutput(err, "[ScriptOutput] ready\n", kHangs));
    for (int sig : c.signals) kill(pid, sig);
    const RunResult r = FinishWithin(pid, err, kHangs);
    if (c.exitCode == -2) {
        EXPECT_TRUE(r.mExitCode == 130 || r.mExitCode == 143) << r.mExitCode << "\n" << r.mStdErr;
        const char* second = r.mExitCode == 130 ? "HostSignals: SIGINT a second" : "HostSignals: SIGTERM a second";
        EXPECT_NE(r.mStdErr.find(second), std::string::npos) << r.mStdErr;
    } else {
        EXPECT_EQ(c.exitCode, r.mExitCode) << r.mStdErr;
    }
    for (const std::string& line : c.logged) EXPECT_NE(r.mStdErr.find(line), std::string::npos) << line << r.mStdErr;
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramSignals, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A boot script that makes every read of a missing global raise: the host's
// reads are protected, so the engine runs on and stops in order.
TEST(Program, GlobalsThatRaiseWhenReadDoNotEndTheProgram) {
    const fs::path dir = Temp("raising-globals");
    std::vector<std::string> args = GameArgs(dir);
    std::ofstream(dir / "game" / "Pack" / "_boot.lua")
        << "setmetatable(_G, {__index = function() assert(false) end})\nprint('booted')\nEngineQuit()\n";
    args.insert(args.end(), {"--frames", "100"});
    const RunResult r = RunEngine("raising-globals-run", args);
    EXPECT_EQ(0, r.mExitCode) << r.mStdErr;
    EXPECT_NE(r.mStdErr.find("[ScriptOutput] booted\n"), std::string::npos) << r.mStdErr;
    EXPECT_NE(r.mStdErr.find("[Shell] App will terminate\n"), std::string::npos) << r.mStdErr;
    EXPECT_EQ(r.mStdErr.find("PANIC"), std::string::npos) << r.mStdErr;
}

// Property files whose parents loop once overflowed the stack while the scene
// opened: the loop is refused with a message and the demo runs to its end.
TEST(Program, TheDemoRunsWhenItsPropertyFilesNameThemselvesOrEachOther) {
    struct Case { const char* what; const char* file; std::vector<std::string> parents; };
    const Case cases[] = {
        {"itself", "demo_prop_class.prop", {"module_renderable.prop", "demo_prop_class.prop"}},
        {"each other", "module_renderable.prop", {"demo_prop_class.prop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = Temp("demo-loop");
        fs::copy(fs::path(QV_SOURCE_DIR) / "demo", dir / "game", fs::copy_options::recursive);
        std::vector<std::string> args;
        for (const std::string& p : c.parents) args.insert(args.end(), {"--parent", p});
        WriteProp(dir / "game" / "Pack" / c.file, args);
        const RunResult r = RunEngine("demo-loop-log", {"--data", (dir / "game").string(), "--user",
                                                        (dir / "user").string(), "--headless", "--frames", "1500"});
        EXPECT_EQ(r.mExitCode, 0) << r.mStdErr;
        EXPECT_NE(r.mStdErr.find("\" is refused: that would make a loop\n"), std::string::npos) << r.mStdErr;
        EXPECT_NE(r.mStdErr.find("[ScriptOutput] demo: asking to quit\n[Shell] App will terminate\n"), std::string::npos)
            << r.mStdErr;
    }
}

// Of the program's own folder, scripts reach only the effects archive, and only
// to read it: by bare name a script neither reads, lists, copies, writes,
// deletes nor changes the mode of anything there. The program runs from a
// folder of its own (a link to the same file), with a file beside it.
TEST(Program, ScriptsReachOnlyTheEffectsOfTheProgramsFolderAndOnlyToReadThem) {
    const fs::path dir = Temp("program-folder");
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    std::error_code linked;
    fs::create_hard_link(fs::path(QV_BINARY_DIR) / "qvengine", bin / "qvengine", linked);
    if (linked) fs::copy_file(fs::path(QV_BINARY_DIR) / "qvengine", bin / "qvengine");
    fs::copy_file(fs::path(QV_BINARY_DIR) / "effects.qvarch", bin / "effects.qvarch");
    std::ofstream(bin / "beside.txt") << "the program's";
    const std::string effects = ReadTestFile(bin / "effects.qvarch");
    std::vector<std::string> args = GameArgs(dir);
    fs::create_directories(dir / "user");
    std::ofstream(dir / "user" / "mine.txt") << "the user's";
    std::ofstream(dir / "game" / "Pack" / "_boot.lua")
        << "print('read: [' .. tostring(GetTextFileContents('beside.txt')) .. ']')\n"
           "print('listed: ' .. tostring(FileFindFirst('*.txt', '" << bin.string() << "/')))\n"
           "FileSetCWD('" << bin.string() << "/')\n"
           "print('listed here: ' .. tostring(FileFindFirst('beside.txt')))\n"
           "FileCopy('beside.txt', 'copied.txt')\n"
           "FileCopy('mine.txt', 'beside.txt')\n"
           "FileMakeReadOnly('beside.txt')\n"
           "FileMakeReadOnly('effects.qvarch')\n"
           "FileDelete('beside.txt')\n"
           "FileDelete('qvengine')\n"
           "FileDelete('effects.qvarch')\n"
           "FileDelete('Text.q5fxb')\n"
           "print('exists: ' .. tostring(FileExists('beside.txt')) .. ' ' .. tostring(FileExists('qvengine')))\n"
           "EngineQuit()\n";
    args.insert(args.end(), {"--frames", "100"});
    const fs::path log = dir / "log.txt";
    EXPECT_EQ(RunProgramAt((bin / "qvengine").string(), args, log), 0) << ReadTestFile(log);
    const std::string out = ReadTestFile(log);
    EXPECT_NE(out.find("[ScriptOutput] read: []\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[ScriptOutput] listed: nil\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[ScriptOutput] listed here: nil\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[ScriptOutput] exists: false false\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Failed to load effect"), std::string::npos) << out;
    EXPECT_EQ(ReadTestFile(bin / "beside.txt"), "the program's");
    EXPECT_TRUE(fs::exists(bin / "qvengine"));
    EXPECT_TRUE(ReadTestFile(bin / "effects.qvarch") == effects) << "the effects archive changed";
    EXPECT_FALSE(fs::exists(bin / "copied.txt"));
    EXPECT_FALSE(fs::exists(dir / "user" / "copied.txt"));
    const auto writable = [](const fs::path& p) {
        return (fs::status(p).permissions() & fs::perms::owner_write) != fs::perms::none;
    };
    EXPECT_TRUE(writable(bin / "beside.txt"));
    EXPECT_TRUE(writable(bin / "effects.qvarch"));
}
