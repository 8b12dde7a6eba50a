// Runs one of the independent file writers (tests/writers/<format>.py), which
// write files from the layouts alone, never from the engine's own types: the
// file's description goes as JSON, the writer's file comes back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

// Writes `out` with tests/writers/<writer>.py from the JSON description; false
// when the writer fails, with its messages on standard error.
inline bool RunIndependentWriter(const std::string& writer, const std::string& json,
                                 const std::filesystem::path& out) {
    std::filesystem::create_directories(out.parent_path());
    const std::string in = out.string() + ".json";
    std::ofstream(in, std::ios::binary) << json;
    const std::string cmd = "python3 " + std::string(QV_SOURCE_DIR) + "/tests/writers/" + writer + ".py '" + in +
                            "' '" + out.string() + "' >'" + out.string() + ".log' 2>&1";
    if (std::system(cmd.c_str()) == 0) return true;
    std::ifstream log(out.string() + ".log");
    std::fprintf(stderr, "%s failed:\n%s\n", writer.c_str(),
                 std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()).c_str());
    return false;
}

// The bytes a writer made; empty when it failed.
inline std::string IndependentWriterBytes(const std::string& writer, const std::string& json,
                                          const std::filesystem::path& out) {
    if (!RunIndependentWriter(writer, json, out)) return {};
    std::ifstream f(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Reads the bytes as a meta stream of the given file name into obj; false
// when the stream or the object is refused.
template <class T>
bool ReadMetaStreamBytes(const std::string& bytes, const char* name, T& obj) {
    FileMemory file;
    file.SetFilename(name);
    file.Write(bytes.data(), int(bytes.size()));
    file.Seek(0, eSeek_Begin);
    MetaStream in;
    return in.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read) && PerformMetaSerialize(&in, &obj);
}

// What the engine writes of obj as a meta stream; empty when it fails.
template <class T>
std::string WriteMetaStreamBytes(T& obj, const char* name) {
    FileMemory file;
    file.SetFilename(name);
    MetaStream out;
    if (!out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) return {};
    PerformMetaSerialize(&out, &obj);
    if (!out.Close()) return {};
    std::string bytes(size_t(file.FileSize()), '\0');
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), int(bytes.size()));
    return bytes;
}
