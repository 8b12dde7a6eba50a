// The demo's scene: the build makes the files the content tools write from
// the demo's text sources and its hero's model, and qvengine, run headless on the demo, opens the scene and logs its agents.
#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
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
#include <utility>
#include <vector>

#include "Foundation/Symbol.h"
#include "Platforms/Host/HostPNG.h"

namespace fs = std::filesystem;

namespace {

fs::path Temp(const char* name) {
    const fs::path p = QVTestTempDir(name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

const fs::path kPack = fs::path(QV_SOURCE_DIR) / "demo" / "Pack";

// Each content tool run as the build runs it writes what the demo holds.
TEST(DemoScene, TheBuildMakesWhatTheToolsWrite) {
    const fs::path src = fs::path(QV_SOURCE_DIR) / "demo" / "Source";
    const fs::path art = fs::path(QV_BINARY_DIR) / "demo-content" / "art";   // what demo_art.py exports
    const struct {
        const char* tool;
        std::vector<std::string> args;   // "@" is the output folder, "@/" a file in it
        int files;
    } runs[] = {
        {"qvimport", {(art / "demo_hero.gltf").string(), "@", "--name", "demo_hero", "--own-names", "--root-motion", "root"}, 9},
        {"qvtexture", {(art / "demo_crate.png").string(), "@/demo_crate.d3dtx"}, 1},
        {"qvgame", {(src / "demo_game.txt").string(), "@"}, 3},
        {"qvscene", {(src / "demo_scene.txt").string(), "@"}, 24},
        {"qvchore", {(src / "demo_chores.txt").string(), "@", "--voices", (fs::path(QV_BINARY_DIR) / "demo-content").string()}, 11},
        {"qvmesh", {(src / "demo_crate.txt").string(), "@/demo_crate.d3dmesh"}, 1},
        {"qvwbox", {(src / "demo_floor.txt").string(), "@/demo.wbox"}, 1},
        {"qvdlog", {(src / "demo_dlgrun.txt").string(), "@"}, 2},
        {"qvstyle", {(src / "demo_hero_style.txt").string(), "@/demo_hero.style"}, 1},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.tool);
        const fs::path dir = Temp(run.tool);
        const fs::path log = Temp((std::string(run.tool) + "-log").c_str()) / "log.txt";
        std::vector<std::string> args;
        for (const std::string& a : run.args) args.push_back(a[0] == '@' ? dir.string() + a.substr(1) : a);
        ASSERT_EQ(RunProgram(run.tool, args, log), 0) << ReadTestFile(log);
        int files = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            ++files;
            EXPECT_EQ(ReadTestFile(e.path()), ReadTestFile(kPack / e.path().filename()))
                << e.path().filename() << " is stale: build the target demo_content";
        }
        EXPECT_EQ(files, run.files);
    }
}

TEST(DemoScene, TheEngineOpensTheSceneAndLogsItsAgents) {
    const fs::path dir = Temp("demo-scene-run");
    const int code = RunProgram("qvengine",
                                {"--data", (kPack.parent_path()).string(), "--user", (dir / "user").string(),
                                 "--headless", "--frames", "600"},
                                dir / "log.txt");
    const std::string log = ReadTestFile(dir / "log.txt");
    EXPECT_EQ(code, 0) << log;
    // The entry function runs before the open-finished function, which lists the agents by name;
    // the entry function builds on the scene through the script functions.
    const std::string opened = "[ScriptOutput] demo: entered the scene\n"
                               "[Scene] SetupAgent: Setting up \"CrateOnTop\"\n"
                               "[ScriptOutput] demo: CrateOnTop at (0.0, 1.0, 1.0) on Crate\n"
                               "[ScriptOutput] demo: agent Camera\n"
                               "[ScriptOutput] demo: agent Caption\n"
                               "[ScriptOutput] demo: agent Crate\n"
                               "[ScriptOutput] demo: agent CrateOnTop\n"
                               "[ScriptOutput] demo: agent Demo\n"
                               "[ScriptOutput] demo: agent Elder\n"
                               "[ScriptOutput] demo: agent Guide\n"
                               "[ScriptOutput] demo: agent Hero\n"
                               "[ScriptOutput] demo: agent Lamp\n"
                               "[ScriptOutput] demo: agent Title\n";
    EXPECT_NE(log.find(opened), std::string::npos) << log;
    EXPECT_LT(log.find(opened), log.find("[ScriptOutput] demo: asking to quit\n")) << log;
}

// A game ended while the hero walks (its thread waits for the walk): the stop
// ends the walk and wakes the thread, which ends at its next engine call.
// Nothing of the game runs on the way out: no arrival, no rules, no
// preference the game would set next ("Enable Subtitles"), no save; the
// game's shutdown callback still runs.
TEST(DemoScene, AGameEndedDuringTheWalkPlaysNoFurtherOnTheWayOut) {
    const fs::path dir = Temp("demo-quit-walking");
    std::ofstream(dir / "input.txt") << "480 quit\n";   // the game's frame 330: ticks count the splash
    const int code = RunProgram("qvengine",
                                {"--data", (kPack.parent_path()).string(), "--user", (dir / "user").string(),
                                 "--headless", "--input", (dir / "input.txt").string()},
                                dir / "log.txt");
    const std::string log = ReadTestFile(dir / "log.txt");
    ASSERT_EQ(code, 0) << log;
    const size_t walking = log.find("demo: the hero walks from");
    const size_t stop = log.find("[Shell] App will terminate\n");
    ASSERT_NE(walking, std::string::npos) << log;
    ASSERT_NE(stop, std::string::npos) << log;
    EXPECT_LT(walking, stop);
    EXPECT_NE(log.find("[ScriptOutput] demo: the game ends at frame 329, the performance playing\n", stop),
              std::string::npos)
        << log;
    for (const char* never : {"[ScriptError]", "demo: the hero arrived", "Executed Rule", "demo: line 1"})
        EXPECT_EQ(log.find(never, walking), std::string::npos) << never << ":\n" << log;
    EXPECT_FALSE(fs::exists(dir / "user" / "demo_game.save"));
    const std::string prefs = ReadTestFile(dir / "user" / "prefs.prop");
    ASSERT_FALSE(prefs.empty());
    const uint64_t key = Symbol("Enable Subtitles").GetCRC();
    EXPECT_EQ(prefs.find(std::string(reinterpret_cast<const char*>(&key), sizeof key)), std::string::npos);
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
    ASSERT_EQ(code, 0) << ReadTestFile(dir / "log.txt");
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
    int last = 0;   // captures are numbered by tick: a tick that shows nothing new has none
    for (const auto& e : fs::directory_iterator(dir / "frames"))
        last = std::max(last, std::atoi(e.path().filename().string().c_str() + 5));
    ASSERT_GT(last, 151);
    ASSERT_TRUE(frame(last, scene));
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

// One headless run of the whole game, with the scripted H key, the WAV sink
// and captures.
struct PerformanceRun {
    fs::path dir;
    int code = -1;
    std::string log;
};

// The newest change to the program, the game data or the input a run plays.
long long BuildStamp(const fs::path& input) {
    long long newest = fs::last_write_time(fs::path(QV_BINARY_DIR) / "qvengine").time_since_epoch().count();
    newest = std::max<long long>(newest, fs::last_write_time(input).time_since_epoch().count());
    for (const auto& e : fs::recursive_directory_iterator(kPack))
        newest = std::max<long long>(newest, e.last_write_time().time_since_epoch().count());
    return newest;
}

// A headless run of the demo at 480x320 with captures, the WAV sink and
// scripted input. One run serves every case that reads it, in each test
// process (CTest runs a case a process): the first to come makes it, under a
// lock, in a folder named after the build and input it ran, and the others
// wait for it and read it.
PerformanceRun SharedDemoRun(const std::string& name, int frames, const std::string& input) {
    const fs::path root = fs::path(QV_BINARY_DIR) / "test_tmp";
    fs::create_directories(root);
    const fs::path inputFile = kPack.parent_path() / input;
    PerformanceRun r;
    r.dir = root / (name + "-" + std::to_string(BuildStamp(inputFile)));
    const int lock = open((root / (name + ".lock")).c_str(), O_CREAT | O_RDWR, 0644);
    flock(lock, LOCK_EX);
    if (!fs::exists(r.dir / "code.txt")) {
        for (const auto& e : fs::directory_iterator(root))
            if (e.path().filename().string().rfind(name + "-", 0) == 0 && e.is_directory())
                fs::remove_all(e.path());
        fs::create_directories(r.dir);
        const int code = RunProgram(
            "qvengine",
            {"--data", (kPack.parent_path()).string(), "--user", (r.dir / "user").string(), "--headless",
             "--frames", std::to_string(frames), "--size", "480x320", "--capture", (r.dir / "frames").string(),
             "--audio-out", (r.dir / "out.wav").string(), "--input", inputFile.string()},
            r.dir / "log.txt");
        WriteTestFile(r.dir / "code.txt", std::to_string(code));
    }
    r.code = std::stoi(ReadTestFile(r.dir / "code.txt"));
    r.log = ReadTestFile(r.dir / "log.txt");
    flock(lock, LOCK_UN);
    close(lock);
    return r;
}

const PerformanceRun& Performance() {
    static const PerformanceRun run = SharedDemoRun("demo-perform", 1500, "input-keys.txt");
    return run;
}

// Captures, scripted-input ticks and the WAV sink's clock count the splash
// screen's 150 display refreshes; the script's frame numbers count the game
// loop, whose first frame is the whole splash and the scene's first picture
// (tick 151): frame F, from 2 on, is tick F + 150.
constexpr int kSplashFrames = 150;

// The frame number a log line of the performance names ("... at frame N"), or -1.
int FrameOf(const std::string& log, const std::string& line) {
    const size_t at = log.find(line);
    if (at == std::string::npos) return -1;
    const size_t num = log.find("at frame ", at);
    return num == std::string::npos ? -1 : std::atoi(log.c_str() + num + 9);
}

// Capture n of a run's frames folder, and it read as RGBA rows, top row first.
fs::path CaptureFile(const fs::path& frames, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.png", n);
    return frames / name;
}

bool ReadCapture(const fs::path& frames, int n, int& w, int& h, std::vector<unsigned char>& rgba) {
    return HostPNG_Read(String(CaptureFile(frames, n).string()), w, h, rgba);
}

// The hero's pixels in a capture (its texture is the only blue of the scene):
// how many, their centre, the top and bottom rows, where its feet stand (the
// mean x of its bottom fifth of rows) and the lean of the figure (the mean x
// of its top fifth less that of its feet).
struct Figure {
    int pixels = 0;
    double x = 0, y = 0;
    int top = 0, bottom = 0;
    double feet = 0, lean = 0;
};

Figure HeroIn(const fs::path& frames, int n) {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    Figure f;
    if (!ReadCapture(frames, n, w, h, rgba)) return f;
    std::vector<std::pair<int, int>> blue;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
            if (p[2] > p[0] + 15 && p[2] > 30) blue.push_back({x, y});
        }
    if (blue.empty()) return f;
    f.pixels = int(blue.size());
    f.top = blue.front().second;
    f.bottom = blue.back().second;
    const int band = std::max(1, (f.bottom - f.top) / 5);
    double topX = 0, bottomX = 0;
    int topN = 0, bottomN = 0;
    for (auto [x, y] : blue) {
        f.x += x;
        f.y += y;
        if (y < f.top + band) topX += x, ++topN;
        if (y > f.bottom - band) bottomX += x, ++bottomN;
    }
    f.x /= f.pixels;
    f.y /= f.pixels;
    f.feet = bottomX / bottomN;
    f.lean = topX / topN - f.feet;
    return f;
}

// The mix's samples (48 kHz mono 16-bit after a 44-byte header).
std::vector<int16_t> Samples(const std::string& bytes) {
    std::vector<int16_t> out;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return out;
}

// The mix's loudness (root mean square) over frames [from, to) of the script's clock.
double Loudness(const std::vector<int16_t>& mix, int from, int to) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = size_t(from) * 800; i < size_t(to) * 800 && i < mix.size(); ++i, ++n) sum += double(mix[i]) * mix[i];
    return n ? std::sqrt(sum / n) : 0;
}

