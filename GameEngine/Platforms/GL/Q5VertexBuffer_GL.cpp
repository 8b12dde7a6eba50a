// Vertex-buffer storage: GL buffer objects (static, or dynamic with a fresh
// store at every lock on ES 2.0) or 32-byte aligned plain memory. Data is
// written through glMapBufferOES, or through a CPU copy uploaded at unlock
// where the context has no mapping.
#include "Render/Q5VertexBuffer.h"

#include <cstdlib>
#include <cstring>

#include "Foundation/iPhoneHeap.h"
#include "Platforms/GL/GLApi.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"

namespace {

unsigned int Bytes(int count, int stride) { return unsigned(count) * unsigned(stride); }

bool CanMap() { return GLHasExtension("GL_OES_mapbuffer"); }

// The view's GL version: dynamic buffers are streamed afresh on OpenGL ES 2.0.
bool IsOpenGL2() { return GetRenderServices().mView.mIsOpenGL2(); }

// Frees the buffer and gives it the new stream's shape; false when a count or
// stride leaves nothing to store.
bool Reshape(Q5VertexBuffer& vb, int count, int stride, int type, int usage) {
    vb.Free();
    vb.mbHasConstantValue = false;
    vb.mNumVerts = count;
    vb.mVertSize = stride;
    vb.mType = type;
    vb.mUsage = usage;
    return count > 0 && stride > 0 && int64_t(count) * stride <= 0x7FFFFFFF;
}

}  // namespace

bool Q5VertexBuffer::CreateStream(int count, int stride, int type, int usage) {
    if (!Reshape(*this, count, stride, type, usage)) return true;
    const unsigned int bytes = Bytes(count, stride);
    if (usage == eVBUsage_Memory) {
        mpMemory = iPhoneHeap::AllocAligned(eHeapType_Default, bytes, 32);
        return true;
    }
    Q5Texture::GLStorageScope scope;
    gGL.GenBuffers(1, &mGLBuffer);
    if (usage != eVBUsage_Dynamic || !IsOpenGL2()) {
        gGL.BindBuffer(GL_ARRAY_BUFFER, mGLBuffer);
        RenderDevice::AllocateGLBuffer(GL_ARRAY_BUFFER, bytes, nullptr,
                                       usage == eVBUsage_Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    SetEstimatedVramUsage(bytes);
    return true;
}

bool Q5VertexBuffer::CreateStream(int count, int stride, int type, int usage, const void* data) {
    const bool direct = data && usage != eVBUsage_Memory && (usage != eVBUsage_Dynamic || !IsOpenGL2());
    if (!direct) {
        CreateStream(count, stride, type, usage);
        if (data && Lock()) {
            std::memcpy(mpData, data, size_t(Bytes(count, stride)));
            Unlock();
        }
        return true;
    }
    if (!Reshape(*this, count, stride, type, usage)) return true;
    const unsigned int bytes = Bytes(count, stride);
    Q5Texture::GLStorageScope scope;
    gGL.GenBuffers(1, &mGLBuffer);
    gGL.BindBuffer(GL_ARRAY_BUFFER, mGLBuffer);
    RenderDevice::AllocateGLBuffer(GL_ARRAY_BUFFER, bytes, const_cast<void*>(data),
                                   usage == eVBUsage_Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    SetEstimatedVramUsage(bytes);
    return true;
}

void Q5VertexBuffer::AdoptMemory(Q5VertexBuffer& other) {
    Free();
    mNumVerts = other.mNumVerts;
    mVertSize = other.mVertSize;
    mType = other.mType;
    mUsage = other.mUsage;
    mpMemory = other.mpMemory;
    other.mpMemory = nullptr;
    other.Free();
}

bool Q5VertexBuffer::LocksWriteInPlace() { return CanMap(); }

bool Q5VertexBuffer::Lock(bool) {
    if (mUsage == eVBUsage_Memory) {
        mpData = mpMemory;
        mbLocked = mpMemory != nullptr;
        return mbLocked;
    }
    if (mNumVerts <= 0 || mVertSize <= 0 || !mGLBuffer) return false;
    if (mbLocked) return true;
    const unsigned int bytes = Bytes(mNumVerts, mVertSize);
    gGL.BindBuffer(GL_ARRAY_BUFFER, mGLBuffer);
    const bool fresh = mUsage == eVBUsage_Dynamic && IsOpenGL2();
    if (!CanMap()) {
        // The unlock uploads the whole copy.
        mpShadow = std::calloc(bytes, 1);
        mpData = mpShadow;
    } else {
        if (fresh) RenderDevice::AllocateGLBuffer(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        mpData = gGL.MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    }
    mbLocked = mpData != nullptr;
    if (!mbLocked) mbWriteLost = true;
    return mbLocked;
}

bool Q5VertexBuffer::Unlock() {
    if (mUsage == eVBUsage_Memory) {
        mbLocked = false;
        mpData = nullptr;
        return true;
    }
    if (!mbLocked) return true;
    gGL.BindBuffer(GL_ARRAY_BUFFER, mGLBuffer);
    bool unmapped = true;
    if (mpShadow) {
        const unsigned int bytes = Bytes(mNumVerts, mVertSize);
        if (mUsage == eVBUsage_Dynamic && IsOpenGL2())
            RenderDevice::AllocateGLBuffer(GL_ARRAY_BUFFER, bytes, mpShadow, GL_STREAM_DRAW);
        else
            gGL.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, mpShadow);
        std::free(mpShadow);
        mpShadow = nullptr;
    } else {
        unmapped = gGL.UnmapBufferOES(GL_ARRAY_BUFFER) == GL_TRUE;
    }
    // A failed unmap still ends the lock: the old pointer is not GL's any more.
    if (!unmapped) mbWriteLost = true;
    mbLocked = false;
    mpData = nullptr;
    return unmapped;
}

void Q5VertexBuffer::Free() {
    if (mpShadow) {
        std::free(mpShadow);
        mpShadow = nullptr;
    }
    if (mpMemory) {
        iPhoneHeap::Free(mpMemory);
        mpMemory = nullptr;
    }
    if (mGLBuffer) {
        gGL.DeleteBuffers(1, &mGLBuffer);
        mGLBuffer = 0;
    }
    mbLocked = false;
    mbWriteLost = false;
    mpData = nullptr;
    SetEstimatedVramUsage(0);
}
