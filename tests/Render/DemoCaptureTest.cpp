// The demo game, run headless with captures, draws its lit, textured crate:
// probes of the last captured frame find the background clear, the crate in
// the middle of the picture, its checker texture, and one side lit more than
// the other. Geometric checks, not a golden image.
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platforms/Host/HostPNG.h"

namespace fs = std::filesystem;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    int Luma(int x, int y) const {
        const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
        return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
    }
    // Mean luminance over the rectangle [x0, x1) x [y0, y1).
    double Mean(int x0, int x1, int y0, int y1) const {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) sum += Luma(x, y);
        return n ? sum / n : 0.0;
    }
};

}  // namespace

TEST(DemoCapture, ShowsTheLitTexturedCrateOnTheClearedBackground) {
    const fs::path dir = QVTestTempDir("demo-capture");
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const fs::path demo = fs::path(QV_SOURCE_DIR) / "demo";
    const int code = RunProgram("qvengine",
                                {"--data", demo.string(), "--user", (dir / "user").string(), "--headless", "--frames",
                                 "210", "--capture", (dir / "frames").string()},
                                dir / "log.txt");
    ASSERT_EQ(code, 0);
    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(dir / "frames")) frames.push_back(e.path());
    ASSERT_FALSE(frames.empty());
    std::sort(frames.begin(), frames.end());
    Image img;
    ASSERT_TRUE(HostPNG_Read(String(frames.back().string().c_str()), img.w, img.h, img.rgba));
    ASSERT_GT(img.w, 64);
    ASSERT_GT(img.h, 64);

    // The crate: every pixel brighter than the cleared background.
    int x0 = img.w, x1 = -1, y0 = img.h, y1 = -1, lit = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (img.Luma(x, y) > 6) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                ++lit;
            }
    ASSERT_GT(lit, img.w * img.h / 50) << "the crate covers too little of the frame";
    EXPECT_LE(img.Luma(2, 2), 6);
    EXPECT_LE(img.Luma(img.w - 3, img.h - 3), 6);
    // Below the eye line and near the middle of the picture, as the scene places it.
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    EXPECT_NEAR(cx, img.w / 2, img.w / 6);
    EXPECT_GT(cy, img.h / 2);
    const int bw = x1 - x0, bh = y1 - y0;

    // The side turned to the lamp is brighter than the side turned away.
    const int my0 = y0 + bh / 4, my1 = y1 - bh / 4;
    const double left = img.Mean(x0 + bw / 50, x0 + bw / 8, my0, my1);
    const double right = img.Mean(x1 - bw / 3, x1 - bw / 50, my0, my1);
    EXPECT_GT(std::max(left, right), 1.25 * std::min(left, right)) << left << " " << right;

    // The checker: along the middle row of the lit side, dark and light squares alternate.
    const int row = (y0 + y1) / 2;
    int darkest = 255, brightest = 0, changes = 0;
    bool wasBright = false;
    const int sx0 = left > right ? x0 + bw / 50 : x0 + bw / 3, sx1 = left > right ? x0 + bw / 3 : x1 - bw / 50;
    const double mid = img.Mean(sx0, sx1, row, row + 1);
    for (int x = sx0; x < sx1; ++x) {
        const int l = img.Luma(x, row);
        darkest = std::min(darkest, l);
        brightest = std::max(brightest, l);
        const bool bright = l > mid;
        if (x > sx0 && bright != wasBright) ++changes;
        wasBright = bright;
    }
    EXPECT_GT(brightest, darkest * 3 / 2 + 10);
    EXPECT_GE(changes, 2);
}