// The line of text above the crate in a capture (glyph pixels: the text
// colour (1, 0.9, 0.3) over black): its pixels, its extent, and how many lines
// it has (runs of glyph rows apart by more than a few empty rows).
struct TextBand {
    int pixels = 0;
    int left = 0, right = -1, top = 0, bottom = -1;
    int lines = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The demo's two cursor looks (demo_scene.txt), drawn over everything once
// the player's turn has begun: the crate's checker, (230, 170, 90) and (150,
// 90, 40), unlit as a 20-pixel square; over a hotspot tinted (1, 0.8, 0.3) as
// a 32-pixel one. The lit crate of the scene never shows these very colours.
struct CursorLook {
    const char* name;
    int size;
    std::array<std::array<int, 3>, 2> colours;
};
const CursorLook kPlainCursor{"plain", 20, {{{230, 170, 90}, {150, 90, 40}}}};
const CursorLook kHotspotCursor{"hotspot", 32, {{{230, 136, 27}, {150, 72, 12}}}};

bool IsLookPixel(const CursorLook& look, const unsigned char* p) {
    for (const auto& c : look.colours)
        if (std::abs(p[0] - c[0]) <= 4 && std::abs(p[1] - c[1]) <= 4 && std::abs(p[2] - c[2]) <= 4) return true;
    return false;
}

bool IsCursorPixel(const unsigned char* p) { return IsLookPixel(kPlainCursor, p) || IsLookPixel(kHotspotCursor, p); }

// Some pixels of a capture: how many and their box (right < left: none).
struct PixelBox {
    int pixels = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
};

// The box of a capture's pixels that `lit` picks, and how many they are.
template <class Lit>
PixelBox BoxIn(const fs::path& frames, int n, Lit lit) {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    PixelBox b;
    if (!ReadCapture(frames, n, w, h, rgba)) return b;
    b.left = w;
    b.top = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!lit(&rgba[(size_t(y) * w + x) * 4])) continue;
            ++b.pixels;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    return b;
}

