// An in-memory file for fuzz targets of meta stream readers: written by the
// engine's own writers, then handed back with the input spliced in.
#pragma once

#include <cstddef>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

class FuzzStreamFile : public FileMemory {
public:
    // The name's extension is what the readers see.
    explicit FuzzStreamFile(const char* name) { SetFilename(name); }
    std::vector<char> Bytes() {
        std::vector<char> out(static_cast<size_t>(FileSize()));
        Seek(0, eSeek_Begin);
        Read(out.data(), int(out.size()));
        return out;
    }
};

// Fills `file` with `bytes` and opens `in` over it for reading; `file` must
// outlive `in`.
inline bool FuzzOpenForRead(MetaStream& in, FuzzStreamFile& file, const std::vector<char>& bytes) {
    file.Write(bytes.data(), int(bytes.size()));
    file.Seek(0, eSeek_Begin);
    return in.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
}

// The file the engine writes for object under `name`.
template <class T>
std::vector<char> FuzzWriteObject(T& object, const char* name) {
    FuzzStreamFile file(name);
    MetaStream s;
    s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
    PerformMetaSerialize(&s, &object);
    s.Close();
    return file.Bytes();
}

// Where the stream header of a written file ends.
inline size_t FuzzStreamHeaderSize(const char* name, const std::vector<char>& bytes) {
    FuzzStreamFile probe(name);
    MetaStream in;
    FuzzOpenForRead(in, probe, bytes);
    return size_t(in.Tell());
}

// The stream header of a file the engine wrote under `name`: what the input
// follows when it stands for a whole body.
inline std::vector<char> FuzzStreamHeader(const char* name, std::vector<char> written) {
    written.resize(FuzzStreamHeaderSize(name, written));
    return written;
}
