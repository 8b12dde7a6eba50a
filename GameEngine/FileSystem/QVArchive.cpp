// Engine archives: parsing every format version, the table of contents as a
// directory, member files, and chunked reads with the chunk cache.
#include "FileSystem/QVArchive.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cstring>
#include <new>

#include <zlib.h>

#include "FileSystem/Blowfish.h"
#include "FileSystem/DummyFile.h"
#include "FileSystem/FileInterface_MemBuffer.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileMemory.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/FileSystemServices.h"
#include "Foundation/Q5Zlib.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/JobManager_Async.h"
#include "Foundation/SymbolTable.h"

// What this file needs of the layers above it.
static QVArchive::Services& Above() { return GetFileSystemServices().mArchive; }
std::list<QVArchive*> QVArchive::sQVArchliveList;
JobManager* QVArchive::spJobManager = nullptr;

namespace {

constexpr int kMaxTOCSize = 256 * 1024 * 1024;
constexpr long long kMaxInflateRatio = 1032;

char* AllocAligned128(size_t size) {
    return static_cast<char*>(::operator new[](size, std::align_val_t(128)));
}

void FreeAligned128(char* p) {
    if (p) ::operator delete[](p, std::align_val_t(128));
}

// Bumped whenever the archives' job queue changes, so no thread keeps a job
// set of a queue that is gone (a new one may sit at the same address).
std::atomic<unsigned> gJobManagerGeneration{0};

// This thread's job set on the archives' job queue: reads on several threads
// each wait for their own inflations only.
JobSet_Async& ThreadJobSet() {
    static JobManager_Async sOwnManager(1);
    thread_local std::unique_ptr<JobSet_Async> tSet;
    thread_local unsigned tGeneration = 0;
    const unsigned generation = gJobManagerGeneration.load(std::memory_order_acquire);
    if (!tSet || tGeneration != generation) {
        JobManager* manager = QVArchive::spJobManager ? QVArchive::spJobManager : &sOwnManager;
        tSet.reset();  // it has no jobs left: every read waits for its own
        tSet.reset(manager->CreateJobSet());
        tGeneration = generation;
    }
    return *tSet;
}

// This thread's buffer of stored chunk bytes.
char* ThreadCompressedBuffer() {
    struct Free {
        void operator()(char* p) const { FreeAligned128(p); }
    };
    thread_local std::unique_ptr<char, Free> tBuffer(AllocAligned128(QVArchive::kCompressedBufferSize));
    return tBuffer.get();
}

// A stored chunk not read (yet): neither inflated nor failed to.
constexpr int kNotRead = INT_MIN;

bool ReadInt32(FileInterface& f, int& value) {
    unsigned char b[4];
    if (f.Read(reinterpret_cast<char*>(b), 4) != 4) return false;
    value = (int)((uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24));
    return true;
}

bool WriteInt32(FileInterface& f, int value) {
    const uint32_t v = (uint32_t)value;
    const unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
    return f.Write(reinterpret_cast<const char*>(b), 4) == 4;
}

bool WriteName(FileInterface& f, const String& name) {
    return WriteInt32(f, (int)name.size()) && f.Write(name.data(), (int)name.size()) == (int)name.size();
}

// Bounds-checked reader over the table of contents.
struct TOCReader {
    const unsigned char* mpData;
    size_t mSize;
    size_t mPos = 0;

    bool Int(int& value) {
        if (mSize - mPos < 4) return false;
        const unsigned char* b = mpData + mPos;
        value = (int)((uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24));
        mPos += 4;
        return true;
    }
    bool Name(String& name) {
        int len;
        if (!Int(len) || len < 0 || (size_t)len > mSize - mPos) return false;
        name.assign(reinterpret_cast<const char*>(mpData + mPos), (size_t)len);
        mPos += (size_t)len;
        return true;
    }
};

void Decipher(void* data, int size) {
    Blowfish cipher;
    cipher.Reset();
    cipher.Decrypt(data, (unsigned)(size - size % 8));
}

void Encipher(void* data, int size) {
    Blowfish cipher;
    cipher.Reset();
    cipher.Encrypt(data, (unsigned)(size - size % 8));
}

// The most raw deflate at level 9 can produce from n bytes in one call.
unsigned long RawDeflateBound(unsigned long n) {
    z_stream s = {};
    if (deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return compressBound(n);
    const unsigned long bound = deflateBound(&s, n);
    deflateEnd(&s);
    return bound;
}

// Re-enables an archive on every exit path of a rewrite.
struct DisabledWhileRewriting {
    QVArchive& mArchive;
    explicit DisabledWhileRewriting(QVArchive& a) : mArchive(a) { mArchive.Disable(true, true, String()); }
    ~DisabledWhileRewriting() { mArchive.Disable(false, true, String()); }
};

}  // namespace

QVArchive::QVArchive() { sQVArchliveList.push_back(this); }

QVArchive::~QVArchive() {
    ClearCache();
    CloseArchiveFile();
    for (QVArchive* other : sQVArchliveList)
        if (other->mpParent == this) other->mpParent = nullptr;
    sQVArchliveList.remove(this);
}

void QVArchive::CloseArchiveFile() {
    if (!mpFile) return;
    FileInterface* file = mpFile;
    mpFile = nullptr;
    if (FileSysBase::pgFileSys) FileSysBase::pgFileSys->CloseFile(file);
    else {
        file->Close();
        delete file;
    }
}

void QVArchive::ClearCache() {
    for (CacheEntry& e : mCache) FreeAligned128(e.mpBuffer);
    for (CacheEntry& e : mKept) FreeAligned128(e.mpBuffer);
    mCache.clear();
    mKept.clear();
    mCacheIndex.clear();
    mCacheState.clear();
}

void QVArchive::MakeEmpty() {
    ClearCache();
    CloseArchiveFile();
    mFiles.clear();
    TableChanged();
    mbLowerCaseNames = true;
    mDirectoryNames.clear();
    mChunkSizes.clear();
    mChunkStarts.clear();
    mpSymbolTable.reset();
    mMode = 1;
    mDataSize = 0;
    mDataStart = 0;
}

// ---------------------------------------------------------------- reading the format

bool QVArchive::ParseHeader(FileInterface& file, int& tocSize, String& damage) {
    const long long fileSize = file.FileSize();
    int v;
    if (!ReadInt32(file, v)) return damage = "no header", false;
    mVersion = v;
    if (v <= 0) {
        tocSize = 0;  // a header-less archive: V itself is the table size, none when V <= 0
        return true;
    }
    if (v > 8) return damage = "unknown version " + String(v), false;
    int enciphered = 0, mode = 1, chunkCount = 0;
    if (!ReadInt32(file, enciphered)) return damage = "short header", false;
    mbEnciphered = enciphered != 0;
    if (v >= 2 && !ReadInt32(file, mReservedA)) return damage = "short header", false;
    if (v >= 3) {
        if (!ReadInt32(file, mode) || !ReadInt32(file, chunkCount)) return damage = "short header", false;
        if (mode != 1 && mode != 2) return damage = "unknown storage mode " + String(mode), false;
        if (chunkCount < 0 || (long long)chunkCount * 4 > fileSize) return damage = "bad chunk count", false;
        mChunkSizes.resize((size_t)chunkCount);
        for (int& s : mChunkSizes)
            if (!ReadInt32(file, s)) return damage = "short chunk table", false;
        if (!ReadInt32(file, mDataSize) || mDataSize < 0) return damage = "bad data size", false;
    }
    mMode = mode;
    int flag = 0;
    if (v >= 4 && (!ReadInt32(file, mBuildNumber) || !ReadInt32(file, mReservedB))) return damage = "short header", false;
    if (v >= 5) {
        if (!ReadInt32(file, flag)) return damage = "short header", false;
        mbDebugStripped = flag != 0;
        if (!ReadInt32(file, flag)) return damage = "short header", false;
        mbBlockingStripped = flag != 0;
    }
    if (v >= 7 && !ReadInt32(file, mChunkSizeKB)) return damage = "short header", false;
    if (mChunkSizeKB <= 0 || mChunkSizeKB > 1024) return damage = "bad chunk size", false;
    if (v >= 8) {
        char hasTable = 0;
        if (file.Read(&hasTable, 1) != 1) return damage = "short header", false;
        if (hasTable) {
            mpSymbolTable = std::make_unique<SymbolTable>();
            if (FileByteStream stream(file); !mpSymbolTable->Read(stream)) return damage = "damaged symbol table", false;
        }
    }
    if (!ReadInt32(file, tocSize) || tocSize < 0 || tocSize > kMaxTOCSize) return damage = "bad table size", false;
    return true;
}

bool QVArchive::ParseTOC(const unsigned char* toc, int size, long long dataBound, String& damage) {
    TOCReader in{toc, (size_t)size};
    int count;
    if (!in.Int(count) || count < 0) return damage = "bad directory count", false;
    const String home = FileSysBase::pgFileSys ? FileSysBase::pgFileSys->GetHomeDirName(FileSysBase::eHome_GameData) : String();
    for (int i = 0; i < count; ++i) {
        String name;
        if (!in.Name(name)) return damage = "bad directory entry", false;
        mDirectoryNames.insert(String(home + name).Lowered());
    }
    if (!in.Int(count) || count < 0) return damage = "bad file count", false;
    for (int i = 0; i < count; ++i) {
        String name;
        int reserved, offset, length;
        if (!in.Name(name) || !in.Int(reserved) || !in.Int(offset) || !in.Int(length))
            return damage = "bad file entry", false;
        if (offset < 0 || length < 0 || (long long)offset + length > dataBound)
            return damage = "file entry outside the data", false;
        mFiles.emplace(name, FileInfo{offset, length});
        NoteEntryName(name);
    }
    return true;
}

void QVArchive::NoteEntryName(const String& name) {
    TableChanged();
    if (mbLowerCaseNames && std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        mbLowerCaseNames = false;
}

bool QVArchive::InitAchive(const String& path) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    MakeEmpty();
    mName = path;
    FileSysBase* fs = FileSysBase::pgFileSys;
    FileInterface* file = nullptr;
    if (fs) {
        do file = fs->OpenFile(path.FileName(), eFileMode_Read, GetFileType());
        while (!file && DoRetry());
    }
    if (!file) {
        ConsoleMessage(0) << "Failed to open archive: \"" << path << "\".\n";
        return false;
    }
    return InitAchive(path, file);
}

bool QVArchive::InitAchive(const String& path, FileInterface* file) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    MakeEmpty();
    mName = path;
    if (!file) return false;
    mpFile = file;

