// A directory serving one in-memory file, so fuzz targets can hand arbitrary
// bytes to readers that open their input through the file system.
#pragma once

#include <cstdint>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "FileSystem/FileSysBase.h"

class FuzzMemoryDirectory : public FileSys_Directory {
public:
    FuzzMemoryDirectory(const String& name, const uint8_t* data, size_t size) : mFile(name), mData(data, data + size) {
        mName = "/fuzz/";
    }
    bool SetCWD() override { return true; }
    Ptr<FileSys_Directory> CreateSubDirectory(const String&) override { return nullptr; }
    Ptr<FileSys_Directory> FindDirectory(const String& name) override { return name == mName ? this : nullptr; }
    bool ExistFile(const String& name) override { return name.IsEquivalentTo(mFile); }
    FileInterface* OpenFile(const String& name, int mode) override {
        if (mode != eFileMode_Read || !ExistFile(name.FileName())) return nullptr;
        FileMemory* f = new FileMemory;
        f->Write(reinterpret_cast<const char*>(mData.data()), (int)mData.size());
        f->Seek(0, eSeek_Begin);
        return f;
    }
    void FileCopy(const String&, const String&) override {}
    void DeleteFile(const String&) override {}
    String FindFirstDir(const StringMask&) override { return String(); }
    String FindNextDir(const StringMask&) override { return String(); }
    String FindFirst(const StringMask&) override { return String(); }
    String FindNext(const StringMask&) override { return String(); }
    int GetAccessMode(const String&) override { return 2; }
    bool Chmod(const String&, int) override { return false; }

private:
    String mFile;
    std::vector<uint8_t> mData;
};

// Reads a whole file in a few piece sizes and seeks about in it.
inline void FuzzReadAll(FileInterface* f) {
    static char buffer[70000];
    const int64_t size = f->FileSize();
    for (int piece : {4096, 70000, 1}) {
        f->Seek(0, eSeek_Begin);
        int total = 0;
        const int limit = piece == 1 ? 3000 : 300000;
        for (int n; total < limit && (n = f->Read(buffer, piece)) > 0;) total += n;
        if (total > size) __builtin_trap();
        if (piece == 1) break;
    }
    f->Seek(size / 2, eSeek_Begin);
    f->Read(buffer, 100);
    f->Seek(3, eSeek_End);
    f->Read(buffer, 100);
}
