// Archive layout for the packing tool and tests.
#include "FileSystem/QVArchiveBuilder.h"

#include <algorithm>

#include <zlib.h>

#include "FileSystem/Blowfish.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/Q5Zlib.h"

void QVArchiveBuilder::AddFile(const String& name, const char* data, int size) {
    mEntries.push_back({name.FileName().Lowered(), (int)mStream.size(), size});
    mStream.insert(mStream.end(), data, data + size);
}

// One chunk as stored: deflated, or raw (padded to a whole chunk) when
// deflating does not make it smaller than a chunk.
static std::vector<unsigned char> StoredChunk(const char* data, int size, int chunkSize) {
    unsigned long packed = compressBound((uLong)size) + 64;
    std::vector<unsigned char> out(packed);
    if (Q5ZlibCompress(out.data(), &packed, reinterpret_cast<const unsigned char*>(data), (unsigned long)size, 9) == Z_OK &&
        packed < (unsigned long)chunkSize) {
        out.resize(packed);
        return out;
    }
    out.assign((size_t)chunkSize, 0);
    std::copy(data, data + size, out.begin());
    return out;
}

bool QVArchiveBuilder::Compose(QVArchive& archive, const String& path, void (*progress)(float)) {
    archive.SetDirectoryName(path);
    archive.SetStorageMode(mOptions.mMode);
    archive.SetEnciphered(mOptions.mbEnciphered);
    archive.SetChunkSizeKB(mOptions.mChunkSizeKB);
    archive.SetStrippedFlags(mOptions.mbDebugStripped, mOptions.mbBlockingStripped);
    for (const Entry& e : mEntries) archive.AddFileEntry(e.mName, e.mOffset, e.mSize);
    for (const String& d : mDirectories) archive.AddDirectoryEntry(d);

    FileMemory data;
    if (mOptions.mMode == 1) {
        data.Write(mStream.data(), (int)mStream.size());
    } else {
        const int chunkSize = mOptions.mChunkSizeKB * 1024;
        std::vector<int> sizes;
        Blowfish cipher;
        cipher.Reset();
        for (size_t at = 0; at < mStream.size(); at += (size_t)chunkSize) {
            const int n = (int)std::min<size_t>((size_t)chunkSize, mStream.size() - at);
            std::vector<unsigned char> stored = StoredChunk(mStream.data() + at, n, chunkSize);
            if (mOptions.mbEnciphered) cipher.Encrypt(stored.data(), (unsigned)(stored.size() - stored.size() % 8));
            data.Write(reinterpret_cast<const char*>(stored.data()), (int)stored.size());
            sizes.push_back((int)stored.size());
        }
        archive.SetChunkTable(std::move(sizes), (int)mStream.size());
    }
    return archive.ComposeArchive(&data, progress);
}
