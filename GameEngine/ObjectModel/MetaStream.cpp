// Meta streams: the header of version records, bounded primitives over a read
// window or a write buffer, and blocks.
#include "ObjectModel/MetaStream.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <mutex>
#include <set>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/IntrinsicTypes.h"
#include "ObjectModel/MetaClassDescription.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/SerializedVersionInfo.h"

namespace {
// Header bytes, little-endian.
struct HeaderWriter {
    std::vector<char>& bytes;
    void Put(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        bytes.insert(bytes.end(), c, c + n);
    }
    void U32(uint32_t v) { Put(&v, 4); }
    void U64(uint64_t v) { Put(&v, 8); }
    void Str(const String& s) {
        U32((uint32_t)s.size());
        Put(s.data(), s.size());
    }
};

// The window before any bytes are read into it: never null, so that reading
// no bytes copies from a valid address.
const char* NoBytes() {
    static const char sNone[1] = {};
    return sNone;
}

// True the first time a type overruns a block in any stream.
bool FirstOverrunReport(const String& typeName) {
    static std::mutex sLock;
    static std::set<String> sReported;
    std::lock_guard<std::mutex> g(sLock);
    return sReported.insert(typeName).second;
}
}  // namespace

// Named files open through the hooks the engine connects (ConnectServices).
static const MetaStream::Services& FileSystem() { return GetObjectModelServices().mMetaStream; }

static StreamInterface* OpenThroughFileSystem(const String& name, int fileMode) {
    return FileSystem().mOpenFile(name, fileMode);
}

static bool CloseThroughFileSystem(StreamInterface* file, bool keep) {
    return !FileSystem().mCloseFile || FileSystem().mCloseFile(file, keep);
}


StreamInterface* MetaStream::OpenNamedFile(const String& name, int fileMode) {
    return OpenThroughFileSystem(name, fileMode);
}

void MetaStream::CloseNamedFile(StreamInterface* file) {
    if (file) CloseThroughFileSystem(file, true);
}

void MetaStream::Initialize() {}

void MetaStream::Shutdown() { GetObjectModelServices().mMetaStream = Services(); }

// The storage of a written stream, kept for the next one: writers such as a
// save write the same sizes again and again, and fresh memory costs a page
// fault per page. The header size goes with it, as the next body's room.
namespace {
struct SpareWriteStorage {
    std::mutex lock;
    StreamBytes body;
    size_t headerRoom = 0;
};
SpareWriteStorage& Spare() {
    static SpareWriteStorage* sSpare = new SpareWriteStorage();   // lives through static teardown
    return *sSpare;
}
constexpr size_t kMaxSpareBody = size_t(8) << 20;
constexpr size_t kFirstBodyRoom = 64 * 1024;
constexpr size_t kMaxHeaderRoom = 64 * 1024;
}  // namespace

MetaStream::MetaStream() = default;

MetaStream::~MetaStream() {
    if (mbOpen) Close();
    ReleaseBody();
}

void MetaStream::StartBody() {
    {
        SpareWriteStorage& spare = Spare();
        std::lock_guard<std::mutex> g(spare.lock);
        mBody.swap(spare.body);
        mHeaderRoom = spare.headerRoom;
    }
    // Unset bytes: growing costs no fill.
    mBody.resize(std::max(mBody.capacity(), mHeaderRoom + kFirstBodyRoom));
    mpWriteAt = mBody.data() + mHeaderRoom;
    mWriteRoom = mBody.size() - mHeaderRoom;
    mWritePos = mBodyEnd = 0;
}

void MetaStream::ReleaseBody() {
    if (mBody.capacity() > 0 && mBody.capacity() <= kMaxSpareBody) {
        SpareWriteStorage& spare = Spare();
        std::lock_guard<std::mutex> g(spare.lock);
        if (mBody.capacity() > spare.body.capacity()) spare.body.swap(mBody);
    }
    StreamBytes().swap(mBody);
    mpWriteAt = nullptr;
    mWriteRoom = 0;
    mWritePos = mBodyEnd = 0;
}

