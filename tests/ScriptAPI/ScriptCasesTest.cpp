// The script functions as a game sees them: each case file runs in qvengine,
// headless, on a copy of the demo game (its scene made by the demoscene tool,
// one more class set by qvprop), once the demo scene is open. The rows check their own results; this runner
// checks that every row ran and that each wrote exactly the console lines
// its row expects.
#include "TestRunProgram.h"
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

const fs::path kHere = fs::path(QV_SOURCE_DIR) / "tests" / "ScriptAPI";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The demo game with a boot script that opens the scene and runs the cases.
fs::path MakeGame(const char* name, const std::string& cases) {
    const fs::path dir = QVTestTempDir(name);
    fs::remove_all(dir);
    fs::create_directories(dir / "Pack");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "demo" / "Pack"))
        if (e.path().filename() != "_boot.lua") fs::copy_file(e.path(), dir / "Pack" / e.path().filename());
    // A class set of the content tool: the demo's crate, forced into the alpha pass.
    const fs::path pack = dir / "Pack";
    if (RunProgram("qvprop",
                   {(pack / "glass_prop_class.prop").string(), "--parent", "demo_prop_class.prop",
                    "Render Force As Alpha=bool:true"},
                   dir / "qvprop.txt") != 0)
        ADD_FAILURE() << "qvprop failed: " << ReadFile(dir / "qvprop.txt");
    std::ofstream boot(dir / "Pack" / "_boot.lua", std::ios::binary);
    boot << ReadFile(kHere / "harness.lua") << "\n" << cases << "\n"
         << "function demo() end\n"
            "function EngineOnSceneOpenFinished(scene)\n"
            "    ThreadStart(function() Cases() print('cases: finished') EngineQuit() end)\n"
            "end\n"
            "SceneOpen('demo')\n";
    return dir;
}

struct Outcome {
    std::string log;
    std::vector<std::string> failures;
};

const std::string kOut = "[ScriptOutput] ";

// Runs the engine and compares each row's console lines with its "want-log" lines.
Outcome RunCases(const char* name, const std::string& cases) {
    const fs::path dir = MakeGame(name, cases);
    Outcome r;
    const int code = RunProgram("qvengine",
                                {"--data", dir.string(), "--user", (dir / "user").string(), "--headless",
                                 "--frames", "2000"},
                                dir / "log.txt");
    r.log = ReadFile(dir / "log.txt");
    if (code != 0) r.failures.push_back("exit code " + std::to_string(code));
    std::istringstream lines(r.log);
    std::string line, current;
    std::vector<std::string> want, got;
    bool inRow = false, finished = false;
    int rows = 0;
    while (std::getline(lines, line)) {
        if (line.rfind(kOut, 0) == 0) {
            const std::string text = line.substr(kOut.size());
            if (text.rfind("case ", 0) == 0) {
                current = text;
                want.clear();
                got.clear();
                inRow = true;
                ++rows;
            } else if (text.rfind("want-log: ", 0) == 0) {
                want.push_back(text.substr(10));
            } else if (text.rfind("-> ", 0) == 0) {
                // "*" alone: the row's console lines are not compared.
                const bool any = want.size() == 1 && want[0] == "*";
                if (!any && want != got) {
                    std::string msg = current + ": console lines differ; got:";
                    for (const std::string& g : got) msg += "\n    " + g;
                    msg += "\n  want:";
                    for (const std::string& w : want) msg += "\n    " + w;
                    r.failures.push_back(msg);
                }
                inRow = false;
            } else if (text.rfind("FAIL ", 0) == 0) {
                r.failures.push_back(text);
            } else if (text == "cases: finished") {
                finished = true;
            } else if (inRow) {
                got.push_back(line);   // what a row prints itself
            }
        } else if (inRow) {
            got.push_back(line);
        }
    }
    if (!finished) r.failures.push_back("the cases did not finish");
    if (rows == 0) r.failures.push_back("no rows ran");
    return r;
}

void ExpectCases(const char* name, const std::string& cases) {
    const Outcome r = RunCases(name, cases);
    for (const std::string& f : r.failures) ADD_FAILURE() << f;
    if (!r.failures.empty()) ADD_FAILURE() << "engine log:\n" << r.log;
}

TEST(ScriptCases, Registration) { ExpectCases("registration", ReadFile(kHere / "cases" / "Registration.lua")); }
TEST(ScriptCases, AgentLookupLifetimeHierarchy) { ExpectCases("agents", ReadFile(kHere / "cases" / "LuaAgent.lua")); }
TEST(ScriptCases, AgentTransforms) { ExpectCases("transforms", ReadFile(kHere / "cases" / "LuaAgentTransform.lua")); }
TEST(ScriptCases, AgentProperties) { ExpectCases("properties", ReadFile(kHere / "cases" / "LuaAgentProperty.lua")); }
TEST(ScriptCases, Scenes) { ExpectCases("scenes", ReadFile(kHere / "cases" / "LuaScene.lua")); }
TEST(ScriptCases, CamerasAndCursor) { ExpectCases("cameras", ReadFile(kHere / "cases" / "LuaCameraCursor.lua")); }
TEST(ScriptCases, Math) { ExpectCases("math", ReadFile(kHere / "cases" / "LuaMath.lua")); }
TEST(ScriptCases, FilesSavesRulesAndGameLogic) { ExpectCases("saveload", ReadFile(kHere / "cases" / "LuaSaveLoad.lua")); }

// The math functions against Python's math module on random inputs.
TEST(ScriptCases, MathAgainstAnIndependentOracle) {
    const fs::path dir = QVTestTempDir("oracle");
    fs::create_directories(dir);
    const fs::path out = dir / "oracle.lua";
    const std::string cmd = "python3 " + (kHere / "math_oracle.py").string() + " 20261227 40 > " + out.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ExpectCases("math-oracle", ReadFile(out));
}

}  // namespace
