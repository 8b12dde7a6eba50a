// One file name held in memory, for fuzz targets that go through the meta
// stream's file functions: reading it gives `sBytes`, and what the engine
// writes under that name becomes the new `sBytes`.
#pragma once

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

}  // namespace FuzzNamedFile
