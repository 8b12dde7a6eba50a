// Saving a loaded resource from a script: a type that keeps no copy of what it
// loaded (meshes, textures, fonts, sounds) is refused with a message and
// answers false, leaving its file as it was; a type that can be saved writes a
// file that loads again, also in a process of its own.
#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The demo's files that the engine cannot write back.
const char* const kRefused[] = {"demo_hero.d3dmesh", "demo_crate.d3dtx", "qvn_splash1.d3dtx", "demo.font",
                                "demo_line_en.wav",  "demo_music.aud",   "demo_hello.vox"};

// One of each type of the demo that can be saved.
const char* const kSavable[] = {"demo.rules",     "demo.scene",          "demo.wbox",       "demo_actors.aam",
                                "demo_line.chore", "demo_dlgrun.dlog",   "demo_hero.skl",   "demo_hero.style",
                                "demo_walk.anm",  "demo_mouth.ptable",   "demo_talk.dlg",   "english.langdb",
                                "demo_light_class.prop"};

std::string LuaList(const char* const* names, size_t n) {
    std::string list;
    for (size_t i = 0; i < n; ++i) list += std::string(i ? ", " : "") + "\"" + names[i] + "\"";
    return "{" + list + "}";
}

// A boot script that runs `body` in a thread once the demo scene is open, then quits.
std::string Boot(const std::string& body) {
    return "function demo() end\n"
           "function EngineOnSceneOpenFinished(scene)\n"
           "    ThreadStart(function()\n" + body + "        EngineQuit()\n    end)\nend\nSceneOpen(\"demo\")\n";
}

class ResourceSave : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = QVTestTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mDir);
        fs::create_directories(mDir / "Pack");
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "demo" / "Pack"))
            if (e.path().filename() != "_boot.lua") fs::copy_file(e.path(), mDir / "Pack" / e.path().filename());
    }
    // Runs the game with that boot script; gives its console.
    std::string Run(const std::string& boot, const char* log) {
        std::ofstream(mDir / "Pack" / "_boot.lua", std::ios::binary) << boot;
        const int code = RunProgram("qvengine",
                                    {"--data", mDir.string(), "--user", (mDir / "user").string(), "--headless",
                                     "--frames", "600"},
                                    mDir / log);
        const std::string out = ReadTestFile(mDir / log);
        EXPECT_EQ(code, 0) << out;
        return out;
    }
    fs::path mDir;
};

TEST_F(ResourceSave, LoadedMeshesTexturesFontsAndSoundsAreNotSaved) {
    std::vector<std::string> before;
    for (const char* name : kRefused) before.push_back(ReadTestFile(mDir / "Pack" / name));
    const std::string log = Run(Boot("for _, name in ipairs(" + LuaList(kRefused, std::size(kRefused)) + ") do\n"
                                     "    print('game: ' .. name .. ' saved ' .. tostring(Save(Load(name))))\n"
                                     "end\n"),
                                "log.txt");
    for (size_t i = 0; i < std::size(kRefused); ++i) {
        const std::string name = kRefused[i];
        SCOPED_TRACE(name);
        EXPECT_NE(log.find("[ScriptOutput] game: " + name + " saved false\n"), std::string::npos) << log;
        const std::string ext = name.substr(name.rfind('.') + 1);
        EXPECT_NE(log.find("QuickSave: \"" + name + "\" is not saved: a loaded " + ext + " keeps no copy of its file"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(ReadTestFile(mDir / "Pack" / name) == before[i]) << "the file changed";
    }
}

// Saved, every savable type loads again in a new process, with nothing of it
// reported damaged; a changed value comes back.
TEST_F(ResourceSave, EverySavableTypeLoadsAgainInANewProcess) {
    const std::string list = LuaList(kSavable, std::size(kSavable));
    const std::string saved =
        Run(Boot("local set = Load('demo_light_class.prop')\n"
                 "PropertyCreate(set, 'Saved Number', 'int', 17)\n"
                 "for _, name in ipairs(" + list + ") do\n"
                 "    print('game: ' .. name .. ' saved ' .. tostring(Save(Load(name))))\n"
                 "end\n"),
            "save.txt");
    const std::string loaded =
        Run(Boot("for _, name in ipairs(" + list + ") do\n"
                 "    print('game: ' .. name .. ' loads ' .. tostring(Load(name) ~= nil))\n"
                 "end\n"
                 "print('game: prop reads ' .. tostring(PropertyGet(Load('demo_light_class.prop'), 'Saved Number')))\n"),
            "load.txt");
    for (const char* name : kSavable) {
        SCOPED_TRACE(name);
        EXPECT_NE(saved.find(std::string("[ScriptOutput] game: ") + name + " saved true\n"), std::string::npos) << saved;
        EXPECT_NE(loaded.find(std::string("[ScriptOutput] game: ") + name + " loads true\n"), std::string::npos) << loaded;
        EXPECT_EQ(loaded.find(std::string("Unable to load \"") + name), std::string::npos) << loaded;
    }
    EXPECT_NE(loaded.find("[ScriptOutput] game: prop reads 17\n"), std::string::npos) << loaded;
    for (const char* damage : {"damaged", "cut short", "cannot be read", "[ScriptError]"})
        EXPECT_EQ(loaded.find(damage), std::string::npos) << damage << "\n" << loaded;
}

}  // namespace
