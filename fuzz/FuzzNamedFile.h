// One file name held in memory, for fuzz targets that go through the meta
// stream's file functions: reading it gives `sBytes`, and what the engine
// writes under that name becomes the new `sBytes`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FileSystem/FileMemory.h"
#include "Foundation/String.h"

namespace FuzzNamedFile {

inline std::string sBytes;
inline const char* sName = "";   // lower case
inline FileInterface* spWriting = nullptr;

inline FileInterface* Open(const String& name, int mode) {
    if (name.Lowered() != sName) return nullptr;
    FileMemory* file = new FileMemory();
    file->Open(name, mode, 0);
    file->SetFilename(name);
    if (mode & eFileMode_Write) {
        spWriting = file;
    } else {
        file->Write(sBytes.data(), (int)sBytes.size());
        file->Seek(0, eSeek_Begin);
    }
    return file;
}

inline void Close(FileInterface* f) {
    if (f == spWriting) {
        spWriting = nullptr;
        std::string bytes((size_t)f->FileSize(), '\0');
        f->Seek(0, eSeek_Begin);
        f->Read(bytes.data(), (int)bytes.size());
        sBytes = bytes;
    }
    f->Close();
    delete f;
}

// The file from an input of `size` bytes (at least one): with the first byte
// odd, the bytes from the fourth on overwrite `seed` from the place the next
// two choose; else the bytes after the first are the whole file. False when
// the seed to splice into is empty.
inline bool SetFromInput(const std::string& seed, const uint8_t* data, size_t size) {
    if (data[0] & 1) {
        if (seed.empty()) return false;
        sBytes = seed;
        const size_t at = size >= 3 ? (size_t(data[1]) | size_t(data[2]) << 8) % sBytes.size() : 0;
        const size_t n = size > 3 ? size - 3 : 0;
        sBytes.replace(at, std::min(n, sBytes.size() - at), reinterpret_cast<const char*>(data + 3), n);
    } else {
        sBytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    return true;
}

}  // namespace FuzzNamedFile
