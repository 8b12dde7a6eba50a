// A growable in-memory file made of 64 KB chunks, allocated on first write.
// Always open for reading and writing; positions never pass the size.
#pragma once

#include <vector>

#include "FileSystem/FileInterface.h"

class FileMemory : public FileInterface {
public:
    static constexpr int kChunkSize = 65536;

    FileMemory();
    ~FileMemory() override;

    bool Open(const String& name, int mode, FileFlags flags) override;
    // Frees every chunk; the file is empty afterwards.
    bool Close() override;
    int Seek(int offset, int whence) override;
    int Tell() override { return mPosition; }
    int64_t FileSize() override { return mSize; }
    int Read(char* buffer, int count) override;
    int Write(const char* buffer, int count) override;
    int Flush() override { return 0; }
    // Writes the chunks straight to the destination; returns what it took.
    int Copy(Ptr<FileInterface> destination) override;
    // Bytes inside the chunk that holds the position.
    const char* GetContiguousBytes(int position, int count, int& got) override;

    int GetChunkCount() const { return (int)mChunks.size(); }

private:
    std::vector<char*> mChunks;
    int mPosition = 0;
    int mSize = 0;
};