    String damage;
    int tocSize = 0;
    const bool ok = ParseHeader(*file, tocSize, damage) && ReadTOC(*file, tocSize, damage);
    if (!ok) {
        ConsoleMessage(0) << "QVArchive::InitAchive: Damaged archive \"" << path << "\" (" << damage << "), treated as empty.\n";
        MakeEmpty();
        mName = path;
        return false;
    }
    FindParent();
    if (mMode == 2) PrepareChunkedReading();
    return true;
}

bool QVArchive::ReadTOC(FileInterface& file, int tocSize, String& damage) {
    const long long fileSize = file.FileSize();
    std::vector<unsigned char> toc;
    if (mVersion >= 6 && mMode == 2) {
        int packed = 0;
        if (!ReadInt32(file, packed) || packed < 0 || packed > fileSize - file.Tell()) return damage = "bad packed table size", false;
        // Raw deflate shrinks at most 1032:1, so a larger table is damage, not a reason to allocate it.
        if ((long long)tocSize > (long long)packed * kMaxInflateRatio)
            return damage = "table of " + String(tocSize) + " bytes cannot inflate from " + String(packed), false;
        std::vector<unsigned char> in((size_t)packed);
        if (file.Read(reinterpret_cast<char*>(in.data()), packed) != packed) return damage = "short table", false;
        toc.resize((size_t)tocSize);
        unsigned long outLen = (unsigned long)tocSize;
        if (Q5ZlibUncompress(toc.data(), &outLen, in.data(), (unsigned long)packed) != Z_OK || outLen != (unsigned long)tocSize)
            return damage = "table does not inflate to its size", false;
    } else {
        if ((long long)tocSize > fileSize - file.Tell()) return damage = "table larger than the file", false;
        toc.resize((size_t)tocSize);
        if (file.Read(reinterpret_cast<char*>(toc.data()), tocSize) != tocSize) return damage = "short table", false;
    }
    mDataStart = file.Tell();
    if (mbEnciphered) Decipher(toc.data(), tocSize);

    long long dataBound = mDataSize;
    if (mMode == 1) {
        dataBound = fileSize - mDataStart;
        if (dataBound < 0) return damage = "data start outside the file", false;
        if (mVersion < 3) mDataSize = (int)std::min<long long>(dataBound, 0x7fffffff);
    } else if (!CheckChunkTable(fileSize, damage)) {
        return false;
    }
    return tocSize == 0 || ParseTOC(toc.data(), tocSize, dataBound, damage);
}

bool QVArchive::CheckChunkTable(long long fileSize, String& damage) {
    const long long chunk = (long long)mChunkSizeKB * 1024;
    long long stored = 0;
    mChunkStarts.clear();
    for (int s : mChunkSizes) {
        if (s <= 0 || s > kCompressedBufferSize) return damage = "stored chunk size " + String(s) + " outside 1 to 1048576", false;
        mChunkStarts.push_back(stored);
        stored += s;
    }
    if ((long long)mChunkSizes.size() * chunk < mDataSize) return damage = "chunk table shorter than the data", false;
    if (mDataStart + stored > fileSize) return damage = "chunks beyond the end of the file", false;
    return true;
}

void QVArchive::FindParent() {
    ConsoleMessage(2) << "Looking for globals for " << mName << "\n";
    const String fileName = mName.FileName();
    for (QVArchive* other : sQVArchliveList) {
        if (!other->mbGlobal) continue;
        const String otherName = other->mName.FileName();
        const String suffix = otherName.size() > 6 ? String(otherName.substr(6)) : String();
        ConsoleMessage(0) << "Checking global archive with suffix " << suffix << "...\n";
        if (fileName.find(suffix) != String::npos) {
            ConsoleMessage(0) << "Match! Setting as parent...\n";
            mpParent = other;
            return;
        }
    }
}

