// The demo game drawn on OpenGL ES 1.1 (fixed-function effects) against the
// same run on ES 2.0 (shader effects): the crate covers the same pixels and
// its shading differs only by the lighting models (per vertex against per
// pixel, the fixed-function light falloff).
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "Platforms/Host/HostPNG.h"

namespace fs = std::filesystem;

namespace {

struct Frame {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    bool Covered(int x, int y) const {
        const unsigned char* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return (p[0] * 3 + p[1] * 6 + p[2]) / 10 > 6;
    }
};

// The last frame of a run of the demo 40 frames past its splash (150 refreshes); a landscape orientation runs on a portrait view.
bool LastFrame(bool gles1, Frame& f, int orientation = 1) {
    const fs::path dir = QVTestTempDir(((gles1 ? "demo-es1-" : "demo-es2-") + std::to_string(orientation)).c_str());
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    std::vector<std::string> args = {"--data", (fs::path(QV_SOURCE_DIR) / "demo").string(), "--user",
                                     (dir / "user").string(), "--headless", "--frames", "190", "--size",
                                     orientation >= 3 ? "240x320" : "320x240", "--orientation",
                                     std::to_string(orientation), "--capture", (dir / "frames").string()};
    if (gles1) args.push_back("--gles1");
    if (RunProgram("qvengine", args, dir / "log.txt") != 0) return false;
    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(dir / "frames")) frames.push_back(e.path());
    if (frames.empty()) return false;
    std::sort(frames.begin(), frames.end());
    return HostPNG_Read(String(frames.back().string().c_str()), f.w, f.h, f.rgba);
}

}  // namespace

TEST(DemoCaptureES11, TheCrateDrawsOnBothVersionsAlike) {
    Frame es2, es1;
    ASSERT_TRUE(LastFrame(false, es2));
    ASSERT_TRUE(LastFrame(true, es1));
    ASSERT_EQ(es1.w, es2.w);
    ASSERT_EQ(es1.h, es2.h);
    int covered = 0, coverageDiffers = 0;
    double sum = 0;
    for (int y = 0; y < es1.h; ++y)
        for (int x = 0; x < es1.w; ++x) {
            covered += es2.Covered(x, y);
            coverageDiffers += es1.Covered(x, y) != es2.Covered(x, y);
            for (int c = 0; c < 3; ++c) {
                const size_t i = (size_t(y) * size_t(es1.w) + size_t(x)) * 4 + size_t(c);
                sum += std::abs(int(es1.rgba[i]) - int(es2.rgba[i]));
            }
        }
    ASSERT_GT(covered, es1.w * es1.h / 50) << "no crate in the ES 2.0 frame";
    // The same silhouette, but for a few edge pixels.
    EXPECT_LT(coverageDiffers, covered / 50) << coverageDiffers << " of " << covered;
    // Shading: the fixed-function light falls off faster and is lit per vertex
    // (about 12 levels per channel on average over the crate); at most 16.
    EXPECT_LT(sum / (3.0 * covered), 16.0);
}

// The demo on a device held in each other orientation: the upright frame
// turned half a turn (2) or a quarter either way (3, 4, on a portrait view).
TEST(DemoCaptureOrientation, EachOrientationDrawsTheUprightFrameTurned) {
    Frame upright;
    ASSERT_TRUE(LastFrame(false, upright));
    const int W = upright.w, H = upright.h;
    const struct { int orientation; std::function<std::pair<int, int>(int, int)> at; } turns[] = {
        {2, [=](int x, int y) { return std::make_pair(W - 1 - x, H - 1 - y); }},
        {3, [=](int x, int y) { return std::make_pair(H - 1 - y, x); }},
        {4, [=](int x, int y) { return std::make_pair(y, W - 1 - x); }},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(testing::Message() << "orientation " << t.orientation);
        Frame turned;
        ASSERT_TRUE(LastFrame(false, turned, t.orientation));
        ASSERT_EQ(turned.w * turned.h, W * H);
        int covered = 0, differs = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const auto [tx, ty] = t.at(x, y);
                ASSERT_TRUE(tx >= 0 && tx < turned.w && ty >= 0 && ty < turned.h);
                covered += upright.Covered(x, y);
                differs += upright.Covered(x, y) != turned.Covered(tx, ty);
            }
        ASSERT_GT(covered, W * H / 50);
        EXPECT_LT(differs, covered / 50) << differs << " of " << covered;
    }
}
