// Decoding of the bit-packed index and vertex layouts of mesh files and
// animation keys: values are coded as small deltas from the previous one, in
// groups sharing bit widths and a quantisation range. Bits are read least
// significant first from little-endian words, with a hard end: a layout that
// claims more bits than its block holds, or a width above 32, fails the read.
#pragma once

#include <cstdint>

#include "Foundation/Vector.h"

class BitBuffer;
class MetaStream;

// v an n-bit code, m = 2^n - 1: m gives hi, 0 gives lo, else lo + v (hi - lo) / m
// clamped to [lo, hi]. With n = 0 every code gives hi.
float DecompressBounds(uint32_t v, int n, float lo, float hi);

// An n-bit code as a delta in [-r, r] in 2^n steps: (v / m) (2r) - r; 0 for n = 0.
float DecompressDelta(uint32_t v, int n, float r);
Vector2 DecompressDelta(uint32_t v0, int n0, uint32_t v1, int n1, float r);
Vector3 DecompressDelta(uint32_t v0, int n0, uint32_t v1, int n1, uint32_t v2, int n2, float r);

// The layouts on a bit reader positioned at their start, which is advanced past
// them; count vertices of 3 floats are written at the output stride (bytes).
// False (with the reader marked overrun) when the bits run out first.
bool VertexDecompressPosition(float* out, int count, int stride, BitBuffer& bits);
bool VertexDecompressNormal(float* out, int count, int stride, BitBuffer& bits);
// Coded against a reference stream of 3 floats per vertex.
bool VertexDecompressPositionRelative(float* out, const float* reference, int count, int outStride,
                                      int referenceStride, BitBuffer& bits);
bool VertexDecompressNormalRelative(float* out, const float* reference, int count, int outStride,
                                    int referenceStride, BitBuffer& bits);

