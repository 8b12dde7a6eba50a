// A meta stream over memory for the reader tests: write a body, then read it
// back, whole or cut short.
#pragma once

#include <string>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"

class StreamFile : public FileMemory {
public:
    explicit StreamFile(const char* name = "test.d3dmesh") { SetFilename(name); }

    // Writes through fn(MetaStream&); false when the stream could not be written.
    template <class F>
    bool Write(F fn) {
        Close();
        MetaStream s;
        if (!s.Open(Ptr<FileInterface>(this), MetaStream::eMetaStream_Write)) return false;
        fn(s);
        return s.Close();
    }
    // Opens the bytes for reading, without the last `cut` bytes.
    bool OpenRead(MetaStream& s, int cut = 0) {
        if (cut > 0) {
            std::vector<char> bytes(FileSize());
            Seek(0, eSeek_Begin);
            Read(bytes.data(), int(bytes.size()));
            Close();
            FileMemory::Write(bytes.data(), int(bytes.size()) - cut);
        }
        Seek(0, eSeek_Begin);
        return s.Open(Ptr<FileInterface>(this), MetaStream::eMetaStream_Read);
    }
    std::vector<char> Bytes() {
        std::vector<char> out(FileSize());
        Seek(0, eSeek_Begin);
        Read(out.data(), int(out.size()));
        return out;
    }
    void SetBytes(const std::vector<char>& bytes) {
        Close();
        FileMemory::Write(bytes.data(), int(bytes.size()));
    }
};
