// What every content tool shares: its usage handling and its checked output
// (ToolMetaIO.h adds the engine's meta streams; this part needs no engine).
// A tool's output is written to a temporary file beside it and renamed over it
// once every write and the close succeeded, so a failed run leaves no partial
// file and never reports a write it did not make.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

// The tool's usage on standard error with the problem first; exit code 2.
inline int ToolUsage(const char* tool, const char* usage, const char* problem = nullptr, const char* arg = nullptr) {
    if (problem) std::fprintf(stderr, "%s: %s%s%s\n", tool, problem, arg ? " " : "", arg ? arg : "");
    std::fputs(usage, stderr);
    return 2;
}

// Checks the command line before the tool reads it: "--help" anywhere prints
// the usage on standard output (exit code 0); no arguments, or an argument
// that starts with "-" and is none of `options`, print it on standard error
// (exit code 2). -1: the tool goes on.
inline int ToolArguments(int argc, char** argv, const char* tool, const char* usage,
                         std::initializer_list<const char*> options = {}) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help")) {
            std::fputs(usage, stdout);
            return 0;
        }
    if (argc < 2) return ToolUsage(tool, usage);
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-' || !argv[i][1]) continue;
        bool known = false;
        for (const char* o : options) known = known || !std::strcmp(argv[i], o);
        if (!known) return ToolUsage(tool, usage, "unknown option", argv[i]);
    }
    return -1;
}

// The temporary file a tool writes before it renames it over `path`.
inline std::string ToolTempPath(const std::string& path) { return path + ".tmp" + std::to_string(getpid()); }

// Ends a write made at ToolTempPath(path): renamed over `path` when `written`,
// else removed; false after a message naming the tool and the file.
inline bool ToolCommit(const char* tool, const std::string& path, bool written) {
    const std::string temp = ToolTempPath(path);
    const bool ok = written && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "%s: cannot write \"%s\"\n", tool, path.c_str());
    }
    return ok;
}

// Writes `size` bytes to `path` through its temporary file and a rename.
inline bool ToolWriteFile(const char* tool, const std::string& path, const void* data, size_t size) {
    std::FILE* out = std::fopen(ToolTempPath(path).c_str(), "wb");
    bool ok = out != nullptr;
    if (out) {
        ok = (size == 0 || std::fwrite(data, 1, size, out) == size) && std::fflush(out) == 0;
        ok = std::fclose(out) == 0 && ok;
    }
    return ToolCommit(tool, path, ok);
}

inline bool ToolWriteFile(const char* tool, const std::string& path, const std::string& bytes) {
    return ToolWriteFile(tool, path, bytes.data(), bytes.size());
}
