// scripts/check-layers over small trees laid out under the engine's real layer
// table: an include of a higher layer fails and names the file, the line and
// the layers allowed; a listed upward include is accepted, a listed one that no
// longer matches fails; a source outside every layer fails. Includes are judged
// by the file the compiler would open, so a path spelled upward ("../Render/..",
// "GameEngine/Render/..") or found through a build's include path fails too.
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
        const char* mCompileCommands = nullptr;   // compile_commands.json, "@ROOT@" for the tree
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
        {"upward include spelled from the including folder",
         {{"GameEngine/Render/RenderDevice.h", ""}, {"GameEngine/Foundation/F.cpp", "#include \"../Render/RenderDevice.h\"\n"}},
         "", 1, "F.cpp:1: includes \"../Render/RenderDevice.h\" of layer Render"},
        {"upward include spelled from the repository",
         {{"GameEngine/Render/RenderDevice.h", ""},
          {"GameEngine/Foundation/F.cpp", "#include \"GameEngine/Render/RenderDevice.h\"\n"}},
         "", 1, "F.cpp:1: includes \"GameEngine/Render/RenderDevice.h\" of layer Render"},
        {"upward include in angle brackets",
         {{"GameEngine/Render/RenderDevice.h", ""}, {"GameEngine/Foundation/F.cpp", "#include <Render/RenderDevice.h>\n"}},
         "", 1, "F.cpp:1: includes \"Render/RenderDevice.h\" of layer Render"},
        {"downward include spelled from the including folder",
         {{"GameEngine/Foundation/String.h", ""}, {"GameEngine/Scene/S.cpp", "#include \"../Foundation/String.h\"\n"}},
         "", 0, "keep to the layer order"},
        // The compiler finds a quoted include beside its file before the include paths.
        {"a header beside the file shadows a higher layer's",
         {{"GameEngine/Render/RenderDevice.h", ""}, {"GameEngine/Foundation/Render/RenderDevice.h", ""},
          {"GameEngine/Foundation/F.cpp", "#include \"Render/RenderDevice.h\"\n"}},
         "", 0, "keep to the layer order"},
        {"upward include found through the build's include path",
         {{"GameEngine/Render/RenderDevice.h", ""}, {"GameEngine/Foundation/F.cpp", "#include \"RenderDevice.h\"\n"}},
         "", 1, "F.cpp:1: includes \"RenderDevice.h\" of layer Render",
         R"([{"directory": "@ROOT@", "file": "GameEngine/Foundation/F.cpp",
              "command": "c++ -I@ROOT@/GameEngine -I @ROOT@/GameEngine/Render -c GameEngine/Foundation/F.cpp"}])"},
    };
    for (const Case& c : cases) {
        const fs::path root = QVTestTempDir("check-layers");
        fs::remove_all(root);
        fs::create_directories(root / "cmake");
        for (const char* table : {"Layers.txt", "Layers.cmake"})
            fs::copy_file(fs::path(QV_SOURCE_DIR) / "cmake" / table, root / "cmake" / table);
        WriteTestFile(root / "cmake" / "LayerExceptions.txt", c.mExceptions);
        for (const auto& [path, text] : c.mFiles) WriteTestFile(root / path, text);
        std::vector<std::string> args{root.string()};
        if (c.mCompileCommands) {
            std::string json = c.mCompileCommands;
            for (size_t at; (at = json.find("@ROOT@")) != std::string::npos;) json.replace(at, 6, root.string());
            WriteTestFile(root / "compile_commands.json", json);
            args.insert(args.end(), {"--compile-commands", (root / "compile_commands.json").string()});
        }
        const int code = RunProgramAt(kScript.string(), args, root / "log.txt");
        const std::string log = ReadTestFile(root / "log.txt");
        EXPECT_EQ(code, c.mCode) << c.mName << "\n" << log;
        EXPECT_NE(log.find(c.mMessage), std::string::npos) << c.mName << "\n" << log;
        fs::remove_all(root);
    }
}

// Both before a build (the include paths CMake names) and as this build compiles.
TEST(CheckLayers, TheEngineKeepsToItsLayersWithNothingListed) {
    const fs::path log = QVTestTempDir("check-layers-engine").string() + ".txt";
    fs::create_directories(log.parent_path());
    const std::string commands = std::string(QV_BINARY_DIR) + "/compile_commands.json";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{QV_SOURCE_DIR}, std::vector<std::string>{QV_SOURCE_DIR, "--compile-commands", commands}}) {
        EXPECT_EQ(RunProgramAt(kScript.string(), args, log), 0) << args.size() << "\n" << ReadTestFile(log);
        EXPECT_NE(ReadTestFile(log).find("(0 listed upward includes left)"), std::string::npos) << ReadTestFile(log);
    }
    fs::remove(log);
}

}  // namespace
