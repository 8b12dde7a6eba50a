// The demo's scene: the committed files are what the demoscene tool writes,
// and qvengine, run headless on the demo, opens the scene and logs its agents.
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a program of the build with standard error (and output) into a file; gives the exit code.
int RunProgram(const char* program, const std::vector<std::string>& args, const fs::path& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* out = std::fopen(log.c_str(), "w");
        dup2(fileno(out), 1);
        dup2(fileno(out), 2);
        const std::string path = std::string(QV_BINARY_DIR) + "/" + program;
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

fs::path Temp(const char* name) {
    const fs::path p = QVTestTempDir(name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

const fs::path kPack = fs::path(QV_SOURCE_DIR) / "demo" / "Pack";

TEST(DemoScene, CommittedFilesAreWhatTheToolWrites) {
    const fs::path dir = Temp("demoscene");
    ASSERT_EQ(RunProgram("demoscene", {dir.string()}, dir / "log.txt"), 0) << ReadFile(dir / "log.txt");
    int files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        if (e.path().filename() == "log.txt") continue;
        ++files;
        EXPECT_EQ(ReadFile(e.path()), ReadFile(kPack / e.path().filename()))
            << e.path().filename() << " is stale: run demo/make-scene";
    }
    EXPECT_EQ(files, 11);
}

TEST(DemoScene, TheEngineOpensTheSceneAndLogsItsAgents) {
    const fs::path dir = Temp("demo-scene-run");
    const int code = RunProgram("qvengine",
                                {"--data", (kPack.parent_path()).string(), "--user", (dir / "user").string(),
                                 "--headless", "--frames", "600"},
                                dir / "log.txt");
    const std::string log = ReadFile(dir / "log.txt");
    EXPECT_EQ(code, 0) << log;
    // The entry function runs before the open-finished function, which lists the agents by name;
    // the entry function builds on the scene through the script functions.
    const std::string opened = "[ScriptOutput] demo: entered the scene\n"
                               "SetupAgent: Setting up \"CrateOnTop\"\n"
                               "[ScriptOutput] demo: CrateOnTop at (0.0, 1.0, 1.0) on Crate\n"
                               "[ScriptOutput] demo: agent Camera\n"
                               "[ScriptOutput] demo: agent Crate\n"
                               "[ScriptOutput] demo: agent CrateOnTop\n"
                               "[ScriptOutput] demo: agent Demo\n"
                               "[ScriptOutput] demo: agent Lamp\n";
    EXPECT_NE(log.find(opened), std::string::npos) << log;
    EXPECT_LT(log.find(opened), log.find("[ScriptOutput] demo: asking to quit\n")) << log;
}

}  // namespace
