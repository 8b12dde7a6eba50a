// An engine archive ("qvarch") seen as a directory: its table of contents
// answers lookups, its members open as QVArchive_File, and chunked archives
// inflate their data on the job workers, one job per chunk, with a per-archive
// chunk cache. Members read on several threads at once: the archive's lock is
// held only to look at the cache, never while stored bytes are read or inflated. Global archives ("global*.qvarch") serve as parents for names an
// archive lacks.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "Foundation/Service.h"
#include "Containers/Map.h"
#include "FileSystem/FileSys_Directory.h"

class JobManager;
class JobSet_Async;
struct ZlibJobResult;
class SymbolTable;

class QVArchive : public FileSys_Directory {
public:
    // One member: offset in the data stream and size. A plain record.
    struct FileInfo {
        int mOffset;
        int mSize;
    };
    // Member names in byte order.
    struct FileMapCompare {
        bool operator()(const String& a, const String& b) const { return a.compare(b) < 0; }
    };
    using FileMap = MultiMap<String, FileInfo, FileMapCompare>;  // equal names in table order

    // One decompressed chunk; a pinned one is being filled by a read and is
    // neither moved out nor recycled.
    struct CacheEntry {
        char* mpBuffer;
        int   mChunk;
        int   mPins = 0;
    };

    static constexpr int kCompressedBufferSize = 1048576;
    static constexpr int kMaxCacheEntries = 8;
    // Chunks pushed out of the cache are kept inflated while the archive's
    // cache and kept chunks together stay within this many bytes, and never
    // more chunks than the archive has, so scattered reads do not re-inflate.
    static constexpr long long kMaxCacheBytes = 16LL << 20;

    // What the archives need of the layers above, filled in by the engine's
    // ConnectServices (and by tests). Unset: no padding.
    struct Services {
        Service<int()> mSaveGameSize;   // the platform's save-game size in bytes
    };

    // All archives, in creation order.
    static std::list<QVArchive*> sQVArchliveList;
    static JobManager* spJobManager;

    QVArchive();
    ~QVArchive() override;

    // Opens and parses an archive; a missing or damaged one stays empty.
    bool InitAchive(const String& path);
    // The same on a file already open (the archive closes it), for an archive
    // outside the file system's folders.
    bool InitAchive(const String& path, FileInterface* file);
    // A read-only archive is never rewritten (RemoveFile, ReplaceFiles, and so DeleteFile).
    void SetReadOnly(bool readOnly) { mbReadOnly = readOnly; }

    // --- Writer (always version 8) ---
    // Writes the header and table of contents; the data start becomes out's position.
    bool WriteTOC(Ptr<FileInterface> out);
    // Writes the archive file from the table and a file holding the data region
    // (stored chunks in mode 2), then reopens it for reading.
    bool ComposeArchive(Ptr<FileInterface> data, void (*progress)(float));
    // Rewrites a plain (mode 1) archive without a member, or with members
    // replaced and added (loose file name -> member name).
    bool RemoveFile(const String& name);
    bool ReplaceFiles(const std::map<String, String>& files);

    // Table set-up for writing a new archive.
    void SetStorageMode(int mode) { mMode = mode; }
    void SetEnciphered(bool enciphered) { mbEnciphered = enciphered; }
    void SetChunkSizeKB(int kb) { mChunkSizeKB = kb; }
    void SetStrippedFlags(bool debugStrings, bool blocking) { mbDebugStripped = debugStrings; mbBlockingStripped = blocking; }
    void SetChunkTable(std::vector<int> storedSizes, int dataSize);
    void AddFileEntry(const String& name, int offset, int size);
    void AddDirectoryEntry(const String& name);
    // Takes ownership.
    void SetSymbolTable(SymbolTable* table);

    // --- Reading ---
    int Seek(int offset, int whence, const char* caller);
    int Read(char* buffer, int count);
    bool PrefetchRegion(int offset, int size, int priority);

    // Opens the global archives of the game-data folder's "global/"; returns the
    // folder (for the engine's list of system directories) when any was found.
    static FileSys_Directory* InitGlobalArchives(const String& gameDataPath);
    // Clears parents, closes every archive's file, deletes the global archives.
    static void Shutdown();
    // The job queue that inflates chunks (the platform's); until one is given,
    // archives use a one-worker queue of their own.
    static void SetJobManager(JobManager* manager);

