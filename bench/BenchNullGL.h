// A GL table with no driver behind its drawing: calls that change state,
// upload textures or draw return at once, while names, queries, buffers and
// shaders still come from GL so the engine's bookkeeping stays right. Put a call recorder on top
// of it to time the engine's own share of a frame.
#pragma once

#include <cstring>
#include <string>
#include <type_traits>

#include "Platforms/GL/GLApi.h"

namespace benchnullgl {
template <class T>
T Zero() {
    if constexpr (!std::is_void_v<T>) return T{};
}
#define QV_GL_NULL(ret, name, params, args) \
    inline ret Null##name params { return Zero<ret>(); }
QV_GL_CALLS(QV_GL_NULL)
#undef QV_GL_NULL
// Void calls send work to the driver, except those that make and read names,
// and buffer storage and shader building: the engine maps buffers and writes
// into them, and asks whether its shaders built.
inline bool Stubbed(bool returnsVoid, const char* name) {
    if (!returnsVoid || !std::strncmp(name, "Gen", 3) || !std::strncmp(name, "Get", 3) || !std::strcmp(name, "ReadPixels"))
        return false;
    const std::string n = name;
    if (n.find("Buffer") != std::string::npos) return false;
    return n == "UseProgram" || (n.find("Shader") == std::string::npos && n.find("Program") == std::string::npos &&
                                 n.find("AttribLocation") == std::string::npos);
}
}  // namespace benchnullgl

class NullGLDevice {
public:
    NullGLDevice() : mSaved(gGL) {
#define QV_GL_NULL_INSTALL(ret, name, params, args) \
    if (benchnullgl::Stubbed(std::is_void_v<ret>, #name)) gGL.name = &benchnullgl::Null##name;
        QV_GL_CALLS(QV_GL_NULL_INSTALL)
#undef QV_GL_NULL_INSTALL
    }
    ~NullGLDevice() { gGL = mSaved; }
    NullGLDevice(const NullGLDevice&) = delete;
    NullGLDevice& operator=(const NullGLDevice&) = delete;

private:
    GLApi mSaved;
};
