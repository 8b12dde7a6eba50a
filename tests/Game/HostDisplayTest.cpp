// Headless surface: a true ES 2.0 context (ES 1.1 when 2.0 is refused), an
// off-screen framebuffer of the back-buffer size, and captured frames that hold what was drawn.
#include "ScopedValue.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <SDL.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <memory>

#include "Shell/EAGLView.h"
#include "Platforms/Host/HostDisplay.h"
#include "Shell/iPhone_Shell.h"
#include "Platforms/Host/HostPNG.h"
#include "Platforms/Host/HostServices.h"

namespace fs = std::filesystem;

namespace {
std::unique_ptr<HostDisplay> MakeHeadless(int w, int h, const String& capture = String(), bool refuseES2 = false) {
    HostDisplayConfig config;
    config.mbHeadless = true;
    config.mWidth = w;
    config.mHeight = h;
    config.mCaptureDir = capture;
    config.mbRefuseOpenGL2 = refuseES2;
    return std::unique_ptr<HostDisplay>(HostDisplay::Create(config));
}

fs::path TempFolder(const char* name) {
    fs::path p = QVTestTempDir(name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}
}  // namespace

TEST(HostDisplay, HeadlessContextIsES2WithBackBufferSize) {
    auto display = MakeHeadless(64, 32);
    ASSERT_TRUE(display);
    EXPECT_TRUE(display->IsOpenGL2());
    EXPECT_NE(display->GetFramebuffer(), 0u);
    EXPECT_EQ(display->GetWidth(), 64);
    EXPECT_EQ(display->GetHeight(), 32);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    if (const char* o = std::getenv("MESA_GLES_VERSION_OVERRIDE"); o && String(o) == "2.0") {
        EXPECT_EQ(String(version).substr(0, 13), "OpenGL ES 2.0");
    }
}

TEST(HostDisplay, ClearedFrameIsPresentedAndCaptured) {
    const fs::path dir = TempFolder("capture");
    auto display = MakeHeadless(40, 20, dir.string());
    ASSERT_TRUE(display);
    // Top half green, bottom half red: rows must come out top first.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 10, 40, 10);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    display->Present();
    display->Present();
    EXPECT_EQ(display->GetPresentCount(), 2);

    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(HostPNG_Read((dir / "frame000001.png").string(), w, h, rgba));
    EXPECT_TRUE(fs::exists(dir / "frame000002.png"));
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 20);
    const unsigned char* top = &rgba[0];
    const unsigned char* bottom = &rgba[size_t(19) * 40 * 4];
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2], top[3]}), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2], bottom[3]}), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(display->ReadPixels(), rgba);
}

TEST(HostDisplay, RefusedES2FallsBackToAnES11ContextThatDrawsAndPresents) {
    const fs::path dir = TempFolder("capture-es1");
    auto display = MakeHeadless(16, 8, dir.string(), true);
    ASSERT_TRUE(display);
    EXPECT_FALSE(display->IsOpenGL2());
    EXPECT_NE(display->GetFramebuffer(), 0u);   // the OES framebuffer object
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(String(version).substr(0, 16), "OpenGL ES-CM 1.1") << version;
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    display->Present();
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(HostPNG_Read((dir / "frame000001.png").string(), w, h, rgba));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{0, 0, 255, 255}));
}

TEST(HostDisplay, TheViewReportsWhichContextItGot) {
    for (bool refuse : {false, true}) {
        HostDisplayConfig config;
        config.mbHeadless = true;
        config.mWidth = 8;
        config.mHeight = 8;
        config.mbRefuseOpenGL2 = refuse;
        EAGLView* view = EAGLView::initWithConfig(config);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(iPhone_IsOpenGL2(), !refuse);
        EXPECT_NE(iPhone_GetDefaultRenderTarget(), 0u);
        delete view;
    }
}

TEST(HostDisplay, UnwritableCaptureFolderIsReportedNotFatal) {
    auto display = MakeHeadless(8, 8, "/nonexistent/qv/capture");
    ASSERT_TRUE(display);
    display->Present();
    EXPECT_EQ(display->GetPresentCount(), 1);
}

// One cursor on screen: the system pointer stands aside from the present of
// a frame that holds the game's cursor, and comes back with the first one
// without it. A window hands that to SDL (its off-screen video here: no
// desktop needed), and gives the pointer back when it closes.
TEST(HostDisplay, TheSystemPointerHidesWhileTheGameDrawsItsCursor) {
    bool drawn = false;
    ScopedValue<Service<bool()>> service(GetHostServices().mDisplay.mIsGameCursorDrawn, [&drawn] { return drawn; });
    auto headless = MakeHeadless(8, 8);
    ASSERT_TRUE(headless);
    EXPECT_TRUE(headless->IsSystemPointerShown());
    for (bool d : {true, true, false, true}) {
        drawn = d;
        headless->Present();
        EXPECT_EQ(headless->IsSystemPointerShown(), !d);
    }
    headless.reset();

    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
    HostDisplayConfig config;
    config.mWidth = 16;
    config.mHeight = 16;
    std::unique_ptr<HostDisplay> window(HostDisplay::Create(config));
    if (!window) GTEST_SKIP() << "SDL has no off-screen video with OpenGL ES here";
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    for (bool d : {true, false, true}) {
        drawn = d;
        window->Present();
        EXPECT_EQ(window->IsSystemPointerShown(), !d);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), d ? SDL_DISABLE : SDL_ENABLE);
    }
    // Closed with the game's cursor up: SDL's pointer is shown again (SDL
    // keeps its mouse while another part of the program holds video).
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    window.reset();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(HostPNG, DamagedFileIsRefused) {
    const fs::path dir = TempFolder("png");
    const String path = (dir / "bad.png").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("\x89PNG\r\n\x1a\nnot really", f);
    std::fclose(f);
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    EXPECT_FALSE(HostPNG_Read(path, w, h, rgba));
    EXPECT_FALSE(HostPNG_Read((dir / "missing.png").string(), w, h, rgba));
}

namespace {
// Resident memory of the process in kB.
long ResidentKB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

GLuint CompileBlendingProgram() {
    const char* vs = "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fs = "precision mediump float; uniform float k; void main() { gl_FragColor = vec4(k, 0.5, 0.25, 0.1); }";
    GLuint program = glCreateProgram();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    return program;
}
}  // namespace

// A headless present waits for the frame's drawing as a real swap would, so
// drawing slower than the game's ticks never piles frames up in the GL queue.
TEST(HostDisplay, HeadlessFramesDoNotPileUpWhenDrawingIsSlow) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory resident";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory resident";
#endif
#endif
    auto display = MakeHeadless(512, 384);
    ASSERT_TRUE(display);
    const GLuint program = CompileBlendingProgram();
    glUseProgram(program);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const GLint k = glGetUniformLocation(program, "k");
    auto frame = [&](int i) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Many full-screen layers: far more raster work than the recording of the calls.
        for (int layer = 0; layer < 40; ++layer) {
            glUniform1f(k, float((i + layer) % 7) / 7.0f);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        display->Present();
    };
    for (int i = 0; i < 10; ++i) frame(i);
    glFinish();
    const long before = ResidentKB();
    for (int i = 0; i < 120; ++i) frame(i);
    const long grown = ResidentKB() - before;
    glFinish();
    glDeleteProgram(program);
    EXPECT_LT(grown, 40 * 1024) << "kB grown over 120 frames";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