PixelBox CursorIn(const fs::path& frames, int n, const CursorLook& look) {
    return BoxIn(frames, n, [&look](const unsigned char* p) { return IsLookPixel(look, p); });
}

// The pixels that are not black.
PixelBox LitIn(const fs::path& frames, int n) {
    return BoxIn(frames, n, [](const unsigned char* p) { return p[0] + p[1] + p[2] > 0; });
}

// Glyph pixels in rows [first(h), last(h)) of a capture, as a band of lines
// (runs of glyph rows apart by more than a few empty rows). The cursor's
// checker is no glyph, wherever the pointer stands.
template <class Rows, class Glyph>
TextBand GlyphBandIn(const fs::path& frames, int n, Rows rows, Glyph glyph) {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    TextBand b;
    if (!ReadCapture(frames, n, w, h, rgba)) return b;
    b.left = w;
    b.top = h;
    int lastRow = -100;
    const auto [first, last] = rows(h);
    for (int y = first; y < last; ++y) {
        bool row = false;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
            if (glyph(p) && !IsCursorPixel(p)) {
                ++b.pixels;
                row = true;
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
            }
        }
        if (!row) continue;
        if (y > lastRow + 4) ++b.lines;
        lastRow = y;
        b.top = std::min(b.top, y);
        b.bottom = y;
    }
    return b;
}

TextBand TextIn(const fs::path& frames, int n) {
    return GlyphBandIn(
        frames, n, [](int h) { return std::pair(0, h * 9 / 20); },
        [](const unsigned char* p) { return p[0] > 128 && p[1] > 100 && p[2] < 128; });
}

// The crate's checker in a capture (orange, much more red than blue, below
// the middle of the picture): how many of its pixels show.
int CheckerPixelsIn(const fs::path& frames, int n) {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    if (!ReadCapture(frames, n, w, h, rgba)) return -1;
    int count = 0;
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
            count += p[0] > 60 && p[0] > p[2] + 40 && p[1] > p[2];
        }
    return count;
}

// The whole demo game, in one run with the scripted H key, the WAV sink and
// captures, made once for the cases below: its story in the console, in order,
// and its key frames. A new game: the music fades in, the hero waves (bent in
// the captures), speaks with lip sync and a gesture, walks round the crate,
// the rules move the story to chapter 2, line 1 plays with its subtitle, the
// node dialog shows its two choices and takes the new one; the game saves, the
// hero is carried back, and the save loads: the hero stands where it was
// saved, the chapter is kept, the crate shows the save's picture, the line
// plays in German, the dialog remembers what was played and takes the other
// choice; the music has faded to nothing.
class DemoGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run.code, 0) << log; }
    // The hero in the capture of a game frame (past the splash screen's).
    Figure hero(int frame) const { return HeroIn(frames, frame + kSplashFrames); }
    // The frames of the walk's two ends.
    int WalkFrom() const { return FrameOf(log, "demo: the hero walks from"); }
    int WalkTo() const { return FrameOf(log, "demo: the hero arrived at"); }

    const PerformanceRun& run = Performance();
    const std::string& log = run.log;
    const fs::path frames = run.dir / "frames";
};

TEST_F(DemoGame, TellsItsStoryInOrderWithoutScriptErrors) {
    EXPECT_EQ(log.find("[ScriptError]"), std::string::npos) << log;
    EXPECT_EQ(log.find("non-existent language resource"), std::string::npos) << log;
    // A clean run: every console line names its channel, and none warns of a
    // file the demo lacks or of anything else.
    {
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(line.size() > 3 && line[0] == '[' && line.find("] ") != std::string::npos) << line;
            for (const char* warns : {"WARNING", "Warning", "Unable to", "Could not", "cannot", "Failed", "Error", "****"})
                EXPECT_EQ(line.find(warns), std::string::npos) << line;
        }
    }
    size_t at = 0;
    for (const char* line : {
             "demo: title \"The hero waves\"", "demo: the wave is over", "demo: title \"Hello there!\"",
             "demo: key H at frame 200", "demo: the hero gestured from its palette while it spoke",
             "demo: the line is spoken", "demo: the hero walks from (-1.8, 0.0, 2.0)",
             "demo: the hero arrived at (1.8, 0.0, 0.2)", "demo: the music has faded", "Executed Rule: \"Hero Walked\"",
             "demo: the rules made it chapter 2", "demo: line 1 in english at frame",
             "demo: subtitle \"Welcome to the demo.\" by GUIDE", "demo: subtitle over",
             "demo: dialog shows the choices at frame",
             "demo: dialog offers \"Ask again\" (new: true) and \"Say goodbye\"; taking \"Ask again\"",
             "demo: dialog run from start is over", "demo: saved as demo_game.save at frame",
             "demo: loading the save at frame",
             "demo: the save is loaded at frame", "demo: the crate shows the save's picture",
             "demo: line 1 in german at frame", "demo: subtitle \"Willkommen in der Demo.\" by FUEHRER",
             "demo: subtitle over", "demo: dialog shows the choices at frame",
             "demo: dialog offers \"Ask again\" (new: false) and \"Say goodbye\"; taking \"Say goodbye\"",
             "demo: dialog run from choices is over", "demo: title \"Thank you for watching\"",
             "demo: asking to quit"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << ":\n" << log;
        at = found;
    }
}

TEST_F(DemoGame, EndsTheClassicDialogBeforeTheNodeDialogBegins) {
    const size_t classic = log.find("demo: the classic dialog is over at frame");
    EXPECT_NE(log.find("demo: classic dialog offers"), std::string::npos) << log;
    EXPECT_LT(classic, log.find("demo: dialog shows the choices")) << log;
}

