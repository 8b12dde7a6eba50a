// Lays out loose files as an archive's data region (plain, or cut into
// deflated chunks, enciphered when asked) and writes the archive with
// QVArchive's own writer, as version 8.
#pragma once

#include <vector>

#include "FileSystem/QVArchive.h"

class QVArchiveBuilder {
public:
    struct Options {
        int  mMode = 2;             // 1 plain, 2 chunked
        bool mbEnciphered = false;
        int  mChunkSizeKB = 64;
        bool mbDebugStripped = false;
        bool mbBlockingStripped = false;
    };

    explicit QVArchiveBuilder(const Options& options) : mOptions(options) {}

    // Members are stored in the order added; names are reduced to lower-cased bare names.
    void AddFile(const String& name, const char* data, int size);
    void AddDirectoryName(const String& name) { mDirectories.push_back(name); }

    // Writes the archive at path; the file system must know the path's folder.
    // The archive is left open for reading.
    bool Compose(QVArchive& archive, const String& path, void (*progress)(float) = nullptr);

private:
    Options mOptions;
    std::vector<char> mStream;
    struct Entry { String mName; int mOffset, mSize; };
    std::vector<Entry> mEntries;
    std::vector<String> mDirectories;
};