void QVArchive::PrepareChunkedReading() {
    if (mCacheState.size() != mChunkSizes.size()) {
        ClearCache();
        mCacheIndex.resize(mChunkSizes.size());
        mCacheState.assign(mChunkSizes.size(), eChunkNotCached);
    }
    const long long C = (long long)mChunkSizeKB * 1024;
    const long long most = std::min<long long>((long long)mChunkSizes.size(), kMaxCacheBytes / C);
    mKeptCapacity = (int)std::max<long long>(0, most - kMaxCacheEntries);
}

void QVArchive::SetJobManager(JobManager* manager) {
    spJobManager = manager;
    gJobManagerGeneration.fetch_add(1, std::memory_order_release);
}

std::vector<int> QVArchive::GetCachedChunks() const {
    std::vector<int> chunks;
    for (const CacheEntry& e : mCache) chunks.push_back(e.mChunk);
    return chunks;
}

std::vector<int> QVArchive::GetKeptChunks() const {
    std::vector<int> chunks;
    for (const CacheEntry& e : mKept) chunks.push_back(e.mChunk);
    return chunks;
}

// ---------------------------------------------------------------- directory

Ptr<FileSys_Directory> QVArchive::FindDirectory(const String& name) {
    if (IsDisabled()) return nullptr;
    const String lower = name.Lowered();
    for (QVArchive* a = this; a; a = a->mpParent) {
        if (String(a->mName + "\\").Lowered() == lower) return a;
        if (a->mDirectoryNames.count(lower)) return this;
    }
    return nullptr;
}

FileInterface* QVArchive::OpenFile(const String& name, int mode) {
    if (IsDisabled()) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (mode == eFileMode_Write) return nullptr;
    const String lower = name.Lowered();
    // The slot's line is asked for first and arrives while the file object is made.
    if (mbNameIndexStale) BuildNameIndex();
    const size_t h = std::hash<std::string_view>()(std::string_view(lower));
    __builtin_prefetch(&mNameIndex[h & (mNameIndex.size() - 1)]);
    QVArchive_File* file = new QVArchive_File;
    file->Open(name, mode, GetFileType());
    const NameSlot* slot = FindSlot(lower, h);
    if (!slot) {
        delete file;
        return mpParent ? mpParent->OpenFile(name, mode) : nullptr;
    }
    int offset = slot->mOffset, size = slot->mSize;
    if (slot->mFlags & eSlotRepeated) {
        const auto chosen = PickEntry(lower);
        offset = chosen->second.mOffset;
        size = chosen->second.mSize;
    }
    // The member's bytes arrive while the read is set up.
    PrefetchMember(offset);
    file->SetMember(this, mDataStart + offset, size);
    return file;
}

void QVArchive::PrefetchMember(int offset) const {
    if (mMode != 2 || mChunkSizeKB <= 0) return;
    const long long C = (long long)mChunkSizeKB * 1024;
    const size_t chunk = (size_t)(offset / C);
    if (offset < 0 || chunk >= mCacheState.size() || mCacheState[chunk] == eChunkNotCached) return;
    __builtin_prefetch(mCacheIndex[chunk]->mpBuffer + offset % C);
}

void QVArchive::BuildNameIndex() const {
    const std::hash<std::string_view> hash;
    size_t slots = 16;
    while (slots < 2 * mFiles.size()) slots *= 2;
    mNameIndex.assign(slots, NameSlot{});
    mNameEntries.assign(slots, mFiles.end());
    size_t last = 0;
    for (auto it = mFiles.begin(); it != mFiles.end(); ++it) {
        if (it != mFiles.begin() && std::prev(it)->first == it->first) {
            mNameIndex[last].mFlags |= eSlotRepeated;  // the slot keeps the first of equal names
            continue;
        }
        const std::string_view key(it->first);
        const size_t h = hash(key);
        size_t i = h & (slots - 1);
        while (mNameIndex[i].mFlags & eSlotUsed) i = (i + 1) & (slots - 1);
        NameSlot& slot = mNameIndex[i];
        slot.mHash = h;
        slot.mOffset = it->second.mOffset;
        slot.mSize = it->second.mSize;
        slot.mFlags = eSlotUsed;
        slot.mLength = key.size() <= (size_t)kInlineName ? (unsigned char)key.size() : (unsigned char)kLongName;
        if (slot.mLength != kLongName) std::memcpy(slot.mName, key.data(), key.size());
        mNameEntries[i] = it;
        last = i;
    }
    mbNameIndexStale = false;
}

const QVArchive::NameSlot* QVArchive::FindSlot(const String& lowerName) const {
    if (mbNameIndexStale) BuildNameIndex();
    return FindSlot(lowerName, std::hash<std::string_view>()(std::string_view(lowerName)));
}

const QVArchive::NameSlot* QVArchive::FindSlot(const String& lowerName, size_t h) const {
    const std::string_view key(lowerName);
    const size_t mask = mNameIndex.size() - 1;
    for (size_t i = h & mask; mNameIndex[i].mFlags & eSlotUsed; i = (i + 1) & mask) {
        const NameSlot& slot = mNameIndex[i];
        if (slot.mHash != h) continue;
        const bool same = slot.mLength == kLongName
                              ? mNameEntries[i]->first == lowerName
                              : slot.mLength == key.size() && std::memcmp(slot.mName, key.data(), key.size()) == 0;
        if (same) return &slot;
    }
    return nullptr;
}

QVArchive::FileMap::const_iterator QVArchive::FindFirstEntry(const String& lowerName, bool* repeated) const {
    const NameSlot* slot = FindSlot(lowerName);
    if (!slot) return mFiles.end();
    if (repeated) *repeated = (slot->mFlags & eSlotRepeated) != 0;
    return mNameEntries[(size_t)(slot - mNameIndex.data())];
}

QVArchive::FileMap::const_iterator QVArchive::PickEntry(const String& lowerName) const {
    bool repeated = false;
    const auto first = FindFirstEntry(lowerName, &repeated);
    if (first == mFiles.end() || !repeated) return first;
    // The archive's own position: the file's in mode 1, the data stream's in mode 2.
    const long long here = (mMode == 2 ? mPosition : (mpFile ? mpFile->Tell() : 0)) - (long long)mDataStart;
    auto chosen = first;
    long long best = std::llabs(first->second.mOffset - here);
    for (auto it = std::next(first); best != 0 && it != mFiles.end() && it->first == first->first; ++it) {
        const long long d = std::llabs(it->second.mOffset - here);
        if (d < best) best = d, chosen = it;
    }
    return chosen;
}

bool QVArchive::CloseFile(FileInterface* file) {
    if (!file) return false;
    std::lock_guard<std::recursive_mutex> hold(mLock);
    file->Close();
    delete file;
    return true;
}

