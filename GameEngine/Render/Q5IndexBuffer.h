// Index buffers: 16-bit (format 101) or 32-bit (102) triangle indices in a GL
// element buffer. A buffer owns its GL name: it moves, it is never copied.
#pragma once

#include <cstdint>
#include <vector>

#include "ObjectModel/Flags.h"
#include "Render/Q5RenderResource.h"

class MetaClassDescription;
class MetaStream;
namespace PackedStream {
class Block;
}

enum IBUsage { eIBUsage_Static = 0, eIBUsage_Dynamic = 1 };

class Q5IndexBuffer : public Q5RenderResource {
public:
    enum { kFormatIndex16 = 101, kFormatIndex32 = 102 };

    Q5IndexBuffer() { Init(); }
    ~Q5IndexBuffer() override;
    Q5IndexBuffer(const Q5IndexBuffer&) = delete;
    Q5IndexBuffer& operator=(const Q5IndexBuffer&) = delete;
    // The other buffer's GL name, state and contents move here; it is left empty.
    Q5IndexBuffer(Q5IndexBuffer&& other) noexcept;
    Q5IndexBuffer& operator=(Q5IndexBuffer&& other) noexcept;

    void Init();
    // Records the header; with a count above 0 makes the GL buffer (static
    // usage allocates count x bytes per index now). Refuses (false, with a
    // message) a format the context cannot draw.
    bool CreateIndexBuffer(int count, int format, int usage);
    bool Lock(bool discard = false);
    bool Unlock();
    void Free();

    // Index i of the locked data as 16 or 32 bits; other sizes read 0, write nothing.
    uint32_t GetIndexValue(int i) const;
    void SetIndexValue(int i, uint32_t value);

    // The data after the header: raw indices, or packed ones when mFlags bit 0
    // is set (reading only). Reading creates the GL buffer, fills it and hands
    // back a scratch copy of the indices (valid until the caller's temporary
    // marker is reset) through outIndices when given. 32-bit files are kept
    // 32-bit where GL draws them, else narrowed when every index fits 16 bits,
    // else refused with a message.
    // outCopy, when given, receives the indices as read (32 bits each) wherever the scratch copy lives;
    // outLargest the largest index where the read found it on the way, else -1.
    bool Serialize(MetaStream& stream, void** outIndices, std::vector<uint32_t>* outCopy = nullptr,
                   int64_t* outLargest = nullptr);
    // mNumIndicies packed 16-bit indices into out.
    bool Decompress(MetaStream& stream, uint16_t* out);
    // The packed read in two steps, for a decode on another thread: the checks
    // Serialize makes, the buffer made (16-bit) and left locked, the packed
    // bytes located (false, with a message, when refused: nothing is kept).
    // The caller decodes into GetData(), then unlocks.
    bool LocatePacked(MetaStream& stream, PackedStream::Block& block);

    unsigned int GetGLBuffer() const { return mGLBuffer; }
    int GetIndexSize() const { return mBytesPerIndex; }
    bool IsLocked() const { return mbLocked; }
    void* GetData() const { return mpLocked; }

    // Whether the context draws 32-bit indices (GL_OES_element_index_uint);
    // decided when first asked, or set by tests.
    static bool SupportsIndex32();
    static void SetSupportsIndex32(int supported);   // -1: ask GL again

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    unsigned int mGLBuffer;
    bool         mbLocked;
    int          mFormat;
    int          mNumIndicies;
    int          mBytesPerIndex;
    void*        mpLocked;
    Flags        mFlags;
    int          mUsage = eIBUsage_Static;

private:
    // The header's format and count against the file; false with a message.
    // The lock flag the header brings is the writer's: this buffer's own is kept.
    bool CheckRead(MetaStream& stream);
    // Raw indices of `bytes` bytes as the buffer keeps them, read straight from the file's bytes.
    bool ReadRaw(MetaStream& stream, int count, int bytes, std::vector<uint32_t>* outCopy, int64_t* outLargest);

    void*        mpShadow = nullptr;   // CPU copy while locked, where GL cannot map
};
