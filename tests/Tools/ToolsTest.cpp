// The content tools as programs: their usage, the options they refuse, and
// writes that fail. A tool writes each output through a temporary file and a
// rename, so a failed write leaves neither a file nor a temporary one, and the
// tool says so and exits non-zero.
#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kContent = std::string(QV_BINARY_DIR) + "/demo-content";

fs::path Temp(const char* name) {
    fs::path p = QVTestTempDir(name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// One way to run a tool that writes a file: its arguments with "{out}" for the
// output (a folder for the tools that write a folder's worth), "{in}" for a
// folder of small inputs.
struct ToolRun {
    const char*              mTool;
    std::vector<std::string> mArgs;
    const char*              mOutLeaf;   // the output's name, or a file the tool writes into it
    bool                     mbFolder = false;
};

const std::vector<ToolRun>& Runs() {
    static const std::vector<ToolRun> runs = {
        {"audpack", {"aud", kContent + "/music.ogg", "{out}"}, "music.aud"},
        {"audpack", {"vox", kContent + "/hello.spx", "{out}", "--encrypt"}, "hello.vox"},
        {"q5fxb_pack", {std::string(QV_SOURCE_DIR) + "/GameEngine/Effects/Shaders", "{out}"}, "fx.qvarch"},
        {"qvarch_pack", {"-m", "1", "{in}/tree", "{out}"}, "tree.qvarch"},
        {"qvdlg", {std::string(QV_SOURCE_DIR) + "/tools/demodlg/demo_talk.txt", "{out}"}, "talk.dlg"},
        {"qvchore", {"{in}/chores.txt", "{out}"}, "wave.chore", true},
        {"qvdlog", {"{in}/dialog.txt", "{out}"}, "talk.dlog", true},
        {"qvgame", {"{in}/game.txt", "{out}"}, "keys.imap", true},
        {"qvfont", {kFont, "{out}", "--size", "8", "--page", "128"}, "small.font"},
        {"qvimport", {"{in}/tri.obj", "{out}"}, "tri.d3dmesh", true},
        {"qvlang", {"{out}", std::string(QV_SOURCE_DIR) + "/tools/demolang/english.txt"}, "english.langdb"},
        {"qvmesh", {"{in}/mesh.txt", "{out}", "--packed"}, "tri.d3dmesh"},
        {"qvprop", {"{out}", "--parent", "module_scene.prop", "Count=int:3"}, "set.prop"},
        {"qvsplash", {kFont, "{out}", "T", "--size", "32x32"}, "splash.png"},
        {"qvscene", {"{in}/scene.txt", "{out}"}, "room.scene", true},
        {"qvscriptdoc", {QV_SOURCE_DIR, "{out}"}, "script-api.md"},
        {"qvstyle", {"{in}/style.txt", "{out}"}, "hero.style"},
        {"qvstyle", {"--actors", "{out}", "GUIDE=Hero"}, "actors.aam"},
        {"qvtexture", {"{in}/tex.png", "{out}", "--format", "4444", "--clamp"}, "tex.d3dtx"},
        {"qvtone", {"{out}", "440", "0.05"}, "tone.wav"},
        {"qvtone", {"{out}", "440", "0.05", "8000", "--volume", "0.1"}, "quiet.wav"},
        {"qvwbox", {"{in}/floor.txt", "{out}"}, "floor.wbox"},
    };
    return runs;
}

// The small inputs the runs above read.
fs::path Inputs() {
    const fs::path in = Temp("tool-inputs");
    WriteTestFile(in / "tree" / "a.txt", "a member\n");
    WriteTestFile(in / "mesh.txt", "name tri\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n");
    WriteTestFile(in / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    WriteTestFile(in / "floor.txt", "v 0 0 0\nv 1 0 0\nv 1 0 1\nt 0 1 2\n");
    WriteTestFile(in / "chores.txt", "chore wave.chore 1\n  agent Hero\n    resource wave.anm\n      block 0 1\n");
    WriteTestFile(in / "dialog.txt", "dlog talk.dlog\nfolder f\nstart s\nexit e\n");
    WriteTestFile(in / "scene.txt", "set box.prop\nscene room.scene Room\nagent Box box.prop\n  pos 0 1 0\n");
    WriteTestFile(in / "game.txt", "inputs keys.imap\n  on H begin OnH\n");
    WriteTestFile(in / "style.txt", "class talking default\n  idle wave.anm\n");
    EXPECT_EQ(RunProgram("qvsplash", {kFont, (in / "tex.png").string(), "T", "--size", "16x16"}, in / "log.txt"), 0);
    return in;
}

std::vector<std::string> Expand(const ToolRun& run, const fs::path& in, const fs::path& out) {
    std::vector<std::string> args;
    for (std::string a : run.mArgs) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", in.string()}, {"{out}", out.string()}})
            if (const size_t at = a.find(key); at != std::string::npos) a.replace(at, key.size(), value);
        args.push_back(a);
    }
    return args;
}

// Any temporary file a tool left in the folder.
std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".tmp") != std::string::npos) left.push_back(e.path().string());
    return left;
}

