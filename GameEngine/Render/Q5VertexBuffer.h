// Vertex buffers: interleaved vertices of a fixed stride in a GL buffer object
// or in plain memory, a table of where each vertex stream lives inside a
// vertex, and the readers that turn a stored stream (raw or bit-packed) into
// one component of a destination buffer, converting number formats.
#pragma once

#include <cstdint>

#include "ObjectModel/Flags.h"
#include "Render/Q5RenderResource.h"
#include "Render/VertexDecompress.h"

class D3DMesh;
class MetaClassDescription;
class String;
class MetaStream;

// The stream id: the component slot and, on ES 2.0, the shader attribute index.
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
    eVCT_None = 0,
    eVCT_Float = 1,
    eVCT_Byte = 2,
    eVCT_UByte = 3,
    eVCT_Short = 4,
    eVCT_UShort = 5,
    eVCT_Int = 6,
    eVCT_UInt = 7,
};

// The GL type of a component type; 0 for none and for unknown values.
unsigned int VTypeToGLenum(int type);

enum VBUsage { eVBUsage_Static = 0, eVBUsage_Dynamic = 1, eVBUsage_Memory = 2 };

// The set of streams an effect consumes.
class Q5VertexDeclaration {
public:
    // Ids of 32 and above are ignored.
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

    Q5VertexBuffer();
    ~Q5VertexBuffer() override;
    // A copy is an empty buffer: no storage, no components, scales 0.
    Q5VertexBuffer(const Q5VertexBuffer&);
    Q5VertexBuffer& operator=(const Q5VertexBuffer&) = delete;

    // Frees any storage, then makes count x stride bytes of the usage's kind.
    bool CreateStream(int count, int stride, int type, int usage);
    // The same, filled with count x stride bytes of data in one upload.
    bool CreateStream(int count, int stride, int type, int usage, const void* data);
    // Takes over another plain-memory buffer's storage and contents (its components stay).
    void AdoptMemory(Q5VertexBuffer& other);
    // The data pointer becomes writable; false for a buffer without vertices or
    // when GL maps nothing. A dynamic GL buffer gets a fresh store every time.
    bool Lock(bool discard = false);
    // Hands the data back to GL; true when unlocked afterwards.
    bool Unlock();
    // Whether a static buffer's locks write where GL keeps the store, so what
    // one lock wrote is still there at the next (false where a lock gets a
    // fresh CPU copy that its unlock uploads whole).
    static bool LocksWriteInPlace();
    void Free();

    void SetData(int index, const void* vertex);
    void SetConstantValue(const void* value);
    void AddVertexComponent(int stream, unsigned int offset, unsigned int count, int type);
    bool StoreCompressed() const { return mFlags.mFlags & 1u; }

    // The raw data, mNumVerts x mVertSize bytes, between the stream and buffer.
    bool Serialize(MetaStream& stream, void* buffer);
    // The raw data through the buffer's own storage (created when reading).
    bool Serialize(MetaStream& stream);

    // Stream readers: called on a buffer whose header was just read, they read
    // its data (packed when StoreCompressed) and write it into one component
    // of dst at the offset, stepping by dstStride. Every source count must
    // equal dst's; a refused stream logs one message naming the file.
    // outFloats, when given, receives the decoded floats (3 or 2 per vertex).
    bool SerializePositionToBufferFloat(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset,
                                        int dstStride, float* outFloats = nullptr);
    // Shorts of (p - centre) / ((hi - lo) k): lo and hi (at least -0.5 and 0.5)
    // come from the decoded positions and are handed back for the shader's scale.
    bool SerializePositionToBufferFixed(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset,
                                        int dstStride, float* outLo, float* outHi, float* outFloats = nullptr);
    // predicted: (theta, phi) per vertex for packed normals.
    bool SerializeNormalToBufferFloat(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset,
                                      int dstStride, const float* predicted, float* outFloats = nullptr);
    bool SerializeNormalToBufferFixed(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset,
                                      int dstStride, const float* predicted, float* outFloats = nullptr);
    bool SerializeUVToBufferFloat(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset, int dstStride,
                                  float* outFloats = nullptr);
    // Sets this buffer's UV scales, then writes normalised shorts.
    bool SerializeUVToBufferFixed(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset, int dstStride,
                                  float range, float* outFloats = nullptr);
    bool SerializeWeightToBuffer(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset, int dstStride);
    bool SerializeSingleIndexToBuffer(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset, int dstStride);
    bool SerializeAlphaToBuffer(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset, int dstStride);
    bool SerializeAlphaAsColorToBuffer(MetaStream& s, D3DMesh* mesh, Q5VertexBuffer* dst, int offset,
                                       int dstStride);

