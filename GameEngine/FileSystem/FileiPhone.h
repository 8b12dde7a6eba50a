// A device file: read through its descriptor and a buffer of its own, written
// through the C standard I/O library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "FileSystem/FileInterface.h"

class FileiPhone : public FileInterface {
public:
    FileiPhone() = default;
    ~FileiPhone() override;

    // Points meta streams straight at plain files on disk, for tools and for
    // files made or read while the file system is down.
    static void UseForMetaStreams();

    // Mode 2 reads ("r"), 1 creates or truncates ("w"), 4 appends ("a").
    bool Open(const String& name, int mode, FileFlags flags) override;
    bool Close() override;
    // The whence goes to the C library unchanged.
    int Seek(int offset, int whence) override;
    int Tell() override;
    // Flushes pending writes first, so the size counts them.
    int64_t FileSize() override;
    int Read(char* buffer, int count) override;
    // One read call from the descriptor (past the buffer): a file shorter than
    // count comes whole, its end unconfirmed.
    int ReadSome(char* buffer, int count) override;
    // pread on a file opened to read.
    int ReadAt(int64_t offset, char* buffer, int count) override;
    int Write(const char* buffer, int count) override;
    int Flush() override;
    bool DoRetry() override { return true; }

    // A write this large goes to the descriptor in one call, past the stream's buffer.
    static constexpr int kDirectWriteBytes = 4096;

    // For a file opened to write: gives it these access bits (as chmod); and
    // puts its bytes on the disk, pending ones first (errno tells why not).
    bool SetAccessBits(unsigned bits);
    bool SyncToDisk();

    // Called with the file before each write; null (the default) does nothing.
    // Tests hold a process inside a write with it, to kill it there.
    static void (*smpWriteHook)(FileiPhone& file);

private:
    // Reads a file as the C library would, through a buffer of its own, and a
    // request of a buffer or more straight into the caller's memory: a whole
    // file is one read call.
    static constexpr int kReadBufferBytes = 8192;
    int ReadThrough(char* buffer, int count);

    FILE*                   mpStream = nullptr;   // a file written or appended to
    int                     mFd = -1;             // a file read
    int64_t                 mPos = 0;             // where the next read starts
    int64_t                 mFdPos = 0;           // where the descriptor is
    std::unique_ptr<char[]> mpBuffer;             // bytes before mFdPos
    int                     mBuffered = 0;
    bool                    mAppend = false;
};