const char* const kTools[] = {"audpack", "q5fxb_pack", "qvarch_pack", "qvchore",     "qvdlg",
                              "qvdlog",  "qvfont",   "qvgame",     "qvimport",   "qvlang",      "qvmesh",      "qvprop",
                              "qvregistry", "qvscene", "qvscriptdoc", "qvsplash", "qvstyle",     "qvtexture",
                              "qvtone",  "qvwbox"};

}  // namespace

// "--help" wherever it stands is the usage on standard output and exit code 0,
// never a file or folder of that name; no arguments are the usage on standard
// error and exit code 2; an unknown option is refused by name.
TEST(Tools, UsageHelpAndUnknownOptions) {
    const fs::path dir = Temp("tool-usage");
    for (const char* tool : kTools) {
        SCOPED_TRACE(tool);
        const std::string usage = std::string("usage: ") + tool;
        const fs::path out = dir / "out.txt", err = dir / "err.txt";
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                     std::vector<std::string>{(dir / "x").string(), "--help"}}) {
            EXPECT_EQ(RunProgram(tool, args, out, err), 0) << args.size();
            EXPECT_EQ(ReadTestFile(out).rfind(usage, 0), 0u) << ReadTestFile(out);
            EXPECT_EQ(ReadTestFile(err), "");
        }
        EXPECT_FALSE(fs::exists("--help"));
        EXPECT_FALSE(fs::exists(dir / "x"));

        // qvregistry takes no arguments, so none is its ordinary run.
        if (std::string(tool) != "qvregistry") {
            EXPECT_EQ(RunProgram(tool, {}, out, err), 2);
            EXPECT_EQ(ReadTestFile(out), "");
            EXPECT_NE(ReadTestFile(err).find(usage), std::string::npos) << ReadTestFile(err);
        }
        EXPECT_EQ(RunProgram(tool, {"--bogus", (dir / "y").string(), (dir / "z").string()}, out, err), 2);
        EXPECT_EQ(ReadTestFile(err).rfind(std::string(tool) + ": unknown option --bogus\n" + usage, 0), 0u)
            << ReadTestFile(err);
        EXPECT_FALSE(fs::exists(dir / "y"));
        EXPECT_FALSE(fs::exists(dir / "z"));
    }
}

// Each tool writes its output quietly and leaves no temporary file; into a folder that
// is not there, or over a folder of the output's name, it writes nothing, names
// the file it could not write and exits non-zero.
TEST(Tools, AFailedWriteIsReportedAndLeavesNothing) {
    const fs::path in = Inputs();
    for (const ToolRun& run : Runs()) {
        SCOPED_TRACE(std::string(run.mTool) + " " + run.mOutLeaf);
        const fs::path dir = Temp("tool-write");
        const fs::path log = dir / "log.txt";
        const fs::path good = run.mbFolder ? dir / "good" : dir / "good" / run.mOutLeaf;
        fs::create_directories(dir / "good");
        // A good run says nothing on standard error: no message of the engine's own either.
        ASSERT_EQ(RunProgram(run.mTool, Expand(run, in, good), log, dir / "err.txt"), 0) << ReadTestFile(dir / "err.txt");
        EXPECT_EQ(ReadTestFile(dir / "err.txt"), "");
        EXPECT_GT(fs::file_size(dir / "good" / run.mOutLeaf), 0u);
        EXPECT_EQ(Leftovers(dir / "good"), std::vector<std::string>{});

        const fs::path missing = run.mbFolder ? dir / "missing" : dir / "missing" / run.mOutLeaf;
        EXPECT_NE(RunProgram(run.mTool, Expand(run, in, missing), log), 0);
        EXPECT_NE(ReadTestFile(log).find(std::string(run.mTool) + ": "), std::string::npos) << ReadTestFile(log);
        EXPECT_EQ(ReadTestFile(log).find("wrote"), std::string::npos) << ReadTestFile(log);
        EXPECT_FALSE(fs::exists(dir / "missing"));

        // The output's name taken by a folder: the write or the rename fails.
        const fs::path taken = run.mbFolder ? dir / "taken" : dir / "taken" / run.mOutLeaf;
        fs::create_directories(dir / "taken" / run.mOutLeaf / "inside");
        EXPECT_NE(RunProgram(run.mTool, Expand(run, in, taken), log), 0);
        EXPECT_NE(ReadTestFile(log).find("cannot write \"" + (dir / "taken" / run.mOutLeaf).string() + "\""),
                  std::string::npos)
            << ReadTestFile(log);
        EXPECT_EQ(ReadTestFile(log).find("wrote"), std::string::npos) << ReadTestFile(log);
        EXPECT_TRUE(fs::is_directory(dir / "taken" / run.mOutLeaf / "inside"));
        EXPECT_EQ(Leftovers(dir / "taken"), std::vector<std::string>{});
    }
}

// The registry listing goes to standard output: a full one fails the tool.
TEST(Tools, RegistryListingToAFullDeviceFails) {
    const fs::path dir = Temp("tool-registry");
    ASSERT_EQ(RunProgram("qvregistry", {}, dir / "out.txt", dir / "err.txt"), 0);
    EXPECT_GT(fs::file_size(dir / "out.txt"), 0u);
    EXPECT_EQ(RunProgram("qvregistry", {}, "/dev/full", dir / "err.txt"), 1);
    EXPECT_EQ(ReadTestFile(dir / "err.txt"), "qvregistry: cannot write the listing\n");
}