    // The raw stream readers above, for the checks they make before converting.
    enum RawReader {
        eRawPositionFloat,
        eRawNormalFloat,
        eRawNormalFixed,
        eRawUVFloat,
        eRawUVFixed,
        eRawWeight,
        eRawSingleIndex,
        eRawAlpha,
        eRawAlphaAsColor,
    };
    // Whether this raw stream can be converted into dst's component as the
    // reader would, with the message the reader logs when it cannot. Reads nothing.
    bool CheckRaw(MetaStream& s, int reader, Q5VertexBuffer* dst, int offset, int dstStride) const;
    // The same check without the message: the text after "who: <name>: " when
    // refused (who in outWho), else empty.
    String RawFault(MetaStream& s, int reader, Q5VertexBuffer* dst, int offset, int dstStride,
                    const char** outWho) const;

    // One raw stream of a ConvertRawBlocks pass.
    enum RawConversion {
        eConvertCopy12,      // 3 floats
        eConvertCopy8,       // 2 floats
        eConvertCopy4,       // 1 float
        eConvertCopy12Pad,   // 3 floats and a fourth 0 (a 16-byte slot)
        eConvertNormalBytes, // 3 floats to bytes
        eConvertNormalBytes4,// the same, and a fourth byte 0 (a 4-byte slot)
        eConvertUVShorts,    // 2 floats to shorts at mKU, mKV; mbOutside set past mRange
        eConvertUVMeasure,   // the largest magnitudes into mMaxU, mMaxV; nothing written
        eConvertIndexFloat,  // 1 byte to float / 4
        eConvertAlphaColor,  // 1 float to bytes 255, 255, 255, alpha
    };
    struct RawJob {
        int   mConversion = eConvertCopy12;
        int   mPosition = 0;     // file position of vertex 0
        int   mVertSize = 0;     // bytes a source vertex
        char* mpDst = nullptr;   // vertex 0's component
        int   mDstStride = 0;
        float mKU = 1.0f, mKV = 1.0f, mRange = 0.0f;
        float mMaxU = 0.0f, mMaxV = 0.0f;
        bool  mbOutside = false;
        // Called with every run of source vertices after its conversion.
        void (*mpEach)(void* context, const char* src, int srcStride, int first, int count) = nullptr;
        void* mpContext = nullptr;
    };
    // Converts every job's stream for vertices [0, count) a block at a time, so
    // that a block's destination is still in cache for the next stream. The
    // bytes are taken where the file keeps them (MetaStream::PeekBytesAt); the
    // read position does not move. False when the file does not lend them.
    static bool ConvertRawBlocks(MetaStream& s, RawJob* jobs, int jobCount, int count);

    // A packed stream read in two steps, so that streams decode side by side:
    // LocatePacked, on the thread reading the file, makes the checks of the
    // reader it stands for and locates the packed bytes; DecodePacked, on any
    // thread, writes through plain pointers only and prints nothing;
    // FinishPacked, back on the reading thread, completes what needs the whole
    // stream (UVs outside their range are written again at their scale).
    enum PackedReader {
        ePackedPositionFloat,
        ePackedPositionFixed,   // mpKeep required; mLo, mHi come back
        ePackedNormalFloat,
        ePackedNormalFixed,
        ePackedUVFloat,
        ePackedUVFixed,         // at mRange
        ePackedWeight,
        // Streams with no place in the layout: decoded for their checks only.
        ePackedDropPositions,
        ePackedDropNormals,
        ePackedDropUVs,
        ePackedDropWeights,
    };
    struct PackedRead {
        int          mReader = ePackedPositionFloat;
        const char*  mpWho = nullptr;       // the reader named in messages
        PackedStream::Block mBlock;
        char*        mpDst = nullptr;       // vertex 0's component, set by the caller once dst is locked
        int          mDstStride = 0;
        float*       mpKeep = nullptr;      // the decoded floats, packed, when given
        const float* mpPredicted = nullptr; // normals: (theta, phi) a vertex, set before the decode
        float        mRange = 1.0f;
        // Normals, when its storage is set: the decode only unpacks (no
        // prediction needed yet), and FormPackedNormals follows.
        PackedStream::Unpacked mUnpacked;
        bool         mbLater = false;       // positions, UVs, weights: decoded to mpKeep only, written by ConvertPacked
        // What the decode found: a fault (the text after "who: <name>: "),
        // a UV outside the range, the position range.
        const char*  mpFault = nullptr;
        bool         mbOutside = false;
        float        mLo = -0.5f, mHi = 0.5f;
    };
    // Empty when located, else the message the reader would log (nothing is printed).
    String LocatePacked(MetaStream& s, int reader, Q5VertexBuffer* dst, int offset, int dstStride, PackedRead& read);
    static void DecodePacked(PackedRead& read);
    // Unpacked normals, once mpPredicted holds: vertices [first, first + count)
    // formed and converted into the component and the kept floats; any ranges,
    // on any threads. previous: the pair before first (PackedStream::PairsBefore),
    // else the flagged run the range starts in is added up again.
    static void FormPackedNormals(const PackedRead& read, int first, int count, const float* previous = nullptr);
    // A decode left for later: vertices [first, first + count) from the kept
    // floats into the component; true when a UV lies outside the range.
    static bool ConvertPacked(const PackedRead& read, int first, int count);
    // Sets this header's UV scales for a UV reader; false when there is no memory.
    bool FinishPacked(PackedRead& read);

