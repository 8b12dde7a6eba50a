// Minimal GLSL programs for drawing in tests.
#include "GLQuad.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>

#include "Platforms/GL/GLApi.h"

namespace {

GLuint Compile(GLenum type, const char* text) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "GLQuad shader: %s\n", log);
    }
    return s;
}

GLuint Program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    glAttachShader(p, Compile(GL_VERTEX_SHADER, vs));
    glAttachShader(p, Compile(GL_FRAGMENT_SHADER, fs));
    glBindAttribLocation(p, 0, "a0");
    glBindAttribLocation(p, 1, "a1");
    glLinkProgram(p);
    return p;
}

}  // namespace

std::unique_ptr<EAGLView> GLQuad::MakeView(int width, int height, const String& captureDir) {
    HostDisplayConfig config;
    config.mbHeadless = true;
    config.mWidth = width;
    config.mHeight = height;
    config.mCaptureDir = captureDir;
    std::unique_ptr<EAGLView> v(EAGLView::initWithConfig(config));
    if (v && !v->GetDisplay()->IsOpenGL2()) v.reset();
    if (v) gGL.Load(true);
    return v;
}

void GLQuad::DrawTexture(unsigned texture) {
    static const char* vs =
        "attribute vec2 a0; varying vec2 t;"
        "void main() { t = vec2(a0.x * 0.5 + 0.5, 0.5 - a0.y * 0.5); gl_Position = vec4(a0, 0.0, 1.0); }";
    static const char* fs =
        "precision mediump float; varying vec2 t; uniform sampler2D s;"
        "void main() { gl_FragColor = texture2D(s, t); }";
    static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLuint p = Program(vs, fs);
    glUseProgram(p);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(p, "s"), 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glDeleteProgram(p);
}

unsigned GLQuad::BeginColoured(int stride, int colourOffset, const void* vertices) {
    static const char* vs =
        "attribute vec3 a0; attribute vec4 a1; varying vec4 c;"
        "void main() { c = a1; gl_Position = vec4(a0, 1.0); }";
    static const char* fs = "precision mediump float; varying vec4 c; void main() { gl_FragColor = c; }";
    const GLuint p = Program(vs, fs);
    glUseProgram(p);
    // With a bound buffer the pointer is an offset and may be null: add as integers.
    const uintptr_t base = reinterpret_cast<uintptr_t>(vertices);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, vertices);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(base + colourOffset));
    return p;
}

void GLQuad::EndColoured(unsigned program) {
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glUseProgram(0);
    glDeleteProgram(program);
}

void GLQuad::DrawColoured(int count, int stride, int colourOffset, const void* vertices) {
    const unsigned p = BeginColoured(stride, colourOffset, vertices);
    glDrawArrays(GL_TRIANGLES, 0, count);
    EndColoured(p);
}

std::vector<unsigned char> GLQuad::DecodeWithGL(HostDisplay& display, unsigned internalFormat, int width,
                                                int height, const void* data, int size) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, size, data);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawTexture(tex);
    glDeleteTextures(1, &tex);
    std::vector<unsigned char> all = display.ReadPixels();
    // The viewport covers the bottom-left corner; keep its rows, top first.
    std::vector<unsigned char> out(size_t(width) * height * 4);
    const int dh = display.GetHeight(), dw = display.GetWidth();
    for (int y = 0; y < height; ++y)
        std::copy_n(&all[(size_t(dh - height + y) * dw) * 4], size_t(width) * 4, &out[size_t(y) * width * 4]);
    return out;
}

std::vector<unsigned char> GLQuad::BoxFilter(const std::vector<unsigned char>& rgba, int width, int height, int k) {
    const int w = width / k, h = height / k;
    std::vector<unsigned char> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int j = 0; j < k; ++j)
                    for (int i = 0; i < k; ++i) sum += rgba[(size_t(y * k + j) * width + x * k + i) * 4 + c];
                out[(size_t(y) * w + x) * 4 + c] = (unsigned char)((sum + k * k / 2) / (k * k));
            }
    return out;
}

double GLQuad::PSNR(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; ++c, ++n) {
            const double d = double(a[i + c]) - double(b[i + c]);
            sum += d * d;
        }
    if (sum == 0.0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}
