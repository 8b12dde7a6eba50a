// The stream every resource and save game is stored in: a header of version
// records (each registered type's member layout), then the serialized objects.
//
// Layout (little-endian):
//   u32 magic "EMS1", u32 header version 1, u32 header flags 0, u32 record count,
//   records { u64 type symbol, u32 layout CRC, u32 member count,
//             members { String name, u64 type symbol, u32 flags } },
//   then the body: one or more top-level objects, nothing after them.
// A block is a u32 size that counts itself, then its content; files that
// report no blocking carry no size words. A Symbol is its 8 bytes, followed
// by its text as a String when the file carries debug strings.
//
// Writing composes the body in memory; Close writes header and body. Reading
// works from a window over the file, so positions are file positions.
#pragma once

#include <cassert>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Containers/Ptr.h"
#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/StreamInterface.h"

class MetaClassDescription;
class SerializedVersionInfo;
class SymbolTable;

// An allocator whose growth leaves new elements unset, for byte buffers in
// which every byte is written before it is read.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
// A written stream's bytes (MetaStream::Close(StreamBytes&)).
using StreamBytes = std::vector<char, UnsetAllocator<char>>;

class MetaStream {
public:
    enum Mode { eMetaStream_Read = 0, eMetaStream_Write = 1 };
    enum ErrorBits {
        eMetaStreamError_IO = 0x1,           // short read or write
        eMetaStreamError_Corrupt = 0x2,      // not a meta stream, damaged header or body
        eMetaStreamError_UnknownType = 0x4,  // a type symbol this program does not know
    };
    static constexpr uint32_t kMagic = 0x31534D45;  // bytes "EMS1"
    static constexpr uint32_t kHeaderVersion = 1;
    static constexpr uint32_t kMaxVersionRecords = 65536;
    static constexpr int kMaxNesting = 256;
    // Items read without data allowed: this many, plus two per byte of the file.
    static constexpr int64_t kReadItemAllowance = 1 << 16;

    // Opening by name goes through the object model's record
    // (GetObjectModelServices().mMetaStream), which the engine's ConnectServices
    // points at the file system (tools and tests set their own); unset, no
    // named file opens.
    struct Services {
        Service<StreamInterface*(const String& name, int fileMode)> mOpenFile;
        // Close gets `keep` false for a written file whose bytes did not all get
        // written: the file system drops them and leaves any older file as it was.
        // It answers whether the file closed (and, when kept, is in place); unset,
        // a file counts as closed.
        Service<bool(StreamInterface* file, bool keep)> mCloseFile;

        // The two from functions of a concrete file type (the file system's
        // files): what open made, close gets back as that type. A close that
        // takes no `keep` keeps every file; one that answers nothing always succeeds.
        template <class Open, class Close>
        static Services Of(Open open, Close close) {
            using File = std::remove_pointer_t<std::invoke_result_t<Open&, const String&, int>>;
            Services s;
            s.mOpenFile = [open](const String& name, int mode) -> StreamInterface* { return open(name, mode); };
            s.mCloseFile = [close](StreamInterface* stream, bool keep) -> bool {
                File* file = static_cast<File*>(stream);
                if constexpr (std::is_invocable_v<Close&, File*, bool>) {
                    return close(file, keep);
                } else if constexpr (std::is_same_v<std::invoke_result_t<Close&, File*>, bool>) {
                    return close(file);
                } else {
                    close(file);
                    return true;
                }
            };
            return s;
        }
    };

    static void Initialize();
    static void Shutdown();
    // A named file opened and closed as Open by name does it (null: none).
    static StreamInterface* OpenNamedFile(const String& name, int fileMode);
    static void CloseNamedFile(StreamInterface* file);

    MetaStream();
    ~MetaStream();
    MetaStream(const MetaStream&) = delete;
    MetaStream& operator=(const MetaStream&) = delete;

    // Mode 0 reads the named file, starting at the byte offset when above 0,
    // and checks the header; mode 1 writes into memory, the file at Close.
    // False after a console message; a bad header leaves error bit 0x2.
    bool Open(const String& name, int mode, int offset = 0, int flag = 0);
    // The same on a file the caller keeps open; its name becomes the stream's.
    // Writing puts the stream at the file's position when it is closed.
    bool Open(Ptr<StreamInterface> file, int mode, int offset = 0);
    // Reading: true when nothing went wrong. Writing: writes header and body,
    // true when both were written completely.
    bool Close();
    // Writing a stream opened by name: header and body appended to bytes, and
    // no file written. False (bytes as they were) after a write error. Into
    // empty bytes the stream hands over its own storage when it can, uncopied.
    bool Close(StreamBytes& bytes);