// The forms stored in mesh streams, read from a meta stream. Each logs one
// message "who: <stream name>: ..." and returns false on damaged data; the
// stream is then left wherever the damage was found.
namespace PackedStream {

// u16 first index, u32 byte length, the packed groups: count 16-bit indices,
// also written widened to wide when that is given.
bool ReadIndices(MetaStream& stream, const char* who, int count, uint16_t* out, uint32_t* wide = nullptr);
// u32 byte length and the position layout above: count positions of 3 floats.
bool ReadPositions(MetaStream& stream, const char* who, int count, float* out, int stride);

// The two-value layouts: u8 widths B, A, D, N, floats lo, hi, vertex 0's two
// floats, u32 byte length, the packed groups.
enum PairKind {
    eWeights,   // 2 floats per vertex, a flag bit repeats the previous pair
    eUVs,       // 2 floats per vertex
    eNormals,   // 3 floats per vertex from spherical angles, predicted by the caller
};
// predicted: count (theta, phi) pairs for normals, else unused.
bool ReadPairs(MetaStream& stream, const char* who, PairKind kind, int count, const float* predicted, float* out,
               int stride);

// Where decoded vertices go, a short run at a time (in order, every vertex
// once): the run's first vertex, its length and its values, packed (3 floats a
// vertex for positions and normals, else 2). On damaged data the runs stop
// somewhere before the end.
class Sink {
public:
    virtual void Put(int first, int count, const float* values) = 0;

protected:
    ~Sink() = default;
};
bool ReadPairs(MetaStream& stream, const char* who, PairKind kind, int count, const float* predicted, Sink& sink);
bool ReadPositions(MetaStream& stream, const char* who, int count, Sink& sink);

// The same in two steps, so that a mesh's streams can be decoded side by side:
// the small header is read and the packed bytes located on the thread reading
// the stream, which is then past them; the decode reads only those bytes and
// may run on any thread, as long as nothing reads the stream meanwhile (bytes
// the file lends are read where it keeps them, others are copied when
// located). Both return null when all is well, else what was wrong (the text
// after "who: <stream name>: "), and print nothing: Report does.
// later: the stream is read on before the block is decoded, so bytes that lie
// only in the stream's read window are copied (false: the reads that decode
// at once).
struct BlockAccess;
class Block;
const char* LocateIndices(MetaStream& stream, int count, Block& block, bool later);
const char* LocatePositions(MetaStream& stream, int count, Block& block, bool later);
const char* LocatePairs(MetaStream& stream, PairKind kind, int count, Block& block, bool later);
class Block {
public:
    Block() = default;
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    int GetCount() const { return mCount; }

private:
    friend struct BlockAccess;
    friend const char* LocateIndices(MetaStream&, int, Block&, bool);
    friend const char* LocatePositions(MetaStream&, int, Block&, bool);
    friend const char* LocatePairs(MetaStream&, PairKind, int, Block&, bool);
    MetaStream* mpStream = nullptr;   // the file lends the bytes at mAt
    int mAt = 0;
    const uint8_t* mpData = nullptr;  // else they lie here, mSpare readable bytes after them
    uint64_t mSpare = 0;
    uint32_t mLength = 0;
    void* mpCopy = nullptr;           // the copy, when one was made
    int mKind = -1, mCount = 0;
    uint16_t mFirstIndex = 0;
    uint8_t mWidths[4] = {};
    float mLo = 0, mHi = 0, mFirst[2] = {};
};
inline const char* LocateIndices(MetaStream& stream, int count, Block& block) {
    return LocateIndices(stream, count, block, true);
}
inline const char* LocatePositions(MetaStream& stream, int count, Block& block) {
    return LocatePositions(stream, count, block, true);
}
inline const char* LocatePairs(MetaStream& stream, PairKind kind, int count, Block& block) {
    return LocatePairs(stream, kind, count, block, true);
}
const char* DecodeIndices(const Block& block, uint16_t* out, uint32_t* wide = nullptr);
// predicted as for ReadPairs; unused for positions, UVs and weights. angles:
// normals go to the sink as their (theta, phi) pairs, 2 floats a vertex, for
// the caller to convert (SphericalToNormals gives the same bits in any runs).
const char* Decode(const Block& block, const float* predicted, Sink& sink, bool angles = false);
void Report(MetaStream& stream, const char* who, const char* what);

// A normal block read ahead of its prediction: the bits give every vertex its
// flag (1: from the previous vertex's pair, else from its predicted one) and
// its two deltas, so the pairs can be formed later, over any ranges side by
// side, with the very additions Decode makes.
struct Unpacked {
    float* deltas = nullptr;    // 2 a vertex (vertex 0's unused); set by the caller, with flags
    uint8_t* flags = nullptr;   // 1 a vertex (vertex 0's unused)
    int count = 0;
    float first[2] = {};        // vertex 0's pair
    int longestFlagged = 0;     // the most flagged vertices in a row
};
// Floats of storage for the deltas and flags of count vertices, and the split of them.
size_t UnpackedFloats(int count);
void SetUnpackedStorage(Unpacked& u, float* storage, int count);
// As Decode, with the same faults; only for a normal block.
const char* Unpack(const Block& block, Unpacked& u);
// The pairs of vertices [first, first + count) into values (2 a vertex), from
// predicted (2 a vertex, all vertices; null: every vertex from the previous
// one). previous: vertex first - 1's pair when the caller has it; else that is
// formed again from the nearest unflagged vertex before, which costs up to
// longestFlagged additions.
void Apply(const Unpacked& u, const float* predicted, int first, int count, const float* previous, float* values);
// For ranges of `run` vertices side by side: the pair before each range r > 0
// into before[2 r], in one pass that adds every flagged stretch up once, so
// the ranges need not walk back through long runs (ranges that start on an
// unflagged vertex get 0s: they need none).
void PairsBefore(const Unpacked& u, const float* predicted, int run, float* before);

}  // namespace PackedStream