    // The stream's data (raw, or packed without a prediction) as `floats`
    // floats a vertex (3 or 2), packed into out.
    bool ReadFloats(MetaStream& s, int floats, float* out);

    // Copies bytesPerVertex bytes of each of count packed source vertices into
    // dst's component at the offset.
    static bool CopyToDst(Q5VertexBuffer* dst, int offset, int bytesPerVertex, int dstStride, int count,
                          const void* src);

    // Packed layouts of the mesh streams (count = mNumVerts).
    bool PositionDecompress(MetaStream& s, D3DMesh* mesh, float* out, int stride);
    bool NormalDecompress(MetaStream& s, D3DMesh* mesh, const float* predicted, bool unused, float* out, int stride);
    bool UVDecompress(MetaStream& s, D3DMesh* mesh, bool unused, float* out, int stride);
    bool WeightDecompress(MetaStream& s, D3DMesh* mesh, bool unused, float* out, int stride);

    bool IsLocked() const { return mbLocked; }
    // A GL-backed lock that could not be taken, or an unlock whose unmap failed,
    // since the buffer was made: what was written then did not reach GL.
    bool WriteLost() const { return mbWriteLost; }
    void* GetData() const { return mpData; }
    unsigned int GetGLBuffer() const { return mGLBuffer; }
    int GetUsage() const { return mUsage; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    unsigned int mGLBuffer = 0;
    Component    mComponents[eVertexStream_Count];
    bool         mbLocked = false;
    int          mNumVerts = 0;
    int          mVertSize = 0;
    void*        mpData = nullptr;
    int          mType = 0;
    int          mUsage = eVBUsage_Static;
    Flags        mFlags;
    float        mUVScaleU = 1.0f;
    float        mUVScaleV = 1.0f;
    float        mSpare[2] = {1.0f, 1.0f};
    uint8_t      mConstantValue[16] = {};
    bool         mbHasConstantValue = false;

private:
    // Where dst can take count vertices of bytes at offset; logs when it cannot.
    bool CheckDestination(MetaStream& s, const char* who, Q5VertexBuffer* dst, int offset, int bytes,
                          int dstStride) const;
    // The same without the message: its text, else empty.
    String DestinationFault(Q5VertexBuffer* dst, int offset, int bytes, int dstStride) const;
    // Decodes this stream as `floats` floats per vertex into out at outStride bytes.
    bool DecodeFloats(MetaStream& s, const char* who, int floats, const float* predicted, float* out, int outStride);
    // Decodes straight into dst's component, or through outFloats when given.
    bool ReadFloatsInto(MetaStream& s, const char* who, int floats, const float* predicted, Q5VertexBuffer* dst,
                        int offset, int dstStride, float* outFloats);
    // The raw bytes of this stream, mNumVerts x mVertSize, into out.
    bool ReadRaw(MetaStream& s, const char* who, void* out);
    bool RawSize(MetaStream& s, const char* who, int64_t& bytes) const;
    // Walks the raw stream where its bytes lie, without copying them: use(src,
    // first, count) gets runs of whole vertices mVertSize bytes apart; a vertex
    // split between two pieces of the file comes alone, through a copy of its
    // first `used` bytes (at most 16). False when the bytes cannot be read.
    template <class Use>
    bool ForEachRawRun(MetaStream& s, const char* who, int used, Use&& use);
    // convert(src, srcStride, d, dstStride, count) for every run of raw
    // vertices, d the run's first component in dst; the stream is consumed
    // even when dst does not lock.
    // keep, when given, receives the `used` first bytes of every vertex, packed.
    template <class Convert>
    bool ConvertRaw(MetaStream& s, const char* who, int used, Q5VertexBuffer* dst, int offset, int dstStride,
                    float* keep, Convert&& convert);
    // The first `floats` floats of every raw vertex into dst's component and
    // into outFloats (packed, when given).
    bool RawUVToFixed(MetaStream& s, const char* who, Q5VertexBuffer* dst, int offset, int dstStride, float range,
                      float* outFloats);
    bool CopyRawFloats(MetaStream& s, const char* who, int floats, Q5VertexBuffer* dst, int offset, int dstStride,
                       float* outFloats);

    void*        mpMemory = nullptr;   // plain-memory storage (usage 2)
    void*        mpShadow = nullptr;   // CPU copy while locked, where GL cannot map
    bool         mbWriteLost = false;
};