bool MetaStream::GrowBody(int count) {
    const int64_t need = (int64_t)mWritePos + count;
    if (mMode != eMetaStream_Write || !mpWriteAt || need > INT32_MAX) {
        if (mMode == eMetaStream_Write && mpWriteAt) SetErrorBits(eMetaStreamError_IO);
        return false;
    }
    if ((size_t)need <= mWriteRoom) return true;
    // Moved with one copy: the allocator's element-wise moves are no faster than bytes.
    StreamBytes grown;
    // The room never passes INT32_MAX, so the fast checks against it also keep the position an int.
    grown.resize(mHeaderRoom + std::min<size_t>(INT32_MAX, std::max((size_t)need, 2 * mWriteRoom)));
    std::memcpy(grown.data() + mHeaderRoom, mpWriteAt, (size_t)BodySize());
    mBody.swap(grown);
    mpWriteAt = mBody.data() + mHeaderRoom;
    mWriteRoom = mBody.size() - mHeaderRoom;
    return true;
}

void MetaStream::ResetState() {
    mbOpen = false;
    mbOwnsFile = false;
    mbDebugStrings = true;
    mbBlocking = true;
    mbWriteback = false;
    mErrorBits = 0;
    mNesting = 0;
    mReadItems = 0;
    mName.clear();
    mpFile = nullptr;
    mWindowStart = mReadPos = mReadLen = mDataEnd = 0;
    mpWindow = mpReadBuf ? mpReadBuf.get() : NoBytes();
    ReleaseBody();
    mBlocks.clear();
    mStreamVersions.clear();
    mVersionsByType.clear();
    mReported.clear();
    mWrittenClasses.clear();
}

// --- Opening and closing

bool MetaStream::Open(const String& name, int mode, int offset, int) {
    if (mbOpen) Close();
    ResetState();
    mName = name;
    mMode = mode == eMetaStream_Write ? eMetaStream_Write : eMetaStream_Read;
    if (mMode == eMetaStream_Write) {
        StartBody();
        mbOpen = true;
        return true;
    }
    StreamInterface* file = OpenThroughFileSystem(name, eFileMode_Read);
    if (!file) {
        ConsoleMessage(0) << "MetaStream::Open: Could not open \"" << name << "\"\n";
        return false;
    }
    mpFile = file;
    mbOwnsFile = true;
    return OpenRead(offset);
}

bool MetaStream::Open(Ptr<StreamInterface> file, int mode, int offset) {
    if (mbOpen) Close();
    ResetState();
    if (!file) {
        ConsoleMessage(0) << "MetaStream::Open: no file\n";
        return false;
    }
    mpFile = file;
    mName = file->GetFilename();
    mMode = mode == eMetaStream_Write ? eMetaStream_Write : eMetaStream_Read;
    mbBlocking = file->HasBlocking();
    mbDebugStrings = file->HasDebugStrings();
    if (mMode == eMetaStream_Write) {
        StartBody();
        mbOpen = true;
        return true;
    }
    return OpenRead(offset);
}

bool MetaStream::OpenRead(int offset) {
    mbBlocking = mpFile->HasBlocking();
    mbDebugStrings = mpFile->HasDebugStrings();
    mDataEnd = (int)std::clamp<int64_t>(mpFile->FileSize(), 0, INT_MAX);   // positions are int
    // Made when a window is first copied (a file that keeps its bytes in
    // memory needs none).
    mpReadBuf.reset();
    mpWindow = NoBytes();
    mbOpen = true;
    const int start = offset > 0 ? offset : 0;
    if (start > mDataEnd || !FillWindow(start) || !ReadHeader()) {
        mErrorBits |= eMetaStreamError_Corrupt;
        const int bits = mErrorBits;
        ConsoleMessage(0) << "MetaStream::Open: \"" << mName << "\" is not a meta stream or its header is damaged\n";
        Close();
        mErrorBits = bits;
        return false;
    }
    return true;
}

bool MetaStream::Close() {
    if (!mbOpen) return false;
    bool ok = mErrorBits == 0;
    StreamInterface* owned = mbOwnsFile ? mpFile.get() : nullptr;
    if (mMode == eMetaStream_Write) {
        StreamInterface* target = mpFile.get();
        if (!target) owned = target = OpenThroughFileSystem(mName, eFileMode_Write);
        if (!target) {
            ConsoleMessage(0) << "MetaStream::Close: Could not open \"" << mName << "\" for writing\n";
            ok = false;
        } else {
            std::vector<char> header;
            AppendHeader(header);
            const int size = BodySize();
            ok = target->Write(header.data(), (int)header.size()) == (int)header.size() && ok;
            ok = (size == 0 || target->Write(mpWriteAt, size) == size) && ok;
            KeepHeaderRoom(header.size());
            // Most bytes reach the disk only at the close (a full disk shows there).
            if (owned) {
                ok = CloseThroughFileSystem(owned, ok) && ok;
                owned = nullptr;
            }
            if (!ok) ConsoleMessage(0) << "MetaStream::Close: \"" << mName << "\" was not written completely\n";
        }
    }
    mpFile = nullptr;
    if (owned) CloseThroughFileSystem(owned, true);
    const int bits = mErrorBits;
    const int mode = mMode;
    const String name = mName;
    ResetState();
    mErrorBits = bits;   // stays readable after Close
    mMode = mode;
    mName = name;
    return ok;
}

