// The number-format conversions of raw vertex streams into buffer components:
// plain loops over a run of vertices srcStride bytes apart in the source and
// dstStride bytes apart in the destination (the two never overlap), vectorised
// where SSE2 is. The results are the same bit for bit on every path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VertexConvert {

// The first `bytes` bytes (4, 8 or 12) of every vertex.
void Copy(const char* src, int srcStride, char* dst, int dstStride, int count, int bytes);
// The first 12 bytes of every vertex and four bytes 0 after them (dst has 16
// bytes a vertex): one wide store a vertex.
void Copy12Pad(const char* src, int srcStride, char* dst, int dstStride, int count);

// Three floats to three signed bytes int(clamp(v, -1, 1) * 127) (NaN gives
// -127); the byte after them is not touched.
void NormalBytes(const char* src, int srcStride, char* dst, int dstStride, int count);
// The same with a fourth byte, 0, after the three (dst has 4 bytes a vertex).
void NormalBytes4(const char* src, int srcStride, char* dst, int dstStride, int count);

// Two floats (u, v) to two shorts int(clamp(u ku, -1, 1) * 32767) and the same
// of v kv (NaN gives -32767). True when some |u| or |v| is above range.
bool UVShorts(const char* src, int srcStride, char* dst, int dstStride, int count, float ku, float kv, float range);

// Two UV streams into two adjacent 4-byte components (b's 4 bytes after a's),
// as UVShorts does each: an 8-byte pair a vertex. The outside flags are set
// (never cleared) for the stream with a value above its range.
struct UVScale {
    float ku, kv, range;
    bool outside;
};
void UVShortsPair(const char* a, int aStride, const char* b, int bStride, char* dst, int dstStride, int count,
                  UVScale& sa, UVScale& sb);
// Two normal streams into two adjacent 4-byte components, as NormalBytes4 does each.
void NormalBytes4Pair(const char* a, int aStride, const char* b, int bStride, char* dst, int dstStride, int count);

// Whole 32-byte vertices of dst: the position and four bytes 0 (Copy12Pad),
// normals n and t at 16 and 20 (NormalBytes4 each) and two floats of w at 24.
void SourceVertices(const char* pos, int posStride, const char* n, int nStride, const char* t, int tStride,
                    const char* w, int wStride, char* dst, int count);

// The largest |u| and |v| of every vertex's two floats, at least mu and mv (NaN is passed over).
void UVMagnitudes(const char* src, int srcStride, int count, float& mu, float& mv);

// Whether the conversions take their AVX2-encoded form where the processor
// has it (the default); false keeps them to SSE2. Returns the previous setting.
bool SetAvx2(bool on);

// Indices: count 16-bit values to 32 bits, and the largest of count 32-bit values (0 for none).
void Widen16(const char* src, uint32_t* dst, int count);
uint32_t Largest(const uint32_t* values, size_t count);
// count 16-bit indices copied as they are to dst and, when wide is given,
// widened to 32 bits there; returns the largest (0 for none).
uint32_t CopyIndices16(const char* src, char* dst, uint32_t* wide, int count);

}  // namespace VertexConvert
