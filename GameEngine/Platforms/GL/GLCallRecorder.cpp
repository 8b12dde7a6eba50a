// The recording wrappers: one per GL table entry, made from the same list.
#include "Platforms/GL/GLCallRecorder.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

GLCallRecorder* GLCallRecorder::spActive = nullptr;

namespace {

template <class T>
double ToArg(T v) {
    if constexpr (std::is_pointer_v<T>) return double(uintptr_t(v));
    else return double(v);
}

// Collects the arguments of one call: Recording("glX")(a, b).
struct Recording {
    const char* mName;
    template <class... A>
    void operator()(A... a) const {
        GLCallRecorder::spActive->Add(mName, std::vector<double>{ToArg(a)...});
    }
};

#define QV_GL_WRAP(ret, name, params, args)                 \
    ret Wrap##name params {                                 \
        Recording{"gl" #name} args;                         \
        return GLCallRecorder::spActive->GetReal().name args; \
    }
QV_GL_CALLS(QV_GL_WRAP)
#undef QV_GL_WRAP

// Calls that pass GL an array of floats log the values in place of the pointer.
int FloatCount(const char* name, GLenum pname) {
    const std::string n = name;
    if (n == "glLoadMatrixf") return 16;
    if (n == "glLightfv") return pname == 0x1204 ? 3 : (pname >= 0x1205 && pname <= 0x1209) ? 1 : 4;
    if (n == "glMaterialfv") return pname == 0x1601 ? 1 : 4;
    if (n == "glLightModelfv") return pname == 0x0B52 ? 1 : 4;
    return pname == 0x2201 ? 4 : 1;   // glTexEnvfv: the colour, or one value
}

void WithValues(const char* name, std::vector<double> args, GLenum pname, const GLfloat* v) {
    if (v)
        for (int i = 0, n = FloatCount(name, pname); i < n; ++i) args.push_back(v[i]);
    GLCallRecorder::spActive->Add(name, std::move(args));
}

void WrapLoadMatrixfValues(const GLfloat* m) {
    WithValues("glLoadMatrixf", {}, 0, m);
    GLCallRecorder::spActive->GetReal().LoadMatrixf(m);
}
void WrapLightfvValues(GLenum a, GLenum b, const GLfloat* c) {
    WithValues("glLightfv", {double(a), double(b)}, b, c);
    GLCallRecorder::spActive->GetReal().Lightfv(a, b, c);
}
void WrapMaterialfvValues(GLenum a, GLenum b, const GLfloat* c) {
    WithValues("glMaterialfv", {double(a), double(b)}, b, c);
    GLCallRecorder::spActive->GetReal().Materialfv(a, b, c);
}
void WrapLightModelfvValues(GLenum a, const GLfloat* b) {
    WithValues("glLightModelfv", {double(a)}, a, b);
    GLCallRecorder::spActive->GetReal().LightModelfv(a, b);
}
void WrapTexEnvfvValues(GLenum a, GLenum b, const GLfloat* c) {
    WithValues("glTexEnvfv", {double(a), double(b)}, b, c);
    GLCallRecorder::spActive->GetReal().TexEnvfv(a, b, c);
}

void WrapBufferDataFailing(GLenum a, GLsizeiptr b, const void* c, GLenum d) {
    GLCallRecorder& r = *GLCallRecorder::spActive;
    Recording{"glBufferData"}(a, b, c, d);
    if (!r.mBufferDataErrors.empty()) {
        r.mPendingError = r.mBufferDataErrors.front();
        r.mBufferDataErrors.erase(r.mBufferDataErrors.begin());
        return;
    }
    r.GetReal().BufferData(a, b, c, d);
}

GLenum WrapGetErrorInjected() {
    GLCallRecorder& r = *GLCallRecorder::spActive;
    Recording{"glGetError"}();
    if (r.mPendingError) {
        const GLenum e = r.mPendingError;
        r.mPendingError = 0;
        return e;
    }
    return r.GetReal().GetError();
}

// Calls that set one piece of GL state: a resend of the same value is redundant.
bool IsStateCall(const std::string& name) {
    static const char* const kNames[] = {"glEnable", "glDisable", "glDepthFunc", "glDepthMask", "glBlendEquation",
                                         "glBlendFunc", "glColorMask", "glPolygonOffset", "glFrontFace",
                                         "glCullFace", "glBlendColor", "glAlphaFunc"};
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

}  // namespace

std::string GLCallRecorder::Call::ToString() const {
    std::string s = mName + "(";
    for (size_t i = 0; i < mArgs.size(); ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%g", i ? ", " : "", mArgs[i]);
        s += buf;
    }
    return s + ")";
}

GLCallRecorder::GLCallRecorder(bool keepCalls) : mReal(gGL), mbKeepCalls(keepCalls) {
    assert(!spActive);
    spActive = this;
#define QV_GL_INSTALL(ret, name, params, args) gGL.name = &Wrap##name;
    QV_GL_CALLS(QV_GL_INSTALL)
#undef QV_GL_INSTALL
    gGL.BufferData = &WrapBufferDataFailing;
    gGL.GetError = &WrapGetErrorInjected;
    gGL.LoadMatrixf = &WrapLoadMatrixfValues;
    gGL.Lightfv = &WrapLightfvValues;
    gGL.Materialfv = &WrapMaterialfvValues;
    gGL.LightModelfv = &WrapLightModelfvValues;
    gGL.TexEnvfv = &WrapTexEnvfvValues;
    GLApi::spInterposer = [](const GLApi& real) { spActive->mReal = real; };
}

GLCallRecorder::~GLCallRecorder() {
    GLApi::spInterposer = nullptr;
    gGL = mReal;
    spActive = nullptr;
}

void GLCallRecorder::Add(const char* name, std::vector<double>&& args) {
    ++mNumCalls;
    std::string key = name;
    if (IsStateCall(key)) {
        ++mNumStateCalls;
        std::vector<double> value = args;
        // Enabling and disabling set one switch per capability.
        if (key == "glEnable" || key == "glDisable") {
            value = {key == "glEnable" ? 1.0 : 0.0};
            key = "cap " + std::to_string(int64_t(args.empty() ? 0 : args[0]));
        }
        auto it = mLastSent.find(key);
        if (it != mLastSent.end() && it->second == value) ++mNumRedundant;
        mLastSent[key] = std::move(value);
    }
    if (mbKeepCalls) mCalls.push_back(Call{name, std::move(args)});
}

std::vector<std::string> GLCallRecorder::GetNames() const {
    std::vector<std::string> names;
    for (const Call& c : mCalls) names.push_back(c.mName);
    return names;
}

int GLCallRecorder::Count(const std::string& name) const {
    int n = 0;
    for (const Call& c : mCalls) n += c.mName == name;
    return n;
}

void GLCallRecorder::Clear() {
    mCalls.clear();
    mNumCalls = mNumStateCalls = mNumRedundant = 0;
}

void GLCallRecorder::FailBufferData(std::vector<unsigned int> errors) { mBufferDataErrors = std::move(errors); }