// --- Header

bool MetaStream::ReadHeader() {
    // Stored members name base types by symbol: they are known before any
    // record is read, whatever else has been registered so far.
    static std::atomic<int> sIntrinsicsGeneration{-1};
    if (const int generation = MetaClassDescription::GetGeneration(); sIntrinsicsGeneration.load() != generation) {
        MetaRegisterIntrinsicTypes();
        sIntrinsicsGeneration.store(generation);
    }
    uint32_t magic = 0, version = 0, flags = 0, count = 0;
    serialize_uint32(magic);
    serialize_uint32(version);
    serialize_uint32(flags);
    serialize_uint32(count);
    if (mErrorBits || magic != kMagic || version != kHeaderVersion || flags != 0) return false;
    // A record takes at least 16 bytes and a member at least 16.
    if (count > kMaxVersionRecords || (int64_t)count * 16 > GetBytesRemaining()) return false;
    // The members are read into storage kept by the thread, and kept by the
    // stream only for a record that differs from this program's layout: a
    // record as compiled is the compiled one, so most loads allocate nothing here.
    thread_local std::vector<SerializedVersionInfo::MemberDesc> tMembers;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t typeSymbol = 0;
        uint32_t versionCrc = 0, members = 0;
        serialize_uint64(typeSymbol);
        serialize_uint32(versionCrc);
        serialize_uint32(members);
        if (mErrorBits || (int64_t)members * 16 > GetBytesRemaining()) return false;
        if (tMembers.size() < members) tMembers.resize(members);
        for (uint32_t j = 0; j < members; ++j) {
            SerializedVersionInfo::MemberDesc& m = tMembers[j];
            serialize_String(m.mName);
            serialize_uint64(m.mTypeSymbolCrc);
            serialize_uint32(m.mFlags);
        }
        if (mErrorBits) return false;
        if (mVersionsByType.count(typeSymbol)) continue;  // of two records of one type the first counts
        MetaClassDescription* d = MetaClassDescription::FindMetaClassDescription(typeSymbol);
        const SerializedVersionInfo* compiled = d ? SerializedVersionInfo::RetrieveCompiledVersionInfo(d) : nullptr;
        if (compiled && compiled->mVersionCrc == versionCrc && compiled->mMembers.size() == members) {
            mVersionsByType.emplace(typeSymbol, compiled);
            continue;
        }
        auto info = std::make_unique<SerializedVersionInfo>();
        info->mTypeSymbolCrc = typeSymbol;
        info->mVersionCrc = versionCrc;
        info->mMembers.assign(tMembers.begin(), tMembers.begin() + members);
        if (d) info->mTypeName = d->GetToolDescriptionName();
        mVersionsByType.emplace(typeSymbol, info.get());
        mStreamVersions.push_back(std::move(info));
    }
    return true;
}

bool MetaStream::Close(StreamBytes& bytes) {
    if (!mbOpen || mMode != eMetaStream_Write || mpFile) return false;
    const bool ok = mErrorBits == 0;
    if (ok) {
        std::vector<char> header;
        AppendHeader(header);
        const size_t size = (size_t)BodySize();
        if (bytes.empty() && header.size() == mHeaderRoom) {
            // The header fills the room before the body: the storage is the file.
            std::memcpy(mBody.data(), header.data(), header.size());
            mBody.resize(mHeaderRoom + size);
            bytes.swap(mBody);
        } else {
            const size_t at = bytes.size();
            bytes.resize(at + header.size() + size);
            std::memcpy(bytes.data() + at, header.data(), header.size());
            if (size) std::memcpy(bytes.data() + at + header.size(), mpWriteAt, size);
        }
        KeepHeaderRoom(header.size());
    }
    const int bits = mErrorBits;
    const String name = mName;
    ResetState();
    mErrorBits = bits;
    mMode = eMetaStream_Write;
    mName = name;
    return ok;
}