bool QVArchive::PrefetchFile(const String& name, int priority) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const auto it = PickEntry(name.Lowered());
    if (it == mFiles.end()) return mpParent ? mpParent->PrefetchFile(name, priority) : false;
    return PrefetchRegion(mDataStart + it->second.mOffset, it->second.mSize, priority);
}

void QVArchive::FileCopy(const String&, const String&) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
}

String QVArchive::FindFirst(const StringMask& mask) {
    if (IsDisabled()) return String();
    std::lock_guard<std::recursive_mutex> hold(mLock);
    mpFindArchive = this;
    mFindIt = mFiles.begin();
    return FindNext(mask);
}

String QVArchive::FindNext(const StringMask& mask) {
    if (IsDisabled()) return String();
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const StringMask pattern(mask.Lowered());
    const String head = pattern.LiteralHead();
    while (mpFindArchive) {
        const FileMap& files = mpFindArchive->mFiles;
        // In a lower-case table only the names starting with the mask's head can match.
        if (mpFindArchive->mbLowerCaseNames && !head.empty() && mFindIt != files.end()) {
            if (mFindIt->first.compare(head) < 0) mFindIt = files.lower_bound(head);
            else if (!mFindIt->first.StartsWith(head)) mFindIt = files.end();
        }
        if (mFindIt == files.end()) {
            mpFindArchive = mpFindArchive->mpParent;
            if (mpFindArchive) mFindIt = mpFindArchive->mFiles.begin();
            continue;
        }
        const String name = (mFindIt++)->first.Lowered();
        if (pattern == name) return name;
    }
    return String();
}

std::pair<QVArchive::FileMap::const_iterator, QVArchive::FileMap::const_iterator> QVArchive::Candidates(
    const String& mask) const {
    const String head = StringMask(mask).LiteralHead();
    if (!mbLowerCaseNames || head.empty()) return {mFiles.begin(), mFiles.end()};
    auto first = mFiles.lower_bound(head);
    auto last = first;
    while (last != mFiles.end() && last->first.StartsWith(head)) ++last;
    return {first, last};
}

void QVArchive::ResetFindFile() {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    mpFindArchive = nullptr;
}

void QVArchive::GetResourceNames(std::set<String>& names, const StringMask& mask) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const auto [first, last] = Candidates(mask.Lowered());
    for (auto it = first; it != last; ++it)
        if (mask == it->first) names.insert(it->first);
    if (mpParent) mpParent->GetResourceNames(names, mask);
}

void QVArchive::GetResourceNames(std::map<String, String>& names, const StringMask& mask) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const auto [first, last] = Candidates(mask.Lowered());
    for (auto it = first; it != last; ++it)
        if (mask == it->first) names.emplace(it->first, GetDirectoryName() + it->first);
    if (mpParent) mpParent->GetResourceNames(names, mask);
}

Ptr<FileSys_Directory> QVArchive::FindResourceDirectory(const String& name) {
    if (IsDisabled()) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const String key = name.Lowered();
    for (QVArchive* a = this; a; a = a->mpParent)
        if (a->FindFirstEntry(key) != a->mFiles.end()) return mpFile && mpFile->Validate() ? this : nullptr;
    return nullptr;
}

bool QVArchive::CompleteFileName(String& name) {
    if (IsDisabled()) return false;
    std::lock_guard<std::recursive_mutex> hold(mLock);
    return CompleteOwnFileName(name.Lowered(), name) || (mpParent && mpParent->CompleteFileName(name));
}

bool QVArchive::CompleteOwnFileName(const String& mask, String& name) const {
    const StringMask pattern(mask);
    if (mask.find_first_of("*?") == String::npos) {
        // An exact name: the first entry under it, or under another case of it
        // when the table holds upper-case names.
        if (mbLowerCaseNames) {
            auto it = FindFirstEntry(mask);
            if (it == mFiles.end()) return false;
            name = it->first;
            return true;
        }
    }
    const auto [first, last] = Candidates(mask);
    for (auto it = first; it != last; ++it) {
        if (pattern == it->first) {
            name = it->first;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- data access

int QVArchive::Seek(int offset, int whence, const char*) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (mMode == 2) {
        if (whence == eSeek_Begin) mPosition = offset;
        return mPosition;
    }
    return mpFile ? mpFile->Seek(offset, whence) : 0;
}

int QVArchive::Read(char* buffer, int count) {
    std::unique_lock<std::recursive_mutex> hold(mLock);
    if (!mpFile || count <= 0) return 0;
    if (mMode != 2) return mpFile->Read(buffer, count);
    const int at = mPosition;
    hold.unlock();
    const int got = ReadChunked(at, buffer, count);
    hold.lock();
    mPosition = at + got;
    return got;
}

bool QVArchive::PrefetchRegion(int offset, int size, int priority) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (!mpFile) return false;
    if (mMode == 2) {
        const long long chunk = (long long)mChunkSizeKB * 1024;
        const long long k = (offset - (long long)mDataStart) / chunk;
        if (k < 0 || k >= (long long)mChunkStarts.size()) return false;
        offset = (int)(mDataStart + mChunkStarts[(size_t)k]);
    }
    return mpFile->PrefetchRegion(offset, size, priority);
}

// One chunked read: the chunks it takes from the file, planned under the
// archive's lock, then read and inflated without it.
struct QVArchive::ChunkedRead {
    struct Stored {
        int mChunk;
        int mFrom, mCount;            // the part of the chunk the caller wants
        char* mpOut;                  // where that part goes
        char* mpInflated;             // where the chunk inflates whole; null: stored as it is
        bool mFillsEntry;             // mpInflated is mEntry's buffer, pinned by this read
        CacheList::iterator mEntry;
        ZlibJobResult mResult;
    };
    // A run of the stored chunks, read and inflated by one thread: a worker,
    // or the reader, which takes the runs no worker has started yet.
    struct Run {
        ChunkedRead* mpRead;
        size_t mFirst, mEnd;
        std::atomic<bool> mClaimed{false};
        bool mReadAll = true;
    };
    std::vector<Stored> mStored;
    std::vector<std::unique_ptr<char[]>> mScratch;  // chunks another read is filling
    bool mOnWorkers = false;                        // more than one inflation: they go to the job set
    QVArchive* mpArchive = nullptr;
};

int QVArchive::ReadChunked(long long position, char* buffer, int count) {
    ChunkedRead read;
    read.mpArchive = this;
    int length = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(mLock);
        const long long chunkSize = (long long)mChunkSizeKB * 1024;
        const long long offset = position - mDataStart;
        if (!mpFile || count <= 0 || offset < 0 || offset >= mDataSize || mCacheState.size() != mChunkSizes.size())
            return 0;
        length = (int)std::min<long long>(count, mDataSize - offset);
        const int firstChunk = (int)(offset / chunkSize);
        const int lastChunk = (int)((offset + length - 1) / chunkSize);
        assert(lastChunk < (int)mChunkSizes.size());
        read.mOnWorkers = InflatesMoreThanOnce(firstChunk, lastChunk);
        PlanChunkedRead(read, firstChunk, (int)(offset % chunkSize), length, buffer);
        mPosition = (int)(position + length);
    }
    if (read.mStored.empty()) return length;
    const bool readAll = ReadStoredChunks(read);
    const bool inflated = KeepInflatedChunks(read);
    return readAll && inflated ? length : 0;
}