    // --- Directory ---
    String GetDirectoryName() const override { return mName + "\\"; }
    bool SetCWD() override { return true; }
    void OpenSubDirectories() override {}
    Ptr<FileSys_Directory> CreateSubDirectory(const String&) override { return nullptr; }
    void AddSubDirectory(Ptr<FileSys_Directory>, bool) override {}
    void AddSubDirectorySorted(Ptr<FileSys_Directory>) override {}
    // Archives hold no sub-directories, so archives inside them are not opened.
    void OpenArchives() override {}
    Ptr<FileSys_Directory> FindDirectory(const String& name) override;
    std::set<String> GetSubDirectories() const override { return {}; }
    bool ExistFile(const String&) override { return false; }
    FileInterface* OpenFile(const String& name, int mode) override;
    bool CloseFile(FileInterface* file) override;
    bool PrefetchFile(const String& name, int priority) override;
    void FileCopy(const String&, const String&) override;
    void DeleteFile(const String& name) override { RemoveFile(name); }
    String FindFirstDir(const StringMask&) override { return String(); }
    String FindNextDir(const StringMask&) override { return String(); }
    String FindFirst(const StringMask& mask) override;
    String FindNext(const StringMask& mask) override;
    int GetAccessMode(const String&) override { return 2; }
    bool Chmod(const String&, int) override { return false; }
    void GetResourceNames(std::set<String>& names, const StringMask& mask) override;
    void GetResourceNames(std::map<String, String>& names, const StringMask& mask) override;
    Ptr<FileSys_Directory> FindResourceDirectory(const String& name) override;
    bool CompleteFileName(String& name) override;
    void ResetFindFile() override;

    // --- Format state ---
    int GetVersion() const { return mVersion; }
    bool IsEnciphered() const { return mbEnciphered; }
    int GetStorageMode() const { return mMode; }
    int GetChunkSizeKB() const { return mChunkSizeKB; }
    int GetDataSize() const { return mDataSize; }
    int GetDataStart() const { return mDataStart; }
    int GetReservedA() const { return mReservedA; }
    int GetReservedB() const { return mReservedB; }
    bool IsDebugStringsStripped() const { return mbDebugStripped; }
    bool IsBlockingStripped() const { return mbBlockingStripped; }
    const std::vector<int>& GetChunkSizes() const { return mChunkSizes; }
    const FileMap& GetFiles() const { return mFiles; }
    const std::set<String>& GetDirectoryNames() const { return mDirectoryNames; }
    SymbolTable* GetSymbolTable() const { return mpSymbolTable.get(); }
    QVArchive* GetParent() const { return mpParent; }
    bool IsGlobal() const { return mbGlobal; }
    bool IsOpen() const { return mpFile != nullptr; }
    // Chunks currently cached, least recently used first.
    std::vector<int> GetCachedChunks() const;
    // Chunks pushed out of the cache and still kept inflated, oldest first,
    // and how many may be kept.
    std::vector<int> GetKeptChunks() const;
    int GetKeptCapacity() const { return mKeptCapacity; }

    void LockArchive() { mLock.lock(); }
    void UnlockArchive() { mLock.unlock(); }

private:
    bool ParseHeader(FileInterface& file, int& tocSize, String& damage);
    bool ReadTOC(FileInterface& file, int tocSize, String& damage);
    bool ParseTOC(const unsigned char* toc, int size, long long dataBound, String& damage);
    bool CheckChunkTable(long long fileSize, String& damage);
    void MakeEmpty();
    void FindParent();
    void PrepareChunkedReading();
    void ClearCache();
    // Reads count bytes of the data stream at a stream position (the data
    // start included); safe on several threads at once. 0 on failure.
    int ReadChunked(long long position, char* buffer, int count);
    using CacheList = std::list<CacheEntry>;
    // A pinned cache entry for a chunk at the back of the cache.
    CacheList::iterator TakeCacheEntry(int chunk);
    // Moves a kept chunk back into the cache.
    void PromoteKept(CacheList::iterator entry);
    // Moves the least recently used cache entry that is not pinned to the kept chunks.
    void DemoteOldest();
    // The steps of a chunked read: planning it against the cache, reading
    // and inflating the stored chunks it needs, keeping what inflated.
    struct ChunkedRead;
    bool PlanChunkedRead(ChunkedRead& read, int firstChunk, int from, int length, char* out);
    bool InflatesMoreThanOnce(int firstChunk, int lastChunk) const;
    int InflatedChunkSize(int chunk) const;
    bool ReadStoredChunks(ChunkedRead& read);
    bool ReadStoredRun(ChunkedRead& read, size_t first, size_t end);
    bool ReadStoredBytes(int chunk, char* dest);
    bool KeepInflatedChunks(ChunkedRead& read);
    // Name completion with the lower-cased mask, this archive only.
    bool CompleteOwnFileName(const String& mask, String& name) const;
    // Entries whose name may match the lower-cased mask: when every name is
    // lower case, those starting with its literal head; else all of them.
    std::pair<FileMap::const_iterator, FileMap::const_iterator> Candidates(const String& mask) const;
    void NoteEntryName(const String& name);
    // The first entry (table order) under a name, or end: a hash look-up, so
    // scattered opens in a large table do not walk the tree.
    FileMap::const_iterator FindFirstEntry(const String& lowerName, bool* repeated = nullptr) const;
    void TableChanged() { mbNameIndexStale = true; }
    void CloseArchiveFile();
    bool CopyDataRange(FileInterface& to, int from, int size);
    bool PadSaveArchive(FileInterface& out) const;
    // Among the entries of a name, the one nearest the current data position.
    FileMap::const_iterator PickEntry(const String& lowerName) const;
    String StripHomePrefix(const String& dirName) const;

