// Saving a loaded resource from a script: a type that keeps no copy of what it
// loaded (meshes, textures, fonts) is refused with a message and answers
// false, leaving its file as it was; a type that can be saved writes a file
// that loads again to the same values.
#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const kBoot = R"lua(
function demo() end
function EngineOnSceneOpenFinished(scene)
    ThreadStart(function()
        for _, name in ipairs({"demo_hero.d3dmesh", "demo_crate.d3dtx", "qvn_splash1.d3dtx", "demo.font"}) do
            print("game: " .. name .. " saved " .. tostring(Save(Load(name))))
        end
        local set = Load("demo_light_class.prop")
        PropertyCreate(set, "Saved Number", "int", 17)
        print("game: prop saved " .. tostring(Save(set)))
        Unload(set)
        UnloadAll()
        print("game: prop reads " .. tostring(PropertyGet(Load("demo_light_class.prop"), "Saved Number")))
        EngineQuit()
    end)
end
SceneOpen("demo")
)lua";

TEST(ResourceSave, LoadedMeshesTexturesAndFontsAreNotSavedAndSavableTypesRoundTrip) {
    const fs::path dir = QVTestTempDir("resource-save");
    fs::remove_all(dir);
    fs::create_directories(dir / "Pack");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "demo" / "Pack"))
        if (e.path().filename() != "_boot.lua") fs::copy_file(e.path(), dir / "Pack" / e.path().filename());
    std::ofstream(dir / "Pack" / "_boot.lua", std::ios::binary) << kBoot;
    const char* const refused[] = {"demo_hero.d3dmesh", "demo_crate.d3dtx", "qvn_splash1.d3dtx", "demo.font"};
    std::vector<std::string> before;
    for (const char* name : refused) before.push_back(ReadTestFile(dir / "Pack" / name));
    const int code = RunProgram("qvengine",
                                {"--data", dir.string(), "--user", (dir / "user").string(), "--headless",
                                 "--frames", "600"},
                                dir / "log.txt");
    const std::string log = ReadTestFile(dir / "log.txt");
    EXPECT_EQ(code, 0) << log;
    for (size_t i = 0; i < std::size(refused); ++i) {
        const std::string name = refused[i];
        SCOPED_TRACE(name);
        EXPECT_NE(log.find("[ScriptOutput] game: " + name + " saved false\n"), std::string::npos) << log;
        EXPECT_NE(log.find("QuickSave: \"" + name + "\" is not saved"), std::string::npos) << log;
        EXPECT_TRUE(ReadTestFile(dir / "Pack" / name) == before[i]) << "the file changed";
    }
    EXPECT_NE(log.find("[ScriptOutput] game: prop saved true\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[ScriptOutput] game: prop reads 17\n"), std::string::npos) << log;
}

}  // namespace
