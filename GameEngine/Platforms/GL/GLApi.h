// The GL entry points the render device and its resources call, in one table
// resolved for the running context (ES 2.0 names, or ES 1.1 and its OES names).
// Tests put a recorder between the device and GL by swapping entries.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

// ES 1.1 names that the ES 2.0 headers do not carry.
#ifndef GL_ALPHA_TEST
#define GL_ALPHA_TEST 0x0BC0
#endif

#define QV_GL_CALLS(X)                                                                        \
    X(void, ActiveTexture, (GLenum a), (a))                                                   \
    X(void, AlphaFunc, (GLenum a, GLfloat b), (a, b))                                         \
    X(void, BindBuffer, (GLenum a, GLuint b), (a, b))                                         \
    X(void, BindFramebuffer, (GLenum a, GLuint b), (a, b))                                    \
    X(void, BindRenderbuffer, (GLenum a, GLuint b), (a, b))                                   \
    X(void, BindTexture, (GLenum a, GLuint b), (a, b))                                        \
    X(void, BlendColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))           \
    X(void, BlendEquation, (GLenum a), (a))                                                   \
    X(void, BlendFunc, (GLenum a, GLenum b), (a, b))                                          \
    X(void, BufferData, (GLenum a, GLsizeiptr b, const void* c, GLenum d), (a, b, c, d))      \
    X(void, BufferSubData, (GLenum a, GLintptr b, GLsizeiptr c, const void* d), (a, b, c, d)) \
    X(GLenum, CheckFramebufferStatus, (GLenum a), (a))                                        \
    X(void, Clear, (GLbitfield a), (a))                                                       \
    X(void, ClearColor, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))           \
    X(void, ClearDepthf, (GLfloat a), (a))                                                    \
    X(void, ColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d))    \
    X(void, CullFace, (GLenum a), (a))                                                        \
    X(void, DeleteBuffers, (GLsizei a, const GLuint* b), (a, b))                              \
    X(void, DeleteFramebuffers, (GLsizei a, const GLuint* b), (a, b))                         \
    X(void, DeleteRenderbuffers, (GLsizei a, const GLuint* b), (a, b))                        \
    X(void, DeleteTextures, (GLsizei a, const GLuint* b), (a, b))                             \
    X(void, DepthFunc, (GLenum a), (a))                                                       \
    X(void, DepthMask, (GLboolean a), (a))                                                    \
    X(void, DepthRangef, (GLfloat a, GLfloat b), (a, b))                                      \
    X(void, Disable, (GLenum a), (a))                                                         \
    X(void, DrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c))                            \
    X(void, DrawElements, (GLenum a, GLsizei b, GLenum c, const void* d), (a, b, c, d))       \
    X(void, Enable, (GLenum a), (a))                                                          \
    X(void, Finish, (), ())                                                                    \
    X(void, FramebufferRenderbuffer, (GLenum a, GLenum b, GLenum c, GLuint d), (a, b, c, d))  \
    X(void, FramebufferTexture2D, (GLenum a, GLenum b, GLenum c, GLuint d, GLint e), (a, b, c, d, e)) \
    X(void, FrontFace, (GLenum a), (a))                                                       \
    X(void, GenBuffers, (GLsizei a, GLuint* b), (a, b))                                       \
    X(void, GenFramebuffers, (GLsizei a, GLuint* b), (a, b))                                  \
    X(void, GenRenderbuffers, (GLsizei a, GLuint* b), (a, b))                                 \
    X(void, GenTextures, (GLsizei a, GLuint* b), (a, b))                                      \
    X(GLenum, GetError, (), ())                                                               \
    X(void, GetIntegerv, (GLenum a, GLint* b), (a, b))                                        \
    X(const GLubyte*, GetString, (GLenum a), (a))                                             \
    X(GLboolean, IsFramebuffer, (GLuint a), (a))                                              \
    X(GLboolean, IsRenderbuffer, (GLuint a), (a))                                             \
    X(GLboolean, IsTexture, (GLuint a), (a))                                                  \
    X(void*, MapBufferOES, (GLenum a, GLenum b), (a, b))                                      \
    X(void, PixelStorei, (GLenum a, GLint b), (a, b))                                         \
    X(void, PolygonOffset, (GLfloat a, GLfloat b), (a, b))                                    \
    X(void, ReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, void* g), (a, b, c, d, e, f, g)) \
    X(void, RenderbufferStorage, (GLenum a, GLenum b, GLsizei c, GLsizei d), (a, b, c, d))    \
    X(void, Scissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))                  \
    X(void, TexImage2D, (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const void* i), (a, b, c, d, e, f, g, h, i)) \
    X(void, TexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))                          \
    X(void, TexSubImage2D, (GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h, const void* i), (a, b, c, d, e, f, g, h, i)) \
    X(GLboolean, UnmapBufferOES, (GLenum a), (a))                                             \
    X(void, AttachShader, (GLuint a, GLuint b), (a, b))                                       \
    X(void, CompileShader, (GLuint a), (a))                                                   \
    X(GLuint, CreateProgram, (), ())                                                          \
    X(GLuint, CreateShader, (GLenum a), (a))                                                  \
    X(void, DeleteProgram, (GLuint a), (a))                                                   \
    X(void, DeleteShader, (GLuint a), (a))                                                    \
    X(void, DetachShader, (GLuint a, GLuint b), (a, b))                                       \
    X(void, DisableVertexAttribArray, (GLuint a), (a))                                        \
    X(void, EnableVertexAttribArray, (GLuint a), (a))                                         \
    X(GLint, GetAttribLocation, (GLuint a, const GLchar* b), (a, b))                          \
    X(void, GetActiveUniform, (GLuint a, GLuint b, GLsizei c, GLsizei* d, GLint* e, GLenum* f, GLchar* g), (a, b, c, d, e, f, g)) \
    X(void, GetProgramInfoLog, (GLuint a, GLsizei b, GLsizei* c, GLchar* d), (a, b, c, d))    \
    X(void, GetProgramiv, (GLuint a, GLenum b, GLint* c), (a, b, c))                          \
    X(void, GetShaderInfoLog, (GLuint a, GLsizei b, GLsizei* c, GLchar* d), (a, b, c, d))     \
    X(void, GetShaderiv, (GLuint a, GLenum b, GLint* c), (a, b, c))                           \
    X(GLint, GetUniformLocation, (GLuint a, const GLchar* b), (a, b))                         \
    X(void, LinkProgram, (GLuint a), (a))                                                     \
    X(void, ShaderSource, (GLuint a, GLsizei b, const GLchar* const* c, const GLint* d), (a, b, c, d)) \
    X(void, Uniform1f, (GLint a, GLfloat b), (a, b))                                          \
    X(void, Uniform1i, (GLint a, GLint b), (a, b))                                            \
    X(void, Uniform4fv, (GLint a, GLsizei b, const GLfloat* c), (a, b, c))                    \
    X(void, UseProgram, (GLuint a), (a))                                                      \
    X(void, ValidateProgram, (GLuint a), (a))                                                 \
    X(void, VertexAttrib4fv, (GLuint a, const GLfloat* b), (a, b))                            \
    X(void, VertexAttribPointer, (GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e, const void* f), (a, b, c, d, e, f)) \
    X(void, Viewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))                \
    QV_GL_ES1_CALLS(X)

