// The abstract file every byte of the engine passes through: a named stream
// with a position, a size, a recursive lock and a word of file-type flags.
// Concrete files: FileiPhone, FileMemory, FileInterface_MemBuffer, DummyFile.
#pragma once

#include <cstdint>
#include <mutex>

#include "Containers/Ptr.h"
#include "Foundation/ByteStream.h"
#include "Foundation/String.h"
#include "ObjectModel/StreamInterface.h"

class FileSys_Directory;
class SymbolTable;

// Directory pointers count no references: a directory is owned by its parent
// or by the engine's list of system directories.
inline void PtrModifyRefCount(FileSys_Directory*, int) {}

// File-type bit set of files and directories.
using FileFlags = uint32_t;
enum : FileFlags {
    eFileType_Ordinary = 1,
    eFileType_ROM      = 2,
    eFileType_Flash    = 4,
    eFileType_Disabled = 8,     // directories only
    eFileType_Read     = 16,
    eFileType_Write    = 32,
    eFileType_CNT      = 64,
    eFileType_QVArch   = 256,   // engine-archive member
    eFileType_Zip      = 512,   // zip member
};

// The open modes and whence values are the stream interface's (ObjectModel).
class FileInterface : public StreamInterface {
public:
    FileInterface() = default;
    FileInterface(const FileInterface&) = delete;
    FileInterface& operator=(const FileInterface&) = delete;
    ~FileInterface() override;

    virtual bool Open(const String& name, int mode, FileFlags flags) = 0;
    virtual bool Close() = 0;
    // A second, independent handle on the same file; null when unsupported.
    virtual FileInterface* Clone();
    int Seek(int offset, int whence) override = 0;
    int Tell() override = 0;
    // 64-bit: a file may hold more than an int counts; positions stay int.
    int64_t FileSize() override = 0;
    virtual bool PrefetchRegion(int offset, int size, int priority);
    int Read(char* buffer, int count) override = 0;
    // Reads at a file position without moving the file, safe beside other
    // such reads on other threads; -1 when the file cannot (Seek and Read then).
    virtual int ReadAt(int64_t offset, char* buffer, int count);
    int Write(const char* buffer, int count) override = 0;
    virtual int Flush();
    String GetFilename() const override;
    virtual void SetFilename(const String& name);
    virtual void SetFileType(FileFlags flags);

    virtual bool IsROMFile() const    { return (mFlags & eFileType_ROM) != 0; }
    virtual bool IsFlashFile() const  { return (mFlags & eFileType_Flash) != 0; }
    virtual bool IsCNTFile() const    { return (mFlags & eFileType_CNT) != 0; }
    virtual bool IsQVArchFile() const { return (mFlags & eFileType_QVArch) != 0; }
    virtual bool IsZipFile() const    { return (mFlags & eFileType_Zip) != 0; }
    virtual bool IsRead() const       { return (mFlags & eFileType_Read) != 0; }
    virtual bool IsWrite() const      { return (mFlags & eFileType_Write) != 0; }

    // How meta streams in this file were stored: debug strings present,
    // nested blocks length-prefixed, and the table of compressed symbols.
    bool HasDebugStrings() const override;
    bool HasBlocking() const override;
    SymbolTable* GetSymbolTable() const override;

    virtual void Lock();
    virtual void Unlock();

    // Byte-for-byte equality of both files; positions are restored.
    virtual bool Compare(Ptr<FileInterface> other);
    // Writes the whole file to the destination; returns the bytes written there.
    virtual int Copy(Ptr<FileInterface> destination);
    virtual bool Validate();
    // Whether a failed operation is worth retrying.
    virtual bool DoRetry();

    FileFlags GetFileType() const { return mFlags; }
    // The file behind a meta stream's stream; null for a stream that is no file.
    static FileInterface* FromStream(StreamInterface* stream) { return dynamic_cast<FileInterface*>(stream); }

    // The directory that opened the file; the file system sets it after a
    // successful open and closes the file through it.
    void SetOwningDirectory(Ptr<FileSys_Directory> dir) { mpDirectory = dir; }
    Ptr<FileSys_Directory> GetOwningDirectory() const { return mpDirectory; }

    // Holders are counted by Ptr<FileInterface> (the stream interface's count),
    // which never deletes the file: files end through FileSysBase::CloseFile
    // (or their directory's CloseFile).

protected:
    FileFlags mFlags = 0;
    String    mName;

private:
    std::recursive_mutex   mLock;
    Ptr<FileSys_Directory> mpDirectory;
};

inline void PtrModifyRefCount(FileInterface* file, int delta) { file->ModifyRefCount(delta); }

// A file as the foundation's byte stream (the symbol table reads through it).
class FileByteStream final : public ByteStream {
public:
    explicit FileByteStream(FileInterface& file) : mFile(file) {}
    int ReadBytes(void* out, int count) override { return mFile.Read(static_cast<char*>(out), count); }
    int WriteBytes(const void* data, int count) override { return mFile.Write(static_cast<const char*>(data), count); }

private:
    FileInterface& mFile;
};
