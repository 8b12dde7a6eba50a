// A member of a zip file, inflated while it is read. Seeking forward reads
// and discards; seeking backward reopens the member.
#pragma once

#include <memory>

#include "FileSystem/DirectoryZip.h"
#include "FileSystem/FileInterface.h"

class FileZip : public FileInterface {
public:
    FileZip() = default;
    ~FileZip() override;

    // Takes a reader handle from the pool and opens the member on it.
    bool Init(std::shared_ptr<DirectoryZip::ReaderPool> pool, const unz_file_pos& position, unsigned long size);

    // Members open only through DirectoryZip::OpenFile.
    bool Open(const String&, int, FileFlags) override { return false; }
    bool Close() override;
    int Seek(int offset, int whence) override;
    int Tell() override { return mPosition; }
    int FileSize() override { return (int)mSize; }
    int Read(char* buffer, int count) override;
    int Write(const char*, int) override { return 0; }

private:
    bool OpenMember();

    std::shared_ptr<DirectoryZip::ReaderPool> mpPool;
    int           mSlot = -1;
    unz_file_pos  mMember = {};
    unsigned long mSize = 0;
    int           mPosition = 0;
};