TEST_F(DemoGame, SavesTheWalksEndAndTheChapterWithItsPicture) {
    EXPECT_NE(log.find("with the hero at (1.8, 0.0, 0.2)"), std::string::npos) << log;
    EXPECT_NE(log.find(": chapter 2, the hero at (1.8, 0.0, 0.2)"), std::string::npos) << log;
    const std::string save = ReadTestFile(run.dir / "user" / "demo_game.save");
    ASSERT_GT(save.size(), 8u);
    EXPECT_EQ(save.substr(save.size() - 4), std::string("\x45\x56\x41\x53"));

}

TEST_F(DemoGame, FadesTheMusicInUnderTheVoiceAndOutToNothing) {
    // The mix, in quarter seconds: 44-byte header, 48 kHz mono 16-bit. It
    // starts with the splash's 2.5 s of silence, and ends with the tick of the
    // last capture (capture N is tick N, whose 800 samples end at 800 N).
    const std::string bytes = ReadTestFile(run.dir / "out.wav");
    ASSERT_GT(bytes.size(), 44u + 48000u * 2u * 5u);
    {
        const std::vector<int16_t> all = Samples(bytes);
        int last = 0;
        for (const auto& e : fs::directory_iterator(frames))
            last = std::max(last, std::atoi(e.path().filename().string().c_str() + 5));
        EXPECT_NEAR(double(all.size()), last * 800.0, 800.0);
        EXPECT_TRUE(std::all_of(all.begin(), all.begin() + kSplashFrames * 800, [](int16_t v) { return v == 0; }));
    }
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
    const size_t m = kSplashFrames * 800 / window;   // the game's first quarter second
    // The classic dialog's spoken line opens the game over the music fading in.
    EXPECT_GT(*std::max_element(rms.begin() + m, rms.begin() + m + 4), 300.0);
    EXPECT_GT(loudest, rms.back() * 4);
    EXPECT_LT(rms.back(), rms[m + 5] * 0.25);     // and the music fades to nothing

}

TEST_F(DemoGame, BendsTheHeroWhileItWaves) {
    // The wave: the figure's top, the first row of its blue pixels right of the
    // crate, straight when the scene opens, bent a second and a half into the wave.
    auto topOfFigure = [&](int n) {
        std::vector<unsigned char> rgba;
        int w = 0, h = 0;
        if (!ReadCapture(frames, n, w, h, rgba)) return -1;
        for (int y = 0; y < h; ++y)
            for (int x = w * 2 / 3; x < w; ++x) {
                const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
                if (p[2] > p[0] + 15 && p[2] > 30) return y;
            }
        return -1;
    };
    const int straight = topOfFigure(kSplashFrames + 3), bent = topOfFigure(240);   // the first frame with the figure
    ASSERT_GT(straight, 0);
    EXPECT_GT(bent, straight + 4);

}

TEST_F(DemoGame, WalksTheHeroRoundTheCrate) {
    // The walk, round the crate over the walk boxes: first towards the camera
    // beside the crate, then across in front of it. The hero's line to its
    // end point crosses the first gate's line just behind it, so the route
    // first steps back to that crossing: an eighth into the walk the hero is
    // farther from its end point than at the start, and from there nearer at
    // every quarter of the walk.
    const int from = WalkFrom(), to = WalkTo();
    ASSERT_GT(from, 0);
    ASSERT_GT(to, from + 60);   // a walk of some seconds, not a jump
    const Figure end = hero(to);
    ASSERT_GT(end.pixels, 100);
    auto toEnd = [&](const Figure& f) { return std::hypot(f.x - end.x, f.bottom - end.bottom); };
    const Figure back = hero(from + (to - from) / 8);
    ASSERT_GT(back.pixels, 100);
    double last = toEnd(back);
    std::vector<Figure> quarters;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const Figure f = hero(from + (to - from) * quarter / 4);
        ASSERT_GT(f.pixels, 100) << quarter;
        if (quarter == 0) EXPECT_GT(last, toEnd(f) + 3.0) << "the step back";
        else EXPECT_LT(toEnd(f), last - 3.0) << "quarter " << quarter;
        if (quarter > 0) last = toEnd(f);
        quarters.push_back(f);
    }
    EXPECT_GT(quarters[1].bottom, quarters[0].bottom + 5);   // nearer the camera beside the crate
    for (int q = 2; q < 4; ++q) EXPECT_LT(quarters[q].x, quarters[q - 1].x - 30) << q;   // then across
    EXPECT_GT(hero(from).x, end.x + 100);             // from the right of the picture to its left
    EXPECT_GT(end.bottom, hero(from).bottom + 10);    // and nearer the camera
}

TEST_F(DemoGame, BendsTheWalkingHeroWithItsWalkCycle) {
    const int from = WalkFrom(), to = WalkTo();
    ASSERT_GT(to, from + 60);
    // Past the wave the H key started (two seconds from frame 200), the walk cycle alone bends the figure.
    double minLean = 1e9, maxLean = -1e9;
    for (int n = std::max(from, 330); n < to - 5; n += 3) {
        const double lean = hero(n).lean;
        minLean = std::min(minLean, lean);
        maxLean = std::max(maxLean, lean);
    }
    EXPECT_GT(maxLean - minLean, 15.0);

}

TEST_F(DemoGame, VoicesLipSyncsAndSubtitlesLineOneInBothLanguages) {
    // Line 1, in English before the save and in German after the load: its
    // spoken voice in the mix (louder than the quiet before it), its lip sync
    // bending the standing hero's top, its subtitle in the title: one line,
    // centred, in place of the title before it.
    const std::vector<int16_t> mix = Samples(ReadTestFile(run.dir / "out.wav"));
    for (const char* language : {"english", "german"}) {
        SCOPED_TRACE(language);
        const int frame = FrameOf(log, std::string("demo: line 1 in ") + language);
        ASSERT_GT(frame, 0);
        // The display ticks clock the sink: 800 samples a tick; the line's first second, past the splash's ticks.
        ASSERT_LT(size_t(frame + kSplashFrames + 66) * 800, mix.size());
        EXPECT_GT(Loudness(mix, frame + kSplashFrames + 6, frame + kSplashFrames + 66), 4.0 * Loudness(mix, frame + kSplashFrames - 30, frame + kSplashFrames - 2) + 50);
        double leanLow = 1e9, leanHigh = -1e9;
        for (int n = frame + 3; n < frame + 90; n += 2) {
            const Figure f = HeroIn(frames, n + kSplashFrames);
            ASSERT_GT(f.pixels, 100) << n;
            leanLow = std::min(leanLow, f.lean);
            leanHigh = std::max(leanHigh, f.lean);
        }
        EXPECT_GT(leanHigh - leanLow, 15.0);
        const TextBand title = TextIn(frames, frame - 5 + kSplashFrames),
                       subtitle = TextIn(frames, frame + 45 + kSplashFrames);
        ASSERT_GT(title.pixels, 200);
        ASSERT_GT(subtitle.pixels, 200);
        EXPECT_EQ(subtitle.lines, 1);
        EXPECT_GT(std::abs(subtitle.Width() - title.Width()), 20);
        EXPECT_NEAR((subtitle.left + subtitle.right) / 2.0, 240.0, 6.0);
    }

}

