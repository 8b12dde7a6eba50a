// Runs one of the independent file writers of tests/writers (written from the
// file layouts alone, never from the engine) and gives the file it wrote, and
// small readers of values whose stored types the engine may hold in one of
// several forms. Writers that take a JSON description of the file run
// through WriteIndependentFile; meta-stream bytes are read into and written
// from objects in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

// The bytes `python3 tests/writers/<script> <args>` writes to its output; a
// writer that fails fails the test and gives nothing.
inline std::string RunIndependentWriter(const std::string& script, const std::string& args) {
    // From the source folder: a test may have removed the folder it ran in.
    const std::string cmd = "cd " QV_SOURCE_DIR " && python3 tests/writers/" + script + " " + args;
    std::string bytes;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << cmd;
        return bytes;
    }
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) bytes.append(buf, n);
    const int status = pclose(p);
    EXPECT_EQ(status, 0) << cmd;
    if (status != 0) bytes.clear();
    return bytes;
}

// Whether the engine wrote the same file; else where the two first differ.
inline ::testing::AssertionResult SameFile(const std::string& engine, const std::string& independent) {
    if (engine == independent) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < engine.size() && at < independent.size() && engine[at] == independent[at]) ++at;
    auto hex = [at](const std::string& s) {
        std::string out;
        char h[4];
        for (size_t i = at; i < s.size() && i < at + 16; ++i) {
            snprintf(h, sizeof h, "%02x ", (unsigned char)s[i]);
            out += h;
        }
        return out;
    };
    return ::testing::AssertionFailure() << "the files differ from byte " << at << " on (sizes " << engine.size()
                                         << " and " << independent.size() << "): engine " << hex(engine)
                                         << "| independent " << hex(independent);
}

// The same as SameFile, but for the one difference the registry keeps on
// purpose: a pointer member (never in a body) stands in the engine's layout
// records under the shared type "PtrBase", in the layout's under "Ptr<T>", so
// those records' type symbols and CRCs differ. Everything else, the body
// included, is the same byte for byte.
inline ::testing::AssertionResult SameFileButPointerRecords(const std::string& engine, const std::string& independent) {
    struct Member { std::string name; uint64_t type; uint32_t flags; };
    struct Record { uint64_t type; uint32_t crc; std::vector<Member> members; };
    const auto parse = [](const std::string& b, std::vector<Record>& records, size_t& body) {
        size_t at = 12;
        const auto take = [&](void* out, size_t n) {
            if (at + n > b.size()) return false;
            std::memcpy(out, b.data() + at, n);
            at += n;
            return true;
        };
        uint32_t count = 0;
        if (!take(&count, 4)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            Record r{};
            uint32_t members = 0;
            if (!take(&r.type, 8) || !take(&r.crc, 4) || !take(&members, 4)) return false;
            for (uint32_t j = 0; j < members; ++j) {
                Member m{};
                uint32_t len = 0;
                if (!take(&len, 4) || at + len > b.size()) return false;
                m.name.assign(b, at, len);
                at += len;
                if (!take(&m.type, 8) || !take(&m.flags, 4)) return false;
                r.members.push_back(m);
            }
            records.push_back(r);
        }
        body = at;
        return true;
    };
    std::vector<Record> e, i;
    size_t eBody = 0, iBody = 0;
    if (!parse(engine, e, eBody) || !parse(independent, i, iBody)) return SameFile(engine, independent);
    if (engine.compare(0, 12, independent, 0, 12) != 0 || e.size() != i.size()) return SameFile(engine, independent);
    const uint64_t pointer = Symbol("PtrBase").GetCRC();
    for (size_t r = 0; r < e.size(); ++r) {
        bool pointers = false;
        if (e[r].type != i[r].type || e[r].members.size() != i[r].members.size())
            return ::testing::AssertionFailure() << "layout record " << r << " differs";
        for (size_t m = 0; m < e[r].members.size(); ++m) {
            const Member &a = e[r].members[m], &b = i[r].members[m];
            if (a.name != b.name || a.flags != b.flags)
                return ::testing::AssertionFailure() << "layout record " << r << " member " << a.name << " differs";
            if (a.type == b.type) continue;
            if (a.type != pointer) return ::testing::AssertionFailure() << "member " << a.name << " has another type";
            pointers = true;
        }
        if (!pointers && e[r].crc != i[r].crc) return ::testing::AssertionFailure() << "layout record " << r << " CRC differs";
    }
    return SameFile(engine.substr(eBody), independent.substr(iBody));
}

// The console lines that name a file: a load that drops or refuses anything
// says so naming it.
template <class Capture>
std::vector<std::string> LinesNaming(const Capture& console, const std::string& file) {
    std::vector<std::string> out;
    for (const std::string& l : console.lines)
        if (l.find(file) != std::string::npos) out.push_back(l);
    return out;
}

// The numeric word of a number, a `Flags` or a record holding one (`mFlags`).
template <class T>
uint64_t WordOf(const T& v) {
    if constexpr (requires { v.mFlags; }) return WordOf(v.mFlags);
    else return uint64_t(v);
}

// The resource name of a handle, or the text of a name kept as a string.
template <class T>
std::string NameOf(const T& v) {
    if constexpr (requires { v.GetObjectName(); }) return std::string(v.GetObjectName().c_str());
    else return std::string(v.c_str());
}

// Writes `out` with tests/writers/<writer>.py from the JSON description; false
// when the writer fails, with its messages on standard error.
inline bool WriteIndependentFile(const std::string& writer, const std::string& json,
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
inline std::string IndependentFileBytes(const std::string& writer, const std::string& json,
                                        const std::filesystem::path& out) {
    if (!WriteIndependentFile(writer, json, out)) return {};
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
