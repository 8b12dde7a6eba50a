// Objects streamed to and from bytes through meta streams over memory files
// of a given name (the extension is what the readers see).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

// The file the engine writes for the object; a failed write fails the test.
template <class T>
std::string WriteMetaBytes(T& object, const char* name) {
    FileMemory file;
    file.SetFilename(name);
    {
        MetaStream s;
        s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        EXPECT_TRUE(PerformMetaSerialize(&s, &object));
        s.Close();
    }
    file.Seek(0, eSeek_Begin);
    std::string bytes(size_t(file.FileSize()), '\0');
    file.Read(bytes.data(), int(bytes.size()));
    return bytes;
}

// Reads the object from the bytes; `writeback`, when given, says whether the
// stream asks for the file to be written again.
template <class T>
bool ReadMetaBytes(const std::string& bytes, const char* name, T& object, bool* writeback = nullptr) {
    FileMemory file;
    file.SetFilename(name);
    file.Write(bytes.data(), int(bytes.size()));
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
    const bool ok = PerformMetaSerialize(&s, &object);
    if (writeback) *writeback = s.IsWriteback();
    return ok;
}
