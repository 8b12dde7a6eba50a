// A vertex buffer's bytes for the tests (GL buffers are read through their
// mapping), and one value of one vertex in them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Render/Q5VertexBuffer.h"

inline std::vector<uint8_t> Data(Q5VertexBuffer* b) {
    std::vector<uint8_t> out;
    if (!b || b->mNumVerts <= 0 || b->mVertSize <= 0 || !b->Lock()) return out;
    out.resize(size_t(b->mNumVerts) * size_t(b->mVertSize));
    std::memcpy(out.data(), b->GetData(), out.size());
    b->Unlock();
    return out;
}

template <class T>
T At(const std::vector<uint8_t>& d, int stride, int vertex, int offset) {
    T v;
    std::memcpy(&v, d.data() + size_t(vertex) * size_t(stride) + size_t(offset), sizeof v);
    return v;
}
