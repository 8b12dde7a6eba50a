// The demo's splash screen, run headless at window shapes wider and narrower
// than the game's 4:3 picture: the 16:9 image fills the letter-boxed
// viewport's height, is cropped at its sides, keeps its shape and stays
// centred, with the bars outside left black; and every frame presented from
// the splash to the scene's first picture shows something (no empty screen
// between them). Geometric checks on the captures.
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platforms/Host/HostPNG.h"

namespace fs = std::filesystem;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* At(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
    bool Black(int x, int y) const {
        const unsigned char* p = At(x, y);
        return p[0] < 8 && p[1] < 8 && p[2] < 8;
    }
    int Lit() const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += !Black(x, y);
        return n;
    }
};

bool Read(const fs::path& path, Image& img) { return HostPNG_Read(String(path.string().c_str()), img.w, img.h, img.rgba); }

fs::path Frame(const fs::path& dir, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.png", n);
    return dir / name;
}

// The title's white glyphs: their bounding box.
struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
Box Title(const Image& img) {
    Box b;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const unsigned char* p = img.At(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
            }
        }
    return b;
}

}  // namespace

TEST(SplashCapture, FillsTheViewportHeightCroppedAtTheSidesThenLeadsStraightToTheScene) {
    const fs::path demo = fs::path(QV_SOURCE_DIR) / "demo";
    const struct { int w, h; } shapes[] = {{480, 320}, {320, 480}, {1280, 540}, {1024, 768}, {700, 300}};
    double titleHeight = 0, titleShape = 0;   // of the first shape, relative to the viewport's height
    for (const auto& s : shapes) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        SCOPED_TRACE(size);
        const fs::path dir = QVTestTempDir(("splash-" + size).c_str());
        fs::remove_all(dir);
        fs::create_directories(dir / "frames");
        const int code = RunProgram("qvengine",
                                    {"--quiet", "--data", demo.string(), "--user", (dir / "user").string(),
                                     "--headless", "--size", size, "--frames", "160", "--capture",
                                     (dir / "frames").string()},
                                    dir / "log.txt");
        ASSERT_EQ(code, 0);
        // The game's picture is 4:3, letter-boxed into the window.
        int vx = 0, vy = 0, vw = s.w, vh = s.h;
        if (s.w * 3 > s.h * 4) {
            vw = s.h * 4 / 3;
            vx = (s.w - vw) / 2;
        } else {
            vh = s.w * 3 / 4;
            vy = (s.h - vh) / 2;
        }
        Image splash;
        ASSERT_TRUE(Read(Frame(dir / "frames", 100), splash));
        ASSERT_EQ(splash.w, s.w);
        // The image reaches every edge of the viewport: dark blue along its top
        // row, dark red along its bottom one, from its left column to its right.
        for (int x : {vx + 1, vx + vw / 2, vx + vw - 2}) {
            const unsigned char* top = splash.At(x, vy + 1);
            const unsigned char* bottom = splash.At(x, vy + vh - 2);
            EXPECT_GT(top[2], top[0] + 10) << "x " << x;
            EXPECT_GT(bottom[0], bottom[2] + 20) << "x " << x;
        }
        // Outside it, the bars are black.
        if (vx > 1) {
            EXPECT_TRUE(splash.Black(vx - 2, s.h / 2));
            EXPECT_TRUE(splash.Black(vx + vw + 1, s.h / 2));
        }
        if (vy > 1) {
            EXPECT_TRUE(splash.Black(s.w / 2, vy - 2));
            EXPECT_TRUE(splash.Black(s.w / 2, vy + vh + 1));
        }
        // The title sits in the middle, scaled with the viewport's height alone:
        // the same size and shape relative to that height at every window shape.
        const Box t = Title(splash);
        ASSERT_GT(t.x1, t.x0);
        EXPECT_NEAR((t.x0 + t.x1) / 2.0, vx + vw / 2.0, 3.0);
        EXPECT_NEAR((t.y0 + t.y1) / 2.0, vy + vh / 2.0, 0.05 * vh);
        const double height = double(t.y1 - t.y0 + 1) / vh, shape = double(t.x1 - t.x0 + 1) / (t.y1 - t.y0 + 1);
        if (titleHeight == 0) {
            titleHeight = height;
            titleShape = shape;
        } else {
            EXPECT_NEAR(height, titleHeight, 0.1 * titleHeight);
            EXPECT_NEAR(shape, titleShape, 0.1 * titleShape);
        }

        // From the splash's last refresh (150) to the scene's first picture, each
        // presented frame shows something; the scene's picture differs from the splash.
        int scene = 0;
        for (int n = 150; n <= 160 && !scene; ++n) {
            Image img;
            if (!Read(Frame(dir / "frames", n), img)) continue;   // a refresh that presented nothing
            if (img.rgba == splash.rgba) continue;                  // the splash, still shown
            EXPECT_GT(img.Lit(), s.w * s.h / 100) << "an empty frame at tick " << n;
            scene = n;
        }
        EXPECT_GT(scene, 150) << "the scene's picture follows the splash";
    }
}
