// Runs one of the independent file writers of tests/writers (written from the
// file layouts alone, never from the engine) and gives the file it wrote, and
// small readers of values whose stored types the engine may hold in one of
// several forms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/String.h"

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