// Copies the cached chunks out at once; the others are noted for the file.
bool QVArchive::PlanChunkedRead(ChunkedRead& read, int firstChunk, int from, int length, char* out) {
    const int chunkSize = mChunkSizeKB * 1024;
    for (int chunk = firstChunk, remaining = length; remaining > 0; ++chunk, from = 0) {
        const int take = std::min(chunkSize - from, remaining);
        assert(take > 0);
        const unsigned char state = mCacheState[(size_t)chunk];
        if (state == eChunkCached || state == eChunkKept) {
            const auto entry = mCacheIndex[(size_t)chunk];
            std::memcpy(out, entry->mpBuffer + from, (size_t)take);
            if (state == eChunkCached) mCache.splice(mCache.end(), mCache, entry);
            else PromoteKept(entry);
        } else {
            ChunkedRead::Stored stored{chunk, from, take, out, nullptr, false, mCache.end(), {kNotRead, 0}};
            if (mChunkSizes[(size_t)chunk] >= chunkSize) {
                // Stored as it is.
            } else if (from == 0 && remaining >= chunkSize) {
                stored.mpInflated = out;  // wanted whole: inflated where the caller wants it
            } else if (state == eChunkFilling) {
                read.mScratch.emplace_back(new char[(size_t)chunkSize]);
                stored.mpInflated = read.mScratch.back().get();
            } else {
                stored.mEntry = TakeCacheEntry(chunk);
                stored.mFillsEntry = true;
                stored.mpInflated = stored.mEntry->mpBuffer;
            }
            read.mStored.push_back(stored);
        }
        out += take;
        remaining -= take;
    }
    return true;
}

// A read that needs a single inflation has nothing to overlap it with, so it
// inflates on the calling thread instead of waiting for a worker; more run
// one job per chunk, spread over the workers.
bool QVArchive::InflatesMoreThanOnce(int firstChunk, int lastChunk) const {
    const int chunkSize = mChunkSizeKB * 1024;
    int inflations = 0;
    for (int i = firstChunk; i <= lastChunk && inflations < 2; ++i) {
        const unsigned char state = mCacheState[(size_t)i];
        inflations += state != eChunkCached && state != eChunkKept && mChunkSizes[(size_t)i] < chunkSize;
    }
    return inflations > 1;
}

// Every chunk inflates whole: a chunk's size, or the rest of the data.
int QVArchive::InflatedChunkSize(int chunk) const {
    const long long chunkSize = (long long)mChunkSizeKB * 1024;
    return (int)std::min<long long>(chunkSize, mDataSize - (long long)chunk * chunkSize);
}

// Reads a chunk's stored bytes at its place in the file, without moving the
// file (so without a lock) where the file reads at a position.
bool QVArchive::ReadStoredBytes(int chunk, char* dest) {
    const int packedSize = mChunkSizes[(size_t)chunk];
    const long long at = mDataStart + mChunkStarts[(size_t)chunk];
    int got = mpFile->ReadAt(at, dest, packedSize);
    if (got < 0) {
        std::lock_guard<std::recursive_mutex> hold(mLock);
        mpFile->Seek((int)at, eSeek_Begin);
        got = mpFile->Read(dest, packedSize);
    }
    if (got == packedSize) return true;
    ConsoleMessage(0) << "QVArchive::Read: "
                      << String::Format("Failed to read from archive data file. Expecting %d bytes, got %d bytes",
                                        packedSize, got)
                      << "\n";
    return false;
}

// Reads, deciphers and inflates stored chunks [first, end) on this thread,
// each whole before the next, so the thread's buffer is reused at once.
bool QVArchive::ReadStoredRun(ChunkedRead& read, size_t first, size_t end) {
    char* buffer = ThreadCompressedBuffer();
    int fill = 0;
    for (size_t i = first; i < end; ++i) {
        ChunkedRead::Stored& s = read.mStored[i];
        const int packedSize = mChunkSizes[(size_t)s.mChunk];
        // The chunk table's check keeps every stored chunk within the buffer.
        if (fill + packedSize > kCompressedBufferSize) fill = 0;
        char* src = buffer + fill;
        if (!ReadStoredBytes(s.mChunk, src)) return false;
        fill += packedSize;
        if (mbEnciphered) Decipher(src, packedSize);
        if (!s.mpInflated) {
            std::memcpy(s.mpOut, src + s.mFrom, (size_t)s.mCount);
            s.mResult.mCode = Z_OK;
            continue;
        }
        s.mResult.mCode = Q5InflateWhole(reinterpret_cast<unsigned char*>(s.mpInflated),
                                         (unsigned long)InflatedChunkSize(s.mChunk),
                                         reinterpret_cast<const unsigned char*>(src), (unsigned long)packedSize);
        if (s.mResult.mCode == Z_OK && s.mpInflated != s.mpOut)
            std::memcpy(s.mpOut, s.mpInflated + s.mFrom, (size_t)s.mCount);
    }
    return true;
}

bool QVArchive::ReadStoredChunks(ChunkedRead& read) {
    const size_t n = read.mStored.size();
    if (!read.mOnWorkers) return ReadStoredRun(read, 0, n);
    // One job per chunk, each reading its own stored bytes, so the reads of
    // the file run side by side too.
    JobSet_Async& jobs = ThreadJobSet();
    const size_t runs = n;
    std::unique_ptr<ChunkedRead::Run[]> run(new ChunkedRead::Run[runs]);
    jobs.Reset((int)runs);
    for (size_t r = 0; r < runs; ++r) {
        run[r].mpRead = &read;
        run[r].mFirst = n * r / runs;
        run[r].mEnd = n * (r + 1) / runs;
    }
    for (size_t r = 0; r < runs; ++r) {
        jobs.AddJob_Call(
            [](void* arg) {
                auto& job = *static_cast<ChunkedRead::Run*>(arg);
                if (!job.mClaimed.exchange(true))
                    job.mReadAll = job.mpRead->mpArchive->ReadStoredRun(*job.mpRead, job.mFirst, job.mEnd);
            },
            &run[r]);
    }
    // The reader does not wait idle: it takes, last first, the runs no worker has started.
    for (size_t r = runs; r-- > 0;)
        if (!run[r].mClaimed.exchange(true)) run[r].mReadAll = ReadStoredRun(read, run[r].mFirst, run[r].mEnd);
    jobs.Wait();
    bool readAll = true;
    for (size_t r = 0; r < runs; ++r) readAll = readAll && run[r].mReadAll;
    return readAll;
}

