// Placeholder of the index buffer until the vertex and index buffers land: what
// the device reads of one (its GL element-array buffer and index size).
#pragma once

class Q5IndexBuffer {
public:
    unsigned int GetGLBuffer() const { return mGLBuffer; }
    int GetIndexSize() const { return mIndexSize; }

    unsigned int mGLBuffer = 0;
    int          mIndexSize = 2;
};