TEST_F(DemoGame, ShowsTheDialogChoicesAsTwoCentredLines) {
    // The dialog's two choices, one a line, centred in the title.
    for (size_t shown = log.find("demo: dialog shows the choices"); shown != std::string::npos;
         shown = log.find("demo: dialog shows the choices", shown + 1)) {
        const int frame = FrameOf(log.substr(shown), "demo: dialog shows the choices");
        SCOPED_TRACE(frame);
        const TextBand choices = TextIn(frames, frame + 15 + kSplashFrames);
        const TextBand one = TextIn(frames, frame - 5 + kSplashFrames);   // the line before them
        EXPECT_EQ(one.lines, 1);
        EXPECT_EQ(choices.lines, 2);
        EXPECT_GT(choices.Height(), one.Height() * 17 / 10);
        EXPECT_NEAR((choices.left + choices.right) / 2.0, 240.0, 6.0);
    }

}

TEST_F(DemoGame, StandsTheLoadedHeroWhereItWasSaved) {
    // Saved, moved, loaded: the hero stands in the loaded scene where it stood
    // when the game saved (its feet: the save keeps where agents are, not the
    // pose of their skeletons), not where it was carried before the load.
    // (Frames the load holds back from the screen shift the captures after it
    // by a few; the hero stands still there.)
    const int saved = FrameOf(log, "demo: saved as"), moved = FrameOf(log, "demo: loading the save at frame"),
              loaded = FrameOf(log, "demo: the save is loaded at frame");
    ASSERT_GT(saved, WalkTo());
    ASSERT_GT(loaded, moved);
    const Figure atSave = hero(saved - 3), beforeLoad = hero(moved - 2), afterLoad = hero(loaded + 15);
    ASSERT_GT(atSave.pixels, 100);
    ASSERT_GT(afterLoad.pixels, 100);
    EXPECT_NEAR(afterLoad.feet, atSave.feet, 3.0);
    EXPECT_NEAR(afterLoad.bottom, atSave.bottom, 3.0);
    EXPECT_GT(beforeLoad.feet, atSave.feet + 100);
}

TEST_F(DemoGame, ShowsTheSavesPictureOnTheCrateAfterTheLoad) {
    const int saved = FrameOf(log, "demo: saved as"), loaded = FrameOf(log, "demo: the save is loaded at frame");
    ASSERT_GT(saved, 0);
    ASSERT_GT(loaded, saved);
    const int checkerAtSave = CheckerPixelsIn(frames, saved - 3 + kSplashFrames);
    ASSERT_GT(checkerAtSave, 1000);
    EXPECT_LT(CheckerPixelsIn(frames, loaded + 25 + kSplashFrames), checkerAtSave / 2);
}

// A system alert holds the game and its sound: while it shows, the WAV gets
// silence for the ticks that pass; afterwards the game goes on from the frame
// it stopped at (the walk begins on the same game frame as without the alert)
// and the sound from where it paused.
TEST(DemoScene, AnAlertHoldsTheGameAndItsSound) {
    struct Run {
        std::string log;
        std::vector<int16_t> mix;
    };
    auto play = [](const char* name, const std::string& input) {
        const fs::path dir = Temp(name);
        std::ofstream(dir / "input.txt") << input;
        Run r;
        EXPECT_EQ(RunProgram("qvengine",
                             {"--data", kPack.parent_path().string(), "--user", (dir / "user").string(), "--headless",
                              "--frames", "600", "--audio-out", (dir / "out.wav").string(), "--input",
                              (dir / "input.txt").string()},
                             dir / "log.txt"),
                  0);
        r.log = ReadTestFile(dir / "log.txt");
        r.mix = Samples(ReadTestFile(dir / "out.wav"));
        return r;
    };
    const size_t suspend = 300, resume = 360, tick = 800;   // during the hero's voice line, over the music
    const Run plain = play("demo-no-alert", "# no input\n");
    const Run alert = play("demo-alert", std::to_string(suspend) + " suspend\n" + std::to_string(resume) + " resume\n");
    const int walk = FrameOf(plain.log, "demo: the hero walks from");
    ASSERT_GT(walk, 0) << plain.log;
    EXPECT_EQ(FrameOf(alert.log, "demo: the hero walks from"), walk) << alert.log;
    ASSERT_GT(plain.mix.size(), (suspend + 60) * tick);
    ASSERT_GT(alert.mix.size(), (resume + 60) * tick);
    auto rms = [](const std::vector<int16_t>& s, size_t from, size_t count) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
        return std::sqrt(sum / double(count));
    };
    // The same mix up to the alert; silence while it shows.
    EXPECT_TRUE(std::equal(plain.mix.begin(), plain.mix.begin() + (suspend - 1) * tick, alert.mix.begin()));
    EXPECT_GT(rms(plain.mix, (suspend - 20) * tick, 20 * tick), 500.0);
    EXPECT_TRUE(std::all_of(alert.mix.begin() + suspend * tick, alert.mix.begin() + (resume - 1) * tick,
                            [](int16_t v) { return v == 0; }));
    // Then the mix the plain run had from the alert's start, not the part the
    // alert covered nor anything played again.
    const size_t span = 40 * tick;
    double diff = 0;
    for (size_t i = 0; i < span; ++i) {
        const double d = double(alert.mix[resume * tick + i]) - plain.mix[(suspend - 1) * tick + i];
        diff += d * d;
    }
    EXPECT_LT(std::sqrt(diff / double(span)), 0.1 * rms(plain.mix, (suspend - 1) * tick, span));
}

// The game played after the opening by scripted input (demo/input-play.txt):
// a click during the opening keeps the game for the player; then a walk, a
// click off the floor, the crate (its rollover text, the hero's line), the
// guide twice (the node-based dialog, its choice taken by number key, then by
// a click), the language, the crate again, a save, a walk, a load, the elder
// (the classic dialog's lines, both choices by key), a walk to the floor's far
// corner (the camera turns), a walk in the turned view and Escape.
// Captures count the splash's frames before the script's.
struct PlayRun {
    fs::path dir;
    int code = -1;
    std::string log;
    std::vector<int16_t> mix;
};

const PlayRun& Play() {
    static const PlayRun run = [] {
        const PerformanceRun shared = SharedDemoRun("demo-play", 4750, "input-play.txt");
        PlayRun r;
        r.dir = shared.dir;
        r.code = shared.code;
        r.log = shared.log;
        r.mix = Samples(ReadTestFile(r.dir / "out.wav"));
        return r;
    }();
    return run;
}

