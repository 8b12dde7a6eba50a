// A window onto memory the caller owns: file position base … base + size - 1
// maps onto the buffer. Positions outside the window read and write nothing.
#pragma once

#include "FileSystem/FileInterface.h"

class FileInterface_MemBuffer : public FileInterface {
public:
    FileInterface_MemBuffer() = default;

    // Sets the window; the position is not changed.
    void SetBuffer(char* buffer, int size, int basePosition, bool writable);

    bool Open(const String&, int, FileFlags) override { return false; }
    bool Close() override { return false; }
    // Not clamped.
    int Seek(int offset, int whence) override;
    int Tell() override { return mPosition; }
    int64_t FileSize() override { return 0; }
    int Read(char* buffer, int count) override;
    int Write(const char* buffer, int count) override;
    int Flush() override { return 0; }

private:
    // Bytes available at the position, at most count; 0 outside the window.
    int Available(int count) const;

    char* mpBuffer = nullptr;
    int   mBase = 0;
    int   mSize = 0;
    bool  mbWritable = false;
    int   mPosition = 0;
};
