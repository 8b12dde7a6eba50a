// Writer of mesh files ("*.d3dmesh") from plain arrays, raw or bit-packed, for
// the content tool and the tests. It follows the file layout: the members by
// the stream's generic member walk (the flag bits of the streams are the
// writer's own), then the stream section by hand: the index buffer, the
// position stream, the other streams in file order, each a vertex-buffer
// header and its data. The normal and tangent predictions the packed forms are
// coded against are computed here from the layout's own definition.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tests/Render/PackedEncoder.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/D3DMesh.h"
#include "Render/Q5IndexBuffer.h"
#include "Render/Q5VertexBuffer.h"

namespace MeshWriter {

struct V3 {
    float x = 0, y = 0, z = 0;
};

struct Mesh {
    D3DMesh members;   // the records; the stream bits of mFlags are set by Write
    std::vector<uint16_t> indices;
    bool hasIndexBuffer = true;   // false: no index buffer even with indices given
    bool emptyIndexBuffer = false;   // an index buffer even with no indices
    std::vector<V3> positions, normals, normals2, tangents;
    std::vector<float> uv0, uv1;        // two a vertex
    std::vector<float> weights;         // three a vertex (raw form); the first two are packed
    std::vector<uint8_t> blendIndices;  // one a vertex
    std::vector<float> alpha;           // one a vertex
    std::vector<uint8_t> stream100, stream200;   // raw bytes, 4 a vertex
    bool packed = false;                // packs every stream that has a packed form
    bool packedIndices = false;
    bool packedTangents = false;        // packs the tangents even when the other streams are raw
    bool packedBlendIndices = false;    // marks the raw blend indices packed (a form that does not exist)
    bool positionBit = true;            // false: bit 0x2 stays clear (the positions are written either way)
};

inline void PutU8(MetaStream& s, uint8_t v) { s.serialize_uint8(v); }
inline void PutU16(MetaStream& s, uint16_t v) { s.serialize_uint16(v); }
inline void PutU32(MetaStream& s, uint32_t v) { s.serialize_uint32(v); }
inline void PutF(MetaStream& s, float v) { s.serialize_float(v); }
inline void PutBytes(MetaStream& s, const std::vector<uint8_t>& b) {
    if (!b.empty()) s.serialize_bytes(const_cast<uint8_t*>(b.data()), int(b.size()));
}

inline void Header(MetaStream& s, int count, int vertSize, bool packed) {
    Q5VertexBuffer h;
    h.mNumVerts = count;
    h.mVertSize = vertSize;
    h.mType = 0;
    h.mFlags.mFlags = packed ? 1u : 0u;
    PerformMetaSerialize(&s, &h);
}

// (theta, phi) of a direction: theta = atan2(y, x) (0 when both are 0), phi = acos(z).
inline void Angles(double x, double y, double z, float& theta, float& phi) {
    const double len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 0)) {
        theta = phi = 0;
        return;
    }
    x /= len, y /= len, z /= len;
    theta = (x == 0 && y == 0) ? 0.0f : float(std::atan2(y, x));
    phi = z >= 1 ? 0.0f : (z <= -1 ? float(M_PI) : float(std::acos(z)));
}

// The triangles of every set, as the layout's predictors walk them; a
// triangle with a corner past the vertices (a file the reader refuses) is
// passed over.
template <class F>
void ForEachTriangle(const Mesh& m, F f) {
    const size_t n = m.positions.size();
    for (const D3DMesh::TriangleSet& set : m.members.mTriangleSets)
        for (int t = 0; t < set.mNumPrimitives; ++t) {
            const size_t k = size_t(set.mStartIndex) + size_t(t) * 3;
            if (k + 2 < m.indices.size() && m.indices[k] < n && m.indices[k + 1] < n && m.indices[k + 2] < n)
                f(m.indices[k], m.indices[k + 1], m.indices[k + 2]);
        }
}

// Mean face normal per vertex ((A - B) x (A - C)), faceless vertices copying the previous one.
inline std::vector<float> PredictNormals(const Mesh& m) {
    const size_t n = m.positions.size();
    std::vector<double> sum(n * 4, 0.0);
    ForEachTriangle(m, [&](uint16_t a, uint16_t b, uint16_t c) {
        const V3 &A = m.positions[a], &B = m.positions[b], &C = m.positions[c];
        const double ux = A.x - B.x, uy = A.y - B.y, uz = A.z - B.z;
        const double vx = A.x - C.x, vy = A.y - C.y, vz = A.z - C.z;
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0) nx /= len, ny /= len, nz /= len;
        for (uint16_t v : {a, b, c}) {
            sum[v * 4] += nx;
            sum[v * 4 + 1] += ny;
            sum[v * 4 + 2] += nz;
            sum[v * 4 + 3] += 1;
        }
    });
    std::vector<float> out(n * 2, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        if (sum[i * 4 + 3] > 0) Angles(sum[i * 4], sum[i * 4 + 1], sum[i * 4 + 2], out[2 * i], out[2 * i + 1]);
        else if (i > 0) out[2 * i] = out[2 * i - 2], out[2 * i + 1] = out[2 * i - 1];
    }
    return out;
}

