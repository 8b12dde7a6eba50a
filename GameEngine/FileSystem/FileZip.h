// A member of a zip file, inflated while it is read (a read of the whole
// member at once inflates in one call). Seeking forward reads
// and discards; seeking backward reopens the member. Data that does not
// inflate, ends before the member's size or fails its CRC fails the read.
#pragma once

#include <memory>

#include "FileSystem/DirectoryZip.h"
#include "FileSystem/FileInterface.h"

class FileZip : public FileInterface {
public:
    FileZip() = default;
    ~FileZip() override;

    // Takes a reader handle from the pool and opens the member on it.
    bool Init(std::shared_ptr<DirectoryZip::ReaderPool> pool, const unz_file_pos& position, uint64_t size);

    // Members open only through DirectoryZip::OpenFile.
    bool Open(const String&, int, FileFlags) override { return false; }
    bool Close() override;
    int Seek(int offset, int whence) override;
    int Tell() override;
    int64_t FileSize() override { return (int64_t)mSize; }
    // 0 from the first failure on (logged once, naming the zip and the member).
    int Read(char* buffer, int count) override;
    int Write(const char*, int) override { return 0; }

private:
    bool OpenMember();
    // Reads a deflated member whole through one inflate call; false (and the
    // member open again as a stream) when it cannot, true when it has read it
    // or found its CRC wrong.
    bool ReadWhole(char* buffer);
    void Fail(const String& why);

    std::shared_ptr<DirectoryZip::ReaderPool> mpPool;
    int          mSlot = -1;
    unz_file_pos mMember = {};
    uint64_t     mSize = 0;
    uint64_t     mPosition = 0;
    bool         mbFailed = false;
};
