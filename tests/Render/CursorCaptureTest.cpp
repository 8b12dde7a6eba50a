// The game's cursor, shown by a script, is drawn by the engine into the frame,
// so a headless run's captures show it as a window does: the demo's cursor
// look (its crate texture, 20 pixels) just right of and below the pixel a
// touch put it at, in a window letter-boxed at its sides.
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platforms/Host/HostPNG.h"

namespace fs = std::filesystem;

TEST(CursorCapture, AShownCursorIsDrawnWhereTheTouchPutIt) {
    const fs::path dir = QVTestTempDir("cursor-capture");
    fs::remove_all(dir);
    fs::create_directories(dir / "user");
    fs::create_directories(dir / "frames");
    // Found first in the user folder: the cursor's look, shown; no scene is opened.
    std::ofstream(dir / "user" / "show_cursor.lua") << "CursorSet('demo_cursor')\nCursorHide(false)\n";
    std::ofstream(dir / "input.txt") << "160 down 100 100\n162 up\n";
    const int code = RunProgram("qvengine",
                                {"--quiet", "--data", (fs::path(QV_SOURCE_DIR) / "demo").string(), "--user",
                                 (dir / "user").string(), "--headless", "--size", "480x320", "--frames", "175",
                                 "--input", (dir / "input.txt").string(), "--capture", (dir / "frames").string(),
                                 "LoadScript", "show_cursor.lua"},
                                dir / "log.txt");
    ASSERT_EQ(code, 0);
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(HostPNG_Read(String((dir / "frames" / "frame000175.png").string().c_str()), w, h, rgba));
    ASSERT_EQ(w, 480);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
            if (p[0] + p[1] + p[2] < 24) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    // Only the cursor is drawn: a 20-pixel square one pixel right of the
    // touch and one above it ("Cursor Offset" 1, 1; y grows upwards there).
    EXPECT_NEAR(x0, 101, 1);
    EXPECT_NEAR(y0, 99, 1);
    EXPECT_NEAR(x1 - x0 + 1, 20, 1);
    EXPECT_NEAR(y1 - y0 + 1, 20, 1);
}
