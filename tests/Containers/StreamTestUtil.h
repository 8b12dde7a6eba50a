// Round trips through meta streams over in-memory files, for the container tests.
#pragma once

#include <string>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

// A memory file whose streams carry neither debug strings nor block sizes.
class PlainMemoryFile : public FileMemory {
public:
    bool HasDebugStrings() const override { return false; }
    bool HasBlocking() const override { return false; }
};

inline std::string FileBytes(FileMemory& file) {
    std::string bytes((size_t)file.FileSize(), '\0');
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), (int)bytes.size());
    file.Seek(0, eSeek_Begin);
    return bytes;
}

// Writes one object as a whole stream into the file.
template <class T>
bool WriteObject(FileMemory& file, T& obj) {
    MetaStream stream;
    if (!stream.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) return false;
    const bool ok = PerformMetaSerialize(&stream, &obj);
    return stream.Close() && ok;
}

template <class T>
bool ReadObject(FileMemory& file, T& obj) {
    file.Seek(0, eSeek_Begin);
    MetaStream stream;
    if (!stream.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
    const bool ok = PerformMetaSerialize(&stream, &obj);
    return stream.Close() && ok;
}

// The body is what follows the header, and nothing follows the body.
inline bool EndsWith(const std::string& bytes, const std::string& body) {
    return bytes.size() >= body.size() && bytes.compare(bytes.size() - body.size(), body.size(), body) == 0;
}

// Little-endian pieces for expected byte strings.
inline std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = (char)(v >> (8 * i));
    return s;
}
inline std::string U64(uint64_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[i] = (char)(v >> (8 * i));
    return s;
}
inline std::string F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
}
inline std::string Str(const std::string& s) { return U32((uint32_t)s.size()) + s; }