// Publishes the entries this read filled; false when a chunk did not inflate,
// whose entry (like those of chunks never read) is dropped.
bool QVArchive::KeepInflatedChunks(ChunkedRead& read) {
    bool inflateFailed = false, filled = false;
    for (const ChunkedRead::Stored& s : read.mStored) {
        if (s.mpInflated && s.mResult.mCode != Z_OK && s.mResult.mCode != kNotRead) inflateFailed = true;
        filled = filled || s.mFillsEntry;
    }
    if (filled) {
        std::lock_guard<std::recursive_mutex> hold(mLock);
        for (const ChunkedRead::Stored& s : read.mStored) {
            if (!s.mFillsEntry) continue;
            const size_t chunk = (size_t)s.mChunk;
            if (s.mResult.mCode == Z_OK) {
                s.mEntry->mPins = 0;
                mCacheState[chunk] = eChunkCached;
            } else {
                mCacheState[chunk] = eChunkNotCached;
                FreeAligned128(s.mEntry->mpBuffer);
                mCache.erase(s.mEntry);
            }
        }
    }
    if (inflateFailed)
        ConsoleMessage(0) << "QVArchive::Read: A chunk of \"" << mName << "\" does not inflate; the read fails.\n";
    return !inflateFailed;
}

QVArchive::CacheList::iterator QVArchive::TakeCacheEntry(int chunk) {
    const size_t C = (size_t)mChunkSizeKB * 1024;
    auto firstFree = [](CacheList& list) {
        auto e = list.begin();
        while (e != list.end() && e->mPins > 0) ++e;
        return e;
    };
    CacheList::iterator entry = mCache.end();
    if ((int)mCache.size() < kMaxCacheEntries) {
    } else if (mKeptCapacity == 0) {
        // The least recently used entry that no read fills gives its buffer.
        entry = firstFree(mCache);
        if (entry != mCache.end()) {
            mCacheState[(size_t)entry->mChunk] = eChunkNotCached;
            mCache.splice(mCache.end(), mCache, entry);
        }
    } else {
        DemoteOldest();
        // Past the kept chunks' room, the oldest kept one gives its buffer.
        if ((int)mKept.size() > mKeptCapacity) {
            entry = mKept.begin();
            mCacheState[(size_t)entry->mChunk] = eChunkNotCached;
            mCache.splice(mCache.end(), mKept, entry);
        }
    }
    // Every entry pinned by reads in flight: one more for a while.
    if (entry == mCache.end()) entry = mCache.insert(mCache.end(), CacheEntry{AllocAligned128(C), -1});
    entry->mChunk = chunk;
    entry->mPins = 1;
    mCacheIndex[(size_t)chunk] = entry;
    mCacheState[(size_t)chunk] = eChunkFilling;
    return entry;
}

void QVArchive::PromoteKept(CacheList::iterator entry) {
    mCache.splice(mCache.end(), mKept, entry);
    mCacheState[(size_t)entry->mChunk] = eChunkCached;
    if ((int)mCache.size() > kMaxCacheEntries) DemoteOldest();
}

void QVArchive::DemoteOldest() {
    auto victim = mCache.begin();
    while (victim != mCache.end() && victim->mPins > 0) ++victim;
    if (victim == mCache.end()) return;
    mCacheState[(size_t)victim->mChunk] = eChunkKept;
    mKept.splice(mKept.end(), mCache, victim);
}

// ---------------------------------------------------------------- writer

void QVArchive::SetChunkTable(std::vector<int> storedSizes, int dataSize) {
    mChunkSizes = std::move(storedSizes);
    mDataSize = dataSize;
    mChunkStarts.clear();
    long long at = 0;
    for (int s : mChunkSizes) {
        mChunkStarts.push_back(at);
        at += s;
    }
}

void QVArchive::AddFileEntry(const String& name, int offset, int size) {
    const String key = name.Lowered().FileName();
    mFiles.emplace(key, FileInfo{offset, size});
    NoteEntryName(key);
}

void QVArchive::AddDirectoryEntry(const String& name) { mDirectoryNames.insert(name.Lowered()); }

void QVArchive::SetSymbolTable(SymbolTable* table) { mpSymbolTable.reset(table); }

String QVArchive::StripHomePrefix(const String& dirName) const {
    const String home = FileSysBase::pgFileSys ? FileSysBase::pgFileSys->GetHomeDirName(FileSysBase::eHome_GameData).Lowered() : String();
    return !home.empty() && dirName.StartsWith(home) ? String(dirName.substr(home.size())) : dirName;
}

bool QVArchive::WriteTOC(Ptr<FileInterface> out) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (!out) return false;
    if (mMode == 1) {
        long long end = 0;
        for (const auto& [name, info] : mFiles) end = std::max<long long>(end, (long long)info.mOffset + info.mSize);
        mDataSize = (int)end;
    }
    // The table, written once to learn its size and once for real.
    auto writeTable = [&](FileInterface& f) {
        bool ok = WriteInt32(f, (int)mDirectoryNames.size());
        for (const String& dir : mDirectoryNames) ok = ok && WriteName(f, StripHomePrefix(dir).Lowered());
        ok = ok && WriteInt32(f, (int)mFiles.size());
        for (const auto& [name, info] : mFiles)
            ok = ok && WriteName(f, name.Lowered()) && WriteInt32(f, 0) && WriteInt32(f, info.mOffset) && WriteInt32(f, info.mSize);
        return ok;
    };
    DummyFile counter;
    writeTable(counter);
    const int T = counter.Tell();
    std::vector<char> table((size_t)T);
    FileInterface_MemBuffer window;
    window.SetBuffer(table.data(), T, 0, true);
    if (!writeTable(window) || window.Tell() != T) return false;
    if (mbEnciphered) Encipher(table.data(), T);

    FileInterface& f = *out;
    bool ok = WriteInt32(f, 8) && WriteInt32(f, mbEnciphered ? 1 : 0) && WriteInt32(f, mReservedA) && WriteInt32(f, mMode) &&
              WriteInt32(f, (int)mChunkSizes.size());
    for (int s : mChunkSizes) ok = ok && WriteInt32(f, s);
    ok = ok && WriteInt32(f, mDataSize) && WriteInt32(f, mBuildNumber) && WriteInt32(f, mReservedB) &&
         WriteInt32(f, mbDebugStripped ? 1 : 0) && WriteInt32(f, mbBlockingStripped ? 1 : 0) && WriteInt32(f, mChunkSizeKB);
    const char hasTable = mpSymbolTable ? 1 : 0;
    ok = ok && f.Write(&hasTable, 1) == 1;
    if (FileByteStream stream(f); ok && mpSymbolTable) ok = mpSymbolTable->Write(stream);
    ok = ok && WriteInt32(f, T);
    if (mMode == 2) {
        // A small or enciphered table may not shrink: room for the worst case.
        unsigned long packed = RawDeflateBound((unsigned long)T);
        std::vector<unsigned char> buffer((size_t)packed);
        const int err = Q5ZlibCompress(buffer.data(), &packed, reinterpret_cast<const unsigned char*>(table.data()), (unsigned long)T, 9);
        if (err != Z_OK) {
            ConsoleMessage(0) << "QVArchive::WriteTOC: Unable to compress the table of contents (" << err << ").\n";
            return false;
        }
        ok = ok && WriteInt32(f, (int)packed) && f.Write(reinterpret_cast<const char*>(buffer.data()), (int)packed) == (int)packed;
    } else {
        ok = ok && f.Write(table.data(), T) == T;
    }
    mVersion = 8;
    mDataStart = out->Tell();
    return ok;
}

