// Index-buffer storage in GL element buffers, written through glMapBufferOES
// or, where the context has no mapping, a CPU copy uploaded at unlock.
#include "Render/Q5IndexBuffer.h"

#include <cstdlib>

#include "Foundation/ConsoleBase.h"
#include "Platforms/GL/GLApi.h"
#include "Render/RenderDevice.h"
#include "Render/Q5Texture.h"

namespace {
int gSupportsIndex32 = -1;
}

bool Q5IndexBuffer::SupportsIndex32() {
    if (gSupportsIndex32 < 0) gSupportsIndex32 = GLHasExtension("GL_OES_element_index_uint") ? 1 : 0;
    return gSupportsIndex32 == 1;
}

void Q5IndexBuffer::SetSupportsIndex32(int supported) { gSupportsIndex32 = supported; }

bool Q5IndexBuffer::CreateIndexBuffer(int count, int format, int usage) {
    if (format == kFormatIndex32 && count > 0 && !SupportsIndex32()) {
        ConsoleMessage(0) << "Q5IndexBuffer::CreateIndexBuffer: 32-bit indices are not drawable here\n";
        return false;
    }
    mFormat = format;
    mNumIndicies = count;
    mBytesPerIndex = format == kFormatIndex16 ? 2 : 4;
    mUsage = usage;
    if (count <= 0) return true;
    if (int64_t(count) * mBytesPerIndex > 0x7FFFFFFF) {
        ConsoleMessage(0) << "Q5IndexBuffer::CreateIndexBuffer: " << count << " indices are too many\n";
        mNumIndicies = 0;
        return false;
    }
    const unsigned int bytes = unsigned(count) * unsigned(mBytesPerIndex);
    Q5Texture::GLStorageScope scope;
    if (!mGLBuffer) gGL.GenBuffers(1, &mGLBuffer);
    if (usage != eIBUsage_Dynamic) {
        gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mGLBuffer);
        RenderDevice::AllocateGLBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    SetEstimatedVramUsage(bytes);
    return true;
}

bool Q5IndexBuffer::Lock(bool) {
    if (mNumIndicies <= 0 || !mGLBuffer) return false;
    if (mbLocked) return true;
    const unsigned int bytes = unsigned(mNumIndicies) * unsigned(mBytesPerIndex);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mGLBuffer);
    if (!GLHasExtension("GL_OES_mapbuffer")) {
        mpShadow = std::calloc(bytes, 1);
        mpLocked = mpShadow;
    } else {
        if (mUsage == eIBUsage_Dynamic)
            RenderDevice::AllocateGLBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        mpLocked = gGL.MapBufferOES(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    }
    mbLocked = mpLocked != nullptr;
    return mbLocked;
}

bool Q5IndexBuffer::Unlock() {
    if (!mbLocked) return true;
    if (!mGLBuffer) return false;
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mGLBuffer);
    bool unmapped = true;
    if (mpShadow) {
        const unsigned int bytes = unsigned(mNumIndicies) * unsigned(mBytesPerIndex);
        if (mUsage == eIBUsage_Dynamic)
            RenderDevice::AllocateGLBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes, mpShadow, GL_STREAM_DRAW);
        else
            gGL.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, mpShadow);
        std::free(mpShadow);
        mpShadow = nullptr;
    } else {
        unmapped = gGL.UnmapBufferOES(GL_ELEMENT_ARRAY_BUFFER) == GL_TRUE;
    }
    if (unmapped) {
        mbLocked = false;
        mpLocked = nullptr;
    }
    return unmapped;
}

void Q5IndexBuffer::Free() {
    if (mpShadow) {
        std::free(mpShadow);
        mpShadow = nullptr;
    }
    if (mGLBuffer) gGL.DeleteBuffers(1, &mGLBuffer);
    mGLBuffer = 0;
    mbLocked = false;
    mpLocked = nullptr;
    mNumIndicies = 0;
    mFormat = 0;
    mBytesPerIndex = 0;
    SetEstimatedVramUsage(0);
}
