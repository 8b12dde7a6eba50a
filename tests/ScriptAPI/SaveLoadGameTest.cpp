// A game that saves, changes its world, loads, and finds the world as it was
// saved: qvengine runs the demo game headless with a boot script that does so
// across the restore (the restored script sees "loaded"), and the demo's own
// save-and-load script, whose captured frames show the saved state again.
#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const kBoot = R"lua(
local function pos(name)
    local p = AgentGetPos(name)
    return string.format("(%.1f, %.1f, %.1f)", p.x, p.y, p.z)
end
function demo() end
function EngineOnSceneOpenFinished(scene)
    ThreadStart(function()
        if not loaded then
            AgentSetPos("Crate", Vector(1, 2, 3))
            AgentHide("Lamp", true)
            print("game: saved " .. tostring(SaveGame("slot")))
            AgentSetPos("Crate", Vector(0, 0, 0))
            AgentHide("Lamp", false)
            print("game: changed " .. pos("Crate") .. " " .. tostring(AgentIsHidden("Lamp")))
            LoadGame("slot")
            Yield()
            print("game: never here")
        else
            print("game: restored " .. pos("Crate") .. " " .. tostring(AgentIsHidden("Lamp")))
            EngineQuit()
        end
    end)
end
SceneOpen("demo")
)lua";

TEST(SaveLoadGame, AScriptSavesChangesTheWorldLoadsAndFindsItAsSaved) {
    const fs::path dir = QVTestTempDir("saveload-game");
    fs::remove_all(dir);
    fs::create_directories(dir / "Pack");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "demo" / "Pack"))
        if (e.path().filename() != "_boot.lua") fs::copy_file(e.path(), dir / "Pack" / e.path().filename());
    std::ofstream(dir / "Pack" / "_boot.lua", std::ios::binary) << kBoot;
    const int code = RunProgram("qvengine",
                                {"--data", dir.string(), "--user", (dir / "user").string(), "--headless",
                                 "--frames", "600"},
                                dir / "log.txt");
    const std::string log = ReadTestFile(dir / "log.txt");
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("[ScriptOutput] game: saved slot.save"), std::string::npos) << log;
    EXPECT_NE(log.find("[ScriptOutput] game: changed (0.0, 0.0, 0.0) false"), std::string::npos) << log;
    EXPECT_NE(log.find("[ScriptOutput] game: restored (1.0, 2.0, 3.0) true"), std::string::npos) << log;
    EXPECT_EQ(log.find("never here"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(dir / "user" / "slot.save"));
}

// The demo's save-and-load script: the frames after the load are the frames
// of the saved scene again, and the changed world between them is not.
TEST(SaveLoadGame, TheDemoCapturesShowTheSavedStateAgainAfterTheLoad) {
    const fs::path dir = QVTestTempDir("saveload-demo");
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const int code = RunProgram("qvengine",
                                {"--data", (fs::path(QV_SOURCE_DIR) / "demo").string(), "--user",
                                 (dir / "user").string(), "--headless", "--frames", "400", "--capture",
                                 (dir / "frames").string(), "LoadScript", "demo_saveload.lua"},
                                dir / "log.txt");
    const std::string log = ReadTestFile(dir / "log.txt");
    ASSERT_EQ(code, 0) << log;
    EXPECT_NE(log.find("the crate at (1.0, 0.0, 0.0), the lamp hidden: true"), std::string::npos) << log;
    std::vector<fs::path> frames;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "frames")) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    // Runs of identical frames, in order.
    std::vector<std::string> runs;
    for (const fs::path& f : frames) {
        std::string bytes = ReadTestFile(f);
        if (runs.empty() || runs.back() != bytes) runs.push_back(std::move(bytes));
    }
    ASSERT_GE(runs.size(), 3u) << frames.size() << " frames";
    const std::string& restored = runs[runs.size() - 1];
    const std::string& changed = runs[runs.size() - 2];
    const std::string& saved = runs[runs.size() - 3];
    EXPECT_EQ(restored, saved);
    EXPECT_NE(changed, saved);
}

// A save read by a new process reads as in the process that wrote it: the
// dialog state's execution counts, whose type only the node-based dialogs used
// to describe, come back in a process where those dialogs are still off.
TEST(SaveLoadGame, ASaveLoadsInANewProcessAsInTheOneThatWroteIt) {
    const fs::path dir = QVTestTempDir("saveload-process");
    fs::remove_all(dir);
    const char* const kSaver = R"lua(
function demo() end
function DemoDlgNodeBegin(dlg, node, instance, count) print("game: played " .. count .. " times") end
function EngineOnSceneOpenFinished(scene)
    ThreadStart(function()
        DlgEnable20System()
        DlgSetCallbackNodeBegin("DemoDlgNodeBegin", "exchange")
        local id = DlgRun("demo_dlgrun", "start")
        while DlgIsRunning(id) and #DlgGetChoices(id) == 0 do Yield() end
        print("game: saved " .. tostring(SaveGame("slot")))
        EngineQuit()
    end)
end
SceneOpen("demo")
)lua";
    const char* const kLoader = R"lua(
function demo() end
function DemoDlgNodeBegin(dlg, node, instance, count) print("game: played " .. count .. " times") end
if not loaded then
    loaded = true
    LoadGame("slot")
else
    ThreadStart(function()
        DlgEnable20System()
        DlgSetCallbackNodeBegin("DemoDlgNodeBegin", "exchange")
        local id = DlgRun("demo_dlgrun", "start")
        while DlgIsRunning(id) and #DlgGetChoices(id) == 0 do Yield() end
        EngineQuit()
    end)
end
)lua";
    const struct { const char* name; const char* boot; const char* played; } runs[] = {
        {"saver", kSaver, "[ScriptOutput] game: played 0 times"},
        {"loader", kLoader, "[ScriptOutput] game: played 1 times"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path data = dir / run.name;
        fs::create_directories(data / "Pack");
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "demo" / "Pack"))
            if (e.path().filename() != "_boot.lua") fs::copy_file(e.path(), data / "Pack" / e.path().filename());
        std::ofstream(data / "Pack" / "_boot.lua", std::ios::binary) << run.boot;
        const fs::path logFile = dir / (std::string(run.name) + ".txt");
        const int code = RunProgram("qvengine",
                                    {"--data", data.string(), "--user", (dir / "user").string(), "--headless",
                                     "--frames", "600"},
                                    logFile);
        const std::string log = ReadTestFile(logFile);
        EXPECT_EQ(code, 0) << log;
        EXPECT_EQ(log.find("unknown type"), std::string::npos) << log;
        EXPECT_NE(log.find(run.played), std::string::npos) << log;
    }
}

}  // namespace