bool QVArchive::ComposeArchive(Ptr<FileInterface> data, void (*progress)(float)) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (!data) return false;
    if (data->FileSize() > INT_MAX) {
        ConsoleMessage(0) << "QVArchive::ComposeArchive: The data of \"" << mName
                          << "\" is larger than an archive holds; nothing written.\n";
        return false;
    }
    if (mMode == 2) {
        long long stored = 0;
        for (int s : mChunkSizes) stored += s;
        if (stored != data->FileSize()) {
            ConsoleMessage(0) << "QVArchive::ComposeArchive: The data of \"" << mName
                              << "\" does not match its chunk table; nothing written.\n";
            return false;
        }
    } else {
        mDataSize = (int)data->FileSize();
    }
    ClearCache();
    CloseArchiveFile();
    Ptr<FileInterface> out = OpenArchiveFile(mName, eFileMode_Write, GetFileType());
    if (!out) {
        ConsoleMessage(0) << "QVArchive::ComposeArchive: Unable to write \"" << mName << "\".\n";
        return false;
    }
    const int total = (int)data->FileSize();
    bool ok = WriteTOC(out);
    data->Seek(0, eSeek_Begin);
    std::vector<char> piece(1048576);
    for (int done = 0; ok && done < total;) {
        const int want = std::min<int>((int)piece.size(), total - done);
        const int got = data->Read(piece.data(), want);
        ok = got == want && out->Write(piece.data(), got) == got;
        done += want;
        if (progress) progress(1.0f - (float)(total - done) / (float)total);
    }
    if (ok) ok = PadSaveArchive(*out);
    FileInterface* written = out.get();
    out = nullptr;
    ok = FileSysBase::pgFileSys->CloseFile(written) && ok;
    Ptr<FileInterface> reopened = OpenArchiveFile(mName, eFileMode_Read, GetFileType());
    mpFile = reopened.get();
    if (!ok || !mpFile) {
        ConsoleMessage(0) << "QVArchive::ComposeArchive: Writing \"" << mName << "\" failed.\n";
        return false;
    }
    if (mMode == 2) PrepareChunkedReading();
    return true;
}

// A user folder kept as an archive is padded to the save-game size.
bool QVArchive::PadSaveArchive(FileInterface& out) const {
    const int padTo = Above().mSaveGameSize ? Above().mSaveGameSize() : 0;
    if (mName.FileName() != "user.qvarch" || padTo <= 0) return true;
    const int size = out.Tell();
    if (size > padTo) {
        ConsoleMessage(0) << "******** Archive is bigger than pad size!\n";
        return true;
    }
    const std::vector<char> zeros(65536, 0);
    for (int left = padTo - size; left > 0;) {
        const int n = std::min<int>(left, (int)zeros.size());
        if (out.Write(zeros.data(), n) != n) return false;
        left -= n;
    }
    return true;
}

// Copies size bytes of the data stream (mode 1) from offset `from`.
bool QVArchive::CopyDataRange(FileInterface& to, int from, int size) {
    std::vector<char> piece(65536);
    mpFile->Seek(mDataStart + from, eSeek_Begin);
    while (size > 0) {
        const int want = std::min<int>((int)piece.size(), size);
        if (mpFile->Read(piece.data(), want) != want || to.Write(piece.data(), want) != want) return false;
        size -= want;
    }
    return true;
}

bool QVArchive::RemoveFile(const String& name) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    auto it = mFiles.find(name);
    if (it == mFiles.end()) return false;
    if (mbReadOnly) {
        ConsoleMessage(0) << "QVArchive::RemoveFile: \"" << mName << "\" is read-only; it is unchanged.\n";
        return false;
    }
    if (mMode != 1 || !mpFile) {
        ConsoleMessage(0) << "QVArchive::RemoveFile: Only open, plain archives can be rewritten; \"" << mName << "\" is unchanged.\n";
        return false;
    }
    DisabledWhileRewriting guard(*this);
    const FileInfo removed = it->second;
    const int end = removed.mOffset + removed.mSize;
    FileMemory temp;
    if (!CopyDataRange(temp, 0, removed.mOffset) || !CopyDataRange(temp, end, std::max(0, mDataSize - end))) {
        ConsoleMessage(0) << "QVArchive::RemoveFile: Unable to read the data of \"" << mName << "\".\n";
        return false;
    }
    mFiles.erase(it);
    TableChanged();
    for (auto& [other, info] : mFiles)
        if (info.mOffset >= end) info.mOffset -= removed.mSize;
    return ComposeArchive(&temp, nullptr);
}

bool QVArchive::ReplaceFiles(const std::map<String, String>& files) {
    std::lock_guard<std::recursive_mutex> hold(mLock);
    if (mbReadOnly) {
        ConsoleMessage(0) << "QVArchive::ReplaceFiles: \"" << mName << "\" is read-only; it is unchanged.\n";
        return false;
    }
    if (mMode != 1 || !mpFile || !FileSysBase::pgFileSys) {
        ConsoleMessage(0) << "QVArchive::ReplaceFiles: Only open, plain archives can be rewritten; \"" << mName << "\" is unchanged.\n";
        return false;
    }
    DisabledWhileRewriting guard(*this);
    // Read every loose file first, so a missing one changes nothing.
    struct Source { String member; std::vector<char> bytes; };
    std::vector<Source> sources;
    for (const auto& [loose, member] : files) {
        FileInterface* in = FileSysBase::pgFileSys->OpenFile(loose.FileName(), eFileMode_Read, eFileType_Ordinary);
        if (!in) {
            ConsoleMessage(0) << "QVArchive::ReplaceFiles: Unable to open \"" << loose << "\"; \"" << mName << "\" is unchanged.\n";
            return false;
        }
        const int64_t size = in->FileSize();
        if (size > INT_MAX) {
            FileSysBase::pgFileSys->CloseFile(in);
            ConsoleMessage(0) << "QVArchive::ReplaceFiles: \"" << loose << "\" is larger than an archive member holds; \""
                              << mName << "\" is unchanged.\n";
            return false;
        }
        Source src{member.Lowered().FileName(), std::vector<char>((size_t)std::max<int64_t>(0, size))};
        const bool read = in->Read(src.bytes.data(), (int)src.bytes.size()) == (int)src.bytes.size();
        FileSysBase::pgFileSys->CloseFile(in);
        if (!read) {
            ConsoleMessage(0) << "QVArchive::ReplaceFiles: Unable to read \"" << loose << "\"; \"" << mName << "\" is unchanged.\n";
            return false;
        }
        sources.push_back(std::move(src));
    }
    // Replaced members in offset order, each with its new contents.
    std::vector<std::pair<FileMap::iterator, const Source*>> replaced;
    std::vector<const Source*> added;
    for (const Source& src : sources) {
        auto it = mFiles.find(src.member);
        if (it == mFiles.end()) added.push_back(&src);
        else replaced.push_back({it, &src});
    }
    std::sort(replaced.begin(), replaced.end(),
              [](const auto& a, const auto& b) { return a.first->second.mOffset < b.first->second.mOffset; });
    FileMemory temp;
    int cursor = 0;
    for (const auto& [it, src] : replaced) {
        const FileInfo& info = it->second;
        if (info.mOffset < cursor) {
            ConsoleMessage(0) << "QVArchive::ReplaceFiles: Members of \"" << mName << "\" overlap; it is unchanged.\n";
            return false;
        }
        if (!CopyDataRange(temp, cursor, info.mOffset - cursor)) return false;
        temp.Write(src->bytes.data(), (int)src->bytes.size());
        cursor = info.mOffset + info.mSize;
    }
    if (!CopyDataRange(temp, cursor, std::max(0, mDataSize - cursor))) return false;
    // Move every entry by the size changes of the replaced members before it.
    std::vector<std::pair<int, int>> changes;  // old end, size change
    for (const auto& [it, src] : replaced)
        changes.push_back({it->second.mOffset + it->second.mSize, (int)src->bytes.size() - it->second.mSize});
    for (auto& [name, info] : mFiles) {
        int shift = 0;
        for (const auto& [oldEnd, delta] : changes)
            if (oldEnd <= info.mOffset) shift += delta;
        info.mOffset += shift;
    }
    for (const auto& [it, src] : replaced) it->second.mSize = (int)src->bytes.size();
    TableChanged();  // the index holds offsets and sizes
    for (const Source* src : added) {
        mFiles.emplace(src->member, FileInfo{(int)temp.FileSize(), (int)src->bytes.size()});
        NoteEntryName(src->member);
        temp.Seek(0, eSeek_End);
        temp.Write(src->bytes.data(), (int)src->bytes.size());
    }
    return ComposeArchive(&temp, nullptr);
}