// The frame of the n-th (from 0) log line that starts with `line`.
int NthFrameOf(const std::string& log, const std::string& line, int n) {
    size_t at = log.find(line);
    for (; at != std::string::npos && n > 0; --n) at = log.find(line, at + 1);
    return at == std::string::npos ? -1 : FrameOf(log.substr(at), line);
}

// Text pixels (the text colour over the scene) in the lower third of a capture:
// the caption's, with how many lines they make.
TextBand CaptionIn(const fs::path& frames, int n) {
    return GlyphBandIn(frames, n, [](int h) { return std::pair(h * 2 / 3, h); },
                       // brighter than the crate's checker
                       [](const unsigned char* p) { return p[0] > 220 && p[1] > 200 && p[2] < 120; });
}

TEST(DemoPlay, ThePlayerWalksWhereTheyClick) {
    const PlayRun& run = Play();
    ASSERT_EQ(run.code, 0) << run.log;
    const fs::path frames = run.dir / "frames";
    EXPECT_EQ(run.log.find("[ScriptError]"), std::string::npos) << run.log;
    ASSERT_NE(run.log.find("demo: the player's turn at frame"), std::string::npos) << run.log;
    // The first walk: to the floor point under the click at (407, 271); the
    // hero's feet stand at that pixel once it has arrived, far from where it
    // started. The cursor stays at the click and hides the feet's right side
    // from that row down: the figure's lowest pixels meet its top left corner.
    const size_t sentAt = run.log.find("demo: the hero walks to");
    ASSERT_NE(sentAt, std::string::npos) << run.log;
    const int sent = FrameOf(run.log.substr(sentAt), "demo: the hero walks to"),
              there = FrameOf(run.log.substr(sentAt), "demo: the hero arrived at");
    ASSERT_GT(sent, 0) << run.log;
    ASSERT_GT(there, sent + 30) << run.log;
    // (Each load holds a few frames back from the screen: the captures are read
    // where the hero stands still.)
    const Figure before = HeroIn(frames, sent + kSplashFrames), after = HeroIn(frames, there + 20 + kSplashFrames);
    ASSERT_GT(after.pixels, 100);
    EXPECT_NEAR(after.feet, 407.0, 15.0);
    EXPECT_NEAR(after.bottom, 271.0, 15.0);
    EXPECT_GT(std::abs(before.feet - after.feet), 60.0);
    const PixelBox cursor = CursorIn(frames, there + 20 + kSplashFrames, kPlainCursor);
    ASSERT_GT(cursor.pixels, 0);
    EXPECT_NEAR(after.bottom, cursor.top, 3.0);
    EXPECT_NEAR(after.feet, cursor.left, 8.0);
    // A click behind the floor walks to the nearest point of its back edge (z = 0.9).
    const size_t edge = run.log.find("demo: click on the floor", run.log.find("demo: the hero arrived at", sentAt));
    ASSERT_NE(edge, std::string::npos) << run.log;
    const size_t walk = run.log.find("demo: the hero walks to (", edge);
    ASSERT_NE(walk, std::string::npos) << run.log;
    EXPECT_EQ(run.log.substr(run.log.find(", 0.0, ", walk), 12), ", 0.0, 0.9) ") << run.log.substr(walk, 60);
}

TEST(DemoPlay, HotspotsNameThemselvesAndAct) {
    const PlayRun& run = Play();
    ASSERT_EQ(run.code, 0) << run.log;
    const fs::path frames = run.dir / "frames";
    // Over the crate the caption names it: one line at the foot of the view, centred.
    const int hover = FrameOf(run.log, "demo: rollover \"A wooden crate\"");
    ASSERT_GT(hover, 0) << run.log;
    const TextBand name = CaptionIn(frames, hover + 15 + kSplashFrames);
    EXPECT_GT(name.pixels, 100);
    EXPECT_EQ(name.lines, 1);
    EXPECT_NEAR((name.left + name.right) / 2.0, 240.0, 8.0);
    // The hero's line about the crate: heard (the mix louder than the quiet
    // before it) and shown as its subtitle, in each language.
    for (const char* subtitle : {"demo: subtitle \"A sturdy wooden crate.\"", "demo: subtitle \"Eine stabile Holzkiste.\""}) {
        SCOPED_TRACE(subtitle);
        const size_t at = run.log.find(subtitle);
        ASSERT_NE(at, std::string::npos) << run.log;
        const size_t speaks = run.log.rfind("demo: the hero speaks", at);
        const int spoken = FrameOf(run.log.substr(speaks), "demo: the hero speaks"),
                  walked = FrameOf(run.log.substr(run.log.rfind("demo: click on Crate", speaks)), "demo: click on Crate");
        ASSERT_GT(spoken, 0);
        ASSERT_GT(walked, 0);
        // (The walk there has its footsteps: the quiet is the moment before the click.)
        EXPECT_GT(Loudness(run.mix, spoken + kSplashFrames + 6, spoken + kSplashFrames + 60),
                  4.0 * Loudness(run.mix, walked + kSplashFrames - 30, walked + kSplashFrames - 2) + 50);
        const TextBand title = TextIn(frames, spoken + 30 + kSplashFrames);
        EXPECT_GT(title.pixels, 200);
        EXPECT_EQ(title.lines, 1);
    }
}

// Where the scripted input puts the pointer (a finger landing or moving, or a
// hover): its tick and window pixel.
struct PointerAt {
    int tick, x, y;
};

std::vector<PointerAt> PointerMoves(const fs::path& input) {
    std::vector<PointerAt> out;
    std::istringstream lines(ReadTestFile(input));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        PointerAt p{};
        std::string kind;
        if (line.empty() || line[0] == '#' || !(words >> p.tick >> kind)) continue;
        if ((kind == "down" || kind == "move" || kind == "hover") && words >> p.x >> p.y) out.push_back(p);
    }
    return out;
}

