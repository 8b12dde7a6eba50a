// The demo's scene: the committed files are what the demoscene tool writes,
// and qvengine, run headless on the demo, opens the scene and logs its agents.
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platforms/Host/HostPNG.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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
    EXPECT_EQ(files, 25);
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
                               "[ScriptOutput] demo: agent Hero\n"
                               "[ScriptOutput] demo: agent Lamp\n"
                               "[ScriptOutput] demo: agent Title\n";
    EXPECT_NE(log.find(opened), std::string::npos) << log;
    EXPECT_LT(log.find(opened), log.find("[ScriptOutput] demo: asking to quit\n")) << log;
}

// The demo's first frames are its splash screen (150 frames: 2.5 s of display
// refreshes), then its scene with the line of text, centred above the middle.
TEST(DemoScene, ACaptureShowsTheSplashScreenThenTheText) {
    const fs::path dir = Temp("demo-capture");
    const int code = RunProgram("qvengine",
                                {"--data", (kPack.parent_path()).string(), "--user", (dir / "user").string(),
                                 "--headless", "--frames", "600", "--size", "480x320", "--capture",
                                 (dir / "frames").string()},
                                dir / "log.txt");
    ASSERT_EQ(code, 0) << ReadFile(dir / "log.txt");
    auto frame = [&](int n, std::vector<unsigned char>& rgba) {
        int w = 0, h = 0;
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", n);
        return HostPNG_Read(String((dir / "frames" / name).string()), w, h, rgba) && w == 480 && h == 320;
    };
    auto at = [](const std::vector<unsigned char>& rgba, int x, int y) {
        const unsigned char* p = &rgba[(size_t(y) * 480 + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    std::vector<unsigned char> splash, scene;
    ASSERT_TRUE(frame(1, splash));
    ASSERT_TRUE(frame(150, splash));
    // The splash's gradient runs from dark blue at the top to dark red at the bottom.
    const auto top = at(splash, 100, 5), bottom = at(splash, 100, 314);
    EXPECT_GT(top[2], top[0]);
    EXPECT_GT(bottom[0], bottom[2]);
    EXPECT_GT(at(splash, 240, 160)[0] + at(splash, 250, 165)[0] + at(splash, 230, 170)[0], 0);
    size_t frames = 0;
    for (const auto& e : fs::directory_iterator(dir / "frames")) frames += e.is_regular_file();
    ASSERT_GT(frames, 151u);
    ASSERT_TRUE(frame(int(frames), scene));
    // Glyph pixels: the text colour (1, 0.9, 0.3) over black.
    int minX = 480, maxX = -1, minY = 320, maxY = -1, lit = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x) {
            const auto p = at(scene, x, y);
            if (p[0] > 128 && p[1] > 100 && p[2] < 128) {
                ++lit;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    EXPECT_GT(lit, 200);
    EXPECT_NEAR((minX + maxX) / 2.0, 240.0, 4.0);   // centred on the anchor
    EXPECT_GT(maxX - minX, 150);                    // a whole line, not a glyph
    EXPECT_LT(maxY, 160);                           // above the middle: the agent is above the camera
    EXPECT_LT(maxY - minY, 40);                     // one line
}

// The demo's scene, with the scripted H key and the WAV sink: the titles, the
// wave, the line and the key in their order; music that fades in, a voice
// above it and a fade to silence; the figure bent by the wave in the captures.
TEST(DemoScene, TheScenePlaysAChoreAVoiceLineFadingMusicAndReactsToAKey) {
    const fs::path dir = Temp("demo-perform");
    const fs::path wav = dir / "out.wav";
    const int code = RunProgram("qvengine",
                                {"--data", (kPack.parent_path()).string(), "--user", (dir / "user").string(),
                                 "--headless", "--frames", "900", "--size", "480x320", "--capture",
                                 (dir / "frames").string(), "--audio-out", wav.string(), "--input",
                                 (kPack.parent_path() / "input-keys.txt").string()},
                                dir / "log.txt");
    const std::string log = ReadFile(dir / "log.txt");
    ASSERT_EQ(code, 0) << log;
    size_t at = 0;
    for (const char* line : {"demo: title \"The hero waves\"", "demo: the wave is over", "demo: title \"Hello there!\"",
                             "demo: key H at frame 200", "demo: the line is spoken",
                             "demo: title \"Thank you for watching\"", "demo: the music has faded",
                             "demo: asking to quit"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << ":\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("[ScriptError]"), std::string::npos) << log;

    // The mix, in quarter seconds: 44-byte header, 48 kHz mono 16-bit.
    const std::string bytes = ReadFile(wav);
    ASSERT_GT(bytes.size(), 44u + 48000u * 2u * 5u);
    std::vector<double> rms;
    const size_t window = 12000;
    for (size_t i = 44; i + window * 2 <= bytes.size(); i += window * 2) {
        double sum = 0;
        for (size_t k = 0; k < window; ++k) {
            const int16_t v = int16_t(uint8_t(bytes[i + 2 * k]) | uint8_t(bytes[i + 2 * k + 1]) << 8);
            sum += double(v) * v;
        }
        rms.push_back(std::sqrt(sum / window));
    }
    const double loudest = *std::max_element(rms.begin(), rms.end());
    EXPECT_LT(rms[0], rms[4] * 0.6);          // the music fades in over its first second
    EXPECT_GT(loudest, rms[5] * 1.5);         // the voice line rises above the music alone
    EXPECT_LT(rms.back(), rms[5] * 0.25);     // and the music fades to nothing

    // The figure's top, the first row of its blue pixels right of the crate:
    // straight when the scene opens, bent a second and a half into the wave.
    auto topOfFigure = [&](int n) {
        std::vector<unsigned char> rgba;
        int w = 0, h = 0;
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", n);
        if (!HostPNG_Read(String((dir / "frames" / name).string()), w, h, rgba)) return -1;
        for (int y = 0; y < h; ++y)
            for (int x = w * 2 / 3; x < w; ++x) {
                const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
                if (p[2] > p[0] + 15 && p[2] > 30) return y;
            }
        return -1;
    };
    const int straight = topOfFigure(152), bent = topOfFigure(240);
    ASSERT_GT(straight, 0);
    EXPECT_GT(bent, straight + 4);
}

}  // namespace
