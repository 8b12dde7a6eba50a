// Vertex buffers: the component table, the raw data, and the stream readers
// with their fixed-point conversions.
#include "Render/Q5VertexBuffer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/ConsoleBase.h"
#include "Foundation/Geometry.h"
#include "Foundation/String.h"
#include "Foundation/TempBuffer.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "Render/VertexConvert.h"
#include "Render/VertexDecompress.h"

unsigned int VTypeToGLenum(int type) {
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

namespace {

// Scratch floats for a whole stream; a size the file cannot hold was refused before.
struct Floats {
    TempBuffer mBuffer;
    Floats(int count, int perVertex) : mBuffer(int(std::min<int64_t>(int64_t(count) * perVertex * 4, 0x7FFFFFF0))) {}
    float* Get() const { return static_cast<float*>(mBuffer.Get()); }
};

// A component of a destination buffer, locked for the holder's lifetime:
// base null when it does not lock (the stream is then still consumed).
struct Locked {
    Q5VertexBuffer* mpBuffer;
    char* mpBase;
    size_t mStride;
    Locked(Q5VertexBuffer* dst, int offset, int stride)
        : mpBuffer(dst), mpBase(dst->Lock() ? static_cast<char*>(dst->GetData()) + offset : nullptr),
          mStride(size_t(stride)) {}
    ~Locked() {
        if (mpBase) mpBuffer->Unlock();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// Decoded runs of kFloats floats a vertex: converted into the component and,
// when keep is given, copied to it, packed.
template <int kFloats, class Convert>
class ComponentSink final : public PackedStream::Sink {
public:
    ComponentSink(const Locked& out, float* keep, Convert convert = Convert())
        : mpBase(out.mpBase), mStride(out.mStride), mpKeep(keep), mConvert(convert) {}
    ComponentSink(char* base, size_t stride, float* keep, Convert convert = Convert())
        : mpBase(base), mStride(stride), mpKeep(keep), mConvert(convert) {}
    void Put(int first, int count, const float* values) override {
        if (mpKeep) std::memcpy(mpKeep + size_t(first) * kFloats, values, size_t(count) * kFloats * 4);
        if (!mpBase) return;
        mConvert.Run(values, count, mpBase + size_t(first) * mStride, mStride);
    }

private:
    char* mpBase;
    size_t mStride;
    float* mpKeep;
    Convert mConvert;
};

template <int kFloats>
struct CopyFloats {
    void Run(const float* v, int count, char* d, size_t stride) const {
        for (int k = 0; k < count; ++k, d += stride, v += kFloats) std::memcpy(d, v, kFloats * 4);
    }
};

}  // namespace

Q5VertexBuffer::Q5VertexBuffer() = default;

Q5VertexBuffer::Q5VertexBuffer(const Q5VertexBuffer&) : Q5RenderResource() {
    mUVScaleU = mUVScaleV = 0.0f;
    mSpare[0] = mSpare[1] = 0.0f;
}

Q5VertexBuffer::~Q5VertexBuffer() { Free(); }

void Q5VertexBuffer::SetData(int index, const void* vertex) {
    if (!mbLocked || !mpData || index < 0 || index >= mNumVerts) return;
    std::memcpy(static_cast<char*>(mpData) + size_t(index) * size_t(mVertSize), vertex, size_t(mVertSize));
}

void Q5VertexBuffer::SetConstantValue(const void* value) {
    std::memcpy(mConstantValue, value, size_t(std::clamp(mVertSize, 0, 16)));
    mbHasConstantValue = true;
}

void Q5VertexBuffer::AddVertexComponent(int stream, unsigned int offset, unsigned int count, int type) {
    if (stream < 0 || stream >= eVertexStream_Count) return;
    mComponents[stream] = {offset, count, type};
}

bool Q5VertexBuffer::Serialize(MetaStream& stream, void* buffer) {
    const int64_t bytes = int64_t(mNumVerts) * mVertSize;
    if (bytes == 0) return true;
    if (bytes < 0 || bytes > 0x7FFFFFFF || !buffer) return false;
    if (stream.IsRead() && !stream.CheckCount(int(bytes), 1, "Q5VertexBuffer")) return false;
    const int before = stream.GetErrorBits();
    stream.serialize_bytes(buffer, int(bytes));
    return stream.GetErrorBits() == before;
}

bool Q5VertexBuffer::Serialize(MetaStream& stream) {
    if (mNumVerts == 0 || mVertSize == 0) return true;
    if (stream.IsRead()) {
        int64_t bytes = 0;
        if (!RawSize(stream, "Q5VertexBuffer::Serialize", bytes)) return false;
        CreateStream(mNumVerts, mVertSize, mType, eVBUsage_Static);
    }
    if (!Lock()) {
        // The data is still consumed, and dropped.
        TempBuffer scratch(int(int64_t(mNumVerts) * mVertSize));
        Serialize(stream, scratch.Get());
        return false;
    }
    const bool ok = Serialize(stream, mpData);
    Unlock();
    return ok;
}

bool Q5VertexBuffer::RawSize(MetaStream& s, const char* who, int64_t& bytes) const {
    bytes = int64_t(mNumVerts) * mVertSize;
    if (mNumVerts < 0 || mVertSize < 0 || bytes > s.GetBytesRemaining()) {
        ConsoleMessage(0) << who << ": " << s.GetName() << ": stream of " << mNumVerts << " x " << mVertSize
                          << " bytes does not fit the file\n";
        return false;
    }
    return true;
}

bool Q5VertexBuffer::ReadRaw(MetaStream& s, const char* who, void* out) {
    int64_t bytes = 0;
    if (!RawSize(s, who, bytes)) return false;
    if (bytes == 0) return true;
    const int before = s.GetErrorBits();
    s.serialize_bytes(out, int(bytes));
    if (s.GetErrorBits() != before) {
        ConsoleMessage(0) << who << ": " << s.GetName() << ": stream data is cut short\n";
        return false;
    }
    return true;
}

template <class Use>
bool Q5VertexBuffer::ForEachRawRun(MetaStream& s, const char* who, int used, Use&& use) {
    int64_t bytes = 0;
    if (!RawSize(s, who, bytes)) return false;
    const int size = mVertSize;
    const int before = s.GetErrorBits();
    for (int i = 0; i < mNumVerts;) {
        int got = 0;
        const char* p = s.PeekBytes(int(std::min<int64_t>(int64_t(mNumVerts - i) * size, 0x7FFFFFFF)), got);
        const int whole = got / size;
        if (whole > 0) {
            use(p, i, whole);
            s.Advance(whole * size);
            i += whole;
            continue;
        }
        char one[16];
        s.serialize_bytes(one, used);
        s.Advance(size - used);
        if (s.GetErrorBits() != before) break;
        use(static_cast<const char*>(one), i, 1);
        ++i;
    }
    if (s.GetErrorBits() != before) {
        ConsoleMessage(0) << who << ": " << s.GetName() << ": stream data is cut short\n";
        return false;
    }
    return true;
}

template <class Convert>
bool Q5VertexBuffer::ConvertRaw(MetaStream& s, const char* who, int used, Q5VertexBuffer* dst, int offset,
                                int dstStride, float* keep, Convert&& convert) {
    const bool locked = dst->Lock();
    char* const base = locked ? static_cast<char*>(dst->mpData) + offset : nullptr;
    const size_t size = size_t(mVertSize), stride = size_t(dstStride), bytes = size_t(used);
    const bool ok = ForEachRawRun(s, who, used, [&](const char* src, int first, int count) {
        if (keep) {
            char* o = reinterpret_cast<char*>(keep) + size_t(first) * bytes;
            for (int k = 0; k < count; ++k) std::memcpy(o + bytes * size_t(k), src + size * size_t(k), bytes);
        }
        if (base) convert(src, int(size), base + size_t(first) * stride, int(stride), count);
    });
    if (locked) dst->Unlock();
    return ok;
}

bool Q5VertexBuffer::CopyRawFloats(MetaStream& s, const char* who, int floats, Q5VertexBuffer* dst, int offset,
                                   int dstStride, float* outFloats) {
    if (mVertSize < floats * 4) {
        ConsoleMessage(0) << who << ": " << s.GetName() << ": vertices of " << mVertSize << " bytes hold no "
                          << floats << " floats\n";
        return false;
    }
    const bool locked = dst->Lock();
    char* const base = locked ? static_cast<char*>(dst->mpData) + offset : nullptr;
    const size_t size = size_t(mVertSize), stride = size_t(dstStride), bytes = size_t(floats) * 4;
    const bool ok = ForEachRawRun(s, who, floats * 4, [&](const char* src, int first, int count) {
        if (outFloats) {
            char* o = reinterpret_cast<char*>(outFloats + size_t(first) * size_t(floats));
            if (size == bytes) std::memcpy(o, src, bytes * size_t(count));
            else
                for (int k = 0; k < count; ++k) std::memcpy(o + bytes * size_t(k), src + size * size_t(k), bytes);
        }
        if (base) VertexConvert::Copy(src, int(size), base + size_t(first) * stride, int(stride), count, int(bytes));
    });
    if (locked) dst->Unlock();
    return ok;
}

String Q5VertexBuffer::DestinationFault(Q5VertexBuffer* dst, int offset, int bytes, int dstStride) const {
    if (!dst || dst->mNumVerts != mNumVerts)
        return String::Format("stream has %d vertices, the mesh %d", mNumVerts, dst ? dst->mNumVerts : 0);
    if (offset < 0 || bytes < 0 || dstStride < offset + bytes || dstStride > dst->mVertSize)
        return "component does not fit the vertex";
    return String();
}

bool Q5VertexBuffer::CheckDestination(MetaStream& s, const char* who, Q5VertexBuffer* dst, int offset, int bytes,
                                      int dstStride) const {
    if (!dst || dst->mNumVerts != mNumVerts) {
        ConsoleMessage(0) << who << ": " << s.GetName() << ": stream has " << mNumVerts << " vertices, the mesh "
                          << (dst ? dst->mNumVerts : 0) << "\n";
        return false;
    }
    if (offset < 0 || bytes < 0 || dstStride < offset + bytes || dstStride > dst->mVertSize) {
        ConsoleMessage(0) << who << ": " << s.GetName() << ": component does not fit the vertex\n";
        return false;
    }
    return true;
}

bool Q5VertexBuffer::DecodeFloats(MetaStream& s, const char* who, int floats, const float* predicted, float* out,
                                  int outStride) {
    if (StoreCompressed()) {
        switch (floats) {
        case 3:
            if (predicted) return PackedStream::ReadPairs(s, who, PackedStream::eNormals, mNumVerts, predicted, out, outStride);
            return PackedStream::ReadPositions(s, who, mNumVerts, out, outStride);
        default:
            return PackedStream::ReadPairs(s, who, PackedStream::eUVs, mNumVerts, nullptr, out, outStride);
        }
    }
    if (mVertSize < floats * 4) {
        ConsoleMessage(0) << who << ": " << s.GetName() << ": vertices of " << mVertSize << " bytes hold no "
                          << floats << " floats\n";
        return false;
    }
    // Packed floats land where they go in one read.
    if (mVertSize == floats * 4 && outStride == floats * 4) return ReadRaw(s, who, out);
    const size_t bytes = size_t(floats) * 4;
    return ForEachRawRun(s, who, floats * 4, [&](const char* src, int first, int count) {
        char* d = reinterpret_cast<char*>(out) + size_t(first) * size_t(outStride);
        for (int k = 0; k < count; ++k, src += mVertSize, d += outStride) std::memcpy(d, src, bytes);
    });
}

bool Q5VertexBuffer::ReadFloats(MetaStream& s, int floats, float* out) {
    return DecodeFloats(s, "Q5VertexBuffer::ReadFloats", floats, nullptr, out, floats * 4);
}

bool Q5VertexBuffer::ReadFloatsInto(MetaStream& s, const char* who, int floats, const float* predicted,
                                    Q5VertexBuffer* dst, int offset, int dstStride, float* outFloats) {
    if (!StoreCompressed()) return CopyRawFloats(s, who, floats, dst, offset, dstStride, outFloats);
    // Each decoded run goes to the component and to the caller's floats while in cache.
    Locked out(dst, offset, dstStride);
    if (floats == 3) {
        ComponentSink<3, CopyFloats<3>> sink(out, outFloats);
        return predicted ? PackedStream::ReadPairs(s, who, PackedStream::eNormals, mNumVerts, predicted, sink)
                         : PackedStream::ReadPositions(s, who, mNumVerts, sink);
    }
    ComponentSink<2, CopyFloats<2>> sink(out, outFloats);
    return PackedStream::ReadPairs(s, who, PackedStream::eUVs, mNumVerts, nullptr, sink);
}

bool Q5VertexBuffer::CopyToDst(Q5VertexBuffer* dst, int offset, int bytesPerVertex, int dstStride, int count,
                               const void* src) {
    if (!dst || count > dst->mNumVerts || offset < 0 || offset + bytesPerVertex > dstStride ||
        dstStride > dst->mVertSize)
        return false;
    if (!dst->Lock()) return false;
    char* d = static_cast<char*>(dst->mpData) + offset;
    const char* p = static_cast<const char*>(src);
    for (int i = 0; i < count; ++i, d += dstStride, p += bytesPerVertex) std::memcpy(d, p, size_t(bytesPerVertex));
    return dst->Unlock();
}

namespace {

// A count the file cannot account for (raw: its bytes; packed: at least one
// bit a vertex) is refused before scratch memory is taken.
bool PlausibleCount(MetaStream& s, const Q5VertexBuffer& b) {
    const int64_t left = s.GetBytesRemaining();
    const int64_t need = b.StoreCompressed() ? (int64_t(b.mNumVerts) + 7) / 8 : int64_t(b.mNumVerts) * b.mVertSize;
    return b.mNumVerts >= 0 && b.mVertSize >= 0 && need <= left + 1;
}
bool PlausibleCount(MetaStream& s, const char* who, const Q5VertexBuffer& b) {
    if (PlausibleCount(s, b)) return true;
    ConsoleMessage(0) << who << ": " << s.GetName() << ": " << b.mNumVerts << " vertices do not fit the file\n";
    return false;
}
// The raw bytes of the stream within the file (RawSize without the message).
bool FitsFile(MetaStream& s, const Q5VertexBuffer& b) {
    return b.mNumVerts >= 0 && b.mVertSize >= 0 && int64_t(b.mNumVerts) * b.mVertSize <= s.GetBytesRemaining();
}

// UVs that reach past the range are written as shorts of the range grown to
// their largest magnitudes: su, sv say how much it grew, ku, kv map a value to [-1, 1].
void ScaleUVs(const float* uv, int count, float range, float& su, float& sv, float& ku, float& kv) {
    float mu = range, mv = range;   // the largest magnitudes, at least the range
    for (int i = 0; i < count; ++i) {
        mu = std::max(mu, std::fabs(uv[2 * i]));
        mv = std::max(mv, std::fabs(uv[2 * i + 1]));
    }
    su = mu / range;
    sv = mv / range;
    ku = 1.0f / (range * su);
    kv = 1.0f / (range * sv);
}

template <class F>
bool WriteEach(Q5VertexBuffer* dst, int offset, int dstStride, int count, F write) {
    if (!dst->Lock()) return false;
    char* d = static_cast<char*>(dst->GetData()) + offset;
    for (int i = 0; i < count; ++i, d += dstStride) write(i, d);
    return dst->Unlock();
}

// v clamped to [lo, hi]; NaN gives lo. Truncating the result toward zero is then defined.
// Branch-free where SSE is: minss(hi, v) keeps a NaN v, maxss(t, lo) turns it into lo.
inline float Clamp(float v, float lo, float hi) {
#if defined(__SSE__)
    return _mm_cvtss_f32(_mm_max_ss(_mm_min_ss(_mm_set_ss(hi), _mm_set_ss(v)), _mm_set_ss(lo)));
#else
    return v > hi ? hi : (v >= lo ? v : lo);
#endif
}

inline float FloatAt(const char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

void Put16(char* d, int v) {
    const int16_t s = int16_t(uint16_t(v));
    std::memcpy(d, &s, 2);
}

// A UV pair at the scale ScaleUVs gave.
void PutScaledUV(char* d, const float* uv, float ku, float kv) {
    Put16(d, int(Clamp(uv[0] * ku, -1.0f, 1.0f) * 32767.0f));
    Put16(d + 2, int(Clamp(uv[1] * kv, -1.0f, 1.0f) * 32767.0f));
}

// Decoded normals and UVs go through the raw streams' conversions.
struct NormalBytes {
    void Run(const float* v, int count, char* d, size_t stride) const {
        VertexConvert::NormalBytes(reinterpret_cast<const char*>(v), 12, d, int(stride), count);
    }
};

// UVs as normalised shorts at scale 1 (1 / range), noting a value outside the range.
struct UVShorts {
    float mRange = 1.0f, mK = 1.0f;
    bool mbOutside = false;
    void Run(const float* v, int count, char* d, size_t stride) {
        mbOutside |= VertexConvert::UVShorts(reinterpret_cast<const char*>(v), 8, d, int(stride), count, mK, mK, mRange);
    }
};

void IndexFloats(const char* src, int ss, char* d, int ds, int count) {
    for (int k = 0; k < count; ++k, src += ss, d += ds) {
        const float v = float(uint8_t(*src)) * 0.25f;
        std::memcpy(d, &v, 4);
    }
}

void AlphaColors(const char* src, int ss, char* d, int ds, int count) {
    for (int k = 0; k < count; ++k, src += ss, d += ds) {
        const uint8_t c[4] = {255, 255, 255, uint8_t(int(Clamp(FloatAt(src), 0.0f, 1.0f) * 255.0f))};
        std::memcpy(d, c, 4);
    }
}

// What each raw reader checks before converting, and the message it logs for
// vertices too small for what it reads.
struct RawRule {
    const char* who;
    bool plausible;   // the count is checked against the file first
    int dstBytes;
    int used;
    const char* what;    // "<what> of N bytes hold no <holds>"
    const char* holds;
};
const RawRule kRawRules[] = {
    {"Q5VertexBuffer::SerializePositionToBufferFloat", true, 12, 12, "vertices", "3 floats"},
    {"Q5VertexBuffer::SerializeNormalToBufferFloat", true, 12, 12, "vertices", "3 floats"},
    {"Q5VertexBuffer::SerializeNormalToBufferFixed", true, 3, 12, "vertices", "3 floats"},
    {"Q5VertexBuffer::SerializeUVToBufferFloat", true, 8, 8, "vertices", "2 floats"},
    {"Q5VertexBuffer::SerializeUVToBufferFixed", true, 4, 8, "vertices", "2 floats"},
    {"Q5VertexBuffer::SerializeWeightToBuffer", true, 8, 8, "weights", "two floats"},
    {"Q5VertexBuffer::SerializeSingleIndexToBuffer", false, 4, 1, "vertices", "index"},
    {"Q5VertexBuffer::SerializeAlphaToBuffer", false, 4, 4, "vertices", "float"},
    {"Q5VertexBuffer::SerializeAlphaAsColorToBuffer", false, 4, 4, "vertices", "float"},
};

}  // namespace

String Q5VertexBuffer::RawFault(MetaStream& s, int reader, Q5VertexBuffer* dst, int offset, int dstStride,
                                const char** outWho) const {
    *outWho = "Q5VertexBuffer";
    if (reader < 0 || reader > eRawAlphaAsColor) return "no such reader";
    const RawRule& rule = kRawRules[reader];
    *outWho = rule.who;
    if (rule.plausible && !PlausibleCount(s, *this)) return String::Format("%d vertices do not fit the file", mNumVerts);
    String fault = DestinationFault(dst, offset, rule.dstBytes, dstStride);
    if (!fault.empty()) return fault;
    if (mVertSize < rule.used) return String::Format("%s of %d bytes hold no %s", rule.what, mVertSize, rule.holds);
    if (!FitsFile(s, *this)) return String::Format("stream of %d x %d bytes does not fit the file", mNumVerts, mVertSize);
    return String();
}

bool Q5VertexBuffer::CheckRaw(MetaStream& s, int reader, Q5VertexBuffer* dst, int offset, int dstStride) const {
    const char* who = nullptr;
    const String fault = RawFault(s, reader, dst, offset, dstStride, &who);
    if (fault.empty()) return true;
    if (reader >= 0 && reader <= eRawAlphaAsColor)
        ConsoleMessage(0) << who << ": " << s.GetName() << ": " << fault << "\n";
    return false;
}

namespace {

int UsedBytes(int conversion) {
    switch (conversion) {
    case Q5VertexBuffer::eConvertCopy12:
    case Q5VertexBuffer::eConvertCopy12Pad:
    case Q5VertexBuffer::eConvertNormalBytes:
    case Q5VertexBuffer::eConvertNormalBytes4: return 12;
    case Q5VertexBuffer::eConvertCopy8:
    case Q5VertexBuffer::eConvertUVShorts:
    case Q5VertexBuffer::eConvertUVMeasure: return 8;
    case Q5VertexBuffer::eConvertIndexFloat: return 1;
    default: return 4;
    }
}

// count bytes at a file position, across the pieces the file keeps them in.
bool CopyAt(MetaStream& s, int position, char* out, int count) {
    while (count > 0) {
        int got = 0;
        const char* p = s.PeekBytesAt(position, count, got);
        if (!p) return false;
        std::memcpy(out, p, size_t(got));
        out += got;
        position += got;
        count -= got;
    }
    return true;
}

void Convert(Q5VertexBuffer::RawJob& job, const char* src, int first, int count) {
    const int ss = job.mVertSize, ds = job.mDstStride;
    char* d = job.mpDst ? job.mpDst + size_t(first) * size_t(ds) : nullptr;
    // Without a destination (never, once the buffers are locked) nothing is written.
    switch (d || job.mConversion == Q5VertexBuffer::eConvertUVMeasure ? job.mConversion : -1) {
    case -1: break;
    case Q5VertexBuffer::eConvertCopy12: VertexConvert::Copy(src, ss, d, ds, count, 12); break;
    case Q5VertexBuffer::eConvertCopy8: VertexConvert::Copy(src, ss, d, ds, count, 8); break;
    case Q5VertexBuffer::eConvertCopy4: VertexConvert::Copy(src, ss, d, ds, count, 4); break;
    case Q5VertexBuffer::eConvertCopy12Pad: VertexConvert::Copy12Pad(src, ss, d, ds, count); break;
    case Q5VertexBuffer::eConvertNormalBytes: VertexConvert::NormalBytes(src, ss, d, ds, count); break;
    case Q5VertexBuffer::eConvertNormalBytes4: VertexConvert::NormalBytes4(src, ss, d, ds, count); break;
    case Q5VertexBuffer::eConvertUVShorts:
        job.mbOutside |= VertexConvert::UVShorts(src, ss, d, ds, count, job.mKU, job.mKV, job.mRange);
        break;
    case Q5VertexBuffer::eConvertUVMeasure: VertexConvert::UVMagnitudes(src, ss, count, job.mMaxU, job.mMaxV); break;
    case Q5VertexBuffer::eConvertIndexFloat: IndexFloats(src, ss, d, ds, count); break;
    default: AlphaColors(src, ss, d, ds, count); break;
    }
    if (job.mpEach) job.mpEach(job.mpContext, src, ss, first, count);
}

// Two jobs of one conversion writing adjacent 4-byte components (b's 4 bytes
// after a's, one stride): converted together, a vertex's 8 bytes in one store.
bool Pairs(const Q5VertexBuffer::RawJob& a, const Q5VertexBuffer::RawJob& b) {
    return a.mpDst && b.mpDst == a.mpDst + 4 && a.mDstStride == b.mDstStride && a.mConversion == b.mConversion &&
           (a.mConversion == Q5VertexBuffer::eConvertUVShorts || a.mConversion == Q5VertexBuffer::eConvertNormalBytes4);
}

void ConvertPair(Q5VertexBuffer::RawJob& a, const char* srcA, Q5VertexBuffer::RawJob& b, const char* srcB, int first,
                 int count) {
    char* d = a.mpDst + size_t(first) * size_t(a.mDstStride);
    if (a.mConversion == Q5VertexBuffer::eConvertUVShorts) {
        VertexConvert::UVScale sa{a.mKU, a.mKV, a.mRange, a.mbOutside}, sb{b.mKU, b.mKV, b.mRange, b.mbOutside};
        VertexConvert::UVShortsPair(srcA, a.mVertSize, srcB, b.mVertSize, d, a.mDstStride, count, sa, sb);
        a.mbOutside = sa.outside;
        b.mbOutside = sb.outside;
    } else {
        VertexConvert::NormalBytes4Pair(srcA, a.mVertSize, srcB, b.mVertSize, d, a.mDstStride, count);
    }
    if (a.mpEach) a.mpEach(a.mpContext, srcA, a.mVertSize, first, count);
    if (b.mpEach) b.mpEach(b.mpContext, srcB, b.mVertSize, first, count);
}

}  // namespace

bool Q5VertexBuffer::ConvertRawBlocks(MetaStream& s, RawJob* jobs, int jobCount, int count) {
    // A block's destinations and sources together stay within the first-level cache.
    constexpr int kBlock = 256;
    constexpr int kMaxJobs = 16;
    if (jobCount < 0 || jobCount > kMaxJobs) return false;
    for (int j = 0; j < jobCount; ++j)
        if (jobs[j].mVertSize < UsedBytes(jobs[j].mConversion) ||
            int64_t(jobs[j].mPosition) + int64_t(count) * jobs[j].mVertSize > 0x7FFFFFFF)
            return false;
    const char* src[kMaxJobs];
    char split[kMaxJobs][16];   // a vertex split between two pieces of the file
    // The job converted along with each: -1 none, -2 converted by another, -3 part of a whole vertex.
    int pair[kMaxJobs];
    for (int j = 0; j < jobCount; ++j) pair[j] = -1;
    // Whole 32-byte vertices: a padded position, two byte normals after it, two floats after them.
    int whole[4] = {-1, -1, -1, -1};
    for (int j = 0; j < jobCount; ++j)
        if (jobs[j].mConversion == eConvertCopy12Pad && jobs[j].mpDst && jobs[j].mDstStride == 32) {
            const int want[3] = {eConvertNormalBytes4, eConvertNormalBytes4, eConvertCopy8};
            int found[4] = {j, -1, -1, -1};
            for (int part = 0; part < 3; ++part)
                for (int k = 0; k < jobCount && found[part + 1] < 0; ++k)
                    if (jobs[k].mConversion == want[part] && jobs[k].mDstStride == 32 &&
                        jobs[k].mpDst == jobs[j].mpDst + 16 + 4 * part)
                        found[part + 1] = k;
            if (found[1] >= 0 && found[2] >= 0 && found[3] >= 0) {
                std::copy(found, found + 4, whole);
                for (int k : found) pair[k] = -3;
            }
            break;
        }
    for (int j = 0; j < jobCount; ++j)
        for (int k = 0; k < jobCount && pair[j] == -1; ++k)
            if (k != j && pair[k] == -1 && Pairs(jobs[j], jobs[k])) {
                pair[j] = k;
                pair[k] = -2;
            }
    for (int first = 0; first < count;) {
        int n = std::min(kBlock, count - first);
        for (int j = 0; j < jobCount; ++j) {
            const RawJob& job = jobs[j];
            const int at = job.mPosition + first * job.mVertSize;
            int got = 0;
            src[j] = s.PeekBytesAt(at, n * job.mVertSize, got);
            if (!src[j]) return false;
            if (got >= job.mVertSize) {
                n = std::min(n, got / job.mVertSize);
                continue;
            }
            if (!CopyAt(s, at, split[j], UsedBytes(job.mConversion))) return false;
            src[j] = split[j];
            n = 1;
        }
        if (whole[0] >= 0) {
            const RawJob &p = jobs[whole[0]], &a = jobs[whole[1]], &b = jobs[whole[2]], &w = jobs[whole[3]];
            VertexConvert::SourceVertices(src[whole[0]], p.mVertSize, src[whole[1]], a.mVertSize, src[whole[2]],
                                          b.mVertSize, src[whole[3]], w.mVertSize, p.mpDst + size_t(first) * 32, n);
            for (int k : whole)
                if (jobs[k].mpEach) jobs[k].mpEach(jobs[k].mpContext, src[k], jobs[k].mVertSize, first, n);
        }
        for (int j = 0; j < jobCount; ++j) {
            if (pair[j] >= 0) ConvertPair(jobs[j], src[j], jobs[pair[j]], src[pair[j]], first, n);
            else if (pair[j] == -1) Convert(jobs[j], src[j], first, n);
        }
        first += n;
    }
    return true;
}

bool Q5VertexBuffer::SerializePositionToBufferFloat(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                                    int dstStride, float* outFloats) {
    const char* who = "Q5VertexBuffer::SerializePositionToBufferFloat";
    if (!PlausibleCount(s, who, *this) || !CheckDestination(s, who, dst, offset, 12, dstStride)) return false;
    return ReadFloatsInto(s, who, 3, nullptr, dst, offset, dstStride, outFloats);
}

bool Q5VertexBuffer::SerializePositionToBufferFixed(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                                    int dstStride, float* outLo, float* outHi, float* outFloats) {
    const char* who = "Q5VertexBuffer::SerializePositionToBufferFixed";
    if (!PlausibleCount(s, who, *this) || !CheckDestination(s, who, dst, offset, 6, dstStride)) return false;
    // Decoded where the caller keeps the floats, else into scratch memory.
    Floats scratch(outFloats ? 0 : mNumVerts, 3);
    float* const p = outFloats ? outFloats : scratch.Get();
    if (!p || !DecodeFloats(s, who, 3, nullptr, p, 12)) return false;
    float lo = -0.5f, hi = 0.5f;
    for (int i = 0; i < mNumVerts * 3; ++i) {
        lo = std::min(lo, p[i]);
        hi = std::max(hi, p[i]);
    }
    if (outLo) *outLo = lo;
    if (outHi) *outHi = hi;
    uint32_t kBits = 0x37888889u;   // 1 / 61440 in single precision
    float k;
    std::memcpy(&k, &kBits, 4);
    const float centre = (lo + hi) * 0.5f;
    const float scale = 1.0f / ((hi - lo) * k);
    WriteEach(dst, offset, dstStride, mNumVerts, [&](int i, char* d) {
        for (int a = 0; a < 3; ++a) Put16(d + 2 * a, int(Clamp((p[3 * i + a] - centre) * scale, -32768.0f, 32767.0f)));
    });
    return true;
}

bool Q5VertexBuffer::SerializeNormalToBufferFloat(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                                  int dstStride, const float* predicted, float* outFloats) {
    const char* who = "Q5VertexBuffer::SerializeNormalToBufferFloat";
    if (!PlausibleCount(s, who, *this) || !CheckDestination(s, who, dst, offset, 12, dstStride)) return false;
    return ReadFloatsInto(s, who, 3, StoreCompressed() ? predicted : nullptr, dst, offset, dstStride, outFloats);
}

bool Q5VertexBuffer::SerializeNormalToBufferFixed(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                                  int dstStride, const float* predicted, float* outFloats) {
    const char* who = "Q5VertexBuffer::SerializeNormalToBufferFixed";
    if (!PlausibleCount(s, who, *this) || !CheckDestination(s, who, dst, offset, 3, dstStride)) return false;
    if (!StoreCompressed()) {
        if (mVertSize < 12) {
            ConsoleMessage(0) << who << ": " << s.GetName() << ": vertices of " << mVertSize << " bytes hold no 3 floats\n";
            return false;
        }
        // One pass from the file's bytes into the component (and the caller's floats).
        return ConvertRaw(s, who, 12, dst, offset, dstStride, outFloats, VertexConvert::NormalBytes);
    }
    // Decoded and converted a run at a time.
    Locked out(dst, offset, dstStride);
    ComponentSink<3, NormalBytes> sink(out, outFloats);
    if (predicted) return PackedStream::ReadPairs(s, who, PackedStream::eNormals, mNumVerts, predicted, sink);
    return PackedStream::ReadPositions(s, who, mNumVerts, sink);
}

bool Q5VertexBuffer::SerializeUVToBufferFloat(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                              int dstStride, float* outFloats) {
    const char* who = "Q5VertexBuffer::SerializeUVToBufferFloat";
    if (!PlausibleCount(s, who, *this) || !CheckDestination(s, who, dst, offset, 8, dstStride)) return false;
    return ReadFloatsInto(s, who, 2, nullptr, dst, offset, dstStride, outFloats);
}

bool Q5VertexBuffer::RawUVToFixed(MetaStream& s, const char* who, Q5VertexBuffer* dst, int offset, int dstStride,
                                  float range, float* outFloats) {
    if (mVertSize < 8) {
        ConsoleMessage(0) << who << ": " << s.GetName() << ": vertices of " << mVertSize << " bytes hold no 2 floats\n";
        return false;
    }
    const int start = s.Tell();
    const size_t size = size_t(mVertSize), stride = size_t(dstStride);
    // The shorts are written at the scale a range holding every value has (1)
    // while looking for a value outside it; only then is the stream walked again
    // for the largest magnitudes and written at their scale.
    auto write = [&](float su, float sv, bool& outside, float* keep) {
        const float ku = 1.0f / (range * su), kv = 1.0f / (range * sv);
        const bool locked = dst->Lock();
        char* const base = locked ? static_cast<char*>(dst->mpData) + offset : nullptr;
        bool over = false;
        const bool ok = ForEachRawRun(s, who, 8, [&](const char* src, int first, int count) {
            if (keep)
                for (int k = 0; k < count; ++k) std::memcpy(keep + (size_t(first) + size_t(k)) * 2, src + size * size_t(k), 8);
            if (base) {
                over |= VertexConvert::UVShorts(src, int(size), base + size_t(first) * stride, int(stride), count, ku, kv, range);
                return;
            }
            for (int k = 0; k < count; ++k, src += size)
                over |= (int(std::fabs(FloatAt(src)) > range) | int(std::fabs(FloatAt(src + 4)) > range)) != 0;
        });
        if (locked) dst->Unlock();
        outside = over;
        return ok;
    };
    float mu = range, mv = range;   // the largest magnitudes, at least the range
    bool outside = false;
    if (!write(mu / range, mv / range, outside, outFloats)) return false;
    if (outside) {
        s.Seek(start);
        const bool measured = ForEachRawRun(s, who, 8, [&](const char* src, int, int count) {
            VertexConvert::UVMagnitudes(src, int(size), count, mu, mv);
        });
        s.Seek(start);
        if (!measured || !write(mu / range, mv / range, outside, nullptr)) return false;
    }
    mUVScaleU = mu / range;
    mUVScaleV = mv / range;
    return true;
}

bool Q5VertexBuffer::SerializeUVToBufferFixed(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                              int dstStride, float range, float* outFloats) {
    const char* who = "Q5VertexBuffer::SerializeUVToBufferFixed";
    if (!PlausibleCount(s, who, *this) || !CheckDestination(s, who, dst, offset, 4, dstStride)) return false;
    if (!StoreCompressed()) return RawUVToFixed(s, who, dst, offset, dstStride, range, outFloats);
    // Written at scale 1 as decoded; only when a value lies outside the range
    // are the floats (kept, or decoded again) measured and written at their scale.
    const int start = s.Tell();
    {
        Locked out(dst, offset, dstStride);
        UVShorts shorts;
        shorts.mRange = range;
        shorts.mK = 1.0f / (range * 1.0f);
        ComponentSink<2, UVShorts&> sink(out, outFloats, shorts);
        if (!PackedStream::ReadPairs(s, who, PackedStream::eUVs, mNumVerts, nullptr, sink)) return false;
        if (!shorts.mbOutside) {
            mUVScaleU = mUVScaleV = 1.0f;
            return true;
        }
    }
    const int end = s.Tell();
    Floats scratch(outFloats ? 0 : mNumVerts, 2);
    float* const uv = outFloats ? outFloats : scratch.Get();
    if (!uv) return false;
    if (!outFloats) {
        s.Seek(start);
        if (!DecodeFloats(s, who, 2, nullptr, uv, 8)) return false;
    }
    s.Seek(end);
    float ku, kv;
    ScaleUVs(uv, mNumVerts, range, mUVScaleU, mUVScaleV, ku, kv);
    WriteEach(dst, offset, dstStride, mNumVerts, [&](int i, char* d) {
        PutScaledUV(d, uv + 2 * i, ku, kv);
    });
    return true;
}

bool Q5VertexBuffer::SerializeWeightToBuffer(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                             int dstStride) {
    const char* who = "Q5VertexBuffer::SerializeWeightToBuffer";
    if (!PlausibleCount(s, who, *this) || !CheckDestination(s, who, dst, offset, 8, dstStride)) return false;
    if (StoreCompressed()) {
        Locked out(dst, offset, dstStride);
        ComponentSink<2, CopyFloats<2>> sink(out, nullptr);
        return PackedStream::ReadPairs(s, who, PackedStream::eWeights, mNumVerts, nullptr, sink);
    }
    // Three weights a vertex; the third is implied by the other two.
    if (mVertSize < 8) {
        ConsoleMessage(0) << who << ": " << s.GetName() << ": weights of " << mVertSize << " bytes hold no two floats\n";
        return false;
    }
    return ConvertRaw(s, who, 8, dst, offset, dstStride, nullptr, [](const char* src, int ss, char* d, int ds, int count) {
        VertexConvert::Copy(src, ss, d, ds, count, 8);
    });
}

bool Q5VertexBuffer::SerializeSingleIndexToBuffer(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                                  int dstStride) {
    const char* who = "Q5VertexBuffer::SerializeSingleIndexToBuffer";
    if (!CheckRaw(s, eRawSingleIndex, dst, offset, dstStride)) return false;
    return ConvertRaw(s, who, 1, dst, offset, dstStride, nullptr, IndexFloats);
}

bool Q5VertexBuffer::SerializeAlphaToBuffer(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                            int dstStride) {
    const char* who = "Q5VertexBuffer::SerializeAlphaToBuffer";
    if (!CheckRaw(s, eRawAlpha, dst, offset, dstStride)) return false;
    return ConvertRaw(s, who, 4, dst, offset, dstStride, nullptr, [](const char* src, int ss, char* d, int ds, int count) {
        VertexConvert::Copy(src, ss, d, ds, count, 4);
    });
}

bool Q5VertexBuffer::SerializeAlphaAsColorToBuffer(MetaStream& s, D3DMesh*, Q5VertexBuffer* dst, int offset,
                                                   int dstStride) {
    const char* who = "Q5VertexBuffer::SerializeAlphaAsColorToBuffer";
    if (!CheckRaw(s, eRawAlphaAsColor, dst, offset, dstStride)) return false;
    return ConvertRaw(s, who, 4, dst, offset, dstStride, nullptr, AlphaColors);
}

namespace {

struct PackedRule {
    const char* who;
    int dstBytes;   // -1: a stream dropped, with no destination
    int kind;       // the pair kind, -1 for positions
};
const PackedRule kPackedRules[] = {
    {"Q5VertexBuffer::SerializePositionToBufferFloat", 12, -1},
    {"Q5VertexBuffer::SerializePositionToBufferFixed", 6, -1},
    {"Q5VertexBuffer::SerializeNormalToBufferFloat", 12, PackedStream::eNormals},
    {"Q5VertexBuffer::SerializeNormalToBufferFixed", 3, PackedStream::eNormals},
    {"Q5VertexBuffer::SerializeUVToBufferFloat", 8, PackedStream::eUVs},
    {"Q5VertexBuffer::SerializeUVToBufferFixed", 4, PackedStream::eUVs},
    {"Q5VertexBuffer::SerializeWeightToBuffer", 8, PackedStream::eWeights},
    {"Q5VertexBuffer::PositionDecompress", -1, -1},
    {"Q5VertexBuffer::NormalDecompress", -1, PackedStream::eNormals},
    {"Q5VertexBuffer::UVDecompress", -1, PackedStream::eUVs},
    {"Q5VertexBuffer::WeightDecompress", -1, PackedStream::eWeights},
};

// Drops keep nothing.
struct NoSink final : PackedStream::Sink {
    void Put(int, int, const float*) override {}
};

}  // namespace

String Q5VertexBuffer::LocatePacked(MetaStream& s, int reader, Q5VertexBuffer* dst, int offset, int dstStride,
                                    PackedRead& read) {
    read.mReader = reader;
    read.mpFault = nullptr;
    read.mbOutside = false;
    if (reader < 0 || reader > ePackedDropWeights) return "no such reader";
    const PackedRule& rule = kPackedRules[reader];
    read.mpWho = rule.who;
    if (rule.dstBytes >= 0) {
        if (!PlausibleCount(s, *this)) return String::Format("%d vertices do not fit the file", mNumVerts);
        String fault = DestinationFault(dst, offset, rule.dstBytes, dstStride);
        if (!fault.empty()) return fault;
    } else {
        read.mpDst = nullptr;
        read.mpKeep = nullptr;
    }
    const char* fault = rule.kind < 0
                            ? PackedStream::LocatePositions(s, mNumVerts, read.mBlock)
                            : PackedStream::LocatePairs(s, PackedStream::PairKind(rule.kind), mNumVerts, read.mBlock);
    return fault ? String(fault) : String();
}

void Q5VertexBuffer::DecodePacked(PackedRead& read) {
    char* const base = read.mbLater ? nullptr : read.mpDst;
    const size_t stride = size_t(read.mDstStride);
    const PackedStream::Block& block = read.mBlock;
    const float* predicted = read.mpPredicted;
    switch (read.mReader) {
    case ePackedPositionFloat: {
        ComponentSink<3, CopyFloats<3>> sink(base, stride, read.mpKeep);
        read.mpFault = PackedStream::Decode(block, nullptr, sink);
        break;
    }
    case ePackedPositionFixed: {
        float* const p = read.mpKeep;
        ComponentSink<3, CopyFloats<3>> sink(nullptr, 0, p);
        read.mpFault = p ? PackedStream::Decode(block, nullptr, sink) : "no memory to decode the positions";
        if (read.mpFault) break;
        const int n = block.GetCount();
        float lo = -0.5f, hi = 0.5f;
        for (int i = 0; i < n * 3; ++i) {
            lo = std::min(lo, p[i]);
            hi = std::max(hi, p[i]);
        }
        read.mLo = lo;
        read.mHi = hi;
        uint32_t kBits = 0x37888889u;   // 1 / 61440 in single precision
        float k;
        std::memcpy(&k, &kBits, 4);
        const float centre = (lo + hi) * 0.5f;
        const float scale = 1.0f / ((hi - lo) * k);
        char* d = base;   // null when the buffer did not lock: decoded, not written
        for (int i = 0; d && i < n; ++i, d += stride)
            for (int a = 0; a < 3; ++a) Put16(d + 2 * a, int(Clamp((p[3 * i + a] - centre) * scale, -32768.0f, 32767.0f)));
        break;
    }
    case ePackedNormalFloat:
    case ePackedNormalFixed:
        if (read.mUnpacked.deltas) {
            read.mpFault = PackedStream::Unpack(block, read.mUnpacked);
        } else if (read.mReader == ePackedNormalFixed) {
            ComponentSink<3, NormalBytes> sink(base, stride, read.mpKeep);
            read.mpFault = PackedStream::Decode(block, predicted, sink);
        } else {
            ComponentSink<3, CopyFloats<3>> sink(base, stride, read.mpKeep);
            read.mpFault = PackedStream::Decode(block, predicted, sink);
        }
        break;
    case ePackedUVFloat:
    case ePackedWeight: {
        ComponentSink<2, CopyFloats<2>> sink(base, stride, read.mpKeep);
        read.mpFault = PackedStream::Decode(block, nullptr, sink);
        break;
    }
    case ePackedUVFixed: {
        UVShorts shorts;
        shorts.mRange = read.mRange;
        shorts.mK = 1.0f / (read.mRange * 1.0f);
        ComponentSink<2, UVShorts&> sink(base, stride, read.mpKeep, shorts);
        read.mpFault = PackedStream::Decode(block, nullptr, sink);
        read.mbOutside = shorts.mbOutside;
        break;
    }
    default: {
        // A prediction changes values, not the bits read: drops decode without one.
        NoSink none;
        read.mpFault = PackedStream::Decode(block, nullptr, none);
        break;
    }
    }
}

bool Q5VertexBuffer::ConvertPacked(const PackedRead& read, int first, int count) {
    char* const d = read.mpDst ? read.mpDst + size_t(first) * size_t(read.mDstStride) : nullptr;
    const size_t stride = size_t(read.mDstStride);
    if (!d) return false;
    switch (read.mReader) {
    case ePackedPositionFloat: CopyFloats<3>().Run(read.mpKeep + size_t(first) * 3, count, d, stride); return false;
    case ePackedUVFloat:
    case ePackedWeight: CopyFloats<2>().Run(read.mpKeep + size_t(first) * 2, count, d, stride); return false;
    case ePackedUVFixed: {
        UVShorts shorts;
        shorts.mRange = read.mRange;
        shorts.mK = 1.0f / (read.mRange * 1.0f);
        shorts.Run(read.mpKeep + size_t(first) * 2, count, d, stride);
        return shorts.mbOutside;
    }
    default: return false;
    }
}

namespace {

constexpr int kNormalRun = 64;

// The angles of vertices [i, i + m) (m at most kNormalRun) to vectors, into
// the kept floats and the component.
void PutPackedNormals(const Q5VertexBuffer::PackedRead& read, int i, int m, const float* angles) {
    float normals[3 * kNormalRun];
    float* const out = read.mpKeep ? read.mpKeep + size_t(i) * 3 : normals;
    SphericalToNormals(angles, m, out);
    char* const base = read.mpDst;
    if (!base) return;
    const size_t stride = size_t(read.mDstStride);
    if (read.mReader == Q5VertexBuffer::ePackedNormalFixed) NormalBytes().Run(out, m, base + size_t(i) * stride, stride);
    else CopyFloats<3>().Run(out, m, base + size_t(i) * stride, stride);
}

}  // namespace

void Q5VertexBuffer::FormPackedNormals(const PackedRead& read, int first, int count, const float* previous) {
    float angles[2 * kNormalRun], last[2] = {};
    for (int i = first; i < first + count; i += kNormalRun) {
        const int m = std::min(kNormalRun, first + count - i);
        // Past the first run the previous pair is the last one formed.
        PackedStream::Apply(read.mUnpacked, read.mpPredicted, i, m, i == first ? previous : last, angles);
        last[0] = angles[2 * m - 2];
        last[1] = angles[2 * m - 1];
        PutPackedNormals(read, i, m, angles);
    }
}

bool Q5VertexBuffer::FinishPacked(PackedRead& read) {
    if (read.mReader == ePackedUVFloat) mUVScaleU = mUVScaleV = 1.0f;
    if (read.mReader != ePackedUVFixed || read.mpFault) return true;
    if (!read.mbOutside) {
        mUVScaleU = mUVScaleV = 1.0f;
        return true;
    }
    // Measured on the floats (kept, or decoded again) and written at their scale.
    Floats scratch(read.mpKeep ? 0 : mNumVerts, 2);
    float* const uv = read.mpKeep ? read.mpKeep : scratch.Get();
    if (!uv) return false;
    if (!read.mpKeep) {
        ComponentSink<2, CopyFloats<2>> sink(nullptr, 0, uv);
        if (PackedStream::Decode(read.mBlock, nullptr, sink)) return false;
    }
    const float range = read.mRange;
    float ku, kv;
    ScaleUVs(uv, mNumVerts, range, mUVScaleU, mUVScaleV, ku, kv);
    char* d = read.mpDst;
    for (int i = 0; d && i < mNumVerts; ++i, d += read.mDstStride) {
        PutScaledUV(d, uv + 2 * i, ku, kv);
    }
    return true;
}

bool Q5VertexBuffer::PositionDecompress(MetaStream& s, D3DMesh*, float* out, int stride) {
    return PackedStream::ReadPositions(s, "Q5VertexBuffer::PositionDecompress", mNumVerts, out, stride);
}

bool Q5VertexBuffer::NormalDecompress(MetaStream& s, D3DMesh*, const float* predicted, bool, float* out,
                                      int stride) {
    return PackedStream::ReadPairs(s, "Q5VertexBuffer::NormalDecompress", PackedStream::eNormals, mNumVerts,
                                   predicted, out, stride);
}

bool Q5VertexBuffer::UVDecompress(MetaStream& s, D3DMesh*, bool, float* out, int stride) {
    return PackedStream::ReadPairs(s, "Q5VertexBuffer::UVDecompress", PackedStream::eUVs, mNumVerts, nullptr, out,
                                   stride);
}

bool Q5VertexBuffer::WeightDecompress(MetaStream& s, D3DMesh*, bool, float* out, int stride) {
    return PackedStream::ReadPairs(s, "Q5VertexBuffer::WeightDecompress", PackedStream::eWeights, mNumVerts,
                                   nullptr, out, stride);
}

void Q5VertexBuffer::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Q5VertexBuffer, mNumVerts);
    META_MEMBER(pDesc, Q5VertexBuffer, mVertSize);
    META_MEMBER(pDesc, Q5VertexBuffer, mType);
    META_MEMBER(pDesc, Q5VertexBuffer, mFlags);
}
