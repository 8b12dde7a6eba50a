// The game's cursor and the system pointer through the whole engine: once a
// script shows the game's cursor, the frames presented from then on hide the
// system pointer; hidden again, or without a look to draw, the pointer is back.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "LuaRunChunk.h"
#include "Foundation/Metrics.h"
#include "Game/GameEngine.h"
#include "Platforms/Host/HostDisplay.h"
#include "Render/RenderDevice.h"
#include "Script/ScriptManager.h"
#include "Shell/EAGLView.h"

namespace fs = std::filesystem;

TEST(SystemPointer, StandsAsideWhileTheScriptShowsTheGamesCursor) {
    EngineFixture fixture{"system-pointer", true, 64, 48};
    ASSERT_NE(fixture.mpView, nullptr);
    // The demo's cursor texture, made by the build.
    fs::copy_file(fs::path(QV_SOURCE_DIR) / "demo" / "Pack" / "demo_crate.d3dtx",
                  fixture.mResource / "Pack" / "demo_crate.d3dtx");
    Metrics::mFixedFrameTime = 1.0f / 60.0f;
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    HostDisplay* display = fixture.mpView->GetDisplay();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) fixture.mpView->drawView();
    };
    auto run = [](const char* code) { return LuaRunChunk(ScriptManager::GetState(), code); };
    frames(3);
    EXPECT_TRUE(display->IsSystemPointerShown());
    // Shown without a look: nothing is drawn, so the pointer stays.
    run("CursorHide(false)");
    frames(2);
    EXPECT_TRUE(display->IsSystemPointerShown());
    run("CursorSetTexture('demo_crate.d3dtx')");
    frames(2);
    EXPECT_FALSE(display->IsSystemPointerShown());
    run("CursorHide(true)");
    frames(2);
    EXPECT_TRUE(display->IsSystemPointerShown());
    RenderDevice::ReleaseCursorObjects();
    Metrics::mFixedFrameTime = 0.0f;
}