    int  GetMode() const { return mMode; }
    bool IsRead() const { return mMode == eMetaStream_Read; }
    bool IsWrite() const { return mMode == eMetaStream_Write; }
    bool IsOpen() const { return mbOpen; }
    const String& GetName() const { return mName; }
    Ptr<StreamInterface> GetFile() const { return mpFile; }

    // Reading: the file position (header included). Writing: the body position.
    int  Tell() const;
    void Seek(int position);
    // Bytes left before the end of the innermost open block, else of the data.
    int  GetBytesRemaining() const;
    // Whether count elements of at least minBytes each can still be read; when
    // not, marks the stream corrupt and reports the type.
    bool CheckCount(int count, int minBytes, const char* typeName);

    int  GetErrorBits() const { return mErrorBits; }
    void SetErrorBits(int bits);
    void ClearErrorBits() { mErrorBits = 0; }

    bool HasDebugStrings() const { return mbDebugStrings; }
    bool HasBlocking() const { return mbBlocking; }
    SymbolTable* GetSymbolTable() const;

    // A write-back mark; this platform takes no action on it.
    void SetWriteback() { mbWriteback = true; }
    bool IsWriteback() const { return mbWriteback; }

    // Primitives: reading fills the variable, writing stores it. Reads past the
    // data give zeros and mark the stream (0x1|0x2); later reads do nothing.
    void serialize_uint8(uint8_t& v) { Primitive(&v, 1); }
    void serialize_int8(int8_t& v) { Primitive(&v, 1); }
    void serialize_uint16(uint16_t& v) { Primitive(&v, 2); }
    void serialize_int16(int16_t& v) { Primitive(&v, 2); }
    void serialize_uint32(uint32_t& v) { Primitive(&v, 4); }
    void serialize_int(int& v) { Primitive(&v, 4); }
    void serialize_uint64(uint64_t& v) { Primitive(&v, 8); }
    void serialize_int64(int64_t& v) { Primitive(&v, 8); }
    void serialize_float(float& v) { Primitive(&v, 4); }
    void serialize_double(double& v) { Primitive(&v, 8); }
    // One byte, '1' or '0'; reading gives true only for '1'.
    void serialize_bool(bool& v);
    void serialize_bytes(void* buffer, int count);
    // Reading: the next bytes in one piece, at most count of them (their number
    // in got), where they already lie: the read window, which is the file's own
    // memory when it keeps its bytes there. Nothing is consumed (Advance does).
    // Null, got 0, at the end of the data, after an error, or when writing.
    const char* PeekBytes(int count, int& got);
    // Reading: the bytes at a file position, as PeekBytes, where the file
    // keeps them in its own memory; the read position does not move. Null
    // where the file has no such memory, past the data, or after an error.
    const char* PeekBytesAt(int position, int count, int& got);
    // u32 length, then the bytes.
    void serialize_String(String& s);
    // The 8 bytes, then the debug text when the file carries debug strings.
    void serialize_Symbol(Symbol& sym);
    // A String present only when the file carries debug strings.
    void serialize_DebugString(String& s);
    // Reading: passes over a String (u32 length, bytes) without keeping it,
    // with the checks serialize_String makes.
    void SkipString();
    void Advance(int count);
    // Writing: room for count bytes at the write position, to be filled in
    // place (SpanWriter) and then taken with Wrote(bytes used, at most count).
    // Null when reading, or (error bit 0x1) when the body would pass 2 GB.
    char* WriteSpace(int count) {
        if (mMode != eMetaStream_Write || count < 0) return nullptr;
        if ((size_t)mWritePos + (size_t)count > mWriteRoom && !GrowBody(count)) return nullptr;
        return mpWriteAt + mWritePos;
    }
    void Wrote(int count) {
        assert(mMode == eMetaStream_Write && count >= 0 && (size_t)mWritePos + (size_t)count <= mWriteRoom);
        mWritePos += count;
    }