    // Header and table of contents.
    int  mVersion = 0;
    bool mbEnciphered = false;
    int  mReservedA = 2;
    int  mMode = 1;
    std::vector<int> mChunkSizes;
    std::vector<long long> mChunkStarts;  // stored offset of each chunk from the data start
    int  mDataSize = 0;
    int  mBuildNumber = 0;
    int  mReservedB = 0;
    bool mbDebugStripped = false;
    bool mbBlockingStripped = false;
    int  mChunkSizeKB = 64;
    std::unique_ptr<SymbolTable> mpSymbolTable;
    std::set<String> mDirectoryNames;
    FileMap mFiles;
    int  mDataStart = 0;

    // Run-time state.
    FileInterface* mpFile = nullptr;
    bool mbGlobal = false;
    bool mbReadOnly = false;
    QVArchive* mpParent = nullptr;
    int  mPosition = 0;
    QVArchive* mpFindArchive = nullptr;
    FileMap::const_iterator mFindIt;
    std::recursive_mutex mLock;
    bool mbLowerCaseNames = true;  // no entry name holds an upper-case letter
    // Open addressing over the names' hashes, at most half full. A slot holds
    // what an open needs (the first entry's offset and size, and the name
    // itself when short), so opening a member touches one cache line of the
    // index and none of the tree before its data.
    static constexpr int kInlineName = 14;
    struct alignas(32) NameSlot {
        size_t        mHash;
        int           mOffset;
        int           mSize;
        unsigned char mFlags;    // eSlotUsed, eSlotRepeated
        unsigned char mLength;   // of the inline name; kLongName: compare with the entry
        char          mName[kInlineName];
    };
    enum : unsigned char { eSlotUsed = 1, eSlotRepeated = 2, kLongName = 0xFF };  // repeated: more entries follow
    // The slot of a lower-cased name, or null.
    const NameSlot* FindSlot(const String& lowerName) const;
    // The same with the name's hash known (the index built).
    const NameSlot* FindSlot(const String& lowerName, size_t hash) const;
    void BuildNameIndex() const;
    // Asks the cache for a member's first bytes when their chunk is inflated already.
    void PrefetchMember(int offset) const;
    mutable std::vector<NameSlot> mNameIndex;
    mutable std::vector<FileMap::const_iterator> mNameEntries;  // per slot: the first entry of its name
    mutable bool mbNameIndexStale = true;
    // eChunkFilling: a read is inflating it into a pinned entry; other reads
    // inflate it for themselves meanwhile.
    enum : unsigned char { eChunkNotCached, eChunkCached, eChunkKept, eChunkFilling };
    CacheList mCache;                    // least recently used first, at most kMaxCacheEntries
    CacheList mKept;                     // pushed out of mCache, oldest first
    int mKeptCapacity = 0;
    std::vector<CacheList::iterator> mCacheIndex;  // per chunk, valid unless eChunkNotCached
    std::vector<unsigned char> mCacheState;

    friend class QVArchive_File;
};

// A member of an engine archive; reads and seeks stay inside the member.
class QVArchive_File : public FileInterface {
public:
    QVArchive_File() = default;

    bool Open(const String& name, int mode, FileFlags flags) override;
    // Detaches from the archive; the archive's CloseFile deletes the member.
    bool Close() override;
    FileInterface* Clone() override;
    // Clamped to 0 … size.
    int Seek(int offset, int whence) override;
    int Tell() override { return mPosition; }
    int64_t FileSize() override { return mpArchive ? mSize : 0; }
    bool PrefetchRegion(int offset, int size, int priority) override;
    int Read(char* buffer, int count) override;
    int Write(const char*, int) override { return 0; }
    bool HasDebugStrings() const override;
    bool HasBlocking() const override;
    SymbolTable* GetSymbolTable() const override;
    bool DoRetry() override;

    void SetMember(QVArchive* archive, int start, int size);
    QVArchive* GetArchive() const { return mpArchive; }

private:
    int mStart = 0;
    int mSize = 0;
    int mPosition = 0;
    QVArchive* mpArchive = nullptr;
};

// Opens a path's file-name part in the directory named by its path part.
Ptr<FileInterface> OpenArchiveFile(const String& path, int mode, FileFlags flags);
