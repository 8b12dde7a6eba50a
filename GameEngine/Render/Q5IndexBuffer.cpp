// Index buffers: moving the GL name, index access, the data after the header
// (raw or packed) and the 32-bit files.
#include "Render/Q5IndexBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Foundation/ConsoleBase.h"
#include "Foundation/TempBuffer.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "Render/VertexConvert.h"
#include "Render/VertexDecompress.h"

void Q5IndexBuffer::Init() {
    mGLBuffer = 0;
    mbLocked = false;
    mFormat = kFormatIndex16;
    mNumIndicies = 0;
    mBytesPerIndex = 0;
    mpLocked = nullptr;
}

Q5IndexBuffer::~Q5IndexBuffer() { Free(); }

Q5IndexBuffer::Q5IndexBuffer(Q5IndexBuffer&& other) noexcept : Q5RenderResource() {
    Init();
    *this = std::move(other);
}

Q5IndexBuffer& Q5IndexBuffer::operator=(Q5IndexBuffer&& other) noexcept {
    if (this == &other) return *this;
    Free();
    mGLBuffer = other.mGLBuffer;
    mbLocked = other.mbLocked;
    mFormat = other.mFormat;
    mNumIndicies = other.mNumIndicies;
    mBytesPerIndex = other.mBytesPerIndex;
    mpLocked = other.mpLocked;
    mFlags = other.mFlags;
    mUsage = other.mUsage;
    mpShadow = other.mpShadow;
    SetEstimatedVramUsage(other.GetEstimatedVramUsage());
    other.mGLBuffer = 0;
    other.mpShadow = nullptr;
    other.Free();
    return *this;
}

uint32_t Q5IndexBuffer::GetIndexValue(int i) const {
    if (!mpLocked || i < 0 || i >= mNumIndicies) return 0;
    if (mBytesPerIndex == 2) return static_cast<const uint16_t*>(mpLocked)[i];
    if (mBytesPerIndex == 4) return static_cast<const uint32_t*>(mpLocked)[i];
    return 0;
}

void Q5IndexBuffer::SetIndexValue(int i, uint32_t value) {
    if (!mpLocked || i < 0 || i >= mNumIndicies) return;
    if (mBytesPerIndex == 2) static_cast<uint16_t*>(mpLocked)[i] = uint16_t(value);
    else if (mBytesPerIndex == 4) static_cast<uint32_t*>(mpLocked)[i] = value;
}

bool Q5IndexBuffer::Decompress(MetaStream& stream, uint16_t* out) {
    return PackedStream::ReadIndices(stream, "Q5IndexBuffer::Decompress", mNumIndicies, out);
}

bool Q5IndexBuffer::CheckRead(MetaStream& stream) {
    mbLocked = mpLocked != nullptr;
    const int count = mNumIndicies;
    const bool packed = mFlags.mFlags & 1u;
    if (mFormat != kFormatIndex16 && mFormat != kFormatIndex32) {
        ConsoleMessage(0) << "Q5IndexBuffer::Serialize: " << stream.GetName() << ": unknown index format " << mFormat
                          << "\n";
        return false;
    }
    const int fileBytes = (mFormat == kFormatIndex16 || packed) ? 2 : 4;
    if (count < 0 || int64_t(count) * 4 > 0x7FFFFFFF ||
        (!packed && int64_t(count) * fileBytes > stream.GetBytesRemaining()) ||
        (packed && int64_t(count) > int64_t(stream.GetBytesRemaining()) * 8 + 1)) {
        ConsoleMessage(0) << "Q5IndexBuffer::Serialize: " << stream.GetName() << ": " << count
                          << " indices do not fit the file\n";
        return false;
    }
    return true;
}

bool Q5IndexBuffer::LocatePacked(MetaStream& stream, PackedStream::Block& block) {
    if (!CheckRead(stream)) return false;
    const int count = mNumIndicies;
    if (count > 0 && !(CreateIndexBuffer(count, kFormatIndex16, eIBUsage_Static) && Lock())) {
        Free();
        return false;
    }
    if (count == 0) CreateIndexBuffer(0, kFormatIndex16, eIBUsage_Static);
    if (const char* fault = PackedStream::LocateIndices(stream, count, block)) {
        PackedStream::Report(stream, "Q5IndexBuffer::Decompress", fault);
        Unlock();
        Free();
        return false;
    }
    return true;
}