    void BeginBlock();
    // Closes the innermost block: writing stores its size; reading moves to
    // its end. A read past the end is reported once per type (unless it has
    // class flag 0x400000) and marks the stream corrupt; false then.
    bool EndBlock(const MetaClassDescription* pDesc = nullptr);
    void SkipToEndOfCurrentBlock();

    // The stream's version record of the class, or null.
    const SerializedVersionInfo* GetStreamVersion(const MetaClassDescription* pDesc) const;
    // Writing: records the class's compiled layout for the header (once per class).
    void AddVersionInfo(MetaClassDescription* pDesc);

    // Items a read makes without reading data for them: the stored members an
    // older layout visits (a hostile header can make them multiply) and the
    // elements of never-serialized types. They are counted; past what the data
    // can account for the stream is marked corrupt and this is false.
    bool CountReadItems(int count = 1);

    // True the first time the stream is asked about the key: a layout
    // difference is reported once per file, not once per object.
    bool FirstReport(const String& key) { return mReported.insert(key).second; }

    // Nesting of the generic walk; beyond kMaxNesting a read fails as corrupt.
    bool EnterNesting();
    void LeaveNesting() { --mNesting; }
    int  GetNesting() const { return mNesting; }

private:
    struct Block { int start; int end; };

    void Primitive(void* v, int n) {
        if (mMode == eMetaStream_Write) Write(v, n);
        else Read(v, n);
    }
    void Read(void* dst, int n) {
        if (mReadPos + n <= mReadLen && !mErrorBits) {
            std::memcpy(dst, mpWindow + mReadPos, n);
            mReadPos += n;
        } else {
            ReadSlow(dst, n);
        }
    }
    void Write(const void* src, int n) {
        if ((size_t)mWritePos + (size_t)n <= mWriteRoom) {
            std::memcpy(mpWriteAt + mWritePos, src, n);
            mWritePos += n;
        } else {
            WriteSlow(src, n);
        }
    }
    void ReadSlow(void* dst, int n);
    void WriteSlow(const void* src, int n);
    bool FillWindow(int position);
    // Room for count more bytes at the write position; false (error bit 0x1)
    // when the body would pass 2 GB.
    bool GrowBody(int count);
    int  BodySize() const { return std::max(mBodyEnd, mWritePos); }
    bool ReadHeader();
    void AppendHeader(std::vector<char>& bytes) const;
    void StartBody();
    void ReleaseBody();
    static void KeepHeaderRoom(size_t size);
    bool OpenRead(int offset);
    void ResetState();
    int  DataLimit() const;

    static constexpr int kWindowSize = 64 * 1024;

    int    mMode = eMetaStream_Read;
    bool   mbOpen = false;
    bool   mbOwnsFile = false;       // opened by name: closed through the file system
    bool   mbDebugStrings = true;
    bool   mbBlocking = true;
    bool   mbWriteback = false;
    int    mErrorBits = 0;
    int    mNesting = 0;
    int64_t mReadItems = 0;
    String mName;
    Ptr<StreamInterface> mpFile;

    // Reading: a window over the file; positions are file positions. The
    // window is the file's own memory where it has the bytes in one piece,
    // else a copy in mpReadBuf (at most kWindowSize bytes, no more than the
    // file holds).
    std::unique_ptr<char[]> mpReadBuf;
    const char* mpWindow = nullptr;
    int mWindowStart = 0;
    int mReadPos = 0;
    int mReadLen = 0;
    int mDataEnd = 0;

    // Writing: the body in memory, after room for the header. The room is
    // as large as the last written stream's header, so that a writer of the
    // same records again gets header and body in one piece without a copy.
    StreamBytes mBody;            // its size is the room allocated, header room included
    size_t mHeaderRoom = 0;
    char*  mpWriteAt = nullptr;   // the body's first byte
    size_t mWriteRoom = 0;        // bytes allocated from there
    int    mWritePos = 0;         // body position
    int    mBodyEnd = 0;          // bytes written before the last Seek

    std::vector<Block> mBlocks;
    std::vector<std::unique_ptr<SerializedVersionInfo>> mStreamVersions;   // read from the header
    std::unordered_map<uint64_t, const SerializedVersionInfo*> mVersionsByType;
    std::vector<MetaClassDescription*> mWrittenClasses;                    // header order
    std::unordered_set<std::string> mReported;
};