// ---------------------------------------------------------------- global archives

FileSys_Directory* QVArchive::InitGlobalArchives(const String& gameDataPath) {
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!fs) return nullptr;
    DirectoryiPhone* folder = new DirectoryiPhone;
    folder->Init(gameDataPath + "global/", false, eFileType_ROM);
    ConsoleMessage(1) << "InitGlobalArchives: path is " << folder->GetPath() << "\n";
    fs->AddDirectory(folder, true);
    std::set<String> names;
    for (String name = folder->FindFirst(StringMask("global*.qvarch")); !name.empty();
         name = folder->FindNext(StringMask("global*.qvarch")))
        names.insert(name);
    for (const String& name : names) {
        ConsoleMessage(0) << "Found global archive: " << name << "\n";
        QVArchive* archive = new QVArchive;
        archive->SetFileType(eFileType_ROM);
        archive->InitAchive(folder->GetPath() + name);
        archive->mbGlobal = true;
    }
    if (names.empty()) {
        ConsoleMessage(1) << "No global archives found\n";
        fs->RemoveDirectory(folder);
        delete folder;
        return nullptr;
    }
    ConsoleMessage(0) << "Found global archives...adding global directory\n";
    return folder;
}

void QVArchive::Shutdown() {
    for (QVArchive* archive : sQVArchliveList) archive->mpParent = nullptr;
    // Member files close through the directories they came from, which still exist now.
    for (QVArchive* archive : sQVArchliveList) {
        std::lock_guard<std::recursive_mutex> hold(archive->mLock);
        archive->ClearCache();
        archive->CloseArchiveFile();
    }
    std::vector<QVArchive*> globals;
    for (QVArchive* archive : sQVArchliveList)
        if (archive->mbGlobal) globals.push_back(archive);
    for (QVArchive* archive : globals) delete archive;
}

// ---------------------------------------------------------------- members

bool QVArchive_File::Open(const String& name, int, FileFlags flags) {
    SetFilename(name);
    SetFileType(flags | eFileType_Read | eFileType_QVArch);
    return true;
}

bool QVArchive_File::Close() {
    mpArchive = nullptr;
    return true;
}

void QVArchive_File::SetMember(QVArchive* archive, int start, int size) {
    mpArchive = archive;
    mStart = start;
    mSize = std::max(size, 0);
    mPosition = 0;
}

FileInterface* QVArchive_File::Clone() {
    QVArchive_File* copy = new QVArchive_File;
    copy->SetFilename(GetFilename());
    copy->SetFileType(GetFileType());
    copy->SetOwningDirectory(GetOwningDirectory());
    copy->SetMember(mpArchive, mStart, mSize);
    copy->mPosition = mPosition;
    return copy;
}

int QVArchive_File::Seek(int offset, int whence) {
    if (!mpArchive) return 0;
    long long pos = mPosition;
    if (whence == eSeek_Begin) pos = offset;
    else if (whence == eSeek_Current) pos += offset;
    else if (whence == eSeek_End) pos = (long long)mSize - offset;
    mPosition = (int)std::clamp<long long>(pos, 0, mSize);
    return mPosition;
}

int QVArchive_File::Read(char* buffer, int count) {
    if (!mpArchive || count <= 0 || mPosition >= mSize) return 0;
    const int want = std::min(count, mSize - mPosition);
    int got = 0;
    if (mpArchive->mMode == 2) {
        got = mpArchive->ReadChunked(mStart + mPosition, buffer, want);
    } else {
        std::lock_guard<std::recursive_mutex> hold(mpArchive->mLock);
        mpArchive->Seek(mStart + mPosition, eSeek_Begin, "QVArchive_File::Read");
        got = mpArchive->Read(buffer, want);
    }
    if (got > 0) mPosition += got;
    return std::max(got, 0);
}

bool QVArchive_File::PrefetchRegion(int offset, int size, int priority) {
    if (!mpArchive || offset < 0 || offset >= mSize) return false;
    return mpArchive->PrefetchRegion(mStart + offset, std::min(size, mSize - offset), priority);
}

bool QVArchive_File::HasDebugStrings() const { return !(mpArchive && mpArchive->IsDebugStringsStripped()); }
bool QVArchive_File::HasBlocking() const { return !(mpArchive && mpArchive->IsBlockingStripped()); }
SymbolTable* QVArchive_File::GetSymbolTable() const { return mpArchive ? mpArchive->GetSymbolTable() : nullptr; }

bool QVArchive_File::DoRetry() {
    return IsROMFile() && FileSysBase::pgFileSys && FileSysBase::pgFileSys->DoROMRetry();
}

Ptr<FileInterface> OpenArchiveFile(const String& path, int mode, FileFlags flags) {
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!fs) return nullptr;
    Ptr<FileSys_Directory> dir = fs->FindDirectory(path.PathName());
    if (!dir) return nullptr;
    FileInterface* file = dir->OpenFile(path.FileName(), mode);
    if (!file) return nullptr;
    file->SetFileType(file->GetFileType() | (flags & (eFileType_ROM | eFileType_Flash | eFileType_CNT)));
    file->SetOwningDirectory(dir);
    return file;
}