inline std::vector<float> PredictTangents(const Mesh& m) {
    const size_t n = m.positions.size();
    std::vector<double> sum(n * 3, 0.0);
    ForEachTriangle(m, [&](uint16_t a, uint16_t b, uint16_t c) {
        const V3 &A = m.positions[a], &B = m.positions[b], &C = m.positions[c];
        const double ua = m.uv0[2 * a], va = m.uv0[2 * a + 1], ub = m.uv0[2 * b], vb = m.uv0[2 * b + 1];
        const double uc = m.uv0[2 * c], vc = m.uv0[2 * c + 1];
        const double d = (ub - ua) * (vc - va) - (uc - ua) * (vb - va);
        const double r = d == 0 ? 1.0 : 1.0 / d;
        const double t[3] = {r * ((vc - va) * (B.x - A.x) - (vb - va) * (C.x - A.x)),
                             r * ((vc - va) * (B.y - A.y) - (vb - va) * (C.y - A.y)),
                             r * ((vc - va) * (B.z - A.z) - (vb - va) * (C.z - A.z))};
        for (uint16_t v : {a, b, c})
            for (int k = 0; k < 3; ++k) sum[v * 3 + k] += t[k];
    });
    std::vector<float> out(n * 2, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const V3& N = m.normals[i];
        const double dot = N.x * sum[i * 3] + N.y * sum[i * 3 + 1] + N.z * sum[i * 3 + 2];
        Angles(sum[i * 3] - N.x * dot, sum[i * 3 + 1] - N.y * dot, sum[i * 3 + 2] - N.z * dot, out[2 * i], out[2 * i + 1]);
    }
    return out;
}

inline void PutPairs(MetaStream& s, const PackedEncoder::Pairs& p) {
    PutU8(s, p.layout.b);
    PutU8(s, p.layout.a);
    PutU8(s, p.layout.d);
    PutU8(s, p.layout.n);
    PutF(s, p.layout.lo);
    PutF(s, p.layout.hi);
    PutF(s, p.first0);
    PutF(s, p.first1);
    PutU32(s, uint32_t(p.packed.size()));
    PutBytes(s, p.packed);
}

inline void PutVec3Stream(MetaStream& s, const std::vector<V3>& v, bool packed, bool direction,
                          const std::vector<float>& predicted) {
    Header(s, int(v.size()), 12, packed);
    if (!packed) {
        for (const V3& p : v) PutF(s, p.x), PutF(s, p.y), PutF(s, p.z);
        return;
    }
    if (!direction) {
        std::vector<PackedEncoder::V3> p;
        for (const V3& q : v) p.push_back({q.x, q.y, q.z});
        PackedEncoder::Layout3 layout;
        layout.wx = layout.wy = layout.wz = 20;
        const std::vector<uint8_t> bytes = PackedEncoder::EncodePositions(p, layout);
        PutU32(s, uint32_t(bytes.size()));
        PutBytes(s, bytes);
        return;
    }
    std::vector<float> angles(v.size() * 2);
    for (size_t i = 0; i < v.size(); ++i) Angles(v[i].x, v[i].y, v[i].z, angles[2 * i], angles[2 * i + 1]);
    PackedEncoder::PairLayout layout;
    layout.wa = layout.wb = 16;
    PutPairs(s, PackedEncoder::EncodePairs(PackedEncoder::eNormals, angles, layout, predicted));
}

inline void PutPairStream(MetaStream& s, const std::vector<float>& v, int rawFloats, bool packed,
                          PackedEncoder::PairKind kind) {
    const int count = int(v.size() / size_t(rawFloats));
    Header(s, count, rawFloats * 4, packed);
    if (!packed) {
        for (float f : v) PutF(s, f);
        return;
    }
    std::vector<float> pairs;
    for (int i = 0; i < count; ++i) {
        pairs.push_back(v[size_t(i) * rawFloats]);
        pairs.push_back(v[size_t(i) * rawFloats + 1]);
    }
    PackedEncoder::PairLayout layout;
    layout.wa = layout.wb = 16;
    PutPairs(s, PackedEncoder::EncodePairs(kind, pairs, layout));
}

inline void PutRawStream(MetaStream& s, const std::vector<uint8_t>& bytes, int count, bool markPacked = false) {
    Header(s, count, count ? int(bytes.size() / size_t(count)) : 4, markPacked);
    PutBytes(s, bytes);
}

// The stream bits the arrays given call for (the other bits of mFlags are kept).
inline uint32_t StreamBits(const Mesh& m) {
    uint32_t f = 0;
    if (m.hasIndexBuffer && (!m.indices.empty() || m.emptyIndexBuffer)) f |= 0x1;
    if (!m.positions.empty() && m.positionBit) f |= 0x2;
    if (!m.normals.empty()) f |= 0x4;
    if (!m.normals2.empty()) f |= 0x8;
    if (!m.weights.empty()) f |= 0x10;
    if (!m.blendIndices.empty()) f |= 0x20;
    if (!m.uv0.empty()) f |= 0x40;
    if (!m.uv1.empty()) f |= 0x80;
    if (!m.stream100.empty()) f |= 0x100;
    if (!m.stream200.empty()) f |= 0x200;
    if (!m.tangents.empty()) f |= 0x400;
    if (!m.alpha.empty()) f |= 0x800;
    return f;
}