TEST(DemoPlay, TheEngineDrawsTheCursorWhereThePointerIsInTheHotspotLookOverOne) {
    const PlayRun& run = Play();
    ASSERT_EQ(run.code, 0) << run.log;
    const fs::path frames = run.dir / "frames";
    const int turn = FrameOf(run.log, "demo: the player's turn at frame");
    ASSERT_GT(turn, 0) << run.log;
    const std::vector<PointerAt> moves = PointerMoves(kPack.parent_path() / "input-play.txt");
    ASSERT_GT(moves.size(), 10u);
    // The first capture from `tick` on (a tick that shows nothing new has none).
    auto captureFrom = [&](int tick) {
        for (int n = tick; n < tick + 10; ++n)
            if (fs::exists(CaptureFile(frames, n))) return n;
        return -1;
    };
    // The picture's columns: those the splash screen fills (the bars beside it stay black).
    const PixelBox picture = LitIn(frames, kSplashFrames / 2);
    ASSERT_GT(picture.right - picture.left, 300);
    int plain = 0, hotspot = 0, outside = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        const PointerAt& m = moves[i];
        // Where the pointer rests ten refreshes on (the next move comes later).
        if (i + 1 < moves.size() && moves[i + 1].tick <= m.tick + 10) continue;
        SCOPED_TRACE(testing::Message() << "pointer at (" << m.x << ", " << m.y << ") from tick " << m.tick);
        const int n = captureFrom(m.tick + 10);
        ASSERT_GT(n, 0);
        const PixelBox p = CursorIn(frames, n, kPlainCursor), h = CursorIn(frames, n, kHotspotCursor);
        if (n < turn + kSplashFrames) {
            // The opening: the window's own pointer shows, the engine draws none.
            EXPECT_EQ(p.pixels + h.pixels, 0);
            continue;
        }
        // One look, a whole square (nothing drawn over it) whose top left corner
        // is one pixel right of the pointer and one above it, kept to the
        // picture: a pointer in the bar left of it puts the cursor at the
        // picture's left edge; in the bar right of it (or its last column) the
        // cursor falls outside, and the window shows its own pointer there.
        const int left = std::max(m.x, picture.left) + 1;
        if (left > picture.right) {
            EXPECT_EQ(p.pixels + h.pixels, 0);
            ++outside;
            continue;
        }
        ASSERT_NE(p.pixels > 0, h.pixels > 0) << p.pixels << " plain, " << h.pixels << " hotspot pixels";
        const CursorLook& look = p.pixels > 0 ? kPlainCursor : kHotspotCursor;
        const PixelBox& b = p.pixels > 0 ? p : h;
        (p.pixels > 0 ? plain : hotspot) += 1;
        SCOPED_TRACE(look.name);
        EXPECT_EQ(b.left, left);
        EXPECT_EQ(b.top, m.y - 1);
        EXPECT_EQ(b.right, std::min(left + look.size - 1, picture.right));
        EXPECT_EQ(b.bottom, std::min(m.y + look.size - 2, 319));
        EXPECT_EQ(b.pixels, (b.right - b.left + 1) * (b.bottom - b.top + 1));
    }
    EXPECT_GT(plain, 3);
    EXPECT_GT(hotspot, 3);
    EXPECT_EQ(outside, 1);   // the click at the floor's far corner
    // The crate the pointer was dragged onto takes the hotspot look; the floor
    // where the first walk was sent, the plain one.
    const int hover = FrameOf(run.log, "demo: rollover \"A wooden crate\"") + kSplashFrames;
    EXPECT_EQ(CursorIn(frames, captureFrom(hover + 15), kHotspotCursor).pixels, 32 * 32);
    EXPECT_EQ(CursorIn(frames, captureFrom(hover + 15), kPlainCursor).pixels, 0);
    const int sent = FrameOf(run.log, "demo: the hero walks to") + kSplashFrames;
    EXPECT_EQ(CursorIn(frames, captureFrom(sent + 10), kPlainCursor).pixels, 20 * 20);
}

TEST(DemoPlay, DialogChoicesShowAndArePicked) {
    const PlayRun& run = Play();
    ASSERT_EQ(run.code, 0) << run.log;
    const fs::path frames = run.dir / "frames";
    // The node-based dialog's two choices, one a line, taken by key 1 and then, the
    // second time, by a click on the second line; the choices go once one is taken.
    // Each shows the hero's line it begins with, in the game's language (the
    // opening ended in German), and that line is then spoken.
    struct Offer { int nth; const char* taken; } offers[] = {
        {0, "demo: choice 1 \"Sag es mir bitte noch einmal.\" taken"},
        {1, "demo: choice 2 \"Ich muss jetzt gehen.\" taken"},
    };
    for (const Offer& o : offers) {
        SCOPED_TRACE(o.taken);
        const int shown = NthFrameOf(run.log, "demo: choices shown \"1. Sag es mir bitte noch einmal. | 2. Ich muss jetzt gehen.\"", o.nth),
                  taken = FrameOf(run.log, o.taken);
        ASSERT_GT(shown, 0) << run.log;
        ASSERT_GT(taken, shown) << run.log;
        const TextBand choices = CaptionIn(frames, shown + 15 + kSplashFrames);
        EXPECT_EQ(choices.lines, 2);
        EXPECT_NEAR((choices.left + choices.right) / 2.0, 240.0, 8.0);
        EXPECT_LT(CaptionIn(frames, taken + 15 + kSplashFrames).lines, 2);   // at most the name under the cursor
        EXPECT_NE(run.log.find("demo: the talk with the guide is over", run.log.find(o.taken)), std::string::npos);
    }
}

TEST(DemoPlay, SaveAndLoadKeysRestoreWhereTheHeroStood) {
    const PlayRun& run = Play();
    ASSERT_EQ(run.code, 0) << run.log;
    const fs::path frames = run.dir / "frames";
    const int saved = FrameOf(run.log, "demo: the player saved as demo_player.save"),
              loading = FrameOf(run.log, "demo: the player loads at frame"),
              loaded = FrameOf(run.log, "demo: the player's save is loaded at frame");
    ASSERT_GT(saved, 0) << run.log;
    ASSERT_GT(loading, saved) << run.log;
    ASSERT_GT(loaded, loading) << run.log;
    EXPECT_NE(run.log.find("demo: title \"Game saved\""), std::string::npos);
    EXPECT_NE(run.log.find("demo: title \"Game loaded\""), std::string::npos);
    const Figure atSave = HeroIn(frames, saved - 10 + kSplashFrames), beforeLoad = HeroIn(frames, loading - 30 + kSplashFrames),
                 afterLoad = HeroIn(frames, loaded + 30 + kSplashFrames);
    ASSERT_GT(atSave.pixels, 100);
    ASSERT_GT(beforeLoad.pixels, 100);
    ASSERT_GT(afterLoad.pixels, 100);
    EXPECT_NEAR(afterLoad.feet, atSave.feet, 4.0);
    EXPECT_NEAR(afterLoad.bottom, atSave.bottom, 4.0);
    EXPECT_GT(std::abs(beforeLoad.feet - atSave.feet), 40.0);
    // The title says what happened for two seconds, then clears.
    const TextBand shortly = TextIn(frames, loaded + 60 + kSplashFrames), later = TextIn(frames, loaded + 150 + kSplashFrames);
    EXPECT_GT(shortly.pixels, 200);
    EXPECT_EQ(later.pixels, 0);
    // Escape ends the game in order.
    const size_t escape = run.log.find("demo: Escape at frame");
    ASSERT_NE(escape, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("demo: the game ends at frame", escape), std::string::npos);
}

