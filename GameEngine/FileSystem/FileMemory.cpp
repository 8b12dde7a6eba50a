// In-memory file: chunk k holds bytes k*64K .. k*64K+64K-1, so the chunk
// table never has gaps (writes start at or before the size).
#include "FileSystem/FileMemory.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

static char* AllocChunk() {
    return static_cast<char*>(::operator new[](FileMemory::kChunkSize, std::align_val_t(32)));
}

static void FreeChunk(char* chunk) {
    ::operator delete[](chunk, std::align_val_t(32));
}

FileMemory::FileMemory() {
    mFlags = eFileType_Read | eFileType_Write;
    mChunks.reserve(8);
}

FileMemory::~FileMemory() { Close(); }

bool FileMemory::Open(const String&, int, FileFlags) { return true; }

bool FileMemory::Close() {
    for (char* chunk : mChunks) FreeChunk(chunk);
    mChunks.clear();
    mPosition = 0;
    mSize = 0;
    return true;
}

int FileMemory::Seek(int offset, int whence) {
    long long pos = mPosition;
    if (whence == eSeek_Begin) pos = offset;
    else if (whence == eSeek_Current) pos = (long long)mPosition + offset;
    else if (whence == eSeek_End) pos = (long long)mSize - offset;
    mPosition = (int)std::clamp<long long>(pos, 0, mSize);
    return mPosition;
}

int FileMemory::Write(const char* buffer, int count) {
    if (count <= 0) return 0;
    assert(mPosition <= mSize);
    // Keep the size inside 32 bits.
    count = (int)std::min<long long>(count, 0x7fffffffLL - mPosition);
    size_t chunk = (size_t)(mPosition / kChunkSize);
    while (mChunks.size() <= chunk) mChunks.push_back(nullptr);
    int left = count;
    while (left > 0) {
        if (chunk == mChunks.size()) mChunks.push_back(nullptr);
        if (!mChunks[chunk]) mChunks[chunk] = AllocChunk();
        const int offset = mPosition % kChunkSize;
        const int n = std::min(left, kChunkSize - offset);
        std::memcpy(mChunks[chunk] + offset, buffer, n);
        buffer += n;
        left -= n;
        mPosition += n;
        ++chunk;
    }
    mSize = std::max(mSize, mPosition);
    return count;
}

int FileMemory::Read(char* buffer, int count) {
    int done = 0;
    size_t chunk = (size_t)(mPosition / kChunkSize);
    while (done < count && chunk < mChunks.size() && mPosition < mSize) {
        const int offset = mPosition % kChunkSize;
        const int n = std::min({count - done, kChunkSize - offset, mSize - mPosition});
        std::memcpy(buffer + done, mChunks[chunk] + offset, n);
        done += n;
        mPosition += n;
        ++chunk;
    }
    return done;
}

const char* FileMemory::GetContiguousBytes(int position, int count, int& got) {
    got = 0;
    if (position < 0 || position >= mSize || count <= 0) return nullptr;
    const size_t chunk = (size_t)(position / kChunkSize);
    if (chunk >= mChunks.size() || !mChunks[chunk]) return nullptr;
    const int offset = position % kChunkSize;
    got = std::min({count, kChunkSize - offset, mSize - position});
    return mChunks[chunk] + offset;
}

int FileMemory::Copy(Ptr<FileInterface> destination) {
    if (!destination || mChunks.empty() || mSize == 0) return 0;
    const size_t last = mChunks.size() - 1;
    int written = 0;
    for (size_t k = 0; k < last; ++k) {
        if (mChunks[k]) written += destination->Write(mChunks[k], kChunkSize);
        else destination->Seek(kChunkSize, eSeek_Current);
    }
    const int tail = mSize - (int)last * kChunkSize;
    assert(tail > 0 && tail <= kChunkSize);
    written += destination->Write(mChunks[last], tail);
    return written;
}