void MetaStream::AppendHeader(std::vector<char>& bytes) const {
    HeaderWriter h{bytes};
    h.U32(kMagic);
    h.U32(kHeaderVersion);
    h.U32(0);
    h.U32((uint32_t)mWrittenClasses.size());
    for (MetaClassDescription* d : mWrittenClasses) {
        const SerializedVersionInfo* info = SerializedVersionInfo::RetrieveCompiledVersionInfo(d);
        h.U64(info->mTypeSymbolCrc);
        h.U32(info->mVersionCrc);
        h.U32((uint32_t)info->mMembers.size());
        for (const SerializedVersionInfo::MemberDesc& m : info->mMembers) {
            h.Str(m.mName);
            h.U64(m.mTypeSymbolCrc);
            h.U32(m.mFlags);
        }
    }
}

const SerializedVersionInfo* MetaStream::GetStreamVersion(const MetaClassDescription* pDesc) const {
    if (!pDesc) return nullptr;
    auto it = mVersionsByType.find(pDesc->mHash);
    return it == mVersionsByType.end() ? nullptr : it->second;
}

void MetaStream::AddVersionInfo(MetaClassDescription* pDesc) {
    if (mMode != eMetaStream_Write || mVersionsByType.count(pDesc->mHash)) return;
    mVersionsByType.emplace(pDesc->mHash, SerializedVersionInfo::RetrieveCompiledVersionInfo(pDesc));
    mWrittenClasses.push_back(pDesc);
}

// --- Positions and errors

int MetaStream::Tell() const { return mMode == eMetaStream_Write ? mWritePos : mWindowStart + mReadPos; }

// The next written stream makes room for a header of this size before its body.
void MetaStream::KeepHeaderRoom(size_t size) {
    if (size > kMaxHeaderRoom) return;
    SpareWriteStorage& spare = Spare();
    std::lock_guard<std::mutex> g(spare.lock);
    spare.headerRoom = size;
}

void MetaStream::Seek(int position) {
    if (mMode == eMetaStream_Write) {
        mBodyEnd = BodySize();
        mWritePos = std::clamp(position, 0, mBodyEnd);
        return;
    }
    if (position < 0 || position > mDataEnd) {
        SetErrorBits(eMetaStreamError_Corrupt);
        return;
    }
    if (position >= mWindowStart && position <= mWindowStart + mReadLen) {
        mReadPos = position - mWindowStart;
    } else {
        mWindowStart = position;
        mReadPos = mReadLen = 0;
    }
}

int MetaStream::DataLimit() const {
    for (auto it = mBlocks.rbegin(); it != mBlocks.rend(); ++it)
        if (it->end >= 0) return it->end;
    return mDataEnd;
}

int MetaStream::GetBytesRemaining() const {
    if (mMode == eMetaStream_Write) return INT32_MAX;
    return std::max(0, DataLimit() - Tell());
}

bool MetaStream::CheckCount(int count, int minBytes, const char* typeName) {
    if (mMode == eMetaStream_Write) return count >= 0;
    if (mErrorBits) return false;
    if (count >= 0 && (int64_t)count * std::max(minBytes, 1) <= GetBytesRemaining()) return true;
    SetErrorBits(eMetaStreamError_Corrupt);
    ConsoleMessage(0) << "MetaStream::CheckCount: " << count << " elements of \"" << (typeName ? typeName : "")
                      << "\" do not fit in what remains of \"" << mName << "\"\n";
    return false;
}

void MetaStream::SetErrorBits(int bits) {
    // A reader that hits any error treats the rest of the stream as damaged.
    if (mMode == eMetaStream_Read && bits) bits |= eMetaStreamError_Corrupt;
    mErrorBits |= bits;
}

SymbolTable* MetaStream::GetSymbolTable() const { return mpFile ? mpFile->GetSymbolTable() : nullptr; }

bool MetaStream::CountReadItems(int count) {
    if (mMode == eMetaStream_Write) return true;
    mReadItems += std::max(count, 0);
    if (mReadItems <= kReadItemAllowance + 2 * (int64_t)mDataEnd) return true;
    if (!mErrorBits) {
        SetErrorBits(eMetaStreamError_Corrupt);
        ConsoleMessage(0) << "MetaStream::CountReadItems: \"" << mName
                          << "\" asks for more members and elements than it holds\n";
    }
    return false;
}

bool MetaStream::EnterNesting() {
    if (++mNesting <= kMaxNesting) return true;
    --mNesting;
    if (mMode == eMetaStream_Read && !mErrorBits) {
        SetErrorBits(eMetaStreamError_Corrupt);
        ConsoleMessage(0) << "MetaStream::EnterNesting: objects nested too deeply in \"" << mName << "\"\n";
    }
    return false;
}

