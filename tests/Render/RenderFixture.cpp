// The render tests' context: a headless view, the device's services, debug output.
#include "RenderFixture.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <filesystem>

#include "Game/GameEngine.h"
#include "Platforms/GL/GLApi.h"
#include "Render/RenderServices.h"
#include "Shell/EAGLView.h"
#include "Platforms/Host/HostPNG.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/RenderDevice.h"
#include "Services/ConnectServices.h"

std::vector<std::string> RenderContext::sErrors;

namespace {

template <class F>
F Proc(const char* name) {
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

void GL_APIENTRY OnDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
    if (type == GL_DEBUG_TYPE_ERROR_KHR) RenderContext::AddError(message);
}

const char* kVertexShader =
    "attribute vec3 a0;\n"
    "void main() { gl_Position = vec4(a0, 1.0); }\n";
const char* kFragmentShader =
    "precision mediump float;\n"
    "uniform vec4 uColor;\n"
    "void main() { gl_FragColor = uColor; }\n";

unsigned Compile(unsigned type, const char* source) {
    const unsigned shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

RenderContext::RenderContext(int width, int height, bool openGL2, const std::string& captureDir)
    : mWindowRect{0, 0, width, height}, mbOpenGL2(openGL2) {
    sErrors.clear();
    Q5RenderStateBlock::Initialize();
    Q5SamplerStateBlock::Initialize();
    HostDisplayConfig config;
    config.mbHeadless = true;
    config.mWidth = width;
    config.mHeight = height;
    config.mbRefuseOpenGL2 = !openGL2;
    config.mCaptureDir = captureDir.c_str();
    ConnectViewServices();   // the device reaches the view as in the engine
    mpView = EAGLView::initWithConfig(config);
    if (!mpView) return;
    auto debugCallback = Proc<void(GL_APIENTRY*)(GLDEBUGPROCKHR, const void*)>("glDebugMessageCallbackKHR");
    if (debugCallback) {
        glEnable(GL_DEBUG_OUTPUT_KHR);
        debugCallback(&OnDebugMessage, nullptr);
    }
    GetRenderServices().mDevice = RenderDevice::Services();
    mSavedPrefs = GameEngine::GetPreferences();
    mSavedClearColor = RenderDevice::mClearColor;
    mbSavedLightmapsOnly = RenderDevice::mbLightmapsOnly;
    mbSavedBaseTextureOnly = RenderDevice::mbBaseTextureOnly;
    mbSavedLowQualityRender = RenderDevice::mbLowQualityRender;
    GameEngine::GetPreferences() = Handle<PropertySet>(&mPrefs, "render_prefs.prop", false);
    GetRenderServices().mDevice.mGetGameWindowRect = [this](CRect& rect) {
        if (!mbHasWindow) return false;
        rect = mWindowRect;
        return true;
    };
    RenderDevice::Initialize(0);
}

RenderContext::~RenderContext() {
    if (!mpView) return;
    if (mProgram) glDeleteProgram(mProgram);
    RenderDevice::Shutdown();
    GetRenderServices().mDevice = RenderDevice::Services();
    GameEngine::GetPreferences() = mSavedPrefs;
    // The context's preferences go with it, and so does what they set on the device.
    RenderDevice::mClearColor = mSavedClearColor;
    RenderDevice::mbLightmapsOnly = mbSavedLightmapsOnly;
    RenderDevice::mbBaseTextureOnly = mbSavedBaseTextureOnly;
    RenderDevice::mbLowQualityRender = mbSavedLowQualityRender;
    delete mpView;
}

std::vector<unsigned char> RenderContext::ReadPixels(int x, int y, int width, int height) {
    const size_t row = size_t(width) * 4;
    std::vector<unsigned char> bottomUp(row * size_t(height)), topDown(bottomUp.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    for (int r = 0; r < height; ++r)
        std::copy_n(&bottomUp[row * size_t(height - 1 - r)], row, &topDown[row * size_t(r)]);
    return topDown;
}

std::array<int, 4> RenderContext::PixelAt(const std::vector<unsigned char>& rgba, int w, int x, int y) {
    const unsigned char* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::vector<unsigned char> RenderContext::ReadTexture(unsigned int glTexture, int width, int height) {
    GLint previous = 0;
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    unsigned fbo = 0;
    gGL.GenFramebuffers(1, &fbo);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glTexture, 0);
    std::vector<unsigned char> rgba = ReadPixels(0, 0, width, height);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, unsigned(previous));
    gGL.DeleteFramebuffers(1, &fbo);
    return rgba;
}

std::string RenderContext::SavePNG(const std::string& name, int width, int height,
                                   const std::vector<unsigned char>& rgba) {
    const std::filesystem::path dir = std::filesystem::path(QV_BINARY_DIR) / "test_tmp" / "render";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    std::vector<unsigned char> opaque = rgba;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    HostPNG_Write(path.c_str(), width, height, opaque.data());
    return path;
}

void RenderContext::DrawQuad(float x0, float x1, float z, const Color& c) {
    const float corners[] = {x0, -1.0f, z, x1, -1.0f, z, x1, 1.0f, z, x0, 1.0f, z};
    if (mbOpenGL2) {
        if (!mProgram) {
            mProgram = glCreateProgram();
            const unsigned vs = Compile(GL_VERTEX_SHADER, kVertexShader);
            const unsigned fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
            glAttachShader(mProgram, vs);
            glAttachShader(mProgram, fs);
            glBindAttribLocation(mProgram, 0, "a0");
            glLinkProgram(mProgram);
            glDeleteShader(vs);
            glDeleteShader(fs);
        }
        glUseProgram(mProgram);
        glUniform4f(glGetUniformLocation(mProgram, "uColor"), c.r, c.g, c.b, c.a);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, corners);
        RenderDevice::DrawPrimitive(GL_TRIANGLE_FAN, 0, 2);
        glDisableVertexAttribArray(0);
    } else {
        static auto enableClient = Proc<void(GL_APIENTRY*)(GLenum)>("glEnableClientState");
        static auto disableClient = Proc<void(GL_APIENTRY*)(GLenum)>("glDisableClientState");
        static auto vertexPointer = Proc<void(GL_APIENTRY*)(GLint, GLenum, GLsizei, const void*)>("glVertexPointer");
        static auto color4f = Proc<void(GL_APIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glColor4f");
        color4f(c.r, c.g, c.b, c.a);
        enableClient(GL_VERTEX_ARRAY);
        vertexPointer(3, GL_FLOAT, 0, corners);
        RenderDevice::DrawPrimitive(GL_TRIANGLE_FAN, 0, 2);
        disableClient(GL_VERTEX_ARRAY);
    }
}