// The fixed-function calls of ES 1.1; no-ops on ES 2.0.
#define QV_GL_ES1_CALLS(X)                                                                    \
    X(void, ClientActiveTexture, (GLenum a), (a))                                             \
    X(void, Color4f, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))              \
    X(void, ColorPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))        \
    X(void, DisableClientState, (GLenum a), (a))                                              \
    X(void, EnableClientState, (GLenum a), (a))                                               \
    X(void, Lightf, (GLenum a, GLenum b, GLfloat c), (a, b, c))                               \
    X(void, Lightfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                       \
    X(void, LightModelfv, (GLenum a, const GLfloat* b), (a, b))                               \
    X(void, LoadIdentity, (), ())                                                             \
    X(void, LoadMatrixf, (const GLfloat* a), (a))                                             \
    X(void, Materialf, (GLenum a, GLenum b, GLfloat c), (a, b, c))                            \
    X(void, Materialfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                    \
    X(void, MatrixMode, (GLenum a), (a))                                                      \
    X(void, Normal3f, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))                           \
    X(void, NormalPointer, (GLenum a, GLsizei b, const void* c), (a, b, c))                   \
    X(void, PopMatrix, (), ())                                                                \
    X(void, PushMatrix, (), ())                                                               \
    X(void, TexCoordPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))     \
    X(void, TexEnvfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))                      \
    X(void, TexEnvi, (GLenum a, GLenum b, GLint c), (a, b, c))                                \
    X(void, VertexPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))

struct GLApi {
#define QV_GL_POINTER(ret, name, params, args) ret (*name) params = nullptr;
    QV_GL_CALLS(QV_GL_POINTER)
#undef QV_GL_POINTER

    // Every entry a no-op until Load: nothing touches GL before a context exists.
    GLApi();
    // Resolves every entry for the current context. Entries the context lacks
    // (the blend colour on ES 1.1, the alpha test on ES 2.0) become no-ops.
    void Load(bool openGL2);

    // When set (by a recorder standing between the device and GL), the table that
    // Load resolves for gGL goes to it instead, so the recorder keeps its place.
    static void (*spInterposer)(const GLApi& real);
};

// Whether the current context lists the extension (whole names only).
bool GLHasExtension(const char* name);

// The table every GL call of the device goes through.
extern GLApi gGL;
