// A sink that only counts the bytes written to it (sizes a table before it is built).
#pragma once

#include "FileSystem/FileInterface.h"

class DummyFile : public FileInterface {
public:
    bool Open(const String&, int, FileFlags) override { return true; }
    bool Close() override { return true; }
    int Seek(int, int) override { return 0; }
    int Tell() override { return mPosition; }
    int64_t FileSize() override { return 0; }
    int Read(char*, int) override { return 0; }
    int Write(const char*, int count) override {
        mPosition += count;
        return count;
    }
    int Flush() override { return 0; }

private:
    int mPosition = 0;
};