bool Q5IndexBuffer::Serialize(MetaStream& stream, void** outIndices, std::vector<uint32_t>* outCopy,
                             int64_t* outLargest) {
    if (outIndices) *outIndices = nullptr;
    if (outLargest) *outLargest = -1;
    if (outCopy) outCopy->clear();
    if (stream.IsWrite()) {
        // Only the raw form is written.
        if (mNumIndicies <= 0) return true;
        if (!Lock()) return false;
        stream.serialize_bytes(mpLocked, mNumIndicies * mBytesPerIndex);
        return Unlock();
    }
    const int count = mNumIndicies;
    const bool packed = mFlags.mFlags & 1u;
    if (!CheckRead(stream)) return false;
    // Packed data holds 16-bit values whatever the format says.
    const int fileBytes = (mFormat == kFormatIndex16 || packed) ? 2 : 4;
    if (count == 0) return CreateIndexBuffer(0, kFormatIndex16, eIBUsage_Static);
    if (!packed && !outIndices && (fileBytes == 2 || SupportsIndex32())) return ReadRaw(stream, count, fileBytes, outCopy, outLargest);
    if (packed && !outIndices) {
        // Decoded straight into the buffer and the caller's copy.
        bool ok = CreateIndexBuffer(count, kFormatIndex16, eIBUsage_Static) && Lock();
        if (ok && outCopy) outCopy->resize(size_t(count));
        if (ok)
            ok = PackedStream::ReadIndices(stream, "Q5IndexBuffer::Decompress", count, static_cast<uint16_t*>(mpLocked),
                                           outCopy ? outCopy->data() : nullptr);
        if (!Unlock()) ok = false;
        if (!ok) {
            Free();
            if (outCopy) outCopy->clear();
        }
        return ok;
    }
    // The indices stay in the caller's temporary memory for prediction.
    void* data = Thread::ExistsTempBuffer() ? Thread::AllocTempBuffer(count * fileBytes) : nullptr;
    TempBuffer* fallback = data ? nullptr : new TempBuffer(count * fileBytes);
    if (fallback) data = fallback->Get();
    bool ok = data != nullptr;
    if (ok && packed) ok = Decompress(stream, static_cast<uint16_t*>(data));
    else if (ok) {
        const int before = stream.GetErrorBits();
        stream.serialize_bytes(data, count * fileBytes);
        ok = stream.GetErrorBits() == before;
        if (!ok) ConsoleMessage(0) << "Q5IndexBuffer::Serialize: " << stream.GetName() << ": indices cut short\n";
    }
    int bytes = fileBytes;
    if (ok && fileBytes == 4 && !SupportsIndex32()) {
        // Narrowed when every index fits 16 bits, else refused.
        uint32_t* wide = static_cast<uint32_t*>(data);
        uint16_t* narrow = static_cast<uint16_t*>(data);
        for (int i = 0; i < count && ok; ++i) ok = wide[i] <= 0xFFFF;
        if (!ok)
            ConsoleMessage(0) << "Q5IndexBuffer::Serialize: " << stream.GetName()
                              << ": 32-bit indices above 65535 cannot be drawn here\n";
        for (int i = 0; i < count && ok; ++i) narrow[i] = uint16_t(wide[i]);
        bytes = 2;
    }
    if (ok) ok = CreateIndexBuffer(count, bytes == 2 ? kFormatIndex16 : kFormatIndex32, eIBUsage_Static);
    if (ok && Lock()) {
        std::memcpy(mpLocked, data, size_t(count) * size_t(bytes));
        ok = Unlock();
    } else if (ok) {
        ok = false;
    }
    if (!ok) Free();
    if (ok && outCopy) {
        outCopy->resize(size_t(count));
        for (int i = 0; i < count; ++i)
            (*outCopy)[size_t(i)] = bytes == 2 ? static_cast<const uint16_t*>(data)[i] : static_cast<const uint32_t*>(data)[i];
    }
    if (ok && outIndices && !fallback) *outIndices = data;
    delete fallback;
    return ok;
}

namespace {

// count indices of `bytes` bytes each, at any alignment, copied as they are to
// dst and appended to out (when given) as 32 bits, through a small buffer so
// the vector is never zero-filled first; returns the largest.
uint32_t CopyOut(const char* p, char* dst, std::vector<uint32_t>* out, int count, int bytes) {
    uint32_t wide[1024];
    uint32_t top = 0;
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, 1024);
        if (bytes == 2) {
            top = std::max(top, VertexConvert::CopyIndices16(p, dst, out ? wide : nullptr, n));
        } else {
            std::memcpy(dst, p, size_t(n) * 4);
            std::memcpy(wide, p, size_t(n) * 4);
            top = std::max(top, VertexConvert::Largest(wide, size_t(n)));
        }
        if (out) out->insert(out->end(), wide, wide + n);
        p += size_t(n) * size_t(bytes);
        dst += size_t(n) * size_t(bytes);
        done += n;
    }
    return top;
}

}  // namespace

bool Q5IndexBuffer::ReadRaw(MetaStream& stream, int count, int bytes, std::vector<uint32_t>* outCopy,
                            int64_t* outLargest) {
    // Straight from the file's bytes into the GL buffer (and the caller's copy), a piece at a time.
    bool ok = CreateIndexBuffer(count, bytes == 2 ? kFormatIndex16 : kFormatIndex32, eIBUsage_Static) && Lock();
    if (outCopy) outCopy->reserve(size_t(count));
    const int before = stream.GetErrorBits();
    char* out = static_cast<char*>(mpLocked);
    uint32_t top = 0;
    for (int done = 0; ok && done < count;) {
        int got = 0;
        const char* p = stream.PeekBytes((count - done) * bytes, got);
        int n = got / bytes;
        char one[4];
        if (n == 0) {
            // An index split between two pieces of the file.
            stream.serialize_bytes(one, bytes);
            if (stream.GetErrorBits() != before) break;
            p = one;
            n = 1;
        }
        top = std::max(top, CopyOut(p, out + size_t(done) * size_t(bytes), outCopy, n, bytes));
        if (p != one) stream.Advance(n * bytes);
        done += n;
    }
    if (ok && stream.GetErrorBits() != before) {
        ConsoleMessage(0) << "Q5IndexBuffer::Serialize: " << stream.GetName() << ": indices cut short\n";
        ok = false;
    }
    if (mbLocked) ok = Unlock() && ok;
    if (!ok) {
        Free();
        if (outCopy) outCopy->clear();
    } else if (outLargest) {
        *outLargest = top;
    }
    return ok;
}

void Q5IndexBuffer::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Q5IndexBuffer, mbLocked);
    META_MEMBER(pDesc, Q5IndexBuffer, mFormat);
    META_MEMBER(pDesc, Q5IndexBuffer, mNumIndicies);
    META_MEMBER(pDesc, Q5IndexBuffer, mFlags);
}