// --- Reading and writing bytes

bool MetaStream::FillWindow(int position) {
    const int want = std::min(kWindowSize, mDataEnd - position);
    mWindowStart = position;
    mReadPos = mReadLen = 0;
    mpWindow = mpReadBuf ? mpReadBuf.get() : NoBytes();
    if (want <= 0) return want == 0;
    int got = 0;
    // No copy: the window is as much of the file's memory as it holds in one
    // piece, which may be more or less than kWindowSize bytes.
    if (const char* view = mpFile->GetContiguousBytes(position, mDataEnd - position, got); view && got > 0) {
        mpWindow = view;
        mReadLen = std::min(got, mDataEnd - position);
        return true;
    }
    // Uninitialized: every byte is read from the file before it is used.
    if (!mpReadBuf) mpReadBuf.reset(new char[(size_t)std::max(1, std::min(kWindowSize, mDataEnd))]);
    mpWindow = mpReadBuf.get();
    mpFile->Seek(position, eSeek_Begin);
    got = mpFile->Read(mpReadBuf.get(), want);
    mReadLen = std::max(0, got);
    return got == want;
}

const char* MetaStream::PeekBytes(int count, int& got) {
    got = 0;
    if (mMode != eMetaStream_Read || mErrorBits || !mpFile || count <= 0) return nullptr;
    const int64_t left = int64_t(mDataEnd) - Tell();
    if (left <= 0) return nullptr;
    if (mReadPos >= mReadLen && !FillWindow(Tell()) && mReadLen == 0) return nullptr;
    got = int(std::min<int64_t>({count, left, mReadLen - mReadPos}));
    return got > 0 ? mpWindow + mReadPos : nullptr;
}

const char* MetaStream::PeekBytesAt(int position, int count, int& got) {
    got = 0;
    if (mMode != eMetaStream_Read || mErrorBits || !mpFile || count <= 0 || position < 0 || position >= mDataEnd)
        return nullptr;
    const int want = std::min(count, mDataEnd - position);
    int lent = 0;
    const char* view = mpFile->GetContiguousBytes(position, want, lent);
    if (!view || lent <= 0) return nullptr;
    got = std::min(lent, want);
    return view;
}

void MetaStream::ReadSlow(void* dst, int n) {
    char* out = static_cast<char*>(dst);
    const int64_t pos = Tell();
    if (mErrorBits || n < 0 || !mpFile || pos + n > mDataEnd) {
        if (n > 0) std::memset(out, 0, n);
        if (!mErrorBits) SetErrorBits(eMetaStreamError_IO | eMetaStreamError_Corrupt);
        return;
    }
    int rest = n;
    for (;;) {
        const int inWindow = std::max(0, std::min(rest, mReadLen - mReadPos));
        if (inWindow > 0) std::memcpy(out, mpWindow + mReadPos, inWindow);
        mReadPos += inWindow;
        out += inWindow;
        rest -= inWindow;
        if (rest == 0) return;
        if (rest >= kWindowSize) break;
        // A window over the file's memory may end early: refill until done.
        if (!FillWindow(Tell()) || mReadLen == 0) {
            std::memset(out, 0, rest);
            SetErrorBits(eMetaStreamError_IO);
            return;
        }
    }
    {
        const int at = Tell();
        mpFile->Seek(at, eSeek_Begin);
        const int got = mpFile->Read(out, rest);
        mWindowStart = at + std::max(0, got);
        mReadPos = mReadLen = 0;
        if (got != rest) {
            std::memset(out + std::max(0, got), 0, rest - std::max(0, got));
            SetErrorBits(eMetaStreamError_IO);
        }
    }
}

void MetaStream::WriteSlow(const void* src, int n) {
    if (n <= 0 || !GrowBody(n)) return;
    std::memcpy(mpWriteAt + mWritePos, src, n);
    mWritePos += n;
}

void MetaStream::serialize_bool(bool& v) {
    uint8_t c = v ? '1' : '0';
    serialize_uint8(c);
    v = c == '1';
}

void MetaStream::serialize_bytes(void* buffer, int count) {
    if (count < 0) {
        SetErrorBits(eMetaStreamError_Corrupt);
        return;
    }
    Primitive(buffer, count);
}

