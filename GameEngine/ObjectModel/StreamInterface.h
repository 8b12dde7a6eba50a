// What a meta stream needs of the file it reads and writes: a positioned byte
// stream with a size, the file's storage flags and a reference count. The file
// system's FileInterface is one; the modes and whence values are shared.
#pragma once

#include <cstdint>

#include "Foundation/String.h"

class SymbolTable;

// Open modes of Open and of every directory's and the file system's open.
enum : int {
    eFileMode_Write  = 1,   // create or truncate
    eFileMode_Read   = 2,
    eFileMode_Append = 4,
};

// Whence values of Seek. For the engine's own files "from the end" is
// size minus offset (a positive offset counts back from the end).
enum : int {
    eSeek_Begin   = 0,
    eSeek_Current = 1,
    eSeek_End     = 2,
};

class StreamInterface {
public:
    StreamInterface() = default;
    StreamInterface(const StreamInterface&) = delete;
    StreamInterface& operator=(const StreamInterface&) = delete;
    virtual ~StreamInterface() = default;

    virtual int Seek(int offset, int whence) = 0;
    virtual int Tell() = 0;
    virtual int64_t FileSize() = 0;
    virtual int Read(char* buffer, int count) = 0;
    // Up to count bytes in as few calls to the system as the stream can: fewer
    // than count may come before the end (a plain file gives what one read
    // call returns), but 0 only at the end; negative on an error the stream
    // tells apart from the end.
    virtual int ReadSome(char* buffer, int count) { return Read(buffer, count); }
    virtual int Write(const char* buffer, int count) = 0;
    virtual String GetFilename() const = 0;

    // How meta streams in this file were stored: debug strings present,
    // nested blocks length-prefixed, and the table of compressed symbols.
    virtual bool HasDebugStrings() const = 0;
    virtual bool HasBlocking() const = 0;
    virtual SymbolTable* GetSymbolTable() const = 0;

    // The bytes from `position` where the stream keeps them in memory, in one
    // piece of at most `count` bytes (their number in `got`); null when it does
    // not keep them so. Valid until the stream is written to or closed.
    virtual const char* GetContiguousBytes(int position, int count, int& got) {
        (void)position, (void)count;
        got = 0;
        return nullptr;
    }

    // Holders counted by Ptr. The count never deletes the stream: its owner ends it.
    int GetRefCount() const { return mRefCount; }
    void ModifyRefCount(int delta) { mRefCount += delta; }

private:
    int mRefCount = 0;
};

inline void PtrModifyRefCount(StreamInterface* stream, int delta) { stream->ModifyRefCount(delta); }
