// A headless GL view with the render device up on it (ES 2.0, or ES-CM 1.1),
// engine preferences and a game window of the test's own, GL errors collected
// through the debug output, flat-colour quads and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Foundation/Color.h"
#include "Game/GameWindowRect.h"
#include "ObjectModel/PropertySet.h"

class EAGLView;

class RenderContext {
public:
    // captureDir: where presented frames go as PNGs; empty for none.
    RenderContext(int width, int height, bool openGL2, const std::string& captureDir = "");
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    bool Ok() const { return mpView != nullptr; }
    bool IsOpenGL2() const { return mbOpenGL2; }
    // The GL errors the context reported since the start (debug output).
    const std::vector<std::string>& GetGLErrors() const { return sErrors; }

    // RGBA rows, top row first, of the currently bound framebuffer.
    static std::vector<unsigned char> ReadPixels(int x, int y, int width, int height);
    // One pixel at (x, y) counted from the top-left corner of a w x h buffer.
    static std::array<int, 4> PixelAt(const std::vector<unsigned char>& rgba, int w, int x, int y);
    // A texture's level 0, read through a framebuffer object (colour textures only).
    static std::vector<unsigned char> ReadTexture(unsigned int glTexture, int width, int height);
    // Writes RGBA rows to build/test_tmp/render/<name>.png for a look; returns the path.
    static std::string SavePNG(const std::string& name, int width, int height, const std::vector<unsigned char>& rgba);

    // A flat-colour quad x0..x1 across the full height at clip depth z, through the device's draw call.
    void DrawQuad(float x0, float x1, float z, const Color& color);

    static void AddError(const char* message) { sErrors.push_back(message); }

    PropertySet mPrefs;                 // the engine preferences while the context lives
    Handle<PropertySet> mSavedPrefs;
    CRect       mWindowRect;
    bool        mbHasWindow = true;

private:
    EAGLView* mpView = nullptr;
    bool      mbOpenGL2;
    // What the device held of the settings the context's preferences drive.
    Color     mSavedClearColor;
    bool      mbSavedLightmapsOnly = false, mbSavedBaseTextureOnly = false, mbSavedLowQualityRender = false;
    unsigned  mProgram = 0;
    static std::vector<std::string> sErrors;
};

// Each test: the errors the context reported while it ran are a failure.
#define EXPECT_NO_GL_ERRORS(ctx) EXPECT_TRUE((ctx).GetGLErrors().empty()) << (ctx).GetGLErrors().front()
