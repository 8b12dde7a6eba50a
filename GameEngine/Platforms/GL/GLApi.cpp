// Resolves the GL table through EGL, which hands out core and extension entry
// points alike; ES 1.1 reaches framebuffers and the blend equation by their OES names.
#include "Platforms/GL/GLApi.h"

#include <EGL/egl.h>

#include <cstring>
#include <string>

GLApi gGL;
void (*GLApi::spInterposer)(const GLApi& real) = nullptr;

namespace {

template <class R, class... A>
R Missing(A...) {
    return R();
}

template <class R, class... A>
void Resolve(R (*&slot)(A...), const char* name, const char* suffix) {
    std::string full = std::string("gl") + name + suffix;
    auto fn = reinterpret_cast<R (*)(A...)>(eglGetProcAddress(full.c_str()));
    slot = fn ? fn : &Missing<R, A...>;
}

bool IsOESOnES1(const char* name) {
    static const char* const kNames[] = {
        "BindFramebuffer", "BindRenderbuffer", "BlendEquation", "CheckFramebufferStatus",
        "DeleteFramebuffers", "DeleteRenderbuffers", "FramebufferRenderbuffer", "FramebufferTexture2D",
        "GenFramebuffers", "GenRenderbuffers", "IsFramebuffer", "IsRenderbuffer", "RenderbufferStorage"};
    for (const char* n : kNames)
        if (std::string(n) == name) return true;
    return false;
}

}  // namespace

template <class R, class... A>
void SetMissing(R (*&slot)(A...)) {
    slot = &Missing<R, A...>;
}

GLApi::GLApi() {
#define QV_GL_MISSING(ret, name, params, args) SetMissing(name);
    QV_GL_CALLS(QV_GL_MISSING)
#undef QV_GL_MISSING
}

void GLApi::Load(bool openGL2) {
    GLApi real;
#define QV_GL_RESOLVE(ret, name, params, args) \
    Resolve(real.name, #name, !openGL2 && IsOESOnES1(#name) ? "OES" : "");
    QV_GL_CALLS(QV_GL_RESOLVE)
#undef QV_GL_RESOLVE
    // Present in the library either way, but not part of the other version.
    if (openGL2) {
        real.AlphaFunc = &Missing<void, GLenum, GLfloat>;
#define QV_GL_ES1_MISSING(ret, name, params, args) SetMissing(real.name);
        QV_GL_ES1_CALLS(QV_GL_ES1_MISSING)
#undef QV_GL_ES1_MISSING
    } else {
        real.BlendColor = &Missing<void, GLfloat, GLfloat, GLfloat, GLfloat>;
    }
    if (this == &gGL && spInterposer) spInterposer(real);
    else *this = real;
}

bool GLHasExtension(const char* name) {
    const char* list = reinterpret_cast<const char*>(gGL.GetString(GL_EXTENSIONS));
    if (!list || !name || !*name) return false;
    const size_t n = strlen(name);
    for (const char* p = strstr(list, name); p; p = strstr(p + n, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}
