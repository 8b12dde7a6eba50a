// scripts/check-layers over small trees laid out under the engine's real layer
// table: an include of a higher layer fails and names the file, the line and
// the layers allowed; a listed upward include is accepted, a listed one that no
// longer matches fails; a source outside every layer fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kScript = fs::path(QV_SOURCE_DIR) / "scripts" / "check-layers";

TEST(CheckLayers, UpwardIncludesFailUnlessListedAndStaleListingsFail) {
    struct Case {
        const char* mName;
        std::vector<std::pair<const char*, const char*>> mFiles;   // path under the tree, text
        const char* mExceptions;
        int mCode;
        const char* mMessage;   // part of the output
    };
    const char* const kUp = "#include \"Scene/Scene.h\"\n";
    const Case cases[] = {
        {"downward and own-layer includes",
         {{"GameEngine/Scene/S.cpp", "#include \"Foundation/String.h\"\n#include \"Scene/Agent.h\"\n"}}, "", 0,
         "(0 listed upward includes left)"},
        {"planted upward include", {{"GameEngine/Foundation/F.cpp", "// first\n#include \"Scene/Scene.h\"\n"}}, "", 1,
         "GameEngine/Foundation/F.cpp:2: includes \"Scene/Scene.h\" of layer Scene; Foundation may use only: Apple"},
        {"upward include from a header", {{"GameEngine/Game/G.h", kUp}}, "", 1, "GameEngine/Game/G.h:1:"},
        {"listed upward include", {{"GameEngine/Foundation/F.cpp", kUp}},
         "# still to move\nGameEngine/Foundation/F.cpp -> Scene/Scene.h\n", 0, "(1 listed upward includes left)"},
        {"listing that no longer matches", {{"GameEngine/Foundation/F.cpp", "#include \"Foundation/String.h\"\n"}},
         "GameEngine/Foundation/F.cpp -> Scene/Scene.h\n", 1, "no longer matches an upward include"},
        {"source outside every layer", {{"GameEngine/Nowhere/X.cpp", "\n"}}, "", 1, "is in no layer"},
    };
    for (const Case& c : cases) {
        const fs::path root = QVTestTempDir("check-layers");
        fs::remove_all(root);
        fs::create_directories(root / "cmake");
        fs::copy_file(fs::path(QV_SOURCE_DIR) / "cmake" / "Layers.txt", root / "cmake" / "Layers.txt");
        WriteTestFile(root / "cmake" / "LayerExceptions.txt", c.mExceptions);
        for (const auto& [path, text] : c.mFiles) WriteTestFile(root / path, text);
        const int code = RunProgramAt(kScript.string(), {root.string()}, root / "log.txt");
        const std::string log = ReadTestFile(root / "log.txt");
        EXPECT_EQ(code, c.mCode) << c.mName << "\n" << log;
        EXPECT_NE(log.find(c.mMessage), std::string::npos) << c.mName << "\n" << log;
        fs::remove_all(root);
    }
}

TEST(CheckLayers, TheEngineKeepsToItsLayersWithNothingListed) {
    const fs::path log = QVTestTempDir("check-layers-engine").string() + ".txt";
    fs::create_directories(log.parent_path());
    EXPECT_EQ(RunProgramAt(kScript.string(), {QV_SOURCE_DIR}, log), 0) << ReadTestFile(log);
    EXPECT_NE(ReadTestFile(log).find("(0 listed upward includes left)"), std::string::npos) << ReadTestFile(log);
    fs::remove(log);
}

}  // namespace