// The members only, by the generic member walk (not the mesh's own Serialize,
// which would recompute the stream bits from stream objects the writer has not).
inline void WriteMembers(MetaStream& s, D3DMesh& members) {
    Meta::MetaOperation_Serialize(&members, MetaClassDescription_Typed<D3DMesh>::GetMetaClassDescription(), nullptr, &s);
}

inline void Write(MetaStream& s, Mesh& m) {
    m.members.mFlags.mFlags = (m.members.mFlags.mFlags & ~0xFFFu) | StreamBits(m);
    WriteMembers(s, m.members);
    const int count = int(m.positions.size());
    if (m.members.mFlags.mFlags & 0x1) {
        Q5IndexBuffer h;
        h.mFormat = Q5IndexBuffer::kFormatIndex16;
        h.mNumIndicies = int(m.indices.size());
        h.mFlags.mFlags = m.packedIndices ? 1u : 0u;
        PerformMetaSerialize(&s, &h);
        if (m.packedIndices && !m.indices.empty()) {   // no indices: no packed block either
            const PackedEncoder::Indices packed = PackedEncoder::EncodeIndices(m.indices);
            PutU16(s, packed.first);
            PutU32(s, uint32_t(packed.packed.size()));
            PutBytes(s, packed.packed);
        } else {
            for (uint16_t i : m.indices) PutU16(s, i);
        }
    }
    PutVec3Stream(s, m.positions, m.packed, false, {});
    std::vector<float> predictedNormals;
    if (m.packed && (!m.normals.empty() || !m.normals2.empty())) predictedNormals = PredictNormals(m);
    if (!m.normals.empty()) PutVec3Stream(s, m.normals, m.packed, true, predictedNormals);
    if (!m.weights.empty()) PutPairStream(s, m.weights, 3, m.packed, PackedEncoder::eWeights);
    if (!m.blendIndices.empty()) {
        std::vector<uint8_t> raw;
        for (uint8_t b : m.blendIndices) raw.insert(raw.end(), {b, 0, 0, 0});
        PutRawStream(s, raw, count, m.packedBlendIndices);
    }
    if (!m.uv0.empty()) PutPairStream(s, m.uv0, 2, m.packed, PackedEncoder::eUVs);
    if (!m.uv1.empty()) PutPairStream(s, m.uv1, 2, m.packed, PackedEncoder::eUVs);
    if (!m.stream100.empty()) PutRawStream(s, m.stream100, count);
    if (!m.stream200.empty()) PutRawStream(s, m.stream200, count);
    if (!m.tangents.empty()) {
        const bool packed = m.packed || m.packedTangents;
        PutVec3Stream(s, m.tangents, packed, true, packed ? PredictTangents(m) : std::vector<float>{});
    }
    if (!m.alpha.empty()) {
        std::vector<uint8_t> raw(m.alpha.size() * 4);
        std::memcpy(raw.data(), m.alpha.data(), raw.size());
        PutRawStream(s, raw, count);
    }
    if (!m.normals2.empty()) PutVec3Stream(s, m.normals2, m.packed, true, predictedNormals);
}

// One triangle set over triangles [first, first + count).
inline D3DMesh::TriangleSet& AddSet(Mesh& m, int firstTriangle, int triangles) {
    D3DMesh::TriangleSet& set = m.members.mTriangleSets.Push_Back();
    set.mStartIndex = firstTriangle * 3;
    set.mNumPrimitives = triangles;
    set.mMinVertIndex = 0;
    set.mMaxVertIndex = std::max(0, int(m.positions.size()) - 1);
    return set;
}

// The box of the positions, for mBoundingBox; and each triangle set's box of
// its triangles' corners with the sphere around it (centre the box's, radius
// half its diagonal), so the loader need not make them.
inline void SetBounds(Mesh& m) {
    if (m.positions.empty()) return;
    auto at = [&](size_t i) { return Vector3(m.positions[i].x, m.positions[i].y, m.positions[i].z); };
    BoundingBox all(at(0), at(0));
    for (size_t i = 1; i < m.positions.size(); ++i) all.AddPoint(at(i));
    m.members.mBoundingBox = all;
    const size_t n = m.positions.size();
    for (D3DMesh::TriangleSet& set : m.members.mTriangleSets) {
        bool any = false;
        for (int k = set.mStartIndex; k < set.mStartIndex + set.mNumPrimitives * 3; ++k) {
            if (k < 0 || size_t(k) >= m.indices.size() || m.indices[size_t(k)] >= n) continue;
            if (!any) set.mBoundingBox.Start(at(m.indices[size_t(k)]));
            else set.mBoundingBox.AddPoint(at(m.indices[size_t(k)]));
            any = true;
        }
        if (!any) continue;
        const Vector3 half = set.mBoundingBox.Extents();
        set.mBoundingSphere = Sphere(set.mBoundingBox.Center(), std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z));
    }
}

}  // namespace MeshWriter