void MetaStream::serialize_String(String& s) {
    uint32_t len = (uint32_t)s.size();
    serialize_uint32(len);
    if (mMode == eMetaStream_Write) {
        Write(s.data(), (int)len);
        return;
    }
    if (len > (uint32_t)GetBytesRemaining()) {
        s.clear();
        if (!mErrorBits) {
            SetErrorBits(eMetaStreamError_Corrupt);
            ConsoleMessage(0) << "MetaStream::serialize_String: a String of " << len << " bytes does not fit in \""
                              << mName << "\"\n";
        }
        return;
    }
    s.resize(len);
    Read(s.data(), (int)len);
}

void MetaStream::SkipString() {
    if (mMode == eMetaStream_Write) return;
    uint32_t len = 0;
    serialize_uint32(len);
    if (len > (uint32_t)GetBytesRemaining()) {
        if (!mErrorBits) {
            SetErrorBits(eMetaStreamError_Corrupt);
            ConsoleMessage(0) << "MetaStream::serialize_String: a String of " << len << " bytes does not fit in \""
                              << mName << "\"\n";
        }
        return;
    }
    Advance((int)len);
}

void MetaStream::serialize_Symbol(Symbol& sym) {
    uint64_t crc = sym.GetCRC();
    serialize_uint64(crc);
    sym.SetCRC(crc);
    if (!mbDebugStrings) return;
    // The text read back is not kept: a symbol is its number.
    if (mMode == eMetaStream_Read) {
        SkipString();
        return;
    }
    const std::string_view text = sym.GetToolStringView();
    uint32_t len = (uint32_t)text.size();
    Write(&len, 4);
    if (len) Write(text.data(), (int)len);
}

void MetaStream::serialize_DebugString(String& s) {
    if (mbDebugStrings) serialize_String(s);
}

void MetaStream::Advance(int count) {
    if (count <= 0) return;
    if (mMode == eMetaStream_Write) {
        static const char kZeros[256] = {};
        for (int left = count; left > 0; left -= (int)sizeof(kZeros))
            Write(kZeros, std::min(left, (int)sizeof(kZeros)));
        return;
    }
    if ((int64_t)Tell() + count > mDataEnd) {
        SetErrorBits(eMetaStreamError_IO | eMetaStreamError_Corrupt);
        return;
    }
    Seek(Tell() + count);
}

// --- Blocks

void MetaStream::BeginBlock() {
    const int start = Tell();
    if (!mbBlocking) {
        mBlocks.push_back({start, -1});
        return;
    }
    if (mMode == eMetaStream_Write) {
        uint32_t placeholder = 0;
        Write(&placeholder, 4);
        mBlocks.push_back({start, 0});
        return;
    }
    const int limit = DataLimit();
    uint32_t size = 0;
    serialize_uint32(size);
    if (!mErrorBits && (size < 4 || (int64_t)start + size > limit)) {
        SetErrorBits(eMetaStreamError_Corrupt);
        ConsoleMessage(0) << "MetaStream::BeginBlock: bad block size " << size << " at " << start << " in \"" << mName
                          << "\"\n";
    }
    mBlocks.push_back({start, mErrorBits ? start : start + (int)size});
}

bool MetaStream::EndBlock(const MetaClassDescription* pDesc) {
    assert(!mBlocks.empty());
    if (mBlocks.empty()) return false;
    const Block b = mBlocks.back();
    mBlocks.pop_back();
    if (b.end < 0) return true;
    if (mMode == eMetaStream_Write) {
        const uint32_t size = (uint32_t)(Tell() - b.start);
        if (mpWriteAt && (size_t)b.start + 4 <= (size_t)BodySize()) std::memcpy(mpWriteAt + b.start, &size, 4);
        return true;
    }
    if (mErrorBits) return false;
    const int pos = Tell();
    if (pos > b.end && !(pDesc && (pDesc->mFlags & MetaFlag_NoSizeCheck))) {
        const String typeName = pDesc ? pDesc->GetToolDescriptionName() : String("MetaStream");
        if (FirstOverrunReport(typeName))
            ConsoleMessage(0) << typeName << ": read past end of block\n";
        SetErrorBits(eMetaStreamError_Corrupt);
        Seek(b.end);
        return false;
    }
    if (pos != b.end) Seek(b.end);
    return true;
}

void MetaStream::SkipToEndOfCurrentBlock() {
    if (mMode != eMetaStream_Read || mBlocks.empty() || mBlocks.back().end < 0 || mErrorBits) return;
    Seek(mBlocks.back().end);
}
