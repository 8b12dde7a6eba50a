// The README's "Make a game" walkthrough, run as written: a glTF model made
// from the format's own layout, the example game built from its text sources
// and that model by the content tools (examples/first-game/make-game), then
// run headless with scripted input; its captures show the imported figure,
// moving with its imported animation, and the dialog's line in the caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platforms/Host/HostPNG.h"
#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

// The tools the walkthrough runs (named here so the build makes them first).
const char* const kWalkthroughTools[] = {"qvprop", "qvfont", "qvimport", "qvscene", "qvchore", "qvdlog", "qvlang"};

struct Frame {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* At(int x, int y) const { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    bool Lit(int x, int y) const {
        const unsigned char* p = At(x, y);
        return p[0] + p[1] + p[2] > 60;
    }
    // The caption's yellow.
    bool Yellow(int x, int y) const {
        const unsigned char* p = At(x, y);
        return p[0] > 150 && p[1] > 120 && p[2] < 110;
    }
};

Frame Read(const fs::path& file) {
    Frame f;
    EXPECT_TRUE(HostPNG_Read(String(file.string().c_str()), f.w, f.h, f.rgba)) << file;
    return f;
}

}  // namespace

TEST(FirstGame, TheWalkthroughBuildsAGameThatShowsTheModelMovingAndTheDialogsLine) {
    const fs::path dir = QVTestTempDir("first-game");
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    for (const char* tool : kWalkthroughTools) ASSERT_TRUE(fs::exists(fs::path(QV_BINARY_DIR) / tool)) << tool;
    const std::string source = QV_SOURCE_DIR;
    const std::string model = (dir / "model").string(), log = (dir / "make.txt").string();
    ASSERT_EQ(std::system(("python3 " + source + "/tests/Render/gltf_model.py " + model + " > " + log).c_str()), 0);
    ASSERT_EQ(std::system((source + "/examples/first-game/make-game " QV_BINARY_DIR " " + (dir / "game").string() +
                           " " + model + "/model.gltf >> " + log + " 2>&1")
                              .c_str()),
              0)
        << ReadTestFile(log);
    // The game runs until its scripted input ends it.
    std::ofstream(dir / "input.txt") << "200 quit\n";
    const int code = RunProgram("qvengine",
                                {"--data", (dir / "game").string(), "--user", (dir / "user").string(), "--headless",
                                 "--frames", "600", "--size", "320x240", "--input", (dir / "input.txt").string(),
                                 "--capture", (dir / "frames").string()},
                                dir / "log.txt");
    const std::string engineLog = ReadTestFile(dir / "log.txt");
    ASSERT_EQ(code, 0) << engineLog;
    EXPECT_NE(engineLog.find("[ScriptOutput] game: said \"Hello from a game made from text.\""), std::string::npos)
        << engineLog;
    EXPECT_EQ(engineLog.find("[ScriptError]"), std::string::npos) << engineLog;

    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(dir / "frames")) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_GE(frames.size(), 150u);
    const Frame first = Read(frames[20]), early = Read(frames[60]), late = Read(frames[140]);
    ASSERT_EQ(late.w, 320);
    ASSERT_EQ(late.h, 240);

    // The figure: lit pixels in the lower part of the picture, about the middle.
    int x0 = late.w, x1 = -1, y0 = late.h, y1 = -1;
    for (int y = late.h / 3; y < late.h; ++y)
        for (int x = 0; x < late.w; ++x)
            if (late.Lit(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GE(x1, 0) << "the imported figure is not drawn";
    EXPECT_LT(x0, late.w / 2);
    EXPECT_GT(x1, late.w / 2);
    EXPECT_GT(y1 - y0, late.h / 4) << "the figure stands tall";

    // It moves with its animation: the two pictures differ round it.
    int moved = 0;
    for (int y = late.h / 3; y < late.h; ++y)
        for (int x = 0; x < late.w; ++x) moved += early.Lit(x, y) != late.Lit(x, y);
    EXPECT_GT(moved, 50) << "the figure does not move between frames 61 and 141";

    // The caption: no line at the start, the dialog's line once it is said.
    auto yellow = [](const Frame& f) {
        int n = 0;
        for (int y = 0; y < f.h / 3; ++y)
            for (int x = 0; x < f.w; ++x) n += f.Yellow(x, y);
        return n;
    };
    EXPECT_EQ(yellow(first), 0);
    EXPECT_GT(yellow(late), 200) << "the dialog's line is not shown";
}
