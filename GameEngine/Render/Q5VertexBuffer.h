// Placeholder of the vertex buffer until the vertex and index buffers land:
// what an effect reads of one when it binds streams (the GL buffer, the
// stride, where each stream lives, a constant value), with the stream ids and
// component types of the real one.
#pragma once

#include <cstdint>

#include <GLES2/gl2.h>

#include "Render/Q5RenderResource.h"

enum Q5VertexStream {
    eVertexStream_Position = 0,
    eVertexStream_UV0 = 1,
    eVertexStream_Normal = 2,
    eVertexStream_BlendWeight = 3,
    eVertexStream_BlendIndex = 4,
    eVertexStream_Color = 5,
    eVertexStream_Unused6 = 6,
    eVertexStream_Tangent = 7,
    eVertexStream_Normal2 = 8,
    eVertexStream_UV1 = 9,
    eVertexStream_OutlinePosition = 10,
    eVertexStream_Unused11 = 11,
    eVertexStream_Count = 12,
};

enum Q5VertexComponentType {
    eVCT_None = 0, eVCT_Float = 1, eVCT_Byte = 2, eVCT_UByte = 3, eVCT_Short = 4, eVCT_UShort = 5,
    eVCT_Int = 6, eVCT_UInt = 7,
};

inline unsigned int VTypeToGLenum(int type) {
    switch (type) {
    case eVCT_Float: return GL_FLOAT;
    case eVCT_Byte: return GL_BYTE;
    case eVCT_UByte: return GL_UNSIGNED_BYTE;
    case eVCT_Short: return GL_SHORT;
    case eVCT_UShort: return GL_UNSIGNED_SHORT;
    case eVCT_Int: return GL_INT;
    case eVCT_UInt: return GL_UNSIGNED_INT;
    default: return 0;
    }
}

// The set of streams an effect consumes.
class Q5VertexDeclaration {
public:
    void AddStream(unsigned int stream) {
        if (stream < 32) mMask |= 1u << stream;
    }
    bool HasStream(unsigned int stream) const { return stream < 32 && (mMask >> stream) & 1u; }

    uint32_t mMask = 0;
};

class Q5VertexBuffer : public Q5RenderResource {
public:
    struct Component {
        uint32_t mOffset = 0;
        uint32_t mCount = 0;
        int      mType = eVCT_None;   // none: the stream is absent
    };

    void AddVertexComponent(int stream, unsigned int offset, unsigned int count, int type) {
        if (stream >= 0 && stream < eVertexStream_Count) mComponents[stream] = {offset, count, type};
    }
    unsigned int GetGLBuffer() const { return mGLBuffer; }

    unsigned int mGLBuffer = 0;
    Component    mComponents[eVertexStream_Count];
    int          mNumVerts = 0;
    int          mVertSize = 0;
    uint8_t      mConstantValue[16] = {};
    bool         mbHasConstantValue = false;
};