// The frame of the first log line that starts with `line` after `from`, or -1.
int FrameAfter(const std::string& log, size_t from, const std::string& line) {
    const size_t at = from == std::string::npos ? from : log.find(line, from);
    return at == std::string::npos ? -1 : FrameOf(log.substr(at), line);
}

TEST(DemoPlay, TheElderTalksInTheClassicDialogsLinesShownAndHeard) {
    const PlayRun& run = Play();
    ASSERT_EQ(run.code, 0) << run.log;
    const fs::path frames = run.dir / "frames";
    const size_t click = run.log.find("demo: click on Elder at frame");
    ASSERT_NE(click, std::string::npos) << run.log;
    const int clicked = FrameOf(run.log.substr(click), "demo: click on Elder");
    EXPECT_NE(run.log.find("demo: rollover \"The elder\""), std::string::npos);
    // The opening switched the node-based system on for good: the classic
    // dialog ran there, and here its lines play through the language database.
    EXPECT_NE(run.log.find("demo: the classic dialog is over at frame"), std::string::npos);
    EXPECT_NE(run.log.find("demo: the classic dialog system has stood down", click), std::string::npos);
    // Each line, in English (L was pressed before), shown as the title while
    // its voice is heard over the quiet before the click.
    const double quiet = Loudness(run.mix, clicked + kSplashFrames - 30, clicked + kSplashFrames - 2);
    for (const char* text : {"Greetings, traveller.", "What is this place?", "A small stage for a demo.", "I have to go now."}) {
        SCOPED_TRACE(text);
        const int shown = FrameAfter(run.log, click, std::string("demo: subtitle \"") + text + "\" shown");
        ASSERT_GT(shown, 0) << run.log;
        const TextBand title = TextIn(frames, shown + 20 + kSplashFrames);
        EXPECT_GT(title.pixels, 200);
        EXPECT_EQ(title.lines, 1);
        EXPECT_NEAR((title.left + title.right) / 2.0, 240.0, 8.0);
        EXPECT_GT(Loudness(run.mix, shown + kSplashFrames + 5, shown + kSplashFrames + 40), 4.0 * quiet + 50);
    }
    // The choices, by their first lines: asking and leaving, then after the
    // answer leaving only; both taken by key 1.
    const int two = FrameAfter(run.log, click, "demo: choices shown \"1. What is this place? | 2. I have to go now.\""),
              one = FrameAfter(run.log, click, "demo: choices shown \"1. I have to go now.\"");
    ASSERT_GT(two, 0) << run.log;
    ASSERT_GT(one, two) << run.log;
    EXPECT_EQ(CaptionIn(frames, two + 15 + kSplashFrames).lines, 2);
    EXPECT_EQ(CaptionIn(frames, one + 15 + kSplashFrames).lines, 1);
    EXPECT_GT(FrameAfter(run.log, click, "demo: the talk with the elder is over"), one);
}

TEST(DemoPlay, FootstepsSoundWhileTheHeroWalks) {
    const PlayRun& run = Play();
    ASSERT_EQ(run.code, 0) << run.log;
    // The first walk: its steps are heard, twice a second, and stop with it.
    const size_t sentAt = run.log.find("demo: the hero walks to");
    ASSERT_NE(sentAt, std::string::npos) << run.log;
    const int sent = FrameOf(run.log.substr(sentAt), "demo: the hero walks to"),
              there = FrameOf(run.log.substr(sentAt), "demo: the hero arrived at");
    ASSERT_GT(there, sent + 60) << run.log;
    const int a = sent + kSplashFrames, b = there + kSplashFrames;
    const double walking = Loudness(run.mix, a + 5, b - 5), standing = Loudness(run.mix, b + 5, b + 35);
    EXPECT_GT(walking, 4.0 * standing + 100);
    // The steps are thuds, not a hum: of each half second some tenth is loud
    // and some tenth quiet.
    for (int from = a + 5; from + 30 <= b - 5; from += 30) {
        double loudest = 0, quietest = 1e9;
        for (int f = from; f < from + 30; f += 3) {
            loudest = std::max(loudest, Loudness(run.mix, f, f + 3));
            quietest = std::min(quietest, Loudness(run.mix, f, f + 3));
        }
        EXPECT_GT(loudest, 4.0 * quietest + 100) << "at frame " << from;
    }
}

TEST(DemoPlay, TheCameraTurnsToKeepTheHeroInViewAndClicksStillPick) {
    const PlayRun& run = Play();
    ASSERT_EQ(run.code, 0) << run.log;
    const fs::path frames = run.dir / "frames";
    // The walk to the floor's far corner: a fixed camera would put the hero's
    // feet at the picture's edge (x = 240 (1 + 2.6 / (4.5 tan 30 degrees)),
    // about 480); the camera has turned to it.
    const std::string corner = "demo: the hero walks to (-2.6, 0.0, -0.5)";
    const size_t sentAt = run.log.find(corner);
    ASSERT_NE(sentAt, std::string::npos) << run.log;
    const int sent = FrameOf(run.log.substr(sentAt), corner),
              there = FrameOf(run.log.substr(sentAt), "demo: the hero arrived at");
    ASSERT_GT(there, sent) << run.log;
    const size_t next = run.log.find("demo: click on the floor", sentAt + corner.size());
    ASSERT_NE(next, std::string::npos) << run.log;
    const int clickedAgain = FrameOf(run.log.substr(next), "demo: click on the floor");
    const double fixed = 240.0 * (1.0 + 2.6 / (4.5 * std::tan(M_PI / 6)));
    const Figure at = HeroIn(frames, clickedAgain - 5 + kSplashFrames);
    ASSERT_GT(at.pixels, 100);
    EXPECT_GT(fixed, 470.0);
    EXPECT_LT(std::abs(at.feet - 240.0), std::abs(fixed - 240.0) - 80.0) << "the hero's feet at x " << at.feet;
    // The titles ride the camera: the caption and title stay centred (the
    // elder's test reads them); a click on the floor in the turned view walks
    // the hero to the point under it, where its feet then stand.
    const size_t walk = run.log.find("demo: the hero walks to (", next);
    ASSERT_NE(walk, std::string::npos) << run.log;
    const int arrived = FrameOf(run.log.substr(walk), "demo: the hero arrived at");
    ASSERT_GT(arrived, 0) << run.log;
    const Figure after = HeroIn(frames, arrived + 30 + kSplashFrames);
    ASSERT_GT(after.pixels, 100);
    EXPECT_NEAR(after.feet, 250.0, 15.0);
    EXPECT_NEAR(after.bottom, 250.0, 15.0);
}

}  // namespace

